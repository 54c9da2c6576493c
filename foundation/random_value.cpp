#include "foundation/random_value.h"

#include <cstdlib>
#include <ctime>

RandomValue::RandomValue() { Seed(); }

void RandomValue::Seed() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

int RandomValue::Random(int n) { return RandomIndexFor(std::rand(), n); }

int RandomIndexFor(int r, int n) {
    // Stored through volatile so that x87 builds round each step to single precision.
    volatile float x = static_cast<float>(r / 32767.0);
    volatile float scaled = x * static_cast<float>(n);
    int index = static_cast<int>(scaled);
    return index >= n ? n - 1 : index;
}
