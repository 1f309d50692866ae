/*
 * Packs and unpacks bit fields through a 64-bit buffer whose lowest bit is the next in the stream.
 * The reader loads bytes above the bits it still holds; the writer adds fields above its pending
 * bits and moves full bytes to the target array. A writer needs its target set before the first
 * write and a flush after the last.
 */
#include "Base/rtl/BitIo.h"

namespace IBitIo {

// The 64-bit one lets width 32 work without shifting by the full type width; width 0 gives an
// empty mask.
uint64_t LowMask(uint32_t width) {
    return (uint64_t(1) << width) - 1;
}

void AppendLowBytes(BitWriter * writer) {
    while (writer->bitCount >= 8) {
        writer->target->Push(uint8_t(writer->bits));
        writer->bits >>= 8;
        writer->bitCount -= 8;
    }
}

}  // namespace IBitIo

void BitReaderClear(BitReader * reader) {
    *reader = {};
}

void BitReaderInit(BitReader * reader, const void * bytes, size_t length) {
    ASSERT(bytes || !length);
    BitReaderClear(reader);
    reader->start = reader->cur = static_cast<const uint8_t *>(bytes);
    reader->end = reader->start + length;
}

void BitReaderInitArray(BitReader * reader, const TArray<uint8_t> & bytes) {
    BitReaderInit(reader, bytes.Data(), bytes.Count());
}

uint32_t BitReaderRead(BitReader * reader, uint32_t width) {
    ASSERT(width <= 32);
    if (BitReaderAtEnd(reader)) {
        // Reading zero bits at the end is no error.
        if (width)
            reader->error = 1;
        return 0;
    }
    // Loads no more bytes than needed, so at most 7 bits stay behind. From bytes B5 01, reading 3
    // bits gives 5 and leaves 22 in 5 bits; reading 10 more adds 01 shifted by 5, giving 54.
    while (reader->bitCount < width) {
        if (reader->cur == reader->end) {
            reader->error = 1;
            reader->bitCount = width;  // the missing bits are the zeros above the buffer
            break;
        }
        reader->bits |= uint64_t(*reader->cur++) << reader->bitCount;
        reader->bitCount += 8;
    }
    uint32_t value = uint32_t(reader->bits & IBitIo::LowMask(width));
    reader->bits >>= width;
    reader->bitCount -= width;
    return value;
}

bool BitReaderAtEnd(const BitReader * reader) {
    return !reader->bitCount && reader->cur == reader->end;
}

// Counts loaded bytes, so a byte that is only partly read counts in full.
size_t BitReaderBytesConsumed(const BitReader * reader) {
    return size_t(reader->cur - reader->start);
}

void BitWriterClear(BitWriter * writer) {
    *writer = {};
}

void BitWriterInit(BitWriter * writer, TArray<uint8_t> * bytes) {
    BitWriterClear(writer);
    writer->target = bytes;
}

void BitWriterWrite(BitWriter * writer, uint32_t width, uint32_t value) {
    ASSERT(width <= 32);
    // Excess bits would spill into the next field.
    ASSERT(!(uint64_t(value) & ~IBitIo::LowMask(width)));
    ASSERT(writer->target);
    // Each write leaves fewer than 8 bits pending, so the sum is at most 7 + 32 = 39.
    ASSERT(writer->bitCount + width <= 64);
    writer->bits |= uint64_t(value) << writer->bitCount;
    writer->bitCount += width;
    IBitIo::AppendLowBytes(writer);
}

void BitWriterFlush(BitWriter * writer) {
    ASSERT(writer->target);
    ASSERT(writer->bitCount < 8);
    if (writer->bitCount)
        writer->target->Push(uint8_t(writer->bits));
    writer->bits = 0;
    writer->bitCount = 0;
}
