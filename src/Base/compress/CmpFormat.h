// Constants of the stream format shared by the coder and the decoder.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace ICmp {

enum : uint32_t {
    MODE_PLAIN = 0,
    MODE_DELTA = 1,
};

// Minimum match lengths minus one, as the coder writes them.
constexpr uint32_t OUT_MIN_MINUS_ONE = 2;
constexpr uint32_t REF_MIN_MINUS_ONE = 5;
constexpr uint32_t OUT_MIN_MATCH = OUT_MIN_MINUS_ONE + 1;
constexpr uint32_t REF_MIN_MATCH = REF_MIN_MINUS_ONE + 1;
constexpr uint32_t OUT_MAX_MATCH = 258;
constexpr uint32_t REF_MAX_MATCH = 261;
constexpr uint32_t WINDOW = 32768;

// Alphabets: literals 0-255, output-match lengths 256-284, reference-match lengths 285-313.
constexpr unsigned LENGTH_CODES = 29;
constexpr unsigned FIRST_OUT_LENGTH = 256;
constexpr unsigned FIRST_REF_LENGTH = FIRST_OUT_LENGTH + LENGTH_CODES;
constexpr unsigned LIT_SYMBOLS_PLAIN = FIRST_REF_LENGTH;
constexpr unsigned LIT_SYMBOLS_DELTA = FIRST_REF_LENGTH + LENGTH_CODES;
constexpr unsigned DIST_CODES = 30;
constexpr unsigned DIST_SYMBOLS = 32;
constexpr unsigned OFFSET_CLASSES = 62;
constexpr unsigned OFFSET_SYMBOLS = 2 * OFFSET_CLASSES;
constexpr unsigned MAX_SYMBOLS = LIT_SYMBOLS_DELTA;

// Code lengths run from 1 to this; 0 marks an unused symbol.
constexpr unsigned MAX_CODE_LENGTH = 31;

// Blocks hold whole units of symbols.
constexpr uint32_t BLOCK_UNIT = 4096;
constexpr uint32_t MAX_BLOCK_SYMBOLS = 16 * BLOCK_UNIT;

// Length codes: base (counted from 0) and extra bits.
constexpr std::array<uint16_t, LENGTH_CODES> LENGTH_BASE = {
    0,  1,  2,  3,  4,  5,  6,   7,   8,   10,  12,  14,  16,  20, 24,
    28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 255};
constexpr std::array<uint8_t, LENGTH_CODES> LENGTH_EXTRA = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Offset classes 0-61; the first 30 are also the distance codes.
struct OffsetClass {
    uint32_t base;
    uint8_t extra;
};

constexpr std::array<OffsetClass, OFFSET_CLASSES> MakeOffsetClasses() {
    std::array<OffsetClass, OFFSET_CLASSES> classes{};
    for (unsigned k = 0; k < OFFSET_CLASSES; ++k) {
        if (k < 4) {
            classes[k] = {k, 0};
        } else {
            // Two classes per power of two: 2 << (n - 1) and 3 << (n - 1), n extra bits.
            unsigned extra = k / 2 - 1;
            classes[k] = {(2u + (k & 1)) << extra, uint8_t(extra)};
        }
    }
    return classes;
}

inline constexpr std::array<OffsetClass, OFFSET_CLASSES> OFFSET_CLASS = MakeOffsetClasses();

static_assert(OFFSET_CLASS[29].base == 24576 && OFFSET_CLASS[29].extra == 13);
static_assert(OFFSET_CLASS[30].base == 32768 && OFFSET_CLASS[30].extra == 14);
static_assert(OFFSET_CLASS[61].base == 3u << 29 && OFFSET_CLASS[61].extra == 29);

// True when [a, a + aLength) and [b, b + bLength) share a byte.
inline bool Overlap(const void * a, size_t aLength, const void * b, size_t bLength) {
    auto x = reinterpret_cast<uintptr_t>(a);
    auto y = reinterpret_cast<uintptr_t>(b);
    return aLength && bLength && x < y + bLength && y < x + aLength;
}

} // namespace ICmp
