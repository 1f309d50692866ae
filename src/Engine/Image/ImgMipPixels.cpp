// Mip kernels of the uncompressed formats: pixels unpacked to channels, reduced, packed again.
#include "Engine/Image/ImgMip.h"
#include "Engine/Image/ImgPixelIo.h"

// Called from ImgMip.cpp so that the linker keeps this object file and its static kernels.
void ImgMipPixelKernelsLink() {}

namespace IImgMipPixels {

// Channel layout of a format: up to three colour fields and an alpha field.
struct Layout {
    uint32_t shift[4];  // colour 0-2, alpha
    uint32_t bits[4];   // 0: absent
};

// Channels keep their own width instead of being widened to 8 bits: 0xF800 in RGB_565 gives c[2] =
// 31. An absent field reads as 0, so pixels without alpha count as having equal alphas in the
// reduction.
ImgMipPixel Unpack(const Layout & l, uint32_t v) {
    ImgMipPixel p{};
    for (uint32_t k = 0; k < 3; ++k)
        p.c[k] = l.bits[k] ? v >> l.shift[k] & ((1u << l.bits[k]) - 1) : 0;
    p.a = l.bits[3] ? v >> l.shift[3] & ((1u << l.bits[3]) - 1) : 0;
    return p;
}

// Nothing is masked, so each value has to fit its field; averages do, since they never exceed the
// largest input. Bits outside the fields, such as the top bit of RGB_555, come out 0.
uint32_t Pack(const Layout & l, const ImgMipPixel & p) {
    uint32_t v = 0;
    for (uint32_t k = 0; k < 3; ++k)
        v |= l.bits[k] ? p.c[k] << l.shift[k] : 0;
    return v | (l.bits[3] ? p.a << l.shift[3] : 0);
}

class CMipPixels : public ImgMipKernel {
public:
    CMipPixels(ImgFormat format, uint32_t bytes, ImgMipRule rule, Layout layout)
        : ImgMipKernel(format), m_bytes(bytes), m_rule(rule), m_layout(layout) {}

    void ReduceBoth(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src,
                    uint32_t srcPitch) const override {
        // The packed source row is worked out from the destination width, doubled because the
        // source is twice as wide.
        Reduce(dst, dstPitch, dstSize, src, srcPitch ? srcPitch : dstSize.width * 2 * m_bytes, 2, 2);
    }
    void ReduceWidth(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src,
                     uint32_t srcPitch) const override {
        Reduce(dst, dstPitch, dstSize, src, srcPitch ? srcPitch : dstSize.width * 2 * m_bytes, 2, 1);
    }
    void ReduceHeight(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src,
                      uint32_t srcPitch) const override {
        Reduce(dst, dstPitch, dstSize, src, srcPitch ? srcPitch : dstSize.width * m_bytes, 1, 2);
    }

private:
    // Each destination pixel from the sx x sy source pixels at twice its position.
    void Reduce(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src, uint32_t srcPitch,
                uint32_t sx, uint32_t sy) const {
        if (!dstPitch)
            dstPitch = dstSize.width * m_bytes;
        for (uint32_t y = 0; y < dstSize.height; ++y, dst += dstPitch, src += sy * srcPitch) {
            for (uint32_t x = 0; x < dstSize.width; ++x) {
                // A shortcut with the same result as ImgMipReduceGroup on equal alphas. It depends
                // on 4-byte pixels having alpha in byte 3 and 8-bit colours in bytes 0-2; on false
                // it has written nothing and the general path does the pixel.
                if (m_bytes == 4 && sx == 2 && sy == 2 && ReduceEqualAlphas32(dst + 4 * x, src + 8 * x, srcPitch))
                    continue;
                ImgMipPixel group[4];
                uint32_t n = 0;
                for (uint32_t j = 0; j < sy; ++j) {
                    for (uint32_t i = 0; i < sx; ++i)
                        group[n++] = Unpack(m_layout, ImgPixelLoad(src + j * srcPitch + (x * sx + i) * m_bytes, m_bytes));
                }
                ImgPixelStore(dst + x * m_bytes, m_bytes, Pack(m_layout, ImgMipReduceGroup(group, n, m_rule)));
            }
        }
    }

    // The common 2x2 group of 32-bit pixels whose alphas are equal, byte by byte; false when
    // the alphas differ.
    static bool ReduceEqualAlphas32(uint8_t * dst, const uint8_t * src, uint32_t srcPitch) {
        const uint8_t * below = src + srcPitch;
        if (src[3] != src[7] || src[3] != below[3] || src[3] != below[7])
            return false;
        // The operands are promoted to int, so four bytes and the rounding 2 cannot overflow: 1,
        // 2, 2, 2 give 9 / 4 = 2.
        for (uint32_t k = 0; k < 3; ++k)
            dst[k] = uint8_t((src[k] + src[4 + k] + below[k] + below[4 + k] + 2) / 4);
        dst[3] = src[3];
        return true;
    }

    uint32_t   m_bytes;
    ImgMipRule m_rule;
    Layout     m_layout;
};

constexpr Layout ARGB_8888 = {{0, 8, 16, 24}, {8, 8, 8, 8}};
constexpr Layout ARGB_4444 = {{0, 4, 8, 12}, {4, 4, 4, 4}};
constexpr Layout ARGB_1555 = {{0, 5, 10, 15}, {5, 5, 5, 1}};
constexpr Layout RGB_888 = {{0, 8, 16, 0}, {8, 8, 8, 0}};
constexpr Layout RGB_565 = {{0, 5, 11, 0}, {5, 6, 5, 0}};
constexpr Layout RGB_555 = {{0, 5, 10, 0}, {5, 5, 5, 0}};
constexpr Layout AL_88 = {{0, 0, 0, 8}, {8, 0, 0, 8}};
constexpr Layout AL_44 = {{0, 0, 0, 4}, {4, 0, 0, 4}};
// The plain rule treats the channels alike, so IMG_A_8 can keep its value in colour 0 as well.
constexpr Layout ONE_BYTE = {{0, 0, 0, 0}, {8, 0, 0, 0}};

// IMG_ARGB_1555 takes the on/off rule because its alpha is one bit: weighted, alphas 1, 1, 1, 0
// would give 3 / 4 = 0, where on/off gives 1.
const CMipPixels s_kernels[] = {
    {IMG_ARGB_8888, 4, IMG_MIP_WEIGHTED, ARGB_8888}, {IMG_XRGB_8888, 4, IMG_MIP_WEIGHTED, ARGB_8888},
    {IMG_ARGB_4444, 2, IMG_MIP_WEIGHTED, ARGB_4444}, {IMG_ARGB_1555, 2, IMG_MIP_ON_OFF, ARGB_1555},
    {IMG_RGB_888, 3, IMG_MIP_PLAIN, RGB_888},        {IMG_RGB_565, 2, IMG_MIP_PLAIN, RGB_565},
    {IMG_RGB_555, 2, IMG_MIP_PLAIN, RGB_555},        {IMG_AL_88, 2, IMG_MIP_WEIGHTED, AL_88},
    {IMG_AL_44, 1, IMG_MIP_WEIGHTED, AL_44},         {IMG_AL_8, 1, IMG_MIP_PLAIN, ONE_BYTE},
    {IMG_L_8, 1, IMG_MIP_PLAIN, ONE_BYTE},           {IMG_A_8, 1, IMG_MIP_PLAIN, ONE_BYTE},
};

} // namespace IImgMipPixels
