/*
 * Turns buffered symbols into Huffman-coded blocks. The appending methods collect symbols,
 * distances and offsets in separate arrays and count frequencies, calling Checkpoint at each whole
 * unit. Write builds the codes from those counts, replays the arrays in order and resets them.
 * Counting and replay must classify a symbol alike, or it could come up without a code.
 */
#include "Base/compress/CmpBlock.h"

#include "Base/compress/CmpHuff.h"

#include <cstring>

namespace ICmp {

namespace {

// One alphabet's code, built from the block's frequencies and written as a table.
struct BlockCode {
    uint8_t lengths[MAX_SYMBOLS];
    uint32_t codes[MAX_SYMBOLS];

    void Build(CCmpBitWriter & writer, const uint32_t freq[], unsigned symbols) {
        unsigned n = HuffBuildLengths(freq, symbols, lengths);
        HuffMakeCodes(lengths, n, codes);
        HuffWriteTable(writer, lengths, n);
    }
    void Put(CCmpBitWriter & writer, unsigned symbol) const { writer.Put(codes[symbol], lengths[symbol]); }
};

} // namespace

// The offset array exists only in delta mode, so RefMatch must not be called in plain mode.
CCmpBlock::CCmpBlock(CCmpBitWriter & writer, bool delta)
    : m_writer(writer),
      m_delta(delta),
      m_symbols(new uint16_t[MAX_BLOCK_SYMBOLS]),
      m_distances(new uint16_t[MAX_BLOCK_SYMBOLS]),
      m_offsets(delta ? new int32_t[MAX_BLOCK_SYMBOLS] : nullptr) {}

// The test adds all matches in the block to those since the last checkpoint: with 2000 then and
// 3600 now, 7200 - 2000 = 5200 ends the block, while 3500 gives 5000 and lets it go on.
void CCmpBlock::Checkpoint() {
    if (m_count == MAX_BLOCK_SYMBOLS) {
        Write();
        return;
    }
    // A block ends early once matches come thicker than at the last checkpoint.
    if (2 * m_matches - m_checkpoint >= 5120)
        Write();
    else
        m_checkpoint = m_matches;
}

void CCmpBlock::Write() {
    CCmpBitWriter & w = m_writer;
    BlockCode lit, dist, off;
    lit.Build(w, m_litFreq, m_delta ? LIT_SYMBOLS_DELTA : LIT_SYMBOLS_PLAIN);
    dist.Build(w, m_distFreq, DIST_SYMBOLS);
    if (m_delta)
        off.Build(w, m_offsetFreq, OFFSET_SYMBOLS);
    // Stores the units, rounded up, less one: BLOCK_UNIT + 1 symbols give 1, meaning two units.
    // Only the final block may be partial, because the decoder leaves a unit early only when the
    // output is full.
    w.Put((m_count + BLOCK_UNIT - 1) / BLOCK_UNIT - 1, 4);

    const uint16_t * distance = m_distances.get();
    const int32_t * offset = m_offsets.get();
    for (uint32_t k = 0; k < m_count; ++k) {
        uint32_t symbol = m_symbols[k];
        if (symbol < FIRST_OUT_LENGTH) {
            lit.Put(w, symbol);
        } else if (symbol < REF_SYMBOL) {
            uint32_t value = symbol - FIRST_OUT_LENGTH;
            uint32_t code = LengthCode(value);
            lit.Put(w, FIRST_OUT_LENGTH + code);
            w.Put(value - LENGTH_BASE[code], LENGTH_EXTRA[code]);
            uint32_t d = *distance++;
            uint32_t dc = DistanceCode(d);
            dist.Put(w, dc);
            w.Put(d - OFFSET_CLASS[dc].base, OFFSET_CLASS[dc].extra);
        } else {
            uint32_t value = symbol - REF_SYMBOL;
            uint32_t code = LengthCode(value);
            lit.Put(w, FIRST_REF_LENGTH + code);
            w.Put(value - LENGTH_BASE[code], LENGTH_EXTRA[code]);
            int32_t o = *offset++;
            uint32_t magnitude = o < 0 ? uint32_t(0) - uint32_t(o) : uint32_t(o);
            uint32_t oc = OffsetClassOf(magnitude);
            // The low bit marks a zero or negative offset: -49152 has class 31 and becomes symbol
            // 63, while +49152 becomes 62.
            off.Put(w, 2 * oc + (o <= 0));
            w.Put(magnitude - OFFSET_CLASS[oc].base, OFFSET_CLASS[oc].extra);
        }
    }

    m_count = m_distanceCount = m_offsetCount = 0;
    m_matches = m_checkpoint = 0;
    std::memset(m_litFreq, 0, sizeof(m_litFreq));
    std::memset(m_distFreq, 0, sizeof(m_distFreq));
    std::memset(m_offsetFreq, 0, sizeof(m_offsetFreq));
}

} // namespace ICmp
