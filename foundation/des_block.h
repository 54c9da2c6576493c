#pragma once
#include <cstdint>

// DES on one 8-byte block (FIPS 46-3), bits numbered most significant first within a
// byte. Only the text ciphers use it.
namespace des_detail {

// 16 round keys of 48 bits, one bit per cell.
struct DesRoundKeys {
    uint8_t bits[16][48];
};

// Parity bits of the key are ignored.
void DesKeySchedule(const uint8_t key[8], DesRoundKeys& keys);
// Enciphers with the round keys in order, or deciphers with them in reverse order.
void DesCryptBlock(const uint8_t in[8], uint8_t out[8], const DesRoundKeys& keys, bool encipher);

}  // namespace des_detail
