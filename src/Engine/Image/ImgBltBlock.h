// Shared pieces of the converters of the block formats: each format's codec settings, the
// decoded meaning of a block, the gathering of source pixels into a block, and the blend of
// one pixel over another.
#pragma once
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgBltPixel.h"
#include "Engine/Image/ImgDxt.h"

// The block kind and alpha mode a block format is coded with, and its bytes per block.
struct ImgBltBlockCodec {
    ImgDxtBlockKind kind;
    ImgDxtAlphaMode mode;
    uint32_t        bytes;
};

ImgBltBlockCodec ImgBltGetBlockCodec(ImgFormat format);

// The four colours of a colour half; with `oneBit` ("DXT1") opaque, entry 3 of a three-colour
// block transparent; otherwise all with alpha 0.
void ImgBltColorPalette(const uint8_t half[8], bool oneBit, uint32_t palette[4]);
// A block's pixels as "ARGB 8888" ("DXTA" white with its alpha, "DXTN" red from the alpha
// block), each passed through `rule` when one is given.
void ImgBltDecodeToArgb(ImgFormat format, const uint8_t * block, ImgBltPixelRule rule, uint32_t pixels[16]);
// The codec's decode with the format's own settings ("DXTA" black): what a blend starts from.
void ImgBltDecodeForBlend(ImgFormat format, const uint8_t * block, uint32_t pixels[16]);
// Encodes 16 pixels (scratch) with the format's settings over `block`.
void ImgBltEncodeTo(ImgFormat format, uint32_t pixels[16], uint8_t * block);

// The 16 pixels of the block at (x, y) of a `size` source whose row y starts at `row`, in row
// order, each widened by `rule` when one is given; a position outside the image repeats the
// last pixel taken. Returns the mask of the positions inside (bit i for pixel i).
uint32_t ImgBltGatherBlock(const uint8_t * row, uint32_t pitch, uint32_t bytes, ImgBltPixelRule rule, uint32_t x,
                           uint32_t y, ImgSize size, uint32_t pixels[16]);

// Converters from an uncompressed source into blocks: the source is gathered four rows at a
// time into the 16 pixels of each target block.
class ImgBltGatherConverter : public ImgBltConverter {
public:
    ImgBltGatherConverter(ImgFormat target, ImgFormat source, ImgBltMode mode);
    void Convert(uint8_t * dst, const uint32_t * dstPalette, const uint8_t * dstLookup, uint32_t dstPitch,
                 const uint8_t * src, const uint32_t * srcPalette, uint32_t srcPitch, ImgSize size) const override;

protected:
    // `inside` as ImgBltGatherBlock returns it.
    virtual void Block(uint8_t * block, uint32_t pixels[16], uint32_t inside) const = 0;

private:
    ImgBltPixelRule m_widen;
    uint32_t        m_srcBytes;
    uint32_t        m_dstBytes;
};

// Converters between two block formats: each target block from the source block at its
// position, every block of the level.
class ImgBltBlockPairConverter : public ImgBltConverter {
public:
    ImgBltBlockPairConverter(ImgFormat target, ImgFormat source, ImgBltMode mode);
    void Convert(uint8_t * dst, const uint32_t * dstPalette, const uint8_t * dstLookup, uint32_t dstPitch,
                 const uint8_t * src, const uint32_t * srcPalette, uint32_t srcPitch, ImgSize size) const override;

protected:
    virtual void Pair(uint8_t * dst, const uint8_t * src) const = 0;

private:
    uint32_t m_dstBytes;
    uint32_t m_srcBytes;
};

// The 4-bit weight of an alpha: (15 x alpha + 128) / 255.
uint32_t ImgBltBlendWeight(uint32_t alpha);
// s over t by the weight w of s's alpha, each colour channel P[w][s] + P[15 - w][t]; the
// alpha is the larger of the two, or the target's when the mode keeps it (IMG_BLT_COLOR_ONLY).
uint32_t ImgBltBlendPixel(uint32_t s, uint32_t t, ImgBltMode mode);
