// Converters that blend block-compressed sources over block-compressed targets block by block:
// a source block that is wholly opaque or wholly transparent is copied in part or skipped, and
// only mixed blocks are decoded, blended and encoded again.
#include "Engine/Image/ImgBltBlock.h"
#include "Engine/Image/ImgPixelIo.h"

#include "Engine/Image/ImgPrec.h"

#include <algorithm>
#include <cstring>

// Called from the registry so that this file's converters are always linked.
void ImgBltBlendBlocksKernelsLink() {}

namespace IImgBltBlendBlocks {

constexpr ImgBltMode kBlendColor = IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY;
constexpr ImgBltMode kBlendAlpha = IMG_BLT_BLEND | IMG_BLT_ALPHA_ONLY;

enum class Coverage { Mixed, Opaque, Transparent };

// Only the patterns of uniform alpha the encoders write are recognised; others count as mixed.
Coverage SourceCoverage(ImgFormat format, const uint8_t * block) {
    switch (format) {
    case IMG_DXT1:
        if (ImgLoad16(block) > ImgLoad16(block + 2))
            return Coverage::Opaque;
        return ImgLoad32(block + 4) == 0xFFFFFFFF ? Coverage::Transparent : Coverage::Mixed;
    case IMG_DXT2:
    case IMG_DXT3: {
        uint32_t a0 = ImgLoad32(block), a1 = ImgLoad32(block + 4);
        if (a0 == 0xFFFFFFFF && a1 == 0xFFFFFFFF)
            return Coverage::Opaque;
        return a0 == 0 && a1 == 0 ? Coverage::Transparent : Coverage::Mixed;
    }
    default: {
        uint32_t a0 = block[0], a1 = block[1], low = ImgLoad24(block + 2), high = ImgLoad24(block + 5);
        if ((a0 == 255 && low == 0 && high == 0) || (a0 <= a1 && low == 0xFFFFFF && high == 0xFFFFFF))
            return Coverage::Opaque;
        if ((a1 == 0 && low == 0x249249 && high == 0x249249) || (a0 == 0 && low == 0 && high == 0))
            return Coverage::Transparent;
        return Coverage::Mixed;
    }
    }
}

// What an opaque source block does to the target block.
enum class OnOpaque {
    General,            // no shortcut
    Whole,              // the source block replaces it
    ColorHalf,          // the source's colour half replaces the target's
    AlphaHalf,          // the source's alpha half replaces the target's
    OpaqueAlphaHalf,    // an all-opaque explicit alpha half and the source's colour half
    ColorHalfAsDxt1,    // the source's colour half becomes the "DXT1" block
    ColorHalfIfOpaque,  // the same, only over a four-colour "DXT1" target
};

// s over t; a premultiplied source carries its weighted colour already. Each channel saturates.
uint32_t BlendStored(uint32_t s, uint32_t t, bool premultiplied, ImgBltMode mode) {
    uint32_t sa = s >> 24, ta = t >> 24;
    if (mode == kBlendAlpha)
        return std::max(sa, ta) << 24 | (t & 0xFFFFFF);
    uint32_t w = ImgBltBlendWeight(sa);
    uint32_t out = (mode & IMG_BLT_COLOR_ONLY ? ta : std::max(sa, ta)) << 24;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        uint32_t sc = s >> shift & 0xFF, tc = t >> shift & 0xFF;
        uint32_t term = premultiplied ? sc : ImgAlphaScale4[w][sc];
        out |= std::min(255u, term + ImgAlphaScale4[15 - w][tc]) << shift;
    }
    return out;
}

class CBlendBlocks : public ImgBltBlockPairConverter {
public:
    CBlendBlocks(ImgFormat target, ImgFormat source, ImgBltMode mode, OnOpaque onOpaque)
        : ImgBltBlockPairConverter(target, source, mode), m_onOpaque(onOpaque),
          m_premultiplied(source == IMG_DXT2 || source == IMG_DXT4), m_dst(ImgBltGetBlockCodec(target)),
          m_src(ImgBltGetBlockCodec(source)) {}

private:
    void Pair(uint8_t * t, const uint8_t * s) const override {
        Coverage coverage = SourceCoverage(source, s);
        if (coverage == Coverage::Transparent)
            return;
        if (coverage == Coverage::Opaque && Shortcut(t, s))
            return;
        uint32_t sp[16], tp[16];
        ImgDxtDecodeBlock(sp, s, m_src.kind, IMG_DXT_STRAIGHT);
        ImgBltDecodeForBlend(target, t, tp);
        for (uint32_t i = 0; i < 16; ++i)
            tp[i] = BlendStored(sp[i], tp[i], m_premultiplied, mode);
        ImgBltEncodeTo(target, tp, t);
    }

    // Whether the opaque source block was handled without decoding.
    bool Shortcut(uint8_t * t, const uint8_t * s) const {
        switch (m_onOpaque) {
        case OnOpaque::General: return false;
        case OnOpaque::Whole: std::memcpy(t, s, m_dst.bytes); return true;
        case OnOpaque::ColorHalf: std::memcpy(t + 8, s + 8, 8); return true;
        case OnOpaque::AlphaHalf: std::memcpy(t, s, 8); return true;
        case OnOpaque::OpaqueAlphaHalf:
            std::memset(t, 0xFF, 8);
            std::memcpy(t + 8, s + 8, 8);
            return true;
        case OnOpaque::ColorHalfAsDxt1: std::memcpy(t, s + 8, 8); return true;
        case OnOpaque::ColorHalfIfOpaque:
            if (ImgLoad16(t) <= ImgLoad16(t + 2))
                return false;
            std::memcpy(t, s + 8, 8);
            return true;
        }
        return false;
    }

    OnOpaque         m_onOpaque;
    bool             m_premultiplied;
    ImgBltBlockCodec m_dst;
    ImgBltBlockCodec m_src;
};

const CBlendBlocks s_blends[] = {
    {IMG_DXT1, IMG_DXT1, IMG_BLT_BLEND, OnOpaque::Whole},
    {IMG_DXT1, IMG_DXT1, kBlendColor, OnOpaque::General},
    {IMG_DXT2, IMG_DXT2, IMG_BLT_BLEND, OnOpaque::Whole},
    {IMG_DXT3, IMG_DXT3, IMG_BLT_BLEND, OnOpaque::Whole},
    {IMG_DXT4, IMG_DXT4, IMG_BLT_BLEND, OnOpaque::Whole},
    {IMG_DXT5, IMG_DXT5, IMG_BLT_BLEND, OnOpaque::Whole},
    {IMG_DXT2, IMG_DXT2, kBlendColor, OnOpaque::ColorHalf},
    {IMG_DXT3, IMG_DXT3, kBlendColor, OnOpaque::ColorHalf},
    {IMG_DXT4, IMG_DXT4, kBlendColor, OnOpaque::ColorHalf},
    {IMG_DXT5, IMG_DXT5, kBlendColor, OnOpaque::ColorHalf},
    {IMG_DXT5, IMG_DXT5, kBlendAlpha, OnOpaque::AlphaHalf},
    {IMG_DXT3, IMG_DXT2, IMG_BLT_BLEND, OnOpaque::OpaqueAlphaHalf},
    {IMG_DXT3, IMG_DXT2, kBlendColor, OnOpaque::ColorHalf},
    {IMG_DXT1, IMG_DXT2, IMG_BLT_BLEND, OnOpaque::ColorHalfAsDxt1},
    {IMG_DXT1, IMG_DXT3, IMG_BLT_BLEND, OnOpaque::ColorHalfAsDxt1},
    {IMG_DXT1, IMG_DXT5, kBlendColor, OnOpaque::ColorHalfIfOpaque},
};

} // namespace IImgBltBlendBlocks
