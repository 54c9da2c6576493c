#pragma once
#include <cstddef>

// The most an answer of the service (or the probe page) may hold in memory; a longer one
// fails its request. Files downloaded to disk are not held in memory and have no such
// limit.
constexpr size_t kMaxAnswerBytes = 4 * 1024 * 1024;
