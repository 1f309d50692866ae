// Mip kernels of the block formats: the source blocks covering a destination block are
// decoded, reduced pixel by pixel and the result encoded again.
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgMip.h"

#include <algorithm>
#include <cstring>

// Does nothing itself; the call from ImgMip.cpp ties this object file, and so s_kernels, into the
// program.
void ImgMipBlockKernelsLink() {}

namespace IImgMipBlocks {

struct Codec {
    // Steps the source and sets the packed row size, while the output advances by the word count
    // the encoder returns, so the two have to agree.
    uint32_t        blockBytes;
    ImgDxtBlockKind decodeKind;
    bool            unpremultiply;  // stored colour is premultiplied by alpha
    bool            alphaOnly;      // only an alpha block is stored
    ImgMipRule      rule;
    ImgDxtBlockKind encodeKind;
    ImgDxtAlphaMode encodeMode;
};

class CMipBlocks : public ImgMipKernel {
public:
    CMipBlocks(ImgFormat format, Codec codec) : ImgMipKernel(format), m_codec(codec) {}

    void ReduceBoth(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src,
                    uint32_t srcPitch) const override {
        Reduce(dst, dstPitch, dstSize, src, srcPitch, 2, 2);
    }
    void ReduceWidth(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src,
                     uint32_t srcPitch) const override {
        Reduce(dst, dstPitch, dstSize, src, srcPitch, 2, 1);
    }
    void ReduceHeight(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src,
                      uint32_t srcPitch) const override {
        Reduce(dst, dstPitch, dstSize, src, srcPitch, 1, 2);
    }

private:
    // Leaves 16 pixels with alpha in the top byte and straight colour below, the form the
    // averaging in Reduce expects.
    void Decode(uint32_t pixels[16], const uint8_t * block) const {
        if (m_codec.alphaOnly) {
            std::fill(pixels, pixels + 16, 0u);
            ImgDxtApplyAlpha8(pixels, block);
            return;
        }
        ImgDxtDecodeBlock(pixels, block, m_codec.decodeKind, IMG_DXT_STRAIGHT);
        if (!m_codec.unpremultiply)
            return;
        // Weighted averaging multiplies by alpha itself, so premultiplied colour would be weighted
        // twice. Stored 64 at alpha 128 becomes 64 * 255 / 128 = 127; lossy blocks can hold colour
        // above alpha, hence the cap at 255.
        for (uint32_t i = 0; i < 16; ++i) {
            uint32_t a = pixels[i] >> 24;
            // Avoids dividing by 0; the pixel keeps its decoded colour, which weighs nothing
            // beside pixels with alpha.
            if (!a)
                continue;
            uint32_t out = a << 24;
            for (uint32_t s = 0; s < 24; s += 8)
                out |= std::min(255u, (pixels[i] >> s & 0xFF) * 255 / a) << s;
            pixels[i] = out;
        }
    }

    // sx x sy source blocks per destination block; each feeds a (4 / sx) x (4 / sy) part of it.
    void Reduce(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src, uint32_t srcPitch,
                uint32_t sx, uint32_t sy) const {
        uint32_t blocksX = (dstSize.width + 3) / 4, blocksY = (dstSize.height + 3) / 4;
        uint32_t row = blocksX * m_codec.blockBytes;
        uint32_t srcWidth = dstSize.width * sx;
        // Pitches count bytes per row of blocks, not of pixels: a destination 8 wide halved from
        // 16 has 4 source blocks per row, 32 bytes at 8 bytes a block.
        if (!srcPitch)
            srcPitch = std::max(1u, (srcWidth + 3) / 4) * m_codec.blockBytes;
        uint32_t partW = 4 / sx, partH = 4 / sy;
        uint32_t decoded[16] = {};
        for (uint32_t by = 0; by < blocksY; ++by, src += sy * srcPitch) {
            uint8_t * out = dst;
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                uint32_t pixels[16];
                for (uint32_t qy = 0; qy < sy; ++qy) {
                    // A 2x2 destination made from a 4x4 source has a single source block; its
                    // parts at pixel 2 and beyond fail the test, which keeps the read inside the
                    // level.
                    for (uint32_t qx = 0; qx < sx; ++qx) {
                        // Parts starting beyond the level reuse the last block read; they carry no meaning.
                        if (bx * 4 + qx * partW < dstSize.width && by * 4 + qy * partH < dstSize.height)
                            Decode(decoded, src + qy * srcPitch + (bx * sx + qx) * m_codec.blockBytes);
                        for (uint32_t py = 0; py < partH; ++py) {
                            for (uint32_t px = 0; px < partW; ++px) {
                                ImgMipPixel group[4];
                                uint32_t n = 0;
                                for (uint32_t j = 0; j < sy; ++j) {
                                    for (uint32_t i = 0; i < sx; ++i) {
                                        uint32_t c = decoded[(py * sy + j) * 4 + px * sx + i];
                                        group[n++] = {{c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF}, c >> 24};
                                    }
                                }
                                ImgMipPixel p = ImgMipReduceGroup(group, n, m_codec.rule);
                                // With sx and sy both 2, the part at qx 1, qy 0 puts its pixel px
                                // 0, py 1 at index (0 + 1) * 4 + 2 + 0 = 6.
                                pixels[(qy * partH + py) * 4 + qx * partW + px] =
                                    p.a << 24 | p.c[2] << 16 | p.c[1] << 8 | p.c[0];
                            }
                        }
                    }
                }
                uint32_t words[4], count;
                ImgDxtEncodeBlock(words, &count, pixels, m_codec.encodeKind, m_codec.encodeMode);
                std::memcpy(out, words, count * 4);
                out += count * 4;
            }
            // Steps from the start of the block row, so padding in a wider pitch is left
            // untouched.
            dst += dstPitch ? dstPitch : row;
        }
    }

    Codec m_codec;
};

// Constructing each element registers it. The IMG_DXT2 and IMG_DXT4 rows unpremultiply on reading
// and encode as premultiplied, so they are averaged in straight colour yet stored in the same form
// as before.
const CMipBlocks s_kernels[] = {
    {IMG_DXT1, {8, IMG_DXT_ONE_BIT, false, false, IMG_MIP_ON_OFF, IMG_DXT_ONE_BIT, IMG_DXT_STRAIGHT}},
    {IMG_DXT2, {16, IMG_DXT_EXPLICIT, true, false, IMG_MIP_WEIGHTED, IMG_DXT_EXPLICIT, IMG_DXT_PREMULTIPLIED}},
    {IMG_DXT3, {16, IMG_DXT_EXPLICIT, false, false, IMG_MIP_WEIGHTED, IMG_DXT_EXPLICIT, IMG_DXT_STRAIGHT}},
    {IMG_DXT4, {16, IMG_DXT_INTERPOLATED, true, false, IMG_MIP_WEIGHTED, IMG_DXT_INTERPOLATED, IMG_DXT_PREMULTIPLIED}},
    {IMG_DXT5, {16, IMG_DXT_INTERPOLATED, false, false, IMG_MIP_WEIGHTED, IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT}},
    {IMG_DXTA, {8, IMG_DXT_INTERPOLATED, false, true, IMG_MIP_PLAIN, IMG_DXT_INTERPOLATED, IMG_DXT_ALPHA_ONLY}},
    {IMG_DXTL, {16, IMG_DXT_INTERPOLATED, false, false, IMG_MIP_PLAIN, IMG_DXT_INTERPOLATED, IMG_DXT_STRAIGHT}},
};

} // namespace IImgMipBlocks
