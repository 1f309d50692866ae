// Decoding, encoding and gathering of blocks for the block-format converters, and the blend rule.
#include "Engine/Image/ImgBltBlock.h"

#include "Base/rtl/EdError.h"
#include "Engine/Image/ImgDxtPalette.h"
#include "Engine/Image/ImgPixelIo.h"

#include <algorithm>
#include <cstring>

namespace IImgBltBlock {

// Takes two bits per pixel from the low end up, so pixel 0 uses bits 0-1 and pixel 15 bits 30-31.
// The mask keeps every index within the four entries.
void Indexed(uint32_t pixels[16], const uint32_t palette[4], uint32_t indices) {
    for (uint32_t i = 0; i < 16; ++i, indices >>= 2)
        pixels[i] = palette[indices & 3];
}

} // namespace IImgBltBlock

// DXTN has the same settings as DXT5, since its red channel is moved in and out of the alpha block
// by ImgBltDecodeToArgb and ImgBltEncodeTo, not by the codec. A format without blocks asserts and
// yields zero bytes per block.
ImgBltBlockCodec ImgBltGetBlockCodec(ImgFormat format) {
    switch (format) {
    case IMG_DXT1: return {IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT, 8};
    case IMG_DXT2: return {IMG_DXT_EXPLICIT, IMG_DXT_PREMULTIPLIED, 16};
    case IMG_DXT3: return {IMG_DXT_EXPLICIT, IMG_DXT_STRAIGHT, 16};
    case IMG_DXT4: return {IMG_DXT_INTERPOLATED, IMG_DXT_PREMULTIPLIED, 16};
    case IMG_DXT5: return {IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT, 16};
    case IMG_DXTA: return {IMG_DXT_INTERPOLATED, IMG_DXT_ALPHA_ONLY, 8};
    case IMG_DXTL: return {IMG_DXT_INTERPOLATED, IMG_DXT_BRIGHTNESS, 16};
    case IMG_DXTN: return {IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT, 16};
    default: ASSERTMSG(false, "not a block format"); return {};
    }
}

void ImgBltColorPalette(const uint8_t half[8], bool oneBit, uint32_t palette[4]) {
    uint32_t c0 = half[0] | half[1] << 8, c1 = half[2] | half[3] << 8;
    ImgDxtColorPalette(palette, c0, c1);
    if (oneBit) {
        // The OR works because the entries arrive with alpha 0. Equal endpoints count as a
        // three-colour block, so c0 = c1 leaves entry 3 transparent, the same test as FourColour
        // in the recoders.
        for (uint32_t k = 0; k < 4; ++k)
            palette[k] |= k == 3 && c0 <= c1 ? 0 : 0xFF000000;
    }
}

void ImgBltDecodeToArgb(ImgFormat format, const uint8_t * block, ImgBltPixelRule rule, uint32_t pixels[16]) {
    using namespace IImgBltBlock;
    uint32_t palette[4];
    switch (format) {
    case IMG_DXT1:
        // The four entries are converted instead of the 16 pixels.
        ImgBltColorPalette(block, true, palette);
        // This gives the same result as converting pixels, because a rule depends only on the one
        // value passed to it. The case returns rather than breaks, or the rule at the end would
        // run a second time.
        if (rule) {
            for (uint32_t & p : palette)
                p = rule(p);
        }
        Indexed(pixels, palette, ImgLoad32(block + 4));
        return;
    case IMG_DXT3:
        // The colour half follows 8 bytes of alpha, so its endpoints start at byte 8 and its
        // indices at byte 12. Alpha stays 0 until the alpha half is applied.
        ImgBltColorPalette(block + 8, false, palette);
        Indexed(pixels, palette, ImgLoad32(block + 12));
        ImgDxtApplyAlpha4(pixels, block);
        break;
    case IMG_DXT5:
    case IMG_DXTN:
        ImgBltColorPalette(block + 8, false, palette);
        Indexed(pixels, palette, ImgLoad32(block + 12));
        ImgDxtApplyAlpha8(pixels, block);
        // Moves the decoded alpha into red and makes the pixel opaque: 0x80FF1234 becomes
        // 0xFF801234. This must happen before the rule, which expects finished ARGB.
        if (format == IMG_DXTN) {
            for (uint32_t i = 0; i < 16; ++i)
                pixels[i] = 0xFF000000 | (pixels[i] >> 24) << 16 | (pixels[i] & 0xFFFF);
        }
        break;
    case IMG_DXTA:
        std::fill(pixels, pixels + 16, 0x00FFFFFFu);
        ImgDxtApplyAlpha8(pixels, block);
        break;
    default: {
        ImgBltBlockCodec codec = ImgBltGetBlockCodec(format);
        ImgDxtDecodeBlock(pixels, block, codec.kind, codec.mode);
    }
    }
    if (rule) {
        for (uint32_t i = 0; i < 16; ++i)
            pixels[i] = rule(pixels[i]);
    }
}

// Applies no channel moves, so a DXTN block comes back as stored, with red still in the alpha
// byte.
void ImgBltDecodeForBlend(ImgFormat format, const uint8_t * block, uint32_t pixels[16]) {
    ImgBltBlockCodec codec = ImgBltGetBlockCodec(format);
    ImgDxtDecodeBlock(pixels, block, codec.kind, codec.mode);
}

void ImgBltEncodeTo(ImgFormat format, uint32_t pixels[16], uint8_t * block) {
    ImgBltBlockCodec codec = ImgBltGetBlockCodec(format);
    // Reverses the move made when decoding: 0xFF801234 becomes 0x80801234. It changes the caller's
    // pixels, so they can't be reused as ARGB afterwards.
    if (format == IMG_DXTN) {
        // Red travels in the alpha block; the colour block's red is a constant.
        for (uint32_t i = 0; i < 16; ++i)
            pixels[i] = (pixels[i] >> 16 & 0xFF) << 24 | 0x800000 | (pixels[i] & 0xFFFF);
    }
    uint32_t words[4], count;
    ImgDxtEncodeBlock(words, &count, pixels, codec.kind, codec.mode);
    // The encoder reports its length in 32-bit words: 2 for an 8-byte block, 4 for a 16-byte one.
    // A mismatch with the codec table would copy too much or too little into the target.
    ASSERT(count * 4 == codec.bytes);
    std::memcpy(block, words, codec.bytes);
}

uint32_t ImgBltGatherBlock(const uint8_t * row, uint32_t pitch, uint32_t bytes, ImgBltPixelRule rule, uint32_t x,
                           uint32_t y, ImgSize size, uint32_t pixels[16]) {
    uint32_t held = 0, inside = 0;
    // x and y must lie inside the image, or the unsigned subtraction wraps and the block counts as
    // full. At width 6 and x = 4, across is 2, each row becomes a, b, b, b, and with four rows the
    // mask is 0x3333.
    uint32_t across = std::min(4u, size.width - x), down = std::min(4u, size.height - y);
    for (uint32_t j = 0; j < 4; ++j) {
        const uint8_t * p = j < down ? row + size_t(j) * pitch + size_t(x) * bytes : row;
        for (uint32_t i = 0; i < 4; ++i, p += bytes) {
            // Position 0 is inside for a valid x and y, so the initial 0 in held never reaches the
            // output. Rows below the image are not read and repeat the last pixel of the last real
            // row.
            if (j < down && i < across) {
                uint32_t v = ImgPixelLoad(p, bytes);
                held = rule ? rule(v) : v;
                inside |= 1u << (4 * j + i);
            }
            pixels[4 * j + i] = held;
        }
    }
    return inside;
}

// The widening rule is null for an ARGB 8888 source, whose pixels are then gathered unchanged.
ImgBltGatherConverter::ImgBltGatherConverter(ImgFormat target_, ImgFormat source_, ImgBltMode mode_)
    : ImgBltConverter(target_, source_, mode_), m_widen(ImgBltRuleToArgb(source_)),
      m_srcBytes(ImgFmtBitsPerPixel(source_) / 8), m_dstBytes(ImgBltGetBlockCodec(target_).bytes) {}

void ImgBltGatherConverter::Convert(uint8_t * dst, const uint32_t *, const uint8_t *, uint32_t dstPitch,
                                    const uint8_t * src, const uint32_t *, uint32_t srcPitch, ImgSize size) const {
    // The target pitch spans one row of blocks but the source pitch one row of pixels, so only the
    // source advances by four pitches.
    for (uint32_t y = 0; y < size.height; y += 4, src += 4 * size_t(srcPitch), dst += dstPitch) {
        uint8_t * block = dst;
        for (uint32_t x = 0; x < size.width; x += 4, block += m_dstBytes) {
            uint32_t pixels[16];
            uint32_t inside = ImgBltGatherBlock(src, srcPitch, m_srcBytes, m_widen, x, y, size, pixels);
            Block(block, pixels, inside);
        }
    }
}

ImgBltBlockPairConverter::ImgBltBlockPairConverter(ImgFormat target_, ImgFormat source_, ImgBltMode mode_)
    : ImgBltConverter(target_, source_, mode_), m_dstBytes(ImgBltGetBlockCodec(target_).bytes),
      m_srcBytes(ImgBltGetBlockCodec(source_).bytes) {}

void ImgBltBlockPairConverter::Convert(uint8_t * dst, const uint32_t *, const uint8_t *, uint32_t dstPitch,
                                       const uint8_t * src, const uint32_t *, uint32_t srcPitch, ImgSize size) const {
    // Rounds up so that a partial block is handled whole: a width of 5 gives 2 blocks, and 0 gives
    // none. Both pitches span a row of blocks here.
    uint32_t across = (size.width + 3) / 4, down = (size.height + 3) / 4;
    for (uint32_t by = 0; by < down; ++by, dst += dstPitch, src += srcPitch) {
        for (uint32_t bx = 0; bx < across; ++bx)
            Pair(dst + bx * m_dstBytes, src + bx * m_srcBytes);
    }
}

uint32_t ImgBltBlendWeight(uint32_t alpha) {
    // Rounds to the nearest of 16 steps: alpha 8 gives 0, 9 gives 1, 128 gives 8 and 255 gives 15.
    // For alphas up to 255 the result stays within the 16 rows that ImgBltBlendPixel selects from.
    return (15 * alpha + 128) / 255;
}

uint32_t ImgBltBlendPixel(uint32_t s, uint32_t t, ImgBltMode mode) {
    uint32_t sa = s >> 24, ta = t >> 24;
    uint32_t w = ImgBltBlendWeight(sa);
    const uint32_t * ps = ImgAlphaScale4[w];
    const uint32_t * pt = ImgAlphaScale4[15 - w];
    uint32_t out = (mode & IMG_BLT_COLOR_ONLY ? ta : std::max(sa, ta)) << 24;
    // Alpha is already placed, so only the three colour bytes are blended. The sums are not
    // masked, so the rows for w and 15 - w must never add up to more than 255, or a channel would
    // carry into the next.
    for (uint32_t shift = 0; shift < 24; shift += 8)
        out |= (ps[s >> shift & 0xFF] + pt[t >> shift & 0xFF]) << shift;
    return out;
}
