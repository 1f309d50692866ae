// Canonical Huffman tables of the height codec.
#include "Engine/Terrain/TrnHuffman.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <cstring>

void TrnHuffmanInit(TrnHuffman * table, uint32_t symbolCount, uint32_t maxLength) {
    ASSERT(table);
    ASSERT(symbolCount >= 2 && symbolCount <= 0x10000);
    ASSERT(maxLength >= TRN_HUFFMAN_PREFIX_BITS && maxLength <= TRN_HUFFMAN_MAX_LENGTH);
    // Zeroing matters to the later calls: TrnHuffmanRead expects a null symbol list, and a
    // prefixLength of 0 means that no short code matches.
    std::memset(table, 0, sizeof *table);
    table->symbolCount = symbolCount;
    table->maxLength = maxLength;
}

bool TrnHuffmanRead(TrnHuffman * table, TrnBitStore * reader, uint32_t countWidthBits) {
    ASSERT(table && reader && !table->symbols);
    uint32_t width = TrnBitStoreRead(reader, countWidthBits) + 1;
    if (width >= 32)
        return false;
    uint64_t total = 0;
    uint64_t nextCode = 0;
    bool oversubscribed = false;
    for (uint32_t length = 1; length <= table->maxLength; ++length) {
        table->count[length] = TrnBitStoreRead(reader, width);
        total += table->count[length];
        // nextCode is one past the last code of this length, so it may reach 2^length but not
        // exceed it. One code of length 1 and two of length 2 give 2 * 1 + 2 = 4, which just fits;
        // a third would make 5.
        nextCode += table->count[length];
        oversubscribed |= nextCode > (uint64_t(1) << length);
        nextCode *= 2;
    }
    if (oversubscribed || total > table->symbolCount || !reader->avail)
        return false;
    table->total = uint32_t(total);
    // Bits of a symbol: enough for symbolCount - 1.
    uint32_t bits = 1;
    // For 1024 symbols the largest is 1023, which gives 10 bits.
    while ((table->symbolCount - 1) >> bits)
        ++bits;
    if (table->total) {
        table->symbols = static_cast<uint16_t *>(ALLOC(table->total * sizeof(uint16_t), 0));
        for (uint32_t i = 0; i < table->total; ++i)
            table->symbols[i] = uint16_t(TrnBitStoreRead(reader, bits));
    }
    return true;
}

// Needs a table that TrnHuffmanRead accepted: its check on the lengths keeps the prefix indices
// below 256.
void TrnHuffmanBuild(TrnHuffman * table) {
    uint32_t code = 0;
    uint32_t index = 0;
    for (uint32_t length = 1; length <= table->maxLength; ++length) {
        uint32_t count = table->count[length];
        if (length <= TRN_HUFFMAN_PREFIX_BITS) {
            uint32_t span = 1u << (TRN_HUFFMAN_PREFIX_BITS - length);
            for (uint32_t i = 0; i < count; ++i, ++code, ++index) {
                // A short code owns each prefix that begins with it: code 101 of length 3 has a
                // span of 32 and fills entries 160 to 191.
                for (uint32_t p = code * span; p < (code + 1) * span; ++p) {
                    table->prefixSymbol[p] = table->symbols[index];
                    table->prefixLength[p] = uint8_t(length);
                }
            }
        } else {
            table->firstIndex[length] = index;
            table->firstCode[length] = code;
            table->lastCode[length] = count ? int32_t(code + count - 1) : -1;
            code += count;
            index += count;
        }
        // Appending a 0 bit to the next free code gives the first code of the next length.
        code *= 2;
    }
}

uint32_t TrnHuffmanDecode(const TrnHuffman * table, TrnBitStore * reader) {
    uint32_t prefix = TrnBitStorePeek(reader, TRN_HUFFMAN_PREFIX_BITS);
    if (uint32_t length = table->prefixLength[prefix]) {
        // The prefix was only peeked at, so just the bits of the matched code are consumed.
        TrnBitRead(reader, length);
        return table->prefixSymbol[prefix];
    }
    TrnBitRead(reader, TRN_HUFFMAN_PREFIX_BITS);
    uint32_t code = prefix;
    for (uint32_t length = TRN_HUFFMAN_PREFIX_BITS + 1; length <= table->maxLength; ++length) {
        code = code * 2 + TrnBitStoreRead(reader, 1);
        // No lower bound is needed: a code below firstCode would begin with a shorter code, which
        // would have matched already.
        if (table->lastCode[length] != -1 && code <= uint32_t(table->lastCode[length]))
            return table->symbols[table->firstIndex[length] + code - table->firstCode[length]];
    }
    return 0;
}

void TrnHuffmanDestroy(TrnHuffman * table) {
    ASSERT(table);
    FREE(table->symbols);
    table->symbols = nullptr;
    table->total = 0;
}
