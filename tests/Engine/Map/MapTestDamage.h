// One random damage of a section body's bytes, for the mutation tests.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

// Counts, tags and indices as raw bytes: the count fields lie where the builder wrote them.
inline void MapTestDamageBytes(std::vector<uint8_t> * bytes, std::mt19937 * rng) {
    switch ((*rng)() % 4) {
    case 0:  // cut anywhere
        bytes->resize((*rng)() % (bytes->size() + 1));
        break;
    case 1:  // a few random bytes
        for (uint32_t i = 0, n = 1 + (*rng)() % 4; i < n; ++i)
            (*bytes)[(*rng)() % bytes->size()] = uint8_t((*rng)());
        break;
    case 2:  // a grown or shrunk count: two bytes anywhere set small
        if (bytes->size() > 2) {
            const size_t at = (*rng)() % (bytes->size() - 1);
            (*bytes)[at] = uint8_t((*rng)() % 6), (*bytes)[at + 1] = 0;
        }
        break;
    default:  // bytes inserted
        bytes->insert(bytes->begin() + (*rng)() % (bytes->size() + 1), (*rng)() % 8, uint8_t((*rng)()));
        break;
    }
}
