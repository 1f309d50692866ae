// Heights of the stored terrain section: 32 x 32 blocks, each cut into 4 x 4 sub-blocks of an
// integer two-level transform whose coefficients are Huffman-coded with the block's own table.
// There is no encoder in the program.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Terrain/TrnBitStore.h"

#include <cstdint>

constexpr uint32_t TRN_HEIGHT_BLOCK = 32;          // samples a side
constexpr uint32_t TRN_HEIGHT_BLOCK_BYTES = 4096;  // floats of one block
constexpr uint32_t TRN_HEIGHT_ESCAPE = 1023;

struct TrnHeightBlocks {
    uint32_t blocks;
    uint32_t samples;
    uint32_t blocksAcross;
    uint32_t blocksDown;
};

// Width and height in samples, multiples of 32.
void TrnHeightBlocksInit(TrnHeightBlocks * record, uint32_t width, uint32_t height);
// One block into 32 rows of 32 floats.
bool TrnHeightDecodeBlock(TrnBitStore * reader, uint8_t * output);
// Appends width x height floats in tile order to `output` and decodes [*cursor, end) into them; on
// success *cursor moves past the bytes the blocks took. On failure what was appended stays.
bool TrnHeightDecode(uint32_t width, uint32_t height, const uint8_t ** cursor, const uint8_t * end,
                     TArray<uint8_t> * output);
