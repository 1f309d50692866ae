// The flip registry and the walk over levels: block-aligned levels through the kernels,
// single-block levels mirrored within their block, the rest through "ARGB 8888".
#include "Engine/Image/ImgFlip.h"

#include "Base/rtl/EdError.h"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgFlipInternal.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Defined next to the kernels; naming it here keeps their object file in every link.
void ImgFlipKernelsLink();

namespace IImgFlip {

// Built on first use, because the kernels register from constructors of static objects in another
// file, which may run before this file's own statics. It is complete before the first kernel's
// constructor ends, so it is destroyed after the kernels and ~CKernel can still unlink from it.
THashTable<CKernel> & Registry() {
    static THashTable<CKernel> registry(&CKernel::link);
    return registry;
}

const bool s_kernelsLinked = (ImgFlipKernelsLink(), true);

CKernel::CKernel(const ImgFlipKey & key_) : key(key_), link{} {
    HashInsert(&Registry(), this, HashKeyTriple(key));
}

CKernel::~CKernel() {
    HashRemove(&Registry(), this);
}

const CKernel * Find(const ImgFlipKey & key) {
    return Registry().Find(HashKeyTriple(key), [&](const CKernel & k) { return KeyTripleEqual(k.key, key); });
}

// Block units 0 to 3 and pixel units of 8 to 32 bits do not clash, so one key field serves both
// kinds of kernel.
uint32_t UnitOf(ImgFormat format) {
    switch (format) {
    case IMG_DXT1: return UNIT_DXT1;
    case IMG_DXT2:
    case IMG_DXT3: return UNIT_ALPHA4;
    case IMG_DXT4:
    case IMG_DXT5:
    case IMG_DXTL: return UNIT_ALPHA8;
    case IMG_DXTA: return UNIT_DXTA;
    case IMG_DXTN: return UNIT_NONE;
    default: return ImgFmtBitsPerPixel(format);
    }
}

uint32_t BlockBytes(uint32_t unit) {
    return unit == UNIT_DXT1 || unit == UNIT_DXTA ? 8 : 16;
}

// For w = 2, h = 1 and a horizontal flip, pixel 0 takes 1, pixel 1 takes 0, and pixels 2 to 15
// keep their own.
CPermutation Mirror(uint32_t w, uint32_t h, bool horizontal, bool vertical) {
    CPermutation p;
    for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t x = k % 4, y = k / 4;
        if (x >= w || y >= h) {
            p.from[k] = uint8_t(k);
            continue;
        }
        p.from[k] = uint8_t(4 * (vertical ? h - 1 - y : y) + (horizontal ? w - 1 - x : x));
    }
    return p;
}

} // namespace IImgFlip

void ImgFlipApply(ImgBuffer * image, ImgFormat format, uint32_t width, uint32_t height, uint32_t levelCount,
                  bool horizontal, bool vertical) {
    using namespace IImgFlip;
    if (!horizontal && !vertical)
        return;
    ASSERT(format < IMG_FORMAT_COUNT);
    const uint32_t unit = UnitOf(format);
    ASSERT(unit != UNIT_NONE);
    const CKernel * kernel = Find({unit, horizontal, vertical});
    ASSERT(kernel);
    const ImgSize block = ImgFmtGetBlockSize(format);
    const uint32_t bits = ImgFmtBitsPerPixel(format);
    uint32_t level = 0;
    auto halve = [&] {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++level;
    };
    // Only a flipped side has to fill whole blocks; along the other side a partly used block keeps
    // its place and pixel order. Uncompressed formats have 1 x 1 blocks, so this loop takes all
    // their levels.
    while (level < levelCount && (!horizontal || width % block.width == 0) && (!vertical || height % block.height == 0)) {
        // Bytes in a row of blocks: DXT1 at width 6 gives 8 * 4 * 4 / 8 = 16, two blocks of 8.
        const uint32_t pitch = (width + block.width - 1) / block.width * block.width * bits * block.height / 8;
        kernel->Flip(image[level], {width, height}, pitch);
        halve();
    }
    // A level of up to 4 x 4 is one block; only its used corner is mirrored, or padding would move
    // into the picture.
    while (level < levelCount && width <= 4 && height <= 4) {
        PermuteBlock(image[level], unit, Mirror(width, height, horizontal, vertical));
        halve();
    }
    if (level == levelCount)
        return;
    // Block levels whose flipped side is not a multiple of 4: lossy, through "ARGB 8888".
    const CKernel * pixels = Find({32, horizontal, vertical});
    ASSERT(pixels);
    // Sized for the first level left over; later ones are no larger and reuse it. The walk does
    // not return to the block paths, so 16 x 4 flipped both ways converts 8 x 2 and also 4 x 1 and
    // below.
    std::vector<uint8_t> buffer(size_t(width) * height * 4);
    while (level < levelCount) {
        uint8_t * argb[] = {buffer.data()};
        ImgBltConvert(argb, nullptr, IMG_ARGB_8888, nullptr, &image[level], nullptr, format, nullptr, {width, height}, 1,
                      0, nullptr);
        pixels->Flip(buffer.data(), {width, height}, width * 4);
        ImgBltConvert(&image[level], nullptr, format, nullptr, argb, nullptr, IMG_ARGB_8888, nullptr, {width, height}, 1,
                      0, nullptr);
        halve();
    }
}
