// The flip kernel registry, keyed by (flip unit, horizontal, vertical), and the block mirroring
// its block kernels and the single-block flips share.
#pragma once
#include "Base/rtl/Hash.h"
#include "Engine/Image/ImgFlip.h"

namespace IImgFlip {

// Flip units of the block layouts; uncompressed formats use their bits per pixel.
enum : uint32_t { UNIT_DXT1 = 0, UNIT_ALPHA4 = 1, UNIT_ALPHA8 = 2, UNIT_DXTA = 3, UNIT_NONE = ~0u };

using ImgFlipKey = KeyTriple;  // unit, horizontal, vertical

class CKernel {
public:
    explicit CKernel(const ImgFlipKey & key_);
    virtual ~CKernel();
    // `pitch`: bytes of a row of pixels, or of a row of blocks.
    virtual void Flip(uint8_t * level, ImgSize size, uint32_t pitch) const = 0;

    ImgFlipKey key;
    CHashLink  link;
};

const CKernel * Find(const ImgFlipKey & key);
uint32_t UnitOf(ImgFormat format);
uint32_t BlockBytes(uint32_t unit);

// For each pixel k of a block, the pixel whose fields it takes.
struct CPermutation {
    uint8_t from[16];
};
// Pixels of the used w x h corner mirrored; the others keep their place.
CPermutation Mirror(uint32_t w, uint32_t h, bool horizontal, bool vertical);
// Every field family of the block's layout permuted; endpoints and alpha values stay.
void PermuteBlock(uint8_t * block, uint32_t unit, const CPermutation & permutation);

} // namespace IImgFlip
