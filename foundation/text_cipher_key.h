#pragma once
#include <cstdint>

// The text cipher's key and initialisation vector: the settings "textCipherKey" and
// "textCipherIv" (8 bytes each), read once. A value of any other length is ignored.
const uint8_t* TextCipherKey();
const uint8_t* TextCipherIv();
