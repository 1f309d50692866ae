// Image files in tests: byte builders and one decode through a header check and its decoder.
#pragma once
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgFile.h"
#include "Engine/Image/ImgMem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace ImgFileTest {

using Bytes = std::vector<uint8_t>;

// Puts test files together byte by byte and takes them through one reader or writer. The put
// helpers write a field at a fixed offset and grow the vector with zeros when it is too short,
// while Append adds at the end. Decode turns file bytes into an Image that owns copies of the
// pixels; Source and Written go the other way, from pixels to file bytes.
inline void Le16(Bytes & b, size_t at, uint32_t v) {
    if (b.size() < at + 2)
        b.resize(at + 2);
    ImgFilePutLe16(b.data() + at, v);
}
inline void Le32(Bytes & b, size_t at, uint32_t v) {
    // With an empty vector and offset 28 the size becomes 32 and bytes 0 to 27 are zero; a vector
    // already long enough keeps its size.
    if (b.size() < at + 4)
        b.resize(at + 4);
    ImgFilePutLe32(b.data() + at, v);
}
inline void Be16(Bytes & b, size_t at, uint32_t v) {
    if (b.size() < at + 2)
        b.resize(at + 2);
    ImgFilePutBe16(b.data() + at, v);
}
inline void Be32(Bytes & b, size_t at, uint32_t v) {
    if (b.size() < at + 4)
        b.resize(at + 4);
    ImgFilePutBe32(b.data() + at, v);
}
// Appends by resizing and copying (GCC's bounds warnings misread vector inserts here).
inline void Append(Bytes & b, const uint8_t * bytes, size_t count) {
    size_t at = b.size();
    b.resize(at + count);
    // An empty vector may give a null pointer, which memcpy must not get even for a count of zero.
    if (count)
        std::memcpy(b.data() + at, bytes, count);
}
inline void Append(Bytes & b, std::initializer_list<uint8_t> bytes) {
    Append(b, bytes.begin(), bytes.size());
}
inline void Append(Bytes & b, const Bytes & bytes) {
    Append(b, bytes.data(), bytes.size());
}

// A decoded file: what the header check said and level 0's bytes (empty when refused).
struct Image {
    bool                  accepted = false;
    ImgFormat             format = IMG_FORMAT_COUNT;
    ImgSize               size{};
    uint32_t              levels = 0;
    std::vector<Bytes>    pixels;  // one per level
    // Holds 256 entries, or none when the format has no palette or Decode ran without one.
    std::vector<uint32_t> palette;
};

inline Image Decode(const Bytes & file, ImgFileReadHeader check, ImgFileDecode decode, bool withPalette = true) {
    Image r;
    r.accepted = check(file.data(), file.size(), &r.format, &r.size, &r.levels);
    if (!r.accepted)
        return r;
    uint32_t * palette = nullptr;
    bool palettised = ImgFmtGetFlags(r.format) & IMG_FMT_PALETTE;
    // With withPalette false the decoder gets a null palette even for a palettised file.
    ImgBuffer * image = ImgMemAlloc(r.format, r.size, r.levels, palettised && withPalette ? &palette : nullptr);
    decode(file.data(), file.size(), r.format, r.size, r.levels, image, palette);
    for (uint32_t n = 0; n < r.levels; ++n)
        r.pixels.emplace_back(image[n], image[n] + ImgCalcLevelSize(r.format, r.size, n));
    if (palette)
        r.palette.assign(palette, palette + 256);
    ImgMemFree(image);
    return r;
}

// An image of one level in a fresh buffer; `pixels` is level 0.
struct Source {
    ImgBuffer *           image;
    std::vector<uint32_t> palette;
    Source(ImgFormat format, ImgSize size, const Bytes & pixels, uint32_t levels = 1) {
        image = ImgMemAlloc(format, size, levels, nullptr);
        EXPECT_EQ(pixels.size(), ImgCalcLevelSize(format, size, 0));
        std::memcpy(image[0], pixels.data(), pixels.size());
        // Level 2 holds only bytes of value 2, so a test can tell the smaller levels apart.
        for (uint32_t n = 1; n < levels; ++n)
            std::memset(image[n], int(n), size_t(ImgCalcLevelSize(format, size, n)));
    }
    ~Source() { ImgMemFree(image); }
};

inline Bytes Written(ImgFileWrite write, const Source & source, ImgFormat format, ImgSize size, uint32_t levels,
                     const uint32_t * palette = nullptr, bool * ok = nullptr) {
    ImgFileBytes out;
    // source.palette is not read here; the caller passes a palette on its own when the writer
    // needs one.
    bool done = write(source.image, palette, format, size, levels, &out);
    if (ok)
        *ok = done;
    return Bytes(out.begin(), out.end());
}

// A pattern of `count` bytes.
inline Bytes Pattern(size_t count, uint32_t seed = 7) {
    Bytes b(count);
    // With seed 7 the bytes start 217, 234, 251, 12; neighbours always differ, so the pattern has
    // no byte runs.
    for (size_t i = 0; i < count; ++i)
        b[i] = uint8_t(seed * 31 + i * 17 + (i >> 5) * 3);
    return b;
}

} // namespace ImgFileTest
