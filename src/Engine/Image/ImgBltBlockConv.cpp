// Converters into and out of the block formats without blending: decoding into "ARGB 8888"
// and straight into a few uncompressed formats, encoding from "ARGB 8888" (and "ARGB 4444"),
// the moves of "DXTA" alpha blocks, and writing only the colour or only the alpha of a block.
#include "Engine/Image/ImgBltBlock.h"

#include "Engine/Image/ImgPixelIo.h"

#include <algorithm>
#include <cstring>

// Called from the registry so that this file's converters are always linked.
void ImgBltBlockKernelsLink() {}

namespace IImgBltBlockConv {

// Every block decoded; its pixels inside the image written to the target.
class CDecode : public ImgBltConverter {
public:
    CDecode(ImgFormat target, ImgFormat source)
        : ImgBltConverter(target, source, 0), m_rule(ImgBltRuleFromArgb(target)),
          m_dstBytes(ImgFmtBitsPerPixel(target) / 8), m_srcBytes(ImgBltGetBlockCodec(source).bytes) {}
    void Convert(uint8_t * dst, const uint32_t *, const uint8_t *, uint32_t dstPitch, const uint8_t * src,
                 const uint32_t *, uint32_t srcPitch, ImgSize size) const override {
        for (uint32_t y = 0; y < size.height; y += 4, src += srcPitch, dst += 4 * size_t(dstPitch)) {
            uint32_t down = std::min(4u, size.height - y);
            const uint8_t * block = src;
            for (uint32_t x = 0; x < size.width; x += 4, block += m_srcBytes) {
                uint32_t pixels[16];
                ImgBltDecodeToArgb(source, block, m_rule, pixels);
                uint32_t across = std::min(4u, size.width - x);
                uint8_t * out = dst + size_t(x) * m_dstBytes;
                for (uint32_t j = 0; j < down; ++j, out += dstPitch) {
                    if (m_dstBytes == 4) {
                        std::memcpy(out, pixels + 4 * j, 4 * across);
                        continue;
                    }
                    for (uint32_t i = 0; i < across; ++i)
                        ImgPixelStore(out + i * m_dstBytes, m_dstBytes, pixels[4 * j + i]);
                }
            }
        }
    }

private:
    ImgBltPixelRule m_rule;
    uint32_t        m_dstBytes;
    uint32_t        m_srcBytes;
};

// What a converter writes into each target block from its 16 gathered source pixels.
enum class Write {
    Whole,      // the encoded block
    AlphaHalf,  // the first 8 bytes of the encoded block; the colour half stays
    Color,      // "DXT1": the source colour with the target's alpha
    Alpha,      // "DXT1": the source alpha with the target's colour
};

// Source pixels gathered into blocks and encoded.
class CEncode : public ImgBltGatherConverter {
public:
    CEncode(ImgFormat target, ImgFormat source, ImgBltMode mode, Write write)
        : ImgBltGatherConverter(target, source, mode), m_write(write) {}

private:
    void Block(uint8_t * block, uint32_t pixels[16], uint32_t inside) const override {
        if (m_write == Write::Whole) {
            ImgBltEncodeTo(target, pixels, block);
            return;
        }
        if (m_write == Write::AlphaHalf) {
            uint8_t whole[16];
            ImgBltEncodeTo(target, pixels, whole);
            std::memcpy(block, whole, 8);
            return;
        }
        uint32_t decoded[16];
        ImgBltDecodeForBlend(target, block, decoded);
        uint32_t keep = m_write == Write::Color ? 0xFF000000 : 0x00FFFFFF;
        uint32_t held = 0;
        for (uint32_t i = 0; i < 16; ++i) {
            if (inside >> i & 1)
                held = (decoded[i] & keep) | (pixels[i] & ~keep);
            pixels[i] = held;
        }
        ImgBltEncodeTo(target, pixels, block);
    }

    Write m_write;
};

// "DXTA" blocks into the alpha halves of 16-byte blocks, every block of the level.
enum class AlphaMove {
    WithWhite,  // the colour half becomes solid white
    Keep,       // the colour half stays
    Explicit,   // reduced to 4-bit alphas; the colour half stays
};

class CMoveAlpha : public ImgBltBlockPairConverter {
public:
    CMoveAlpha(ImgFormat target, ImgBltMode mode, AlphaMove move)
        : ImgBltBlockPairConverter(target, IMG_DXTA, mode), m_move(move) {}

private:
    void Pair(uint8_t * block, const uint8_t * alpha) const override {
        if (m_move != AlphaMove::Explicit) {
            std::memcpy(block, alpha, 8);
            if (m_move == AlphaMove::WithWhite) {
                static constexpr uint8_t kWhite[8] = {0xFF, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0};
                std::memcpy(block + 8, kWhite, 8);
            }
            return;
        }
        uint32_t pixels[16] = {};
        ImgDxtApplyAlpha8(pixels, alpha);
        ImgDxtEncodeAlpha4(block, pixels);
    }

    AlphaMove m_move;
};

const CDecode s_toArgb[] = {
    {IMG_ARGB_8888, IMG_DXT1}, {IMG_ARGB_8888, IMG_DXT2}, {IMG_ARGB_8888, IMG_DXT3}, {IMG_ARGB_8888, IMG_DXT4},
    {IMG_ARGB_8888, IMG_DXT5}, {IMG_ARGB_8888, IMG_DXTA}, {IMG_ARGB_8888, IMG_DXTL}, {IMG_ARGB_8888, IMG_DXTN},
};
const CDecode s_straight[] = {
    {IMG_RGB_565, IMG_DXT1},   {IMG_L_8, IMG_DXT1},       {IMG_A_8, IMG_DXT1},       {IMG_ARGB_1555, IMG_DXT1},
    {IMG_ARGB_4444, IMG_DXT2}, {IMG_ARGB_4444, IMG_DXT3}, {IMG_ARGB_4444, IMG_DXT4}, {IMG_ARGB_4444, IMG_DXT5},
    {IMG_ARGB_4444, IMG_DXTA}, {IMG_RGB_565, IMG_DXTL},
};
const CEncode s_encode[] = {
    {IMG_DXT1, IMG_ARGB_8888, 0, Write::Whole}, {IMG_DXT2, IMG_ARGB_8888, 0, Write::Whole},
    {IMG_DXT3, IMG_ARGB_8888, 0, Write::Whole}, {IMG_DXT4, IMG_ARGB_8888, 0, Write::Whole},
    {IMG_DXT5, IMG_ARGB_8888, 0, Write::Whole}, {IMG_DXTA, IMG_ARGB_8888, 0, Write::Whole},
    {IMG_DXTL, IMG_ARGB_8888, 0, Write::Whole}, {IMG_DXTN, IMG_ARGB_8888, 0, Write::Whole},
    {IMG_DXT5, IMG_ARGB_4444, 0, Write::Whole},
    {IMG_DXT1, IMG_ARGB_8888, IMG_BLT_COLOR_ONLY, Write::Color},
    {IMG_DXT1, IMG_ARGB_8888, IMG_BLT_ALPHA_ONLY, Write::Alpha},
    {IMG_DXT3, IMG_ARGB_8888, IMG_BLT_ALPHA_ONLY, Write::AlphaHalf},
    {IMG_DXT5, IMG_ARGB_8888, IMG_BLT_ALPHA_ONLY, Write::AlphaHalf},
};
const CMoveAlpha s_moveAlpha[] = {
    {IMG_DXT5, 0, AlphaMove::WithWhite},
    {IMG_DXT5, IMG_BLT_ALPHA_ONLY, AlphaMove::Keep},
    {IMG_DXT3, IMG_BLT_ALPHA_ONLY, AlphaMove::Explicit},
};

} // namespace IImgBltBlockConv
