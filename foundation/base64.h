#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Base64 with the standard alphabet and "=" padding, no line breaks.
// The text is 4 * ((length + 2) / 3) characters long.
std::string Base64Encode(const unsigned char* bytes, size_t length);
std::string Base64Encode(const std::vector<unsigned char>& bytes);

// False on any character outside the alphabet, misplaced padding, or a length that is
// not a multiple of 4.
bool Base64Decode(const std::string& text, std::vector<unsigned char>& bytes);
