#pragma once
#include <cstddef>
#include <vector>

// The bytes followed by 8 - (length mod 8) bytes of that count: always at least one.
std::vector<unsigned char> AddPkcs5Padding(const unsigned char* bytes, size_t length);
// Removes the padding when the length is a non-zero multiple of 8, the last byte n lies in
// 1..8 and the last n bytes all equal n; otherwise leaves the bytes alone and returns false.
bool StripPkcs5Padding(std::vector<unsigned char>& bytes);
// The padding's length by the same rule, 0 when it is not valid.
size_t Pkcs5PaddingLength(const unsigned char* bytes, size_t length);
