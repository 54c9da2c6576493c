#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Two lower-case digits per byte.
std::string BytesToHex(const unsigned char* bytes, size_t length);
// Half the text's length in bytes (a trailing odd digit is ignored). Each pair is read as
// strtol reads base 16: reading stops at the first non-digit, so "5z" gives 5 and "z5" 0.
std::vector<unsigned char> HexToBytes(const std::string& hex);
