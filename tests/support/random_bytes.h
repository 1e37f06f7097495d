// Reproducible pixel data for the tests of the pixel and preview routines.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <random>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// n bytes from low to low + range - 1, the same for the same seed.
inline Bytes RandomBytes(size_t n, uint32_t seed, int range = 256, int low = 0)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto &v : b)
        v = uint8_t(low + int(rng() % unsigned(range)));
    return b;
}
