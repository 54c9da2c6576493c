#pragma once

// Random choice of one of n items from the C library's generator, seeded with the
// current time in seconds: two objects made within one second choose alike.
class RandomValue {
public:
    RandomValue();
    virtual ~RandomValue() = default;

    void Seed();
    // An index from 0 to n - 1 (n >= 1).
    int Random(int n);
};

// The index that a generator draw `r` (0 to 32767) gives among n: r / 32767 and the
// product with n in single precision, truncated; n itself becomes n - 1.
int RandomIndexFor(int r, int n);
