// Decoder of stored glyphs: run-length coded 8-bit coverage values packed into nibbles.
// Glyph data comes from range files, so the decoder never reads at or beyond `end`: a damaged
// glyph stops the decoder and leaves it marked invalid.
#pragma once
#include <cstdint>

// Glyph sizes are small numbers of at most 7 bits, so a glyph has at most 128 x 128 pixels.
constexpr uint32_t FNT_RLE_ALL = 0xFFFFFFFF;

struct FntRle {
    // The cursor and the pending-high-nibble flag come first: their sum is the glyph's end.
    const uint8_t * cursor;
    uint32_t highPending;
    const uint8_t * end;
    uint32_t top;
    uint32_t width;
    uint32_t height;
    uint32_t remaining;
    uint32_t runLeft;
    uint8_t value;
    uint8_t mode;
    bool valid;
};

// Reads the size fields and the mode and loads the first run; false when the glyph is damaged.
bool FntRleBegin(FntRle * rle, const uint8_t * start, const uint8_t * end);
// One pixel; false when no pixel remains.
bool FntRleNextPixel(FntRle * rle, uint8_t * value);
// The rest of the current run; false when no pixel remains.
bool FntRleNextRun(FntRle * rle, uint8_t * value, uint32_t * length);
// Consumes n pixels (FNT_RLE_ALL: all of them); false when fewer than n remained, or for
// FNT_RLE_ALL when the glyph is damaged.
bool FntRleSkip(FntRle * rle, uint32_t n);
// The first byte after the glyph once all its pixels are consumed.
const uint8_t * FntRleGetEnd(const FntRle * rle);
