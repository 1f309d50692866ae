/*
 * Counts how many pixels of each intensity a series of glyphs holds, and answers peak and
 * percentile queries over a range of those counts.
 */
#include "Engine/Image/FntHist.h"
#include "Engine/Image/FntRle.h"
#include "Base/rtl/EdError.h"

bool FntHistBuild(FntHist * hist, const uint8_t * begin, const uint8_t * end) {
    *hist = {};
    for (const uint8_t * at = begin; at < end;) {
        // Measure first so that a damaged glyph adds nothing.
        FntRle rle;
        if (!FntRleBegin(&rle, at, end) || !FntRleSkip(&rle, FNT_RLE_ALL))
            return false;
        FntRleBegin(&rle, at, end);
        uint8_t value;
        uint32_t length;
        while (FntRleNextRun(&rle, &value, &length))
            hist->count[value] += length;
        // The next glyph starts where this one's runs ended. If a later glyph is damaged, the
        // counts gathered so far remain in hist.
        at = FntRleGetEnd(&rle);
    }
    return true;
}

uint8_t FntHistPeak(const FntHist & hist, uint32_t first, uint32_t last) {
    ASSERT(first <= last && last < 256);
    uint32_t best = first;
    for (uint32_t i = first + 1; i <= last; ++i) {
        if (hist.count[i] > hist.count[best])
            best = i;
    }
    return uint8_t(best);
}

uint8_t FntHistPercentile(const FntHist & hist, uint32_t first, uint32_t last, uint32_t percent) {
    ASSERT(first <= last && last < 256);
    uint32_t sum = 0;
    for (uint32_t i = first; i <= last; ++i)
        sum += hist.count[i];
    if (!sum)
        return uint8_t(first);
    // Keeps the product within 32 bits.
    uint32_t target = sum < 42949672 ? percent * sum / 100 : percent * (sum / 100);
    for (uint32_t i = first; i <= last; ++i) {
        // With counts 10, 30 and 60 and percent 50, target goes from 50 to 40 to 10, and the third
        // intensity is returned. At 100 percent the loop runs out and last is returned.
        if (target < hist.count[i])
            return uint8_t(i);
        target -= hist.count[i];
    }
    return uint8_t(last);
}
