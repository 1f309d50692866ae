// The coder's blocks: symbols and their frequencies are collected, and a block is written
// with its own code tables when the block policy says so.
#pragma once
#include "Base/compress/CmpFormat.h"
#include "Base/compress/CmpIo.h"

#include <cstdint>
#include <memory>

namespace ICmp {

// Code lookups: lengths counted from 0 (0-255) by value; distances minus 1 below 256 by
// value, the rest by value >> 7.
struct CodeLookup {
    uint8_t length[256];
    uint8_t distance[512];
};

constexpr CodeLookup MakeCodeLookup() {
    CodeLookup lookup{};
    for (unsigned k = 0; k < LENGTH_CODES; ++k) {
        for (unsigned v = LENGTH_BASE[k]; v < 256u && v < LENGTH_BASE[k] + (1u << LENGTH_EXTRA[k]); ++v)
            lookup.length[v] = uint8_t(k);
    }
    for (unsigned k = 0; k < DIST_CODES; ++k) {
        uint32_t end = OFFSET_CLASS[k].base + (uint32_t(1) << OFFSET_CLASS[k].extra);
        for (uint32_t v = OFFSET_CLASS[k].base; v < end; ++v)
            lookup.distance[v < 256 ? v : 256 + (v >> 7)] = uint8_t(k);
    }
    return lookup;
}

inline constexpr CodeLookup CODE_LOOKUP = MakeCodeLookup();

// Length code (0-28) of a length value counted from 0 (0-255).
inline uint32_t LengthCode(uint32_t value) {
    return CODE_LOOKUP.length[value];
}
// Distance code (0-29) of a distance minus 1 (0-32767).
inline uint32_t DistanceCode(uint32_t value) {
    return CODE_LOOKUP.distance[value < 256 ? value : 256 + (value >> 7)];
}
// Offset class (0-61) of a magnitude below 2^31.
inline uint32_t OffsetClassOf(uint32_t magnitude) {
    if (magnitude < WINDOW)
        return DistanceCode(magnitude);
    uint32_t top = 31 - uint32_t(__builtin_clz(magnitude));
    return 2 * top + ((magnitude >> (top - 1)) & 1);
}

class CCmpBlock {
public:
    CCmpBlock(CCmpBitWriter & writer, bool delta);
    CCmpBlock(const CCmpBlock &) = delete;
    CCmpBlock & operator=(const CCmpBlock &) = delete;

    void Literal(uint8_t byte) {
        ++m_litFreq[byte];
        Append(byte);
    }
    // Symbols that can be appended before the next checkpoint, the last of them included.
    uint32_t UntilCheckpoint() const { return BLOCK_UNIT - m_count % BLOCK_UNIT; }
    // Literals of consecutive bytes, at most UntilCheckpoint() of them.
    void Literals(const uint8_t bytes[], uint32_t count) {
        uint16_t * symbols = m_symbols.get() + m_count;
        for (uint32_t k = 0; k < count; ++k) {
            ++m_litFreq[bytes[k]];
            symbols[k] = bytes[k];
        }
        m_count += count;
        if (m_count % BLOCK_UNIT == 0)
            Checkpoint();
    }
    // A match in the output: length 3-258, distance 1-32768.
    void OutMatch(uint32_t length, uint32_t distance) {
        uint32_t value = length - OUT_MIN_MATCH;
        ++m_litFreq[FIRST_OUT_LENGTH + LengthCode(value)];
        ++m_distFreq[DistanceCode(distance - 1)];
        m_distances[m_distanceCount++] = uint16_t(distance - 1);
        ++m_matches;
        Append(FIRST_OUT_LENGTH + value);
    }
    // A match in the reference: length 6-261, offset from the reference cursor.
    void RefMatch(uint32_t length, int32_t offset) {
        uint32_t value = length - REF_MIN_MATCH;
        ++m_litFreq[FIRST_REF_LENGTH + LengthCode(value)];
        uint32_t magnitude = offset < 0 ? uint32_t(0) - uint32_t(offset) : uint32_t(offset);
        ++m_offsetFreq[2 * OffsetClassOf(magnitude) + (offset <= 0)];
        m_offsets[m_offsetCount++] = offset;
        ++m_matches;
        Append(REF_SYMBOL + value);
    }
    // Writes the symbols that are left.
    void Finish() {
        if (m_count)
            Write();
    }
    // True once a written block ran past the end of the output.
    bool Overflowed() const { return m_writer.Overflowed(); }

private:
    // Buffered symbols: literals, 256 + length - 3 for output matches, 512 + length - 6 for
    // reference matches.
    static constexpr uint32_t REF_SYMBOL = 512;

    void Append(uint32_t symbol) {
        m_symbols[m_count++] = uint16_t(symbol);
        if (m_count % BLOCK_UNIT == 0)
            Checkpoint();
    }
    void Checkpoint();
    void Write();

    CCmpBitWriter & m_writer;
    bool m_delta;
    std::unique_ptr<uint16_t[]> m_symbols;
    std::unique_ptr<uint16_t[]> m_distances;
    std::unique_ptr<int32_t[]> m_offsets;
    uint32_t m_count = 0;
    uint32_t m_distanceCount = 0;
    uint32_t m_offsetCount = 0;
    uint32_t m_matches = 0;
    uint32_t m_checkpoint = 0;
    uint32_t m_litFreq[LIT_SYMBOLS_DELTA] = {};
    uint32_t m_distFreq[DIST_SYMBOLS] = {};
    uint32_t m_offsetFreq[OFFSET_SYMBOLS] = {};
};

} // namespace ICmp
