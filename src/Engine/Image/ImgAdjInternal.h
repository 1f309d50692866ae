// The kernel registry of colour adjustment and the pixel transform its kernels share.
#pragma once
#include "Base/rtl/Hash.h"
#include "Engine/Image/ImgAdj.h"

namespace IImgAdj {

// The twelve values of the transform in 16.16 fixed point.
struct CFixed {
    int32_t p[12];
};

// A registered kernel: transforms one level in place.
class CKernel {
public:
    explicit CKernel(ImgFormat format_);
    virtual ~CKernel();
    virtual void Apply(uint8_t * level, ImgSize size, const CFixed & fixed) const = 0;

    ImgFormat format;
    CHashLink link;
};

const CKernel * Find(ImgFormat format);

// Transforms 8-bit blue, green and red in place.
void Transform(const CFixed & fixed, uint32_t * b, uint32_t * g, uint32_t * r);

} // namespace IImgAdj
