// Run-length coding of shadow bitmaps.
#include "Engine/Terrain/TrnCodecShadow.h"
#include "Base/rtl/EdError.h"

namespace {

constexpr uint32_t LONG_RUN = 254;
constexpr uint8_t  KEEP = 255;
// Pieces small enough that the pending bits and a piece fit the 32-bit accumulator.
constexpr uint32_t PIECE = 24;

void Emit(uint8_t value, uint8_t ** cursor, uint8_t * end) {
    if (*cursor < end)
        *(*cursor)++ = value;
}

// The last byte must be one that toggles, hence the strict comparison: a run of 254 is the single
// byte 254, 300 is 255, 46 and 508 is 255, 254.
void EmitRun(uint32_t run, uint8_t ** cursor, uint8_t * end) {
    for (; run > LONG_RUN; run -= LONG_RUN)
        Emit(KEEP, cursor, end);
    Emit(uint8_t(run), cursor, end);
}

void WriterStore(TrnShadowWriter * writer, uint8_t byte) {
    if (writer->cursor < writer->end)
        *writer->cursor++ = byte;
}

void WriterPut(TrnShadowWriter * writer, uint32_t count, uint32_t value) {
    while (count) {
        // At most 7 bits are pending here, so a piece of 24 makes 31. A run of 254 goes in as ten
        // pieces of 24 and one of 14.
        uint32_t piece = count < PIECE ? count : PIECE;
        writer->accumulator = writer->accumulator << piece | (value ? (1u << piece) - 1 : 0);
        writer->pending += piece;
        while (writer->pending >= 8) {
            writer->pending -= 8;
            // Bits already stored stay above the pending ones in the accumulator; the cast to a
            // byte cuts them off.
            WriterStore(writer, uint8_t(writer->accumulator >> writer->pending));
        }
        count -= piece;
    }
}

void WriterFlush(TrnShadowWriter * writer) {
    // The remaining bits move to the top of the byte and zeros fill the rest: pending 101 is
    // stored as 10100000.
    if (writer->pending)
        WriterStore(writer, uint8_t(writer->accumulator << (8 - writer->pending)));
    writer->pending = 0;
    writer->accumulator = 0;
}

} // namespace

void TrnCodecShadowEncode(uint32_t w, TrnBitStore * reader, uint8_t ** cursor, uint8_t * end) {
    ASSERT(w >= 1 && reader && cursor);
    uint32_t value = TrnBitStoreRead(reader, 1);
    // The decoder starts each row with 0, so a row that begins with a 1 needs an empty run first:
    // 11000 is coded as 0, 2, 3.
    if (value)
        Emit(0, cursor, end);
    uint32_t run = 1;
    for (uint32_t x = 1; x < w; ++x) {
        uint32_t bit = TrnBitStoreRead(reader, 1);
        if (bit == value) {
            ++run;
        } else {
            EmitRun(run, cursor, end);
            value = bit;
            run = 1;
        }
    }
    // The loop emits a run only when the bit changes, so the row's last run is still open here.
    EmitRun(run, cursor, end);
}

size_t TrnShadowEncodeRows(const uint8_t * bitmap, uint32_t w, uint32_t pitch, uint32_t rows, uint8_t * output,
                           size_t capacity) {
    ASSERT(bitmap && (output || !capacity));
    ASSERT(pitch >= (w + 7) / 8);
    uint8_t * cursor = output;
    for (uint32_t row = 0; row < rows; ++row) {
        const uint8_t * start = bitmap + size_t(row) * pitch;
        // A new reader for each row skips the padding bits and any bytes between the row's width
        // and the pitch, while the shared output cursor packs the coded rows without gaps.
        TrnBitStore reader;
        TrnBitStoreInit(&reader, start, start + (w + 7) / 8);
        TrnCodecShadowEncode(w, &reader, &cursor, output + capacity);
    }
    return size_t(cursor - output);
}

bool TrnShadowEncode(const uint8_t * bitmap, uint32_t w, uint32_t pitch, uint32_t rows, uint8_t * output,
                     size_t capacity, size_t * size) {
    ASSERT(size);
    *size = TrnShadowEncodeRows(bitmap, w, pitch, rows, output, capacity);
    return true;
}

bool TrnShadowDecodeRow(const uint8_t ** cursor, const uint8_t * end, uint32_t w, TrnShadowWriter * writer) {
    ASSERT(cursor && writer);
    uint32_t value = 0;
    uint32_t produced = 0;
    while (produced < w && *cursor < end) {
        uint8_t c = *(*cursor)++;
        uint32_t n = c == KEEP ? LONG_RUN : c;
        WriterPut(writer, n, value);
        // After 255 the value stays, so the next byte extends the same run: 255, 46 gives 300
        // equal bits.
        if (c != KEEP)
            value ^= 1;
        produced += n;
    }
    // Runs may overshoot: with w = 10 the bytes 6, 6 produce 12 and the row is refused.
    return produced == w;
}

bool TrnShadowDecodeRows(const uint8_t * coded, size_t length, uint8_t * bitmap, uint32_t w, uint32_t pitch,
                         uint32_t rows) {
    ASSERT((coded || !length) && bitmap);
    ASSERT(w >= 1 && pitch >= (w + 7) / 8);
    const uint8_t * cursor = coded;
    const uint8_t * end = coded + length;
    for (uint32_t row = 0; row < rows; ++row) {
        uint8_t * start = bitmap + size_t(row) * pitch;
        // The writer ends at this row's last byte, so a run that is too long cannot spill into the
        // next row.
        TrnShadowWriter writer{start, start + (w + 7) / 8, 0, 0};
        bool ok = TrnShadowDecodeRow(&cursor, end, w, &writer);
        WriterFlush(&writer);
        if (!ok)
            return false;
    }
    return true;
}

bool TrnShadowDecode(const uint8_t * coded, size_t length, uint8_t * bitmap, uint32_t w, uint32_t pitch,
                     uint32_t rows) {
    return TrnShadowDecodeRows(coded, length, bitmap, w, pitch, rows);
}
