// The endpoint search both colour searches share: endpoint pairs, their entries from tables, and
// the nudges from the fitted pair.
#pragma once
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgDxtChannels.h"
#include "Engine/Image/ImgDxtLanes.h"
#include "Engine/Image/ImgDxtPalette.h"
#include "Engine/Image/ImgPrec.h"

#include <algorithm>

namespace IImgDxt {

// Pairs remembered by one block's search; a longer search only tries the later ones again.
constexpr uint32_t kTriedPairs = 32;

// An endpoint pair is kept in one word, colour0 | colour1 << 16, as the block stores it: held in
// a register, a changed endpoint is never read back from memory.
inline uint32_t Pair(uint32_t colour0, uint32_t colour1) {
    return colour0 | colour1 << 16;
}

// colour0 > colour1 (four colours) exactly when every pixel takes part.
inline uint32_t Order(uint32_t pair, uint32_t count) {
    const uint32_t colour0 = pair & 0xFFFF, colour1 = pair >> 16;
    return (colour0 < colour1) != (count < kPixels) ? Pair(colour1, colour0) : pair;
}

// Inlined into the search.
[[gnu::always_inline]] inline ImgDxtRgb YccToRgb(const ImgDxtYcc & ycc) {
    int64_t y = ycc.y, cb = ycc.cb, cr = ycc.cr;
    // The high 32 bits: floor of the value divided by 2^32.
    auto high = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v >> 32, 0, 255)); };
    return {high((y - 13209184) * 65536 + cr * 103197), high((y + 5498944) * 65536 - cb * 12272 - cr * 30688),
            high((y - 15566416) * 65536 + cb * 121613)};
}

inline uint32_t Quantise(const ImgDxtRgb & c, uint32_t round) {
    return (31 * c.r + round) / 255 << 11 | (63 * c.g + round) / 255 << 5 | (31 * c.b + round) / 255;
}

// Which pixels take part, and whether they have one colour.
struct Taking {
    uint32_t inside;  // bit i set when pixel i takes part
    uint32_t count;
    uint32_t first;   // the first pixel that takes part
    bool     uniform;
};

// The pair of the box's two corners, different colours, in the order of the count.
[[gnu::always_inline]] inline uint32_t EndpointsOf(const ImgDxtRgb & rgbA, const ImgDxtRgb & rgbB, uint32_t count) {
    uint32_t colour0 = Quantise(rgbA, 0), colour1 = Quantise(rgbB, 254);
    if (colour0 == colour1) {
        if ((colour1 & 31) == 31)
            colour0 = (colour0 - 1) & 0xFFFF;
        else
            colour1 = (colour1 + 1) & 0xFFFF;
    }
    return Order(Pair(colour0, colour1), count);
}

// An entry's colour in the trials' form, one vector: 8 Y, 4 Cb, 4 Cr and 0x00RRGGBB.
struct EntryParts {
    int32_t v[4];
};

constexpr EntryParts PartsOf(int32_t r, int32_t g, int32_t b, bool offset) {
    const int32_t half = offset ? 8388480 : 0;
    return {{8 * (13992 * r + 47053 * g + 4748 * b), 4 * (32897 * b - 7540 * r - 25356 * g + half),
             4 * (32897 * r - 29881 * g - 3015 * b + half), r << 16 | g << 8 | b}};
}

// The palette rule of ImgDxtColorPalette in tables, so that a trial's entries cost a few lookups:
// Y, Cb and Cr are linear in the channels, and a 565 colour's widened channels split between its
// bytes (green's top three bits widen to 32 g + g / 2, its low three to 4 g), so entries 0 and 1
// are the sums of a part for each byte. Entries 2 and 3 take their channels from the tables of
// thirds and halves, read off ImgDxtColorPalette, and sum a part for each.
struct EntryTables {
    EntryParts high[256], low[256];        // a colour's high and low byte; high has the offsets
    EntryParts red[256], green[256], blue[256];
    uint8_t    third5[32][32], half5[32][32];  // (2 a + b + 1) / 3 and (a + b + 1) / 2, widened
    uint8_t    third6[64][64], half6[64][64];
};

constexpr EntryTables MakeEntryTables() {
    EntryTables t{};
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t red = ImgPrecExpand(v >> 3, 5, 8), greenHigh = v & 7, greenLow = v >> 5;
        t.high[v] = PartsOf(int32_t(red), int32_t(32 * greenHigh + greenHigh / 2), 0, true);
        t.low[v] = PartsOf(0, int32_t(4 * greenLow), int32_t(ImgPrecExpand(v & 31, 5, 8)), false);
        t.red[v] = PartsOf(int32_t(v), 0, 0, true);
        t.green[v] = PartsOf(0, int32_t(v), 0, false);
        t.blue[v] = PartsOf(0, 0, int32_t(v), false);
    }
    // Green and blue of one pair per channel pair (blue's 5 bits from the low ones); red picks
    // the palette kind.
    for (uint32_t a = 0; a < 64; ++a) {
        for (uint32_t b = 0; b < 64; ++b) {
            uint32_t thirds[4] = {}, halves[4] = {};
            ImgDxtColorPalette(thirds, 31u << 11 | a << 5 | (a & 31), b << 5 | (b & 31));
            ImgDxtColorPalette(halves, a << 5 | (a & 31), 31u << 11 | b << 5 | (b & 31));
            t.third6[a][b] = uint8_t(thirds[2] >> 8);
            t.half6[a][b] = uint8_t(halves[2] >> 8);
            t.third5[a & 31][b & 31] = uint8_t(thirds[2]);
            t.half5[a & 31][b & 31] = uint8_t(halves[2]);
        }
    }
    return t;
}

inline constexpr EntryTables kEntries = MakeEntryTables();

// The entries of an endpoint pair, one vector each: Y, Cb, Cr in the scale of the trials and
// 0x00RRGGBB, in the lanes of EntryParts.
struct Entries {
    Lanes entry[4];

    // Part `part` of each entry, one entry per lane.
    template <int part>
    Lanes Part() const {
        const Lanes low = Shuffle<part, part + 4, part, part + 4>(entry[0], entry[1]);
        const Lanes high = Shuffle<part, part + 4, part, part + 4>(entry[2], entry[3]);
        return Shuffle<0, 1, 4, 5>(low, high);
    }
};

[[gnu::always_inline]] inline Entries EntriesOf(uint32_t pair) {
    const uint32_t c0 = pair & 0xFFFF, c1 = pair >> 16;
    const EntryTables & t = kEntries;
    const Lanes e0 = Load(t.high[c0 >> 8].v) + Load(t.low[c0 & 0xFF].v);
    const Lanes e1 = Load(t.high[c1 >> 8].v) + Load(t.low[c1 & 0xFF].v);
    const uint32_t r0 = c0 >> 11, r1 = c1 >> 11, g0 = c0 >> 5 & 63, g1 = c1 >> 5 & 63, b0 = c0 & 31, b1 = c1 & 31;
    Lanes e2, e3;
    if (c0 > c1) {
        e2 = Load(t.red[t.third5[r0][r1]].v) + Load(t.green[t.third6[g0][g1]].v) + Load(t.blue[t.third5[b0][b1]].v);
        e3 = Load(t.red[t.third5[r1][r0]].v) + Load(t.green[t.third6[g1][g0]].v) + Load(t.blue[t.third5[b1][b0]].v);
    } else {
        e2 = e3 = Load(t.red[t.half5[r0][r1]].v) + Load(t.green[t.half6[g0][g1]].v) + Load(t.blue[t.half5[b0][b1]].v);
    }
    return {{e0, e1, e2, e3}};
}

// One step of one 565 field of one endpoint, up or down, wrapping within the field.
[[gnu::always_inline]] inline uint32_t Nudge(uint32_t pair, uint32_t step, bool up, uint32_t count) {
    // Each step's field in place in the pair word, and its lowest bit.
    static constexpr uint32_t kMask[6] = {31, 31 << 16, 63 << 5, 63 << 21, 31 << 11, 31u << 27};
    static constexpr uint32_t kOne[6] = {1, 1 << 16, 1 << 5, 1 << 21, 1 << 11, 1 << 27};
    const uint32_t mask = kMask[step], field = pair & mask;
    const uint32_t moved = (up ? field + kOne[step] : field - kOne[step]) & mask;
    return Order((pair & ~mask) | moved, count);
}

// The search from the fitted pair: nudges in the order blue, green, red, each of colour0 then
// colour1; an accepted nudge is tried again, a rejected one moves on. A pair tried before cannot
// beat the best error, which only falls, so it counts as rejected without a trial (a nudge often
// steps straight back). `Try` returns the error of the pair whose entries it is given, below the
// bound or else any value at least the bound, and on acceptance `Accept` keeps what the index
// word and the residual need.
template <class Try, class Accept>
[[gnu::always_inline]] inline uint32_t Search(uint32_t pair, uint32_t count, uint32_t enough, Try && tryPair,
                                              Accept && accept) {
    uint32_t bestError = UINT32_MAX;
    uint32_t best = pair;
    int32_t residual[3] = {0, 0, 0};
    Entries e = EntriesOf(pair);
    // The slots not used yet hold the first pair, which is tried first: a match in any slot is a
    // pair tried before, found by comparing four at once without a branch per slot.
    uint32_t tried[kTriedPairs];
    std::fill(tried, tried + kTriedPairs, pair);
    uint32_t triedCount = 0;
    for (uint32_t step = 0;; ++step) {
        const Lanes wanted = Lanes{} + int32_t(pair);
        Lanes seen = (Load(tried) == wanted) | (Load(tried + 4) == wanted) | (Load(tried + 8) == wanted) |
                     (Load(tried + 12) == wanted);
        // Rarely more than sixteen.
        if (triedCount > kTriedPairs / 2) {
            seen |= (Load(tried + 16) == wanted) | (Load(tried + 20) == wanted) | (Load(tried + 24) == wanted) |
                    (Load(tried + 28) == wanted);
        }
        bool accepted = false;
        if (!triedCount || !_mm_movemask_epi8(__m128i(seen))) {
            // Stored as the whole group of four it lands in, as the checks above load it: a
            // narrower store would have to reach memory before such a load could read it.
            if (triedCount < kTriedPairs) {
                uint32_t * group = tried + triedCount / 4 * 4;
                const Lanes stored = (Lanes{0, 1, 2, 3} == int32_t(triedCount % 4)) ? wanted : Load(group);
                std::memcpy(group, &stored, sizeof stored);
                ++triedCount;
            }
            const uint32_t error = tryPair(e, bestError);
            if (error < bestError) {
                best = pair;
                bestError = error;
                // Only the nudges read the residual, so a search that ends here does without.
                if (bestError < enough)
                    break;
                accept(residual);
                if (step)
                    --step;
                accepted = true;
            }
        }
        if (step / 2 == 3)
            break;
        // Selected rather than indexed, so that the residual stays in registers.
        const int32_t along = step < 2 ? residual[0] : step < 4 ? residual[1] : residual[2];
        if (accepted) {
            // The new residual picks the nudge, and it is the search's critical path: both nudges
            // and their entries are looked up while it is summed, and one is selected.
            const uint32_t up = Nudge(best, step, true, count), down = Nudge(best, step, false, count);
            const Entries eUp = EntriesOf(up), eDown = EntriesOf(down);
            const uint32_t pickUp = -uint32_t(along > 0);
            pair = (up & pickUp) | (down & ~pickUp);
            const Lanes pick = Lanes{} + int32_t(pickUp);
            for (int k = 0; k < 4; ++k)
                e.entry[k] = (eUp.entry[k] & pick) | (eDown.entry[k] & ~pick);
        } else {
            pair = Nudge(best, step, along > 0, count);
            e = EntriesOf(pair);
        }
    }
    return best;
}

// A block whose pixels that take part have one colour.
void EncodeUniform(uint32_t words[2], const Taking & taking);

} // namespace IImgDxt
