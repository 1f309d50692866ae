// Building colour transforms step by step, and applying them through the kernel registry.
#include "Engine/Image/ImgAdj.h"

#include "Base/rtl/EdError.h"
#include "Engine/Image/ImgAdjInternal.h"
#include "Engine/Image/ImgCalc.h"

#include <algorithm>
#include <cmath>

// Defined next to the kernels; naming it here keeps their object file in every link.
void ImgAdjKernelsLink();

namespace IImgAdj {

// A function-local static is built on first use, so kernels that register during static
// initialisation find the table ready whatever the order of the object files.
THashTable<CKernel> & Registry() {
    static THashTable<CKernel> registry(&CKernel::link);
    return registry;
}

const bool s_kernelsLinked = (ImgAdjKernelsLink(), true);

CKernel::CKernel(ImgFormat format_) : format(format_), link{} {
    HashInsert(&Registry(), this, format);
}

CKernel::~CKernel() {
    HashRemove(&Registry(), this);
}

const CKernel * Find(ImgFormat format) {
    return Registry().Find(format, [&](const CKernel & k) { return k.format == format; });
}

void Transform(const CFixed & fixed, uint32_t * b, uint32_t * g, uint32_t * r) {
    const int32_t * p = fixed.p;
    // 64-bit sums: large coefficients clamp instead of wrapping.
    auto row = [&](int i) {
        const int64_t v = int64_t(p[i + 3]) + int64_t(p[i]) * *b + int64_t(p[i + 1]) * *g + int64_t(p[i + 2]) * *r;
        // Coefficients are 16.16 fixed point, and the clamp to 0xFFFFFF leaves 0..255 after the
        // shift: 1.5 (98304) times 200 is 19660800, which ends as 255.
        return uint32_t(std::clamp<int64_t>(v, 0, 0xFFFFFF) >> 16);
    };
    // All three rows are computed before a channel is written, since each reads the old b, g and
    // r.
    const uint32_t nb = row(0), ng = row(4), nr = row(8);
    *b = nb;
    *g = ng;
    *r = nr;
}

// Rows of the record: diagonal d, offsets o.
ImgAdjParams Diagonal(float b, float g, float r, float ob, float og, float orr) {
    return {{b, 0, 0, ob, 0, g, 0, og, 0, 0, r, orr}};
}

// Changes to axes of which the third is the grey diagonal; for b = g = r the first two rows give
// 0. The rows are orthonormal, so GreyBasisInverse is the transpose, and the two must change
// together.
const ImgAdjParams & GreyBasis() {
    static const ImgAdjParams basis{{0.707107f, 0, -0.707107f, 0, -0.408248f, 0.816497f, -0.408248f, 0, 0.57735f,
                                     0.57735f, 0.57735f, 0}};
    return basis;
}

const ImgAdjParams & GreyBasisInverse() {
    static const ImgAdjParams inverse{{0.707107f, -0.408248f, 0.57735f, 0, 0, 0.816497f, 0.57735f, 0, -0.707107f,
                                       -0.408248f, 0.57735f, 0}};
    return inverse;
}

} // namespace IImgAdj

void ImgAdjParamsInit(ImgAdjParams * params) {
    *params = IImgAdj::Diagonal(1, 1, 1, 0, 0, 0);
}

// Makes params apply its earlier transform first and step second. The implied fourth row is 0, 0,
// 0, 1, so existing offsets pass through step too: offset 10 followed by scale 2 and offset 5
// gives 25. The result is built in out because each of its rows reads the old params.
void ImgAdjCompose(ImgAdjParams * params, const ImgAdjParams & step) {
    const float * m = params->m;
    const float * s = step.m;
    ImgAdjParams out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            float v = s[4 * i] * m[j] + s[4 * i + 1] * m[4 + j] + s[4 * i + 2] * m[8 + j];
            if (j == 3)
                v += s[4 * i + 3];
            out.m[4 * i + j] = v;
        }
    }
    *params = out;
}

void ImgAdjSetBrightnessContrast(ImgAdjParams * params, float brightness, float contrast) {
    ImgAdjSetLevels(params, brightness, brightness, brightness, contrast);
}

void ImgAdjSetLevels(ImgAdjParams * params, float blue, float green, float red, float contrast) {
    // Contrast pivots on 128: at brightness 0 and contrast 1.5 the offset is -64, and 128 * 1.5 -
    // 64 is 128 again. Brightness 1 adds 256.
    auto offset = [&](float brightness) { return (2 * brightness + 1 - contrast) * 128; };
    ImgAdjCompose(params, IImgAdj::Diagonal(contrast, contrast, contrast, offset(blue), offset(green), offset(red)));
}

void ImgAdjSetChannelScale(ImgAdjParams * params, float blue, float green, float red) {
    ImgAdjCompose(params, IImgAdj::Diagonal(blue, green, red, 0, 0, 0));
}

// Works in the grey basis: the two colour axes are turned by angle, in radians, and scaled by
// saturation, while greyScale scales the grey axis. With saturation 0 each channel becomes the
// mean of the three times greyScale.
void ImgAdjSetHueSaturation(ImgAdjParams * params, float angle, float saturation, float greyScale) {
    const float c = std::cos(angle) * saturation, s = std::sin(angle) * saturation;
    ImgAdjCompose(params, IImgAdj::GreyBasis());
    ImgAdjCompose(params, {{c, s, 0, 0, -s, c, 0, 0, 0, 0, greyScale, 0}});
    ImgAdjCompose(params, IImgAdj::GreyBasisInverse());
}

void ImgAdjApply(ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t levelCount, const ImgAdjParams * params) {
    ASSERT(format < IMG_FORMAT_COUNT);
    const uint32_t flags = ImgFmtGetFlags(format);
    ASSERT((flags & (IMG_FMT_COLOR | IMG_FMT_INTENSITY)) && !(flags & IMG_FMT_PALETTE));
    ASSERT(levelCount && params);
    const IImgAdj::CKernel * kernel = IImgAdj::Find(format);
    ASSERT(kernel);
    IImgAdj::CFixed fixed;
    for (int i = 0; i < 12; ++i) {
        // NaN passes any clamp: it counts as the identity's entry instead.
        const bool diagonal = i == 0 || i == 5 || i == 10;
        const double v = std::isnan(params->m[i]) ? (diagonal ? 1.0 : 0.0) : double(params->m[i]);
        // Clamping in double comes before the cast, because converting a value outside the range
        // of int32_t is undefined; 2.0 becomes 131072.
        fixed.p[i] = int32_t(std::clamp(v * 65536.0, -2147483648.0, 2147483647.0));
    }
    for (uint32_t level = 0; level < levelCount; ++level)
        kernel->Apply(image[level], ImgCalcLevelDims(size, level), fixed);
}
