// The unpacker registry and its four kernels.
#include "Engine/Image/ImgUnpack.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgDxt.h"

#include <cstring>

namespace IImgUnpack {

// Stretches one half of the alpha range over the whole. With a key the lower half counts: 64 gives
// 128, and 128 or more gives 255. Without one the upper half counts: 127 gives 0, 192 gives 128
// and 255 gives 254.
uint8_t Map(uint8_t alpha, uint32_t key) {
    if (key)
        return alpha < 128 ? uint8_t(2 * alpha) : 255;
    return alpha < 128 ? 0 : uint8_t(2 * (alpha - 128));
}

// A registered kernel: unpacks one level in place.
class CKernel {
public:
    CKernel(ImgFormat format_, uint32_t key_);
    virtual ~CKernel();
    virtual void Unpack(uint8_t * level, ImgSize size) const = 0;

    ImgFormat format;
    uint32_t  key;
    CHashLink link;
};

uint32_t Hash(ImgFormat format, uint32_t key) {
    return key ? format << 1 : format;
}

// A function-local static is built when the first kernel registers, and so is destroyed after the
// static kernels, whose destructors still remove themselves from it.
THashTable<CKernel> & Registry() {
    static THashTable<CKernel> registry(&CKernel::link);
    return registry;
}

CKernel::CKernel(ImgFormat format_, uint32_t key_) : format(format_), key(key_), link{} {
    HashInsert(&Registry(), this, Hash(format, key));
}

CKernel::~CKernel() {
    HashRemove(&Registry(), this);
}

const CKernel * Find(ImgFormat format, uint32_t key) {
    // Different pairs can share a hash, so both fields are compared. The key must match exactly: 2
    // does not find the kernel of 1.
    return Registry().Find(Hash(format, key), [&](const CKernel & k) { return k.format == format && k.key == key; });
}

class CArgb8888 : public CKernel {
public:
    using CKernel::CKernel;
    void Unpack(uint8_t * level, ImgSize size) const override {
        for (size_t i = 0; i < size_t(size.width) * size.height; ++i)
            level[4 * i + 3] = Map(level[4 * i + 3], key);
    }
};

class CDxt5 : public CKernel {
public:
    using CKernel::CKernel;
    void Unpack(uint8_t * level, ImgSize size) const override {
        const size_t blocks = size_t((size.width + 3) / 4) * ((size.height + 3) / 4);
        for (size_t b = 0; b < blocks; ++b) {
            uint8_t * block = level + 16 * b;
            if (!block[0])
                continue;  // alpha 0 of 0: stored content relies on it staying as it is
            uint32_t pixels[16] = {};
            ImgDxtApplyAlpha8(pixels, block);
            // Only the top byte changes; it carries the decoded alpha.
            for (uint32_t & p : pixels)
                p = (p & 0x00FFFFFF) | uint32_t(Map(uint8_t(p >> 24), key)) << 24;
            ImgDxtEncodeAlpha8(block, pixels);
        }
    }
};

// Constructing these objects registers them, one for each format and key.
const CArgb8888 s_argbFirst(IMG_ARGB_8888, 1);
const CArgb8888 s_argbSecond(IMG_ARGB_8888, 0);
const CDxt5 s_dxt5First(IMG_DXT5, 1);
const CDxt5 s_dxt5Second(IMG_DXT5, 0);

} // namespace IImgUnpack

void ImgUnpackApply(ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levelCount, uint32_t key) {
    const IImgUnpack::CKernel * kernel = IImgUnpack::Find(format, key);
    // A format and key without a kernel stop here, before any level is touched.
    ASSERT(kernel);
    for (uint32_t level = 0; level < levelCount; ++level)
        kernel->Unpack(image[level], ImgCalcLevelDims(size, level));
}
