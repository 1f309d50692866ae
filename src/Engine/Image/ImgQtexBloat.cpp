// Bloating an unbloated container: decode, widen to "ARGB 8888", generate the missing levels,
// narrow them back and encode, one step per call when the caller keeps a state.
#include "Base/rtl/EdError.h"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgQtex.h"
#include "Engine/Image/ImgScale.h"

#include <algorithm>

namespace IImgQtexBloat {

// Levels first .. first + count - 1 of one image into another, in conversions of at most 12 levels.
void Convert(ImgBuffer * to, ImgFormat toFormat, const ImgBuffer * from, ImgFormat fromFormat, ImgSize size,
             uint32_t first, uint32_t count) {
    // Each batch passes the dimensions of its own first level, because the converter sees `to +
    // level` as the top of a chain.
    for (uint32_t level = first; level < first + count; level += IMG_BLT_MAX_LEVELS) {
        const uint32_t levels = std::min(IMG_BLT_MAX_LEVELS, first + count - level);
        ImgBltConvert(to + level, nullptr, toFormat, nullptr, from + level, nullptr, fromFormat, nullptr,
                      ImgCalcLevelDims(size, level), levels, 0, nullptr);
    }
}

// Works after any step: the buffers not yet allocated are null, since the state is created zeroed.
void Free(ImgQtexBloatState * state) {
    if (state->working)
        ImgMemFree(state->working);
    if (state->image)
        ImgMemFree(state->image);
    delete state;
}

// One step; false once finished, with the result in `*result`.
bool Step(ImgQtexBloatState * s, const uint8_t * data, size_t byteCount, TArray<uint8_t> * bytes, uint32_t * result) {
    // The stage is read off the state itself: no image means decode, no working copy means widen,
    // then the two counters run up to `levels`. `data` is used only in the first step and `bytes`
    // only in the last.
    if (!s->image) {
        uint32_t decoded = 0;
        if (!ImgQtexReadHeader(data, byteCount, &s->format, &s->size, &decoded)) {
            *result = 0;
            return false;
        }
        s->levels = ImgCalcMaxLevels(s->size);
        // Both counters start at the first missing level. With 1 of 9 levels held, levels 1 to 8
        // are generated and then narrowed.
        s->decoded = s->nextLevel = s->nextBack = std::min(decoded, s->levels);
        s->image = ImgMemAlloc(s->format, s->size, s->levels, nullptr);
        ImgQtexDecode(data, byteCount, s->format, s->size, s->decoded, s->image, nullptr);
        return true;
    }
    if (!s->working) {
        s->working = ImgMemAlloc(IMG_ARGB_8888, s->size, s->levels, nullptr);
        Convert(s->working, IMG_ARGB_8888, s->image, s->format, s->size, 0, s->decoded);
        return true;
    }
    if (s->nextLevel < s->levels) {
        // Level n is made from level n - 1, so levels must be generated in ascending order. n is
        // at least 1, because the header check refuses a container without levels.
        const uint32_t n = s->nextLevel++;
        ImgScaleHalfOrGeneric(reinterpret_cast<uint32_t *>(s->working[n]), ImgCalcLevelDims(s->size, n),
                              reinterpret_cast<const uint32_t *>(s->working[n - 1]), ImgCalcLevelDims(s->size, n - 1),
                              1.0f);
        return true;
    }
    if (s->nextBack < s->levels) {
        // Only generated levels are converted back; the held ones keep their decoded blocks and
        // suffer no second compression.
        Convert(s->image, s->format, s->working, IMG_ARGB_8888, s->size, s->nextBack++, 1);
        return true;
    }
    *result = ImgQtexWrite(s->image, s->format, s->size, s->levels, bytes);
    return false;
}

} // namespace IImgQtexBloat

uint32_t ImgQtexBloat(const uint8_t * data, size_t byteCount, TArray<uint8_t> * bytes, ImgQtexBloatState ** state) {
    using namespace IImgQtexBloat;
    // Without a state pointer the loop below runs every step in this one call.
    ImgQtexBloatState * s = state ? *state : nullptr;
    if (!s) {
        s = new ImgQtexBloatState{};
        if (state)
            *state = s;
    }
    for (;;) {
        uint32_t result = 0;
        if (!Step(s, data, byteCount, bytes, &result)) {
            // Failure ends here too, so the state is freed and the caller's pointer cleared on
            // either outcome.
            Free(s);
            if (state)
                *state = nullptr;
            return result;
        }
        if (state)
            return 1;
    }
}
