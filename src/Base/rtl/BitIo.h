// Bit streams: fields of 0-32 bits, least significant bit first, bytes in order.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>

struct BitReader {
    uint32_t        error;     // set when a read ran past the end
    uint32_t        bitCount;  // bits held in `bits`
    uint64_t        bits;
    const uint8_t * cur;
    const uint8_t * start;
    const uint8_t * end;
};

struct BitWriter {
    uint32_t          bitCount;
    uint64_t          bits;
    TArray<uint8_t> * target;  // owned by the caller
};

void     BitReaderClear(BitReader * reader);
void     BitReaderInit(BitReader * reader, const void * bytes, size_t length);
void     BitReaderInitArray(BitReader * reader, const TArray<uint8_t> & bytes);
// Past the end the missing bits read as zeros and the error flag is set.
uint32_t BitReaderRead(BitReader * reader, uint32_t width);
bool     BitReaderAtEnd(const BitReader * reader);
size_t   BitReaderBytesConsumed(const BitReader * reader);

void BitWriterClear(BitWriter * writer);
void BitWriterInit(BitWriter * writer, TArray<uint8_t> * bytes);
void BitWriterWrite(BitWriter * writer, uint32_t width, uint32_t value);
// Appends the last partial byte, upper bits zero.
void BitWriterFlush(BitWriter * writer);
