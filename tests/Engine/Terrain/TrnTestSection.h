// Small hand-made "Terrain" sections in the stored form: flat height blocks, clear shadows.
#pragma once
#include "Engine/Terrain/TrnTestBits.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Builds the bytes of a small terrain section from a spec whose defaults give two chunks by one.
// TrnStoredSection writes the parts in a fixed order; height blocks and lists are packed by a
// CTrnBitWriter and padded to whole bytes before they are appended. Filler bytes depend on
// position alone, so equal specs give equal sections.
struct TrnStoredSpec {
    uint32_t chunksX = 2;
    uint32_t chunksY = 1;
    uint8_t  cellSize = 96;
    uint8_t  elevation = 100;
    uint8_t  ambient = 70;
    uint8_t  diffuse = 160;
    uint16_t colour = 0x1234;
    std::vector<uint32_t> order{2, 0, 1};
    std::vector<uint32_t> ground{0x85, 3, 127};
    bool     shine = true;
};

// One 32 x 32 block of height `level`: a single-symbol table, DC width 1, every DC 0.
inline std::vector<uint8_t> TrnFlatHeightBlock(int16_t level) {
    CTrnBitWriter w;
    w.Put(16, uint16_t(level));
    w.Put(4, 0);
    w.Put(16, 0);
    w.Put(4, 0);
    // The 40 bits so far fill five bytes, so nothing is padded here; the 1060 bits that follow end
    // in half a byte.
    w.Align();
    w.Put(8, 0);  // count width 1
    for (uint32_t length = 1; length <= 18; ++length)
        w.Put(1, length == 1);
    w.Put(10, 512);  // coefficient 0
    for (int sub = 0; sub < 64; ++sub)
        w.Put(16, 0);  // DC offset 0, fifteen one-bit codes
    w.Align();
    return w.Bytes();
}

// An empty list is one zero byte, with no width. Width must stay below 8 and the count below 256;
// 2, 0, 1 at width 2 take 17 bits, so three bytes.
inline void TrnPutList(std::vector<uint8_t> & out, const std::vector<uint32_t> & values, uint32_t width) {
    CTrnBitWriter w;
    w.Put(8, uint32_t(values.size()));
    if (!values.empty()) {
        w.Put(3, width);
        for (uint32_t v : values)
            w.Put(width, v);
    }
    w.Align();
    out.insert(out.end(), w.Bytes().begin(), w.Bytes().end());
}

// Copies the value in the host's byte order; T sets how many bytes are written.
template <typename T>
void TrnPut(std::vector<uint8_t> & out, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

inline std::vector<uint8_t> TrnStoredSection(const TrnStoredSpec & s) {
    const uint32_t w = s.chunksX * 32, h = s.chunksY * 32;
    std::vector<uint8_t> out;
    TrnPut<uint32_t>(out, 0x87821134);
    TrnPut<uint32_t>(out, 17);
    out.push_back(0);
    // Chunk counts are stored less one, so 1 to 256 fit eight bits; the defaults give 0x01006085.
    TrnPut<uint32_t>(out, 5 | 2 << 6 | uint32_t(s.cellSize) << 8 | (s.chunksY - 1) << 16 | (s.chunksX - 1) << 24);
    out.push_back(s.elevation);
    TrnPut<uint16_t>(out, s.colour);
    out.push_back(s.ambient);
    out.push_back(s.diffuse);
    out.push_back(1);
    for (uint32_t t = 0; t < s.chunksX * s.chunksY; ++t) {
        // Heights step by 100 a block: -50, then 50.
        std::vector<uint8_t> block = TrnFlatHeightBlock(int16_t(100 * t - 50));
        out.insert(out.end(), block.begin(), block.end());
    }
    out.push_back(2);
    for (uint32_t i = 0; i < w * h; ++i)
        out.push_back(uint8_t(i % 3));
    out.push_back(4);
    TrnPutList(out, s.order, 2);
    out.push_back(5);
    TrnPutList(out, s.ground, 7);
    out.push_back(3);
    for (uint32_t i = 0; i < w * h / 4; ++i)
        out.push_back(uint8_t(i * 37));
    out.push_back(7);
    for (uint32_t c = 0; c < s.chunksX * s.chunksY; ++c) {
        // The size covers the 272 byte pairs only, not the 128 bytes after them.
        TrnPut<uint32_t>(out, 2 * 272);
        for (int row = 0; row < 272; ++row) {
            out.push_back(255);
            out.push_back(18);
        }
        for (int i = 0; i < 128; ++i)
            out.push_back(uint8_t(c + i));
    }
    if (s.shine) {
        out.push_back(3);
        out.push_back(0);
        for (float v : {0.5f, 120.0f, 2.0f, 0.75f})
            TrnPut<float>(out, v);
    }
    out.push_back(255);
    return out;
}
