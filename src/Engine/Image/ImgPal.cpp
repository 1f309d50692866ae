/*
 * Tests a 256-colour palette for transparency and builds a table that turns a 565 code into a
 * palette entry without a search. The build lists the candidate entries in overlapping cells of
 * colour space, gives each empty cell one entry, then fills the table by comparing each code with
 * the entries of a single cell rather than with the whole palette. The lists go in scratch memory
 * freed before returning; the table passes to the caller, to be released with ImgPalFreeLookup.
 */
#include "Engine/Image/ImgPal.h"
#include "Engine/Image/ImgPrec.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

namespace IImgPal {

// 15 overlapping cells per channel, cell k covering [16k, 16k + 32).
constexpr uint32_t kCells   = 15;
constexpr uint32_t kBuckets = kCells * kCells * kCells;
constexpr int16_t  kEnd     = -1;

struct Item {
    uint8_t entry;
    int16_t next;
};

// Bucket lists of the candidates; lives only while a lookup is built.
struct Work {
    int16_t head[kBuckets];
    // An entry lies in at most two cells per channel, so in 8 buckets, and an empty bucket gets
    // one filler: 2048 + 3375 = 5423 at most, within int16_t.
    Item    items[256 * 8 + kBuckets];
    int16_t used;

    void Push(uint32_t bucket, uint8_t entry) {
        items[used] = {entry, head[bucket]};
        head[bucket] = used++;
    }
};

uint32_t Channel(uint32_t colour, uint32_t shift) {
    return colour >> shift & 0xFF;
}

uint32_t Distance(uint32_t colour, uint32_t r, uint32_t g, uint32_t b) {
    int32_t dr = int32_t(Channel(colour, 16)) - int32_t(r);
    int32_t dg = int32_t(Channel(colour, 8)) - int32_t(g);
    int32_t db = int32_t(Channel(colour, 0)) - int32_t(b);
    return uint32_t(dr * dr + dg * dg + db * db);
}

uint32_t Bucket(uint32_t r, uint32_t g, uint32_t b) {
    return (r * kCells + g) * kCells + b;
}

// The cells among 0-14 that contain v: floor(v/16) - 1 and floor(v/16).
void CellsOf(uint32_t v, uint32_t * first, uint32_t * last) {
    // 40 gives cells 1 (16-47) and 2 (32-63); 5 gives cell 0 alone and 250 cell 14 alone.
    uint32_t k = v / 16;
    *first = k ? k - 1 : 0;
    *last = k < kCells ? k : kCells - 1;
}

// Picks the cell whose centre, 16k + 16, is nearest: 40 gives 48 / 16 - 1 = 2. The ends are cut
// off first, as 5 would wrap below 0 and 250 would give 15.
uint32_t HomeCell(uint32_t v) {
    if (v < 8)
        return 0;
    if (v > 247)
        return kCells - 1;
    return (v + 8) / 16 - 1;
}

} // namespace IImgPal

uint32_t ImgPalHasAlpha(const uint32_t palette[256]) {
    for (uint32_t i = 0; i < 256; ++i) {
        if (palette[i] >> 24 != 0xFF)
            return 1;
    }
    return 0;
}

uint8_t * ImgPalBuildLookup(const uint32_t palette[256]) {
    using namespace IImgPal;
    bool candidate[256];
    bool any = false;
    for (uint32_t i = 0; i < 256; ++i)
        any |= candidate[i] = palette[i] >> 24 >= 128;
    // With no entry of at least half alpha, every entry competes.
    if (!any)
        for (bool & c : candidate)
            c = true;

    auto work = static_cast<Work *>(ALLOC(sizeof(Work), 0));
    for (int16_t & h : work->head)
        h = kEnd;
    work->used = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        if (!candidate[i])
            continue;
        uint32_t r0, r1, g0, g1, b0, b1;
        CellsOf(Channel(palette[i], 16), &r0, &r1);
        CellsOf(Channel(palette[i], 8), &g0, &g1);
        CellsOf(Channel(palette[i], 0), &b0, &b1);
        for (uint32_t r = r0; r <= r1; ++r)
            for (uint32_t g = g0; g <= g1; ++g)
                for (uint32_t b = b0; b <= b1; ++b)
                    work->Push(Bucket(r, g, b), uint8_t(i));
    }
    for (uint32_t r = 0; r < kCells; ++r) {
        for (uint32_t g = 0; g < kCells; ++g) {
            for (uint32_t b = 0; b < kCells; ++b) {
                // An empty cell takes the candidate nearest its centre, so the search below finds
                // a list in each home cell.
                if (work->head[Bucket(r, g, b)] != kEnd)
                    continue;
                uint32_t best = 0, bestDistance = UINT32_MAX;
                for (uint32_t i = 0; i < 256; ++i) {
                    uint32_t d = Distance(palette[i], 16 * r + 16, 16 * g + 16, 16 * b + 16);
                    if (candidate[i] && d <= bestDistance) {
                        best = i;
                        bestDistance = d;
                    }
                }
                work->Push(Bucket(r, g, b), uint8_t(best));
            }
        }
    }

    auto lookup = static_cast<uint8_t *>(ALLOC(IMG_PAL_LOOKUP_BYTES, 0));
    for (uint32_t code = 0; code < 65536; ++code) {
        uint32_t r = ImgPrecExpand5To8[code >> 11];
        uint32_t g = ImgPrecExpand6To8[code >> 5 & 63];
        uint32_t b = ImgPrecExpand5To8[code & 31];
        uint32_t bestDistance = UINT32_MAX;
        uint8_t best = 0;
        for (int16_t at = work->head[Bucket(HomeCell(r), HomeCell(g), HomeCell(b))]; at != kEnd;
             at = work->items[at].next) {
            uint32_t d = Distance(palette[work->items[at].entry], r, g, b);
            // Lists run from high entry to low, because Push adds at the head, so <= gives ties to
            // the lowest index.
            if (d <= bestDistance) {
                best = work->items[at].entry;
                bestDistance = d;
            }
        }
        lookup[code] = best;
    }
    FREE(work);

    uint32_t least = 0;
    for (uint32_t i = 1; i < 256; ++i) {
        // Strict comparison keeps the first of equal alphas; a fully opaque palette gives entry 0.
        if (palette[i] >> 24 < palette[least] >> 24)
            least = i;
    }
    lookup[65536] = uint8_t(least);
    return lookup;
}

void ImgPalFreeLookup(uint8_t * lookup) {
    ASSERT(lookup);
    FREE(lookup);
}
