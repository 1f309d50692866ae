// Conversion of a rectangle into another image across its mip levels.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgMip.h"
#include "Engine/Image/ImgPal.h"

#include <algorithm>

namespace IImgBltRect {

bool IsPowerOfTwo(uint32_t v) {
    return v && !(v & (v - 1));
}

uint32_t Log2(uint32_t v) {
    uint32_t n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

// How far a start coordinate lies inside a block of the current level: n / d.
struct Fraction {
    uint32_t n = 0, d = 1;
};

// Halves a block coordinate, remembering the half block it loses.
void Halve(uint32_t * coordinate, Fraction * f) {
    // After each halving the exact start is the coordinate plus n / d. A start of 5 becomes 2 +
    // 1/2, then 1 + 1/4, then 0 + 5/8.
    if (*coordinate & 1) {
        f->n += f->d;
        f->d *= 2;
    } else if (f->n) {
        f->d *= 2;
    }
    *coordinate /= 2;
}

uint32_t Missing(const Fraction & f) {
    return f.n ? f.d - f.n : 0;
}

// The two sides start at the same fraction of a pixel and, with blocks, of the smaller block.
bool SameStart(const Fraction & t, uint32_t lb, const Fraction & s, uint32_t ls) {
    // Scaling both fractions by the common denominator m compares them without division. A 4-pixel
    // block begun at 1/8 lies half a pixel in, which cannot match a start on a pixel edge.
    uint64_t m = uint64_t(s.d) * t.d;
    if ((uint64_t(t.n) << lb) * s.d % m != (uint64_t(s.n) << ls) * t.d % m)
        return false;
    if (!lb && !ls)
        return true;
    // The larger block is measured in units of the smaller. Begun at 1/2, a 4-pixel block lies 2
    // single pixels in, remainder 0, and matches a whole pixel. With equal blocks the fractions
    // themselves must match.
    uint32_t tShift = lb > ls ? lb - ls : 0, sShift = ls > lb ? ls - lb : 0;
    return (uint64_t(s.d) * t.n << tShift) % m == (uint64_t(s.n) * t.d << sShift) % m;
}

// Moves the start on the side with smaller blocks so both start at the same pixel.
void AlignStarts(uint32_t * t0, const Fraction & t, uint32_t lb, uint32_t * s0, const Fraction & s, uint32_t ls) {
    // The caller has rounded both starts up to whole blocks, which can skip more pixels on the
    // side with larger blocks; the other side moves on by the difference. A 4-pixel block begun at
    // 1/2 against single pixels on an edge adds (1 << 2) / 2 = 2. SameStart must hold, or the
    // division would drop a remainder.
    uint64_t m = uint64_t(s.d) * t.d;
    if (ls < lb)
        *s0 += uint32_t(((uint64_t(Missing(t)) * s.d << (lb - ls)) - uint64_t(Missing(s)) * t.d) / m);
    else if (lb < ls)
        *t0 += uint32_t(((uint64_t(Missing(s)) * t.d << (ls - lb)) - uint64_t(Missing(t)) * s.d) / m);
}

} // namespace IImgBltRect

// Fills the blocks r of one level by reducing the area above them, so the level above must be
// finished there first. r counts blocks, not pixels, and level 0 has no source.
void ImgBltRebuildRect(uint8_t * const levels[], ImgFormat format, ImgSize size, const uint32_t pitches[],
                       ImgSize block, uint32_t blockBytes, ImgRect r, uint32_t level) {
    using IImgBltRect::IsPowerOfTwo;
    ASSERT(IsPowerOfTwo(size.width) && IsPowerOfTwo(size.height));
    ASSERT(r.left < r.right && r.top < r.bottom && level);
    ImgSize above = ImgCalcLevelDims(size, level - 1);
    // A block covers two by two blocks above, but a level above that is narrower or lower than
    // that is read only up to its real size.
    ImgSize region = {std::min((r.right - r.left) * block.width * 2, above.width),
                      std::min((r.bottom - r.top) * block.height * 2, above.height)};
    const uint8_t * src = levels[level - 1] + 2 * (r.left * blockBytes + r.top * pitches[level - 1]);
    uint8_t * dst = levels[level] + r.left * blockBytes + r.top * pitches[level];
    ImgMipReduce(ImgMipGetKernel(format), dst, pitches[level], src, pitches[level - 1], region);
}

// Converts the whole blocks of each level while both rectangles line up, and rebuilds partly
// covered edge blocks from the target's level above. Once the starts disagree or no whole block is
// left, the remaining levels come entirely from the target itself.
void ImgBltConvertRect(uint8_t * const dstLevels[], const uint32_t * dstPalette, ImgFormat dstFormat, uint32_t x,
                       uint32_t y, ImgSize dstSize, const uint32_t * dstPitches, const uint8_t * const srcLevels[],
                       const uint32_t * srcPalette, ImgFormat srcFormat, ImgRect srcRect, ImgSize srcSize,
                       const uint32_t * srcPitches, uint32_t levels, ImgBltMode mode, uint32_t * steps) {
    using namespace IImgBltRect;
    dstPalette = ImgBltCheckPalette(dstFormat, dstPalette);
    srcPalette = ImgBltCheckPalette(srcFormat, srcPalette);
    ImgSize tb = ImgFmtGetBlockSize(dstFormat), sb = ImgFmtGetBlockSize(srcFormat);
    uint32_t lbw = Log2(tb.width), lbh = Log2(tb.height), lsw = Log2(sb.width), lsh = Log2(sb.height);
    // Bits per pixel times pixels per block, in bytes: 4 bits in 4 x 4 blocks give 4 << 4 >> 3 =
    // 8.
    uint32_t dstBlockBytes = ImgFmtBitsPerPixel(dstFormat) << (lbw + lbh) >> 3;
    uint32_t srcBlockBytes = ImgFmtBitsPerPixel(srcFormat) << (lsw + lsh) >> 3;

    ASSERT(IsPowerOfTwo(dstSize.width) && IsPowerOfTwo(dstSize.height));
    ASSERT(IsPowerOfTwo(srcSize.width) && IsPowerOfTwo(srcSize.height));
    // x and y may equal the size, leaving no room; beyond it the subtractions that cut the target
    // rectangle would wrap.
    ASSERT(x <= dstSize.width && y <= dstSize.height);
    ASSERT(srcRect.left <= srcSize.width && srcRect.top <= srcSize.height);
    ASSERT(srcRect.right >= srcRect.left && srcRect.bottom >= srcRect.top);
    ASSERT((mode & (IMG_BLT_COLOR_ONLY | IMG_BLT_ALPHA_ONLY)) != (IMG_BLT_COLOR_ONLY | IMG_BLT_ALPHA_ONLY));
    ASSERT(!(mode & IMG_BLT_ALPHA_ONLY) || (ImgFmtGetFlags(dstFormat) & IMG_FMT_COLOR));
    ASSERT(!(mode & IMG_BLT_COLOR_ONLY) || (ImgFmtGetFlags(dstFormat) & IMG_FMT_ALPHA));
    ASSERT(!(dstSize.width % tb.width) && !(dstSize.height % tb.height));
    ASSERT(!(srcSize.width % sb.width) && !(srcSize.height % sb.height));

    // The target rectangle, cut to the room right of and below (x, y).
    ImgRect t = {x, y, x + std::min(srcRect.right - srcRect.left, dstSize.width - x),
                 y + std::min(srcRect.bottom - srcRect.top, dstSize.height - y)};
    ASSERT(levels);
    ASSERT(!(t.left % tb.width) && !(t.right % tb.width) && !(t.top % tb.height) && !(t.bottom % tb.height));
    ASSERT(!(srcRect.left % sb.width) && !(srcRect.right % sb.width) && !(srcRect.top % sb.height) &&
           !(srcRect.bottom % sb.height));

    const ImgBltConverter * first;
    const ImgBltConverter * second;
    ImgBltChooseConverters(dstFormat, srcFormat, mode, dstPalette == srcPalette, &first, &second);
    uint8_t * temp = nullptr;
    // Two converters meet in 4-byte pixels held in temp. Level 0 needs the most room, so one
    // allocation serves the smaller levels too.
    if (second && t.right > t.left && t.bottom > t.top)
        temp = static_cast<uint8_t *>(ALLOC(size_t(t.right - t.left) * (t.bottom - t.top) * 4, 0));
    ASSERT(levels <= IMG_BLT_MAX_LEVELS);
    uint32_t dstOwn[IMG_BLT_MAX_LEVELS], srcOwn[IMG_BLT_MAX_LEVELS];
    dstPitches = ImgBltPitchesOrOwn(dstPitches, dstFormat, dstSize.width, levels, dstOwn);
    srcPitches = ImgBltPitchesOrOwn(srcPitches, srcFormat, srcSize.width, levels, srcOwn);
    uint8_t * lookup = dstPalette ? ImgPalBuildLookup(dstPalette) : nullptr;

    // Coordinates count blocks of the current level from here on. L, T, outerR and outerB enclose
    // the blocks the rectangle touches, while R and B round down to end the whole ones: 5 to 11
    // becomes 2 to 6 outside, with R at 5.
    uint32_t L = t.left >> lbw, T = t.top >> lbh, R = t.right >> lbw, B = t.bottom >> lbh;
    uint32_t outerR = R, outerB = B;
    uint32_t SL = srcRect.left >> lsw, ST = srcRect.top >> lsh;
    Fraction ftx, fty, fsx, fsy;
    uint32_t i = 0;
    for (;;) {
        uint32_t x0 = L + (ftx.n != 0), y0 = T + (fty.n != 0);
        uint32_t sx = SL + (fsx.n != 0), sy = ST + (fsy.n != 0);
        AlignStarts(&x0, ftx, lbw, &sx, fsx, lsw);
        AlignStarts(&y0, fty, lbh, &sy, fsy, lsh);
        // A deeper level can run out of whole blocks. The coordinates already belong to level i,
        // so the loop at the end can take over from here.
        if (x0 >= R || y0 >= B) {
            ASSERTMSG(i, "the rectangle holds no whole block");
            break;
        }
        ASSERT(dstLevels[i] && srcLevels[i]);
        uint8_t * dst = dstLevels[i] + x0 * dstBlockBytes + y0 * dstPitches[i];
        const uint8_t * src = srcLevels[i] + sx * srcBlockBytes + sy * srcPitches[i];
        ImgSize size = {(R - x0) * tb.width, (B - y0) * tb.height};
        if (!second) {
            first->Convert(dst, dstPalette, lookup, dstPitches[i], src, srcPalette, srcPitches[i], size);
        } else {
            first->Convert(temp, nullptr, nullptr, size.width * 4, src, srcPalette, srcPitches[i], size);
            second->Convert(dst, dstPalette, lookup, dstPitches[i], temp, nullptr, size.width * 4, size);
        }
        // The partial blocks around the converted ones.
        const ImgRect strips[] = {{L, T, outerR, y0}, {L, B, outerR, outerB}, {L, y0, x0, B}, {R, y0, outerR, B}};
        // At level 0 inner and outer edges coincide, so the strips are empty and no level above is
        // asked for. The first two span the full width and the side strips stay between y0 and B,
        // so no block is rebuilt twice.
        for (const ImgRect & s : strips) {
            if (s.left < s.right && s.top < s.bottom)
                ImgBltRebuildRect(dstLevels, dstFormat, dstSize, dstPitches, tb, dstBlockBytes, s, i);
        }
        if (++i == levels)
            break;
        Halve(&L, &ftx);
        Halve(&T, &fty);
        Halve(&SL, &fsx);
        Halve(&ST, &fsy);
        outerR = (outerR + 1) / 2;
        outerB = (outerB + 1) / 2;
        R /= 2;
        B /= 2;
        if (R <= L || B <= T || !SameStart(ftx, lbw, fsx, lsw) || !SameStart(fty, lbh, fsy, lsh))
            break;
    }
    // Levels where the rectangle no longer lines up are made from the level above.
    for (; i < levels; ++i) {
        // Each pass reads what the one before wrote, so the levels must go in rising order.
        ImgBltRebuildRect(dstLevels, dstFormat, dstSize, dstPitches, tb, dstBlockBytes, {L, T, outerR, outerB}, i);
        L /= 2;
        T /= 2;
        outerR = (outerR + 1) / 2;
        outerB = (outerB + 1) / 2;
    }
    if (lookup)
        ImgPalFreeLookup(lookup);
    if (steps)
        *steps = second ? 2 : 1;
    FREE(temp);
}
