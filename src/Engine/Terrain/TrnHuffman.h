// Canonical Huffman decoding of the height codec: a table stored per block as code-length counts
// and a symbol list, decoded through an 8-bit prefix table and, for longer codes, per-length ranges.
// Tables come from file servers: Read refuses one that could not be built within its bounds.
#pragma once
#include "Engine/Terrain/TrnBitStore.h"

#include <cstdint>

constexpr uint32_t TRN_HUFFMAN_MAX_LENGTH = 18;
constexpr uint32_t TRN_HUFFMAN_PREFIX_BITS = 8;

struct TrnHuffman {
    uint32_t symbolCount;
    uint32_t maxLength;
    uint32_t count[TRN_HUFFMAN_MAX_LENGTH + 1];  // codes of each length, [0] unused
    uint32_t total;
    uint16_t * symbols;                          // `total` symbols in canonical order
    uint16_t prefixSymbol[1u << TRN_HUFFMAN_PREFIX_BITS];
    uint8_t  prefixLength[1u << TRN_HUFFMAN_PREFIX_BITS];  // 0: no code of 8 bits or less
    uint32_t firstIndex[TRN_HUFFMAN_MAX_LENGTH + 1];
    uint32_t firstCode[TRN_HUFFMAN_MAX_LENGTH + 1];
    int32_t  lastCode[TRN_HUFFMAN_MAX_LENGTH + 1];  // -1: no codes of that length
};

void     TrnHuffmanInit(TrnHuffman * table, uint32_t symbolCount, uint32_t maxLength);
// The counts and the symbol list. Fails when no real bit is left after the counts, and (before
// anything of the table is built) on a count width of 32 bits or more, more symbols than the
// table holds, or lengths over-subscribed.
bool     TrnHuffmanRead(TrnHuffman * table, TrnBitStore * reader, uint32_t countWidthBits = 8);
void     TrnHuffmanBuild(TrnHuffman * table);
// A code that matches no length yields symbol 0.
uint32_t TrnHuffmanDecode(const TrnHuffman * table, TrnBitStore * reader);
void     TrnHuffmanDestroy(TrnHuffman * table);
