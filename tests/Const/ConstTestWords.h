// Encoded texts of the constant tables' tests as vectors (terminator left out).
#pragma once
#include <cstdint>
#include <vector>

using Words = std::vector<uint16_t>;

inline Words ConstTestWords(const uint16_t * text) {
    Words words;
    while (*text)
        words.push_back(*text++);
    return words;
}
