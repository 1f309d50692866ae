// Mip levels made in the image's own format, each from the level above it. One kernel per
// format, registered by static objects; block formats are decoded and re-encoded per block.
#pragma once
#include "Base/rtl/Hash.h"
#include "Engine/Image/ImgFmt.h"

// A pitch of 0 means packed rows. The source size is twice the destination size in the
// halved dimensions.
class ImgMipKernel {
public:
    explicit ImgMipKernel(ImgFormat format);
    virtual ~ImgMipKernel();
    ImgMipKernel(const ImgMipKernel &) = delete;
    ImgMipKernel & operator=(const ImgMipKernel &) = delete;

    virtual void ReduceBoth(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src,
                            uint32_t srcPitch) const = 0;
    virtual void ReduceWidth(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src,
                             uint32_t srcPitch) const = 0;
    virtual void ReduceHeight(uint8_t * dst, uint32_t dstPitch, ImgSize dstSize, const uint8_t * src,
                              uint32_t srcPitch) const = 0;

    ImgFormat format;
    CHashLink link;
};

// The kernel of a format; none is a fatal assertion.
const ImgMipKernel * ImgMipGetKernel(ImgFormat format);
// Whether the format has a kernel (formats read from files may have none).
bool ImgMipHasKernel(ImgFormat format);
// One level: `dst` from `src` of `srcSize` pixels (not 1x1; each side 1 or even).
void ImgMipReduce(const ImgMipKernel * kernel, uint8_t * dst, uint32_t dstPitch, const uint8_t * src,
                  uint32_t srcPitch, ImgSize srcSize);
// Generates levels start to end - 1 (start >= 1), each from the one before; `pitches` may be null.
void ImgMipGenerate(uint8_t * const levels[], ImgFormat format, ImgSize size, const uint32_t * pitches,
                    uint32_t start, uint32_t end);

// One group of 2 or 4 source pixels, unpacked: up to three colour channels and an alpha.
struct ImgMipPixel {
    uint32_t c[3];
    uint32_t a;
};

enum ImgMipRule : uint32_t {
    IMG_MIP_PLAIN,     // every channel averaged on its own
    IMG_MIP_WEIGHTED,  // colour weighted by alpha when the alphas differ
    IMG_MIP_ON_OFF,    // alpha on or off: colour of the pixels that are on
};

// The reduction of `count` (2 or 4) pixels.
ImgMipPixel ImgMipReduceGroup(const ImgMipPixel group[], uint32_t count, ImgMipRule rule);
