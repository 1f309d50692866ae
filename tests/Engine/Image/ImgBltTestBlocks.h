// Blocks built field by field and single-level conversions for the block converter tests.
#pragma once
#include "Engine/Image/ImgBlt.h"

#include <cstring>
#include <vector>

using Bytes = std::vector<uint8_t>;

// An 8-byte colour half: colour0, colour1, index word.
inline Bytes TestColorHalf(uint32_t c0, uint32_t c1, uint32_t indices) {
    Bytes b(8);
    const uint32_t words[2] = {c0 | c1 << 16, indices};
    std::memcpy(b.data(), words, 8);
    return b;
}

// An interpolated alpha half: alpha0, alpha1 and the 16 codes (pixel 0 lowest).
inline Bytes TestAlphaHalf(uint32_t a0, uint32_t a1, uint64_t codes) {
    Bytes b(8);
    b[0] = uint8_t(a0);
    b[1] = uint8_t(a1);
    for (int i = 0; i < 6; ++i)
        b[2 + i] = uint8_t(codes >> (8 * i));
    return b;
}

// The 16 codes all `code`.
inline uint64_t TestCodes(uint32_t code) {
    uint64_t codes = 0;
    for (int i = 0; i < 16; ++i)
        codes |= uint64_t(code) << (3 * i);
    return codes;
}

inline Bytes operator+(Bytes a, const Bytes & b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One level of `size` converted into `dst` (read and written in place); packed rows.
inline void TestBlt(Bytes & dst, ImgFormat dstFormat, const Bytes & src, ImgFormat srcFormat, ImgSize size,
                    ImgBltMode mode = 0, const uint32_t * dstPalette = nullptr, const uint32_t * srcPalette = nullptr) {
    uint8_t * dstLevels[] = {dst.data()};
    const uint8_t * srcLevels[] = {src.data()};
    ImgBltConvert(dstLevels, dstPalette, dstFormat, nullptr, srcLevels, srcPalette, srcFormat, nullptr, size, 1, mode,
                  nullptr);
}

// Pixels of one level as "ARGB 8888" words.
inline std::vector<uint32_t> TestToArgb(const Bytes & src, ImgFormat format, ImgSize size) {
    Bytes out(size_t(4) * size.width * size.height);
    TestBlt(out, IMG_ARGB_8888, src, format, size);
    std::vector<uint32_t> words(out.size() / 4);
    std::memcpy(words.data(), out.data(), out.size());
    return words;
}

inline Bytes TestWords(const std::vector<uint32_t> & words) {
    Bytes b(words.size() * 4);
    std::memcpy(b.data(), words.data(), b.size());
    return b;
}
