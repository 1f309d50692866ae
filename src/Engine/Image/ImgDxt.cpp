#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgDxtTrials.h"
#include "Base/rtl/Cpu.h"

namespace IImgDxt {

// Processors with SSE4.1 run the vector work with one instruction for each absolute value,
// minimum and 32-bit product, and with AVX2 the trials on eight pixels at once; the portable
// variants are kept for the others.
enum Level { kPortable, kSse41, kAvx2 };

Level s_level = CpuHasAvx2() ? kAvx2 : CpuHasSse41() ? kSse41 : kPortable;

// Bit i set when pixel i takes part.
[[gnu::always_inline]] inline uint32_t InsideOf(const uint32_t pixels[kPixels], uint32_t threshold) {
    // Alpha 128 and above is the top bit alone; every pixel has alpha 0 and above.
    if (threshold == 128) {
        uint32_t inside = 0;
        for (uint32_t g = 0; g < 4; ++g)
            inside |= uint32_t(_mm_movemask_ps(__m128(Load(pixels + 4 * g)))) << 4 * g;
        return inside;
    }
    if (threshold == 0)
        return 0xFFFF;
    uint32_t inside = 0;
    for (uint32_t g = 0; g < 4; ++g) {
        const Lanes in = (Load(pixels + 4 * g) >> 24 & 0xFF) >= int32_t(threshold);
        inside |= uint32_t(_mm_movemask_ps(__m128(in))) << 4 * g;
    }
    return inside;
}

[[gnu::always_inline]] inline Taking TakingOf(const uint32_t pixels[kPixels], uint32_t inside) {
    const Lanes bit = {1, 2, 4, 8};
    const uint32_t first = pixels[__builtin_ctz(inside)];
    Lanes taking = {0, 0, 0, 0}, differ = taking;
    for (uint32_t g = 0; g < 4; ++g) {
        const Lanes in = ((Lanes{} + int32_t(inside >> 4 * g)) & bit) != 0;
        taking -= in;
        differ |= ((Load(pixels + 4 * g) & 0xFFFFFF) != int32_t(first & 0xFFFFFF)) & in;
    }
    return {inside, uint32_t(SumOf(taking)), first, !(differ[0] | differ[1] | differ[2] | differ[3])};
}

IMG_DXT_ALIGN void EncodeColorPortable(uint32_t words[2], const uint32_t pixels[16],
                                       const Taking & taking) {
    EncodeColor<false, false>(words, pixels, taking);
}

[[gnu::target("sse4.1")]] IMG_DXT_ALIGN void EncodeColorSse41(uint32_t words[2], const uint32_t pixels[16],
                                                              const Taking & taking) {
    EncodeColor<true, false>(words, pixels, taking);
}

[[gnu::target("avx2")]] IMG_DXT_ALIGN void EncodeColorAvx2(uint32_t words[2], const uint32_t pixels[16],
                                                           const Taking & taking) {
    EncodeColor<true, true>(words, pixels, taking);
}

} // namespace IImgDxt

ImgDxtYcc ImgDxtRgbToYcc(uint32_t r, uint32_t g, uint32_t b) {
    int32_t R = int32_t(r), G = int32_t(g), B = int32_t(b);
    return {uint32_t(13992 * R + 47053 * G + 4748 * B), uint32_t(32897 * B - 7540 * R - 25356 * G + 8388480),
            uint32_t(32897 * R - 29881 * G - 3015 * B + 8388480)};
}

ImgDxtRgb ImgDxtYccToRgb(const ImgDxtYcc & ycc) {
    return IImgDxt::YccToRgb(ycc);
}

namespace IImgDxt {

// The blocks with pixels that take part: flat ones (common) are told apart before the search's
// large frame is set up.
[[gnu::noinline]] IMG_DXT_ALIGN void EncodeTaking(uint32_t words[2], const uint32_t pixels[kPixels],
                                                  uint32_t inside) {
    const Taking taking = TakingOf(pixels, inside);
    if (taking.uniform) {
        EncodeUniform(words, taking);
    } else if (s_level == kAvx2) {
        EncodeColorAvx2(words, pixels, taking);
    } else if (s_level == kSse41) {
        EncodeColorSse41(words, pixels, taking);
    } else {
        EncodeColorPortable(words, pixels, taking);
    }
}

// A colour block's two words: the endpoints, then the indices. Nothing to fit when every pixel
// is left out (transparent areas, common): answered here, with a small frame.
IMG_DXT_ALIGN void EncodeColorWords(uint32_t words[2], const uint32_t pixels[kPixels], uint32_t threshold) {
    const uint32_t inside = InsideOf(pixels, threshold);
    if (inside) {
        EncodeTaking(words, pixels, inside);
        return;
    }
    uint32_t c = ImgPrecReduce8To5[Red(pixels[0])] << 11 | ImgPrecReduce8To6[Green(pixels[0])] << 5 |
                 ImgPrecReduce8To5[Blue(pixels[0])];
    words[0] = (c ? c - 1 : 0) | (c ? c : 1) << 16;
    words[1] = 0xFFFFFFFF;
}

} // namespace IImgDxt

void ImgDxtEncodeColorBlock(uint32_t endpoints[2], uint32_t * indices, const uint32_t pixels[16],
                            uint32_t threshold) {
    uint32_t words[2];
    IImgDxt::EncodeColorWords(words, pixels, threshold);
    endpoints[0] = words[0] & 0xFFFF;
    endpoints[1] = words[0] >> 16;
    *indices = words[1];
}

#ifdef OV_DEV
bool ImgDxtTestUseSse41(bool on) {
    const bool has = CpuHasSse41();
    IImgDxt::s_level = on && has ? IImgDxt::kSse41 : IImgDxt::kPortable;
    return has;
}

bool ImgDxtTestUseAvx2(bool on) {
    const bool has = CpuHasAvx2();
    IImgDxt::s_level = on && has ? IImgDxt::kAvx2 : IImgDxt::kPortable;
    return has;
}
#endif
