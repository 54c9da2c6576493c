#pragma once
#include <cstdint>

#include "foundation/des_block.h"

// The text cipher's key and initialisation vector: the settings "textCipherKey" and
// "textCipherIv" (8 bytes each), read once. A value of any other length is ignored.
const uint8_t* TextCipherKey();
const uint8_t* TextCipherIv();
// The round keys of TextCipherKey, computed once.
const des_detail::DesRoundKeys& TextCipherRoundKeys();
