// Converters that rewrite blocks into another block format, or merge the alpha of one block
// into another, decoding and encoding only blocks whose content needs it.
#include "Engine/Image/ImgBltBlock.h"
#include "Engine/Image/ImgPixelIo.h"

#include <cstring>

// Called from the registry so that this file's converters are always linked.
void ImgBltRecodeKernelsLink() {}

namespace IImgBltRecode {

// Tells the two DXT1 block modes apart by endpoint order. Equal endpoints mean three colours,
// where index 3 is transparent.
bool FourColour(const uint8_t * half) { return ImgLoad16(half) > ImgLoad16(half + 2); }

// Encodes 16 pixels as one 8-byte colour block of the given kind and mode.
void EncodeColorBlock(uint8_t * block, uint32_t pixels[16], ImgDxtBlockKind kind, ImgDxtAlphaMode mode) {
    uint32_t words[4], count;
    ImgDxtEncodeBlock(words, &count, pixels, kind, mode);
    // Two words make the 8 bytes copied below, so only kinds without an alpha half may be passed.
    ASSERT(count == 2);
    std::memcpy(block, words, 8);
}

using BlockRule = void (*)(uint8_t * dst, const uint8_t * src);

void Dxt1ToDxt3(uint8_t * dst, const uint8_t * src) {
    std::memcpy(dst + 8, src, 8);
    // A four-colour block has no transparent index, so every 4-bit alpha becomes 15.
    if (FourColour(src)) {
        std::memset(dst, 0xFF, 8);
        return;
    }
    uint32_t indices = ImgLoad32(src + 4);
    // Each target byte holds two alphas, the earlier pixel in the low four bits, and so uses up
    // two indices. Indices 3 and 1 give 0xF0: the first pixel clear, the second opaque.
    for (uint32_t i = 0; i < 8; ++i, indices >>= 4)
        dst[i] = uint8_t(((indices & 3) == 3 ? 0 : 0x0F) | ((indices >> 2 & 3) == 3 ? 0 : 0xF0));
}

void Dxt1ToDxt5(uint8_t * dst, const uint8_t * src) {
    std::memcpy(dst + 8, src, 8);
    if (FourColour(src)) {
        // All bits set means both alpha endpoints are 255 and every code is 7, which reads as 255
        // when the first endpoint is not the larger.
        std::memset(dst, 0xFF, 8);
        return;
    }
    uint32_t pixels[16], indices = ImgLoad32(src + 4);
    for (uint32_t i = 0; i < 16; ++i, indices >>= 2)
        pixels[i] = (indices & 3) == 3 ? 0 : 0xFF000000;
    ImgDxtEncodeAlpha8(dst, pixels);
}

void Dxt3ToDxt1(uint8_t * dst, const uint8_t * src) {
    uint32_t alpha0 = ImgLoad32(src), alpha1 = ImgLoad32(src + 4);
    if (alpha0 == 0xFFFFFFFF && alpha1 == 0xFFFFFFFF) {
        std::memcpy(dst, src + 8, 8);
        return;
    }
    // A fully clear block needs no encoder. Equal endpoints select the three-colour mode and every
    // index is 3, so each pixel is transparent.
    if (alpha0 == 0 && alpha1 == 0) {
        uint32_t c0 = ImgLoad16(src + 8);
        ImgStore32(dst, c0 | c0 << 16);
        ImgStore32(dst + 4, 0xFFFFFFFF);
        return;
    }
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, src, IMG_DXT_EXPLICIT, IMG_DXT_STRAIGHT);
    EncodeColorBlock(dst, pixels, IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT);
}

void Dxt5ToDxt3(uint8_t * dst, const uint8_t * src) {
    std::memcpy(dst + 8, src + 8, 8);
    // Only the alpha bytes of these pixels matter, since the colour half has already been copied
    // as it is.
    uint32_t pixels[16] = {};
    ImgDxtApplyAlpha8(pixels, src);
    ImgDxtEncodeAlpha4(dst, pixels);
}

void DxtlToDxt1(uint8_t * dst, const uint8_t * src) {
    uint32_t a0 = src[0], a1 = src[1];
    uint64_t codes = ImgLoad48(src + 2);
    constexpr uint64_t kAllSeven = 0xFFFFFFFFFFFF, kAllOne = 0x249249249249;
    // Detects full brightness everywhere: either code 0 selects a first endpoint of 255, or code 7
    // stands for 255 because a1 >= a0. The colour half then needs no scaling.
    if ((a0 == 255 && codes == 0) || (a1 >= a0 && codes == kAllSeven)) {
        std::memcpy(dst, src + 8, 8);
        return;
    }
    // Code 1 selects a1 and code 0 selects a0, so these blocks have zero brightness throughout.
    // The result is solid black: endpoints 1 and 0 keep the opaque four-colour mode, and every
    // index is 1, the endpoint 0.
    if ((a1 == 0 && codes == kAllOne) || (a0 == 0 && codes == 0)) {
        ImgStore32(dst, 1);
        ImgStore32(dst + 4, 0x55555555);
        return;
    }
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, src, IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT);
    EncodeColorBlock(dst, pixels, IMG_DXT_COLOR_ONLY, IMG_DXT_PREMULTIPLIED);
}

// The target's transparency follows the source's index-3 texels; its colours stay.
void CopyAlphaDxt1(uint8_t * dst, const uint8_t * src) {
    uint32_t s0 = ImgLoad16(src), s1 = ImgLoad16(src + 2), t0 = ImgLoad16(dst), t1 = ImgLoad16(dst + 2);
    uint32_t sourceIndices = ImgLoad32(src + 4);
    // When both blocks are opaque, or both are entirely index 3 in three-colour mode, the
    // transparency already agrees and the target is left untouched.
    bool bothClear = s0 < s1 && t0 < t1 && sourceIndices == 0xFFFFFFFF && ImgLoad32(dst + 4) == 0xFFFFFFFF;
    if ((s0 > s1 && t0 > t1) || bothClear)
        return;
    // Index 3 is transparent only in three-colour mode, so the larger endpoint is moved to second
    // place. Endpoints 0xF800 and 0x001F are stored as the word 0xF800001F.
    if (t0 > t1)
        ImgStore32(dst, t1 | t0 << 16);
    uint32_t indices = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        if ((sourceIndices >> (2 * i) & 3) == 3)
            indices |= 3u << (2 * i);
    }
    ImgStore32(dst + 4, indices);
}

// Serves both DXT3 and DXT5, as each keeps its alpha in the first 8 bytes. The target's colour
// half is not touched.
void CopyAlphaHalf(uint8_t * dst, const uint8_t * src) { std::memcpy(dst, src, 8); }

// One block rule over every block of the level.
class CRecode : public ImgBltBlockPairConverter {
public:
    CRecode(ImgFormat target, ImgFormat source, ImgBltMode mode, BlockRule rule)
        : ImgBltBlockPairConverter(target, source, mode), m_rule(rule) {}

private:
    // The target block is passed with its present content, which the alpha-only rules partly keep.
    void Pair(uint8_t * dst, const uint8_t * src) const override { m_rule(dst, src); }

    BlockRule m_rule;
};

// Entries name the target before the source, the reverse of the rule names. A rule must fit the
// block sizes of its pair, as nothing checks how many bytes it writes.
const CRecode s_recoders[] = {
    {IMG_DXT3, IMG_DXT1, 0, Dxt1ToDxt3},
    {IMG_DXT5, IMG_DXT1, 0, Dxt1ToDxt5},
    {IMG_DXT1, IMG_DXT3, 0, Dxt3ToDxt1},
    {IMG_DXT3, IMG_DXT5, 0, Dxt5ToDxt3},
    {IMG_DXT1, IMG_DXTL, 0, DxtlToDxt1},
    {IMG_DXT1, IMG_DXT1, IMG_BLT_ALPHA_ONLY, CopyAlphaDxt1},
    {IMG_DXT3, IMG_DXT3, IMG_BLT_ALPHA_ONLY, CopyAlphaHalf},
    {IMG_DXT5, IMG_DXT5, IMG_BLT_ALPHA_ONLY, CopyAlphaHalf},
};

} // namespace IImgBltRecode
