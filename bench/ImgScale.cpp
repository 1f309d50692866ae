// Scaling and mip generation of a 1024 x 1024 "ARGB 8888" image against stb_image_resize
// compiled into the same program (the tests' copy of it): Catmull-Rom for the scaler, box for the mip chain.
#include "BenchUtil.h"
#include "Engine/Image/ImgMip.h"
#include "Engine/Image/ImgScale.h"

#include <stb_image_resize.h>

#include <random>
#include <vector>

namespace {

constexpr uint32_t kSide = 1024;

void Stb(const uint32_t * src, uint32_t srcSide, uint32_t * dst, uint32_t dstSide, stbir_filter filter) {
    stbir_resize_uint8_generic(reinterpret_cast<const unsigned char *>(src), int(srcSide), int(srcSide),
                               int(srcSide * 4), reinterpret_cast<unsigned char *>(dst), int(dstSide), int(dstSide),
                               int(dstSide * 4), 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_WRAP, filter,
                               STBIR_COLORSPACE_LINEAR, nullptr);
}

// Ours and the reference take turns, so that a change in machine load touches both alike.
template <class Ours, class Ref>
void Compare(const char name[], Ours ours, Ref ref) {
    const std::vector<BenchSide> sides = BenchInterleaved({ours, ref});
    BenchPrintBestTimes(name, sides[0], sides[1]);
}

} // namespace

int main() {
    std::mt19937 rng(1024);
    std::vector<uint32_t> src(size_t(kSide) * kSide), half(src.size() / 4), cubic(700 * 700);
    for (uint32_t & p : src)
        p = rng() | 0xFF000000;
    for (float e : {0.0f, 1.0f}) {
        Compare(e ? "img_scale_half_e1_vs_stb_catmullrom" : "img_scale_half_e0_vs_stb_catmullrom",
                [&] { ImgScaleHalf(half.data(), src.data(), {kSide, kSide}, e); },
                [&] { Stb(src.data(), kSide, half.data(), kSide / 2, STBIR_FILTER_CATMULLROM); });
    }
    // The full chain, level by level, in one buffer per side.
    std::vector<uint32_t> chain(src.size() * 4 / 3 + 16);
    std::vector<uint8_t *> levels;
    for (uint32_t side = kSide, at = 0; side; side /= 2) {
        levels.push_back(reinterpret_cast<uint8_t *>(chain.data() + at));
        at += side * side;
    }
    std::copy(src.begin(), src.end(), chain.begin());
    Compare("img_mip_argb8888_1024_vs_stb_box",
            [&] { ImgMipGenerate(levels.data(), IMG_ARGB_8888, {kSide, kSide}, nullptr, 1, uint32_t(levels.size())); },
            [&] {
                for (size_t n = 1; n < levels.size(); ++n)
                    Stb(reinterpret_cast<uint32_t *>(levels[n - 1]), kSide >> (n - 1),
                        reinterpret_cast<uint32_t *>(levels[n]), kSide >> n, STBIR_FILTER_BOX);
            });
    Compare("img_scale_cubic_1024_to_700_vs_stb_catmullrom",
            [&] { ImgScaleCubic(cubic.data(), {700, 700}, src.data(), {kSide, kSide}, 0.5f); },
            [&] { Stb(src.data(), kSide, cubic.data(), 700, STBIR_FILTER_CATMULLROM); });
    return 0;
}
