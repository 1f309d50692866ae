// What the container reader and writers share: block layouts, pass rules, run codes, gutters.
#pragma once
#include "Engine/Image/ImgQtex.h"

#include <vector>

namespace IImgQtex {

struct CLayout {
    bool     alpha;   // words 0-1 of a block
    bool     colour;  // the endpoint word and the index word, after any alpha words
    uint32_t words;   // per block
    uint32_t ColourWord() const { return alpha ? 2 : 0; }
};

constexpr uint32_t FOURCC_COUNT = 8;
extern const char FOURCCS[FOURCC_COUNT][5];  // "DXT1" .. "DXTN", formats IMG_DXT1 ..

CLayout LayoutOf(ImgFormat format);
uint32_t BlockCount(ImgSize levelSize);

// The passes a format allows.
bool UsesTransparent(ImgFormat format);
bool UsesAlpha4(ImgFormat format);
bool UsesAlpha8(ImgFormat format);
bool UsesGutter(ImgFormat format, ImgSize levelSize);

// Symbols of the passes.
enum : uint32_t { SYMBOL_OPEN = 0, SYMBOL_ZERO = 1, SYMBOL_VALUE = 2, SYMBOL_REPLACE = 2 };
constexpr uint32_t MAX_RUN = 18;
uint32_t RunCodeBits(uint32_t length);

// The words a replacing symbol writes.
constexpr uint32_t TRANSPARENT_ENDPOINTS = 0xFFFFFFFE;
constexpr uint32_t TRANSPARENT_INDICES = 0xFFFFFFFF;
void SolidBlock(uint32_t words[2], uint32_t rgb, ImgFormat format);

// Marks the gutter blocks of a 64 x 64-block level; rebuilds them from their mirror sources.
void MarkGutters(std::vector<uint8_t> & alphaDone, std::vector<uint8_t> & colourDone);
void RebuildGutters(uint32_t * blocks, const CLayout & layout);

} // namespace IImgQtex
