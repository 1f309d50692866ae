// Bit reader of the terrain's stored forms: a byte range read most significant bit first, through
// a 32-bit window and a 32-bit look-ahead word. Past the end of the range zero bits come in and
// `avail` counts down to 0, so callers test it to tell real bits from padding.
#pragma once
#include <cstddef>
#include <cstdint>

struct TrnBitStore {
    const uint8_t * next;   // next byte to load
    const uint8_t * begin;
    const uint8_t * end;
    uint32_t window;        // most significant bit first: the next bit of the stream
    uint32_t lookAhead;
    uint32_t lookAheadBits;
    uint32_t avail;         // window bits that are real data
};

void     TrnBitStoreInit(TrnBitStore * store, const uint8_t * begin, const uint8_t * end);
// The top n bits of the window, 1 <= n <= 31.
uint32_t TrnBitStorePeek(const TrnBitStore * store, uint32_t n);
// Shifts n bits out, 1 <= n <= 31 (other counts are the caller's fault and assert).
void     TrnBitRead(TrnBitStore * store, uint32_t n);
uint32_t TrnBitStoreRead(TrnBitStore * store, uint32_t n);
// Moves to the next byte boundary of the stream.
void     TrnBitStoreAlign(TrnBitStore * store);
// Bytes of the range taken so far, a partly read byte included.
size_t   TrnBitStoreConsumed(const TrnBitStore * store);
