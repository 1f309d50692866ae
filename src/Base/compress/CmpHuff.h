// Prefix codes of the stream: code lengths from frequencies, the descending canonical codes,
// code tables in their run-byte form, and table-driven decoding.
#pragma once
#include "Base/compress/CmpFormat.h"
#include "Base/compress/CmpIo.h"

#include <cstdint>

namespace ICmp {

// Code lengths (0-31) of symbols 0 to n - 1 from their frequencies. Returns N, the last used
// symbol plus 1; lengths from N on are not touched. One used symbol gets length 0.
unsigned HuffBuildLengths(const uint32_t freq[], unsigned n, uint8_t lengths[]);

// The codes as they are written (length bits each). The lengths must not over-subscribe.
void HuffMakeCodes(const uint8_t lengths[], unsigned n, uint32_t codes[]);

// Writes N and the run bytes of lengths[0..n).
void HuffWriteTable(CCmpBitWriter & writer, const uint8_t lengths[], unsigned n);
// Writes one byte with the fixed code of run bytes.
void HuffWriteRunByte(CCmpBitWriter & writer, uint8_t byte);
// The fixed code of a run byte, as written, and its length.
uint32_t HuffRunByteCode(uint8_t byte, unsigned * length);

// Decodes the symbols of one prefix code.
class CCmpDecodeTable {
public:
    // False when the lengths over-subscribe the code space. With n = 1, or with every length 0,
    // the code is the one symbol n - 1 in zero bits; with n = 0 no symbol decodes.
    bool Build(const uint8_t lengths[], unsigned n);

    // One symbol; false for a pattern that is no code. Needs 31 bits available (Refill first).
    bool Decode(CCmpBitReader & reader, unsigned * symbol) const {
        uint32_t entry = m_fast[reader.Peek(FAST_BITS)];
        if (!(entry & ENTRY_VALID)) {
            entry = DecodeLong(reader.Peek32());
            if (!entry)
                return false;
        }
        reader.Skip((entry >> 16) & 0xFF);
        *symbol = entry & 0xFFFF;
        return true;
    }

private:
    static constexpr unsigned FAST_BITS = 10;
    static constexpr uint32_t ENTRY_VALID = 0x80000000;

    // An entry for a code longer than FAST_BITS from the next 32 bits; 0 when there is none.
    // (The reader stays out of it, so that it can live in registers while bytes are stored.)
    uint32_t DecodeLong(uint32_t next) const;

    // VALID | length << 16 | symbol for each pattern of the next FAST_BITS bits whose code is
    // that short; 0 otherwise.
    uint32_t m_fast[1u << FAST_BITS];
    // Longer codes: in the canonical order (bits inverted), left-justified codes of length L
    // lie below m_limit[L]; their symbols, sorted by length, start at m_index[L].
    uint64_t m_limit[MAX_CODE_LENGTH + 1];
    uint16_t m_index[MAX_CODE_LENGTH + 1];
    uint16_t m_sorted[MAX_SYMBOLS];
    unsigned m_maxLength;
};

// Reads N (at most maxSymbols) and the run bytes into a decoding table; false for a bad table.
bool HuffReadTable(CCmpBitReader & reader, unsigned maxSymbols, CCmpDecodeTable * table);

} // namespace ICmp
