// Run-length codec of the chunks' 1-bit shadow bitmaps. Rows are coded one after the other, each
// as runs alternating between 0 and 1 bits from 0: byte 0 is an empty run (only first in a row
// that starts with a 1), 1-254 a run after which the value toggles, 255 a run of 254 that keeps it.
#pragma once
#include "Engine/Terrain/TrnBitStore.h"

#include <cstddef>
#include <cstdint>

// A chunk's bitmap: its 256 x 256 shadow texels and a border of 8 on each side.
constexpr uint32_t TRN_SHADOW_SIDE = 272;
constexpr uint32_t TRN_SHADOW_PITCH = TRN_SHADOW_SIDE / 8;
constexpr uint32_t TRN_SHADOW_BYTES = TRN_SHADOW_PITCH * TRN_SHADOW_SIDE;

// MSB-first writer limited to [cursor, end): bits past the end are dropped.
struct TrnShadowWriter {
    uint8_t * cursor;
    uint8_t * end;
    uint32_t  pending;      // bits of `accumulator` not yet stored, below 8
    uint32_t  accumulator;
};

// Codes one row of w bits read from `reader`; bytes that do not fit before `end` are dropped.
void TrnCodecShadowEncode(uint32_t w, TrnBitStore * reader, uint8_t ** cursor, uint8_t * end);
size_t TrnShadowEncodeRows(const uint8_t * bitmap, uint32_t w, uint32_t pitch, uint32_t rows, uint8_t * output,
                           size_t capacity);
// Never fails; *size is the number of bytes that fitted the capacity.
bool TrnShadowEncode(const uint8_t * bitmap, uint32_t w, uint32_t pitch, uint32_t rows, uint8_t * output,
                     size_t capacity, size_t * size);

// One row: succeeds when its runs add up to exactly w bits.
bool TrnShadowDecodeRow(const uint8_t ** cursor, const uint8_t * end, uint32_t w, TrnShadowWriter * writer);
bool TrnShadowDecodeRows(const uint8_t * coded, size_t length, uint8_t * bitmap, uint32_t w, uint32_t pitch,
                         uint32_t rows);
// Bytes left after the last row are ignored.
bool TrnShadowDecode(const uint8_t * coded, size_t length, uint8_t * bitmap, uint32_t w, uint32_t pitch,
                     uint32_t rows);
