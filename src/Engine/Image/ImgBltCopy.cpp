// Converters that copy a format into itself, row by row or in one move when rows are packed.
#include "Base/rtl/Mem.h"
#include "Engine/Image/ImgBlt.h"

// Called from the registry so that this file's converters are always linked.
void ImgBltCopyKernelsLink() {}

namespace IImgBltCopy {

// Moves `rows` rows of `rowBytes` each.
void CopyRows(uint8_t * dst, uint32_t dstPitch, const uint8_t * src, uint32_t srcPitch, size_t rowBytes,
              uint32_t rows) {
    if (!rowBytes || !rows)
        return;
    if (dstPitch == rowBytes && srcPitch == rowBytes) {
        MemCopy(dst, src, rowBytes * rows);
        return;
    }
    for (uint32_t y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch)
        MemCopy(dst, src, rowBytes);
}

// Pixels of `bytes` each.
class CCopyPixels : public ImgBltConverter {
public:
    CCopyPixels(ImgFormat format, ImgBltMode mode, uint32_t bytes)
        : ImgBltConverter(format, format, mode), m_bytes(bytes) {}
    void Convert(uint8_t * dst, const uint32_t *, const uint8_t *, uint32_t dstPitch, const uint8_t * src,
                 const uint32_t *, uint32_t srcPitch, ImgSize size) const override {
        CopyRows(dst, dstPitch, src, srcPitch, size_t(size.width) * m_bytes, size.height);
    }

private:
    uint32_t m_bytes;
};

// 4x4 blocks of `bytes` each; a partial block counts whole.
class CCopyBlocks : public ImgBltConverter {
public:
    CCopyBlocks(ImgFormat format, ImgBltMode mode, uint32_t bytes)
        : ImgBltConverter(format, format, mode), m_bytes(bytes) {}
    void Convert(uint8_t * dst, const uint32_t *, const uint8_t *, uint32_t dstPitch, const uint8_t * src,
                 const uint32_t *, uint32_t srcPitch, ImgSize size) const override {
        if (!size.width || !size.height)
            return;
        CopyRows(dst, dstPitch, src, srcPitch, size_t((size.width + 3) / 4) * m_bytes, (size.height + 3) / 4);
    }

private:
    uint32_t m_bytes;
};

const CCopyPixels s_copy32[] = {
    {IMG_ARGB_8888, 0, 4}, {IMG_XRGB_8888, 0, 4}, {IMG_R_32F, 0, 4},
};
const CCopyPixels s_copy24[] = {{IMG_RGB_888, 0, 3}, {IMG_RGB_888, IMG_BLT_BLEND, 3}};
const CCopyPixels s_copy16[] = {
    {IMG_ARGB_4444, 0, 2}, {IMG_ARGB_1555, 0, 2}, {IMG_RGB_565, 0, 2},
    {IMG_RGB_555, 0, 2},   {IMG_AL_88, 0, 2},     {IMG_VU_88, 0, 2},
    {IMG_RGB_565, IMG_BLT_BLEND, 2}, {IMG_RGB_555, IMG_BLT_BLEND, 2}, {IMG_VU_88, IMG_BLT_BLEND, 2},
};
const CCopyPixels s_copy8[] = {
    {IMG_AL_44, 0, 1}, {IMG_AL_8, 0, 1}, {IMG_L_8, 0, 1}, {IMG_A_8, 0, 1}, {IMG_P_8, 0, 1},
    {IMG_L_8, IMG_BLT_BLEND, 1},
};
const CCopyBlocks s_copyBlocks8[] = {{IMG_DXT1, 0, 8}, {IMG_DXTA, 0, 8}, {IMG_DXTA, IMG_BLT_BLEND, 8}};
const CCopyBlocks s_copyBlocks16[] = {
    {IMG_DXT2, 0, 16}, {IMG_DXT3, 0, 16}, {IMG_DXT4, 0, 16}, {IMG_DXT5, 0, 16},
    {IMG_DXTL, 0, 16}, {IMG_DXTN, 0, 16}, {IMG_DXTL, IMG_BLT_BLEND, 16},
};

} // namespace IImgBltCopy
