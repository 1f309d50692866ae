// Block layouts, pass rules and gutter mirroring shared by the container reader and writers.
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgQtexInternal.h"

namespace IImgQtex {

// The order must follow the format values: the reader adds an index here to IMG_DXT1 and the
// writer subtracts IMG_DXT1 to get one.
const char FOURCCS[FOURCC_COUNT][5] = {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "DXTA", "DXTL", "DXTN"};

CLayout LayoutOf(ImgFormat format) {
    switch (format) {
    case IMG_DXT1:
        return {false, true, 2};
    case IMG_DXTA:
        return {true, false, 2};
    default:
        return {true, true, 4};
    }
}

// Partial blocks count as whole: 10 x 4 pixels give 3 blocks and 1 x 1 gives 1.
uint32_t BlockCount(ImgSize levelSize) {
    return ((levelSize.width + 3) / 4) * ((levelSize.height + 3) / 4);
}

bool UsesTransparent(ImgFormat format) {
    return format == IMG_DXT1;
}

bool UsesAlpha4(ImgFormat format) {
    return format == IMG_DXT2 || format == IMG_DXT3;
}

bool UsesAlpha8(ImgFormat format) {
    return format == IMG_DXT4 || format == IMG_DXT5 || format == IMG_DXTA || format == IMG_DXTL;
}

// The mirroring below has a fixed side of 64 blocks and reverses 4-bit alphas, so no other size or
// alpha layout may pass.
bool UsesGutter(ImgFormat format, ImgSize levelSize) {
    return UsesAlpha4(format) && levelSize.width == 256 && levelSize.height == 256;
}

// Must agree with the codes that PutRunLength writes, as the writer prices its passes with it.
uint32_t RunCodeBits(uint32_t length) {
    return length == 1 ? 1 : length == MAX_RUN ? 2 : 6;
}

void SolidBlock(uint32_t words[2], uint32_t rgb, ImgFormat format) {
    ImgDxtEncodeSolid(words, 0xFF000000 | rgb, format == IMG_DXT1);
}

namespace {

constexpr uint32_t GUTTER_SIDE = 64;  // blocks of a 256 x 256 level

// Two blocks at either end of each group of 32, which makes 0, 1, 30 to 33, 62 and 63 in a level.
bool IsGutter(uint32_t index) {
    const uint32_t m = index % 32;
    return m <= 1 || m >= 30;
}

uint32_t Swap16(uint32_t word) {
    return word << 16 | word >> 16;
}

// Each 16-bit half is one pixel row of alphas, so 0x4321 becomes 0x1234 within its half.
uint32_t ReverseNibblesPerRow(uint32_t word) {
    uint32_t out = 0;
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t i = 0; i < 4; ++i)
            out |= (word >> (16 * row + 4 * i) & 0xF) << (16 * row + 4 * (3 - i));
    return out;
}

// Each byte is one pixel row of 2-bit indices: 0xE4 becomes 0x1B.
uint32_t ReversePairsPerByte(uint32_t word) {
    uint32_t out = 0;
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t i = 0; i < 4; ++i)
            out |= (word >> (8 * row + 2 * i) & 3) << (8 * row + 2 * (3 - i));
    return out;
}

uint32_t ReverseBytes(uint32_t word) {
    return word >> 24 | (word >> 8 & 0xFF00) | (word << 8 & 0xFF0000) | word << 24;
}

} // namespace

// Both vectors need 64 x 64 entries. Blocks marked here are passed over by the passes and by the
// raw words.
void MarkGutters(std::vector<uint8_t> & alphaDone, std::vector<uint8_t> & colourDone) {
    for (uint32_t row = 0; row < GUTTER_SIDE; ++row)
        for (uint32_t column = 0; column < GUTTER_SIDE; ++column)
            if (IsGutter(row) || IsGutter(column))
                alphaDone[row * GUTTER_SIDE + column] = colourDone[row * GUTTER_SIDE + column] = 1;
}

void RebuildGutters(uint32_t * blocks, const CLayout & layout) {
    for (uint32_t row = 0; row < GUTTER_SIDE; ++row) {
        for (uint32_t column = 0; column < GUTTER_SIDE; ++column) {
            const bool h = IsGutter(column), v = IsGutter(row);
            if (!h && !v)
                continue;
            // `^ 3` mirrors across the gutter's inner edge: 0 and 1 take 3 and 2, while 30 and 31
            // take 29 and 28. A source is never a gutter block itself, so the order of the loops
            // does not matter.
            const uint32_t source = (v ? row ^ 3 : row) * GUTTER_SIDE + (h ? column ^ 3 : column);
            const uint32_t * from = blocks + size_t(source) * layout.words;
            uint32_t * to = blocks + size_t(row * GUTTER_SIDE + column) * layout.words;
            uint32_t a0 = from[0], a1 = from[1], indices = from[3];
            if (h) {
                a0 = ReverseNibblesPerRow(a0);
                a1 = ReverseNibblesPerRow(a1);
                indices = ReversePairsPerByte(indices);
            }
            // A vertical flip reverses four rows: the alpha words trade places and swap halves,
            // and the index bytes are reversed.
            if (v) {
                const uint32_t old0 = a0;
                a0 = Swap16(a1);
                a1 = Swap16(old0);
                indices = ReverseBytes(indices);
            }
            to[0] = a0;
            to[1] = a1;
            // Mirroring moves pixels but changes no colour, so the endpoints are copied as they
            // are.
            to[2] = from[2];
            to[3] = indices;
        }
    }
}

} // namespace IImgQtex
