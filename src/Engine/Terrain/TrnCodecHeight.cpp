// Decoding of the stored heights.
#include "Engine/Terrain/TrnCodecHeight.h"
#include "Base/rtl/EdError.h"
#include "Engine/Terrain/TrnHuffman.h"

#include <cstring>

namespace {

// Symbols 0 to 1022 stand for the coefficients -512 to 510. The last one, 1023, is the escape and
// has no value of its own.
constexpr uint32_t SYMBOLS = 1024;
constexpr int32_t  ZERO_SYMBOL = 512;

int32_t ReadSigned16(TrnBitStore * reader) {
    return int16_t(uint16_t(TrnBitStoreRead(reader, 16)));
}

// (a, b, c, d) -> (a - b - c, a - b + c, a + b - d, a + b + d)
void InverseStep(int32_t a, int32_t b, int32_t c, int32_t d, int32_t out[4]) {
    out[0] = a - b - c;
    out[1] = a - b + c;
    out[2] = a + b - d;
    out[3] = a + b + d;
}

// Coefficient k at row k / 4, column k mod 4; down the columns, then along the rows.
void InverseTransform(const int32_t k[16], int32_t samples[16]) {
    // The column results are stored by row so that the second pass finds its four inputs side by
    // side. If only k[0] is set, say to 100, all 16 samples come out as 100.
    int32_t t[16];
    for (uint32_t j = 0; j < 4; ++j) {
        int32_t column[4];
        InverseStep(k[j], k[4 + j], k[8 + j], k[12 + j], column);
        for (uint32_t r = 0; r < 4; ++r)
            t[4 * r + j] = column[r];
    }
    for (uint32_t r = 0; r < 4; ++r)
        InverseStep(t[4 * r], t[4 * r + 1], t[4 * r + 2], t[4 * r + 3], &samples[4 * r]);
}

bool DecodeSubBlocks(TrnBitStore * reader, const TrnHuffman * table, int32_t dcBase, uint32_t dcWidth,
                     int32_t escBase, uint32_t escWidth, uint8_t * output) {
    for (uint32_t by = 0; by < TRN_HEIGHT_BLOCK / 4; ++by) {
        for (uint32_t bx = 0; bx < TRN_HEIGHT_BLOCK / 4; ++bx) {
            int32_t k[16];
            if (!reader->avail)
                return false;
            // The first coefficient is an unsigned offset from the block's base: base -100 and
            // offset 130 give 30.
            k[0] = int32_t(TrnBitStoreRead(reader, dcWidth)) + dcBase;
            for (uint32_t i = 1; i < 16; ++i) {
                if (!reader->avail)
                    return false;
                uint32_t symbol = TrnHuffmanDecode(table, reader);
                // Symbol 500 gives -12 and 512 gives 0. An escape takes escWidth further bits, so
                // the block can hold coefficients beyond the range of the symbols.
                k[i] = symbol == TRN_HEIGHT_ESCAPE ? int32_t(TrnBitStoreRead(reader, escWidth)) + escBase
                                                   : int32_t(symbol) - ZERO_SYMBOL;
            }
            int32_t samples[16];
            InverseTransform(k, samples);
            for (uint32_t r = 0; r < 4; ++r) {
                float row[4];
                for (uint32_t c = 0; c < 4; ++c)
                    row[c] = float(samples[4 * r + c]);
                // The sub-block's row r within the whole 32 x 32 block, in bytes: by = 1, bx = 2,
                // r = 3 gives (7 * 32 + 8) * 4 = 928.
                size_t at = ((4 * by + r) * TRN_HEIGHT_BLOCK + 4 * bx) * sizeof(float);
                std::memcpy(output + at, row, sizeof row);
            }
        }
    }
    return true;
}

} // namespace

void TrnHeightBlocksInit(TrnHeightBlocks * record, uint32_t width, uint32_t height) {
    ASSERT(record);
    ASSERT(width % TRN_HEIGHT_BLOCK == 0 && height % TRN_HEIGHT_BLOCK == 0);
    record->blocksAcross = width / TRN_HEIGHT_BLOCK;
    record->blocksDown = height / TRN_HEIGHT_BLOCK;
    record->blocks = record->blocksAcross * record->blocksDown;
    record->samples = width * height;
}

bool TrnHeightDecodeBlock(TrnBitStore * reader, uint8_t * output) {
    ASSERT(reader && output);
    int32_t dcBase = ReadSigned16(reader);
    // Widths are stored less one, so 4 bits cover 1 to 16. The four fields together take 40 bits.
    uint32_t dcWidth = TrnBitStoreRead(reader, 4) + 1;
    int32_t escBase = ReadSigned16(reader);
    uint32_t escWidth = TrnBitStoreRead(reader, 4) + 1;
    TrnBitStoreAlign(reader);
    TrnHuffman table;
    TrnHuffmanInit(&table, SYMBOLS, TRN_HUFFMAN_MAX_LENGTH);
    bool ok = TrnHuffmanRead(&table, reader);
    if (ok) {
        TrnHuffmanBuild(&table);
        ok = DecodeSubBlocks(reader, &table, dcBase, dcWidth, escBase, escWidth, output);
        TrnBitStoreAlign(reader);
    }
    // Reached on both outcomes, because a successful TrnHuffmanRead has allocated the symbol list
    // even when the sub-blocks then fail.
    TrnHuffmanDestroy(&table);
    return ok;
}

bool TrnHeightDecode(uint32_t width, uint32_t height, const uint8_t ** cursor, const uint8_t * end,
                     TArray<uint8_t> * output) {
    ASSERT(cursor && *cursor && output);
    TrnHeightBlocks record;
    TrnHeightBlocksInit(&record, width, height);
    ASSERT(*cursor <= end);
    // All the room is appended once, before the loop, so `blocks` stays valid while the blocks are
    // decoded.
    uint8_t * blocks = output->Append(size_t(record.samples) * sizeof(float));
    TrnBitStore reader;
    TrnBitStoreInit(&reader, *cursor, end);
    for (uint32_t k = 0; k < record.blocks; ++k) {
        if (!TrnHeightDecodeBlock(&reader, blocks + size_t(k) * TRN_HEIGHT_BLOCK_BYTES))
            return false;
    }
    // The cursor is moved only after the last block has succeeded, so a failed call leaves it
    // unchanged.
    TrnBitStoreAlign(&reader);
    *cursor += TrnBitStoreConsumed(&reader);
    return true;
}
