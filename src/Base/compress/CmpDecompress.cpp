/*
 * Rebuilds the output from a raw copy or from a coded stream. For a coded stream, CDecoder reads
 * the mode and minimum match lengths once, then for each block its code tables, a symbol count and
 * the symbols, until the output is full. Symbols yield literals, copies from earlier output or, in
 * delta mode, copies from the reference near a moving cursor. Reader, output position and cursor
 * carry over from block to block.
 */
#include "Base/compress/CmpApi.h"

#include "Base/compress/CmpFormat.h"
#include "Base/compress/CmpHuff.h"
#include "Base/compress/CmpIo.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <cstring>
#include <memory>

namespace ICmp {
namespace {

struct BlockTables {
    CCmpDecodeTable literal;
    CCmpDecodeTable distance;
    CCmpDecodeTable offset;
};

// Copies a match out of the bytes already produced; the copy may overlap itself.
inline void CopyBack(uint8_t * out, const uint8_t * outEnd, uint32_t distance, uint32_t length) {
    const uint8_t * from = out - distance;
    // The 8 bytes of room keep the last word inside the buffer: a 9-byte match writes 16 bytes,
    // and the 7 extra are overwritten by later symbols. A distance of at least 8 means each word's
    // source is complete before it is read.
    if (distance >= 8 && uint32_t(outEnd - out) >= length + 8) {
        // Whole words, each read from bytes already written; the last may spill past the match.
        for (uint32_t k = 0; k < length; k += 8)
            std::memcpy(out + k, from + k, 8);
    } else if (distance == 1) {
        std::memset(out, out[-1], length);
    } else if (uint32_t(outEnd - out) >= length + 8) {
        // A short period: once a whole number of periods that is a multiple of 8 bytes is out,
        // words follow, each read whole from one word written before.
        static constexpr uint8_t s_step[8] = {0, 0, 8, 24, 8, 40, 24, 56};
        // Only distances 2 to 7 get here: distance 1 was taken above, and with 8 or more the first
        // test fails only for lack of room, which this branch needs too. For distance 3 the step
        // is 24, so 24 bytes go singly, then words are read from 24 bytes back.
        uint32_t step = s_step[distance];
        uint32_t k = 0;
        for (; k < step && k < length; ++k)
            out[k] = from[k];
        for (; k < length; k += 8)
            std::memcpy(out + k, out + k - step, 8);
    } else {
        // Near the end of the output, bytes go one at a time and in ascending order, so an
        // overlapping copy repeats its own fresh bytes and nothing spills.
        for (uint32_t k = 0; k < length; ++k)
            out[k] = from[k];
    }
}

class CDecoder {
public:
    CDecoder(uint8_t * dest, uint32_t destLength, const void * source, uint32_t sourceLength,
             const uint8_t * reference, uint32_t referenceLength)
        : m_reader(source, sourceLength),
          m_begin(dest),
          m_out(dest),
          m_end(dest + destLength),
          m_reference(reference),
          m_referenceLength(referenceLength) {}

    bool Run() {
        uint32_t mode = m_reader.Read(4);
        if (mode != MODE_PLAIN && mode != MODE_DELTA)
            return false;
        const bool delta = mode == MODE_DELTA;
        // Minimum lengths are stored less one, so a stored 2 means 3 and a minimum is at least 1.
        m_outExtra = m_reader.Read(4) + 1;
        if (delta)
            m_refExtra = m_reader.Read(4) + 1;
        auto tables = std::make_unique<BlockTables>();
        // Each decoded symbol yields at least one byte and a failed one ends the run, so this loop
        // terminates even on corrupt data.
        while (m_out < m_end) {
            if (!HuffReadTable(m_reader, delta ? LIT_SYMBOLS_DELTA : LIT_SYMBOLS_PLAIN, &tables->literal) ||
                !HuffReadTable(m_reader, DIST_SYMBOLS, &tables->distance) ||
                (delta && !HuffReadTable(m_reader, OFFSET_SYMBOLS, &tables->offset)))
                return false;
            uint32_t symbols = (m_reader.Read(4) + 1) * BLOCK_UNIT;
            if (!Block(*tables, symbols))
                return false;
        }
        return !m_reader.PastEnd();
    }

private:
    // The state lives in locals while symbols are decoded: stores of output bytes could
    // otherwise alias it and force it through memory.
    bool Block(const BlockTables & tables, uint32_t symbols) {
        CCmpBitReader r = m_reader;
        uint8_t * out = m_out;
        uint8_t * const begin = m_begin;
        uint8_t * const end = m_end;
        uint32_t cursor = m_cursor;
        uint32_t previous = m_previous;
        const uint32_t outExtra = m_outExtra;
        const uint32_t refExtra = m_refExtra;
        const uint8_t * const reference = m_reference;
        const uint32_t referenceLength = m_referenceLength;
        bool ok = true;
        // The count is in whole units and can exceed the symbols present in the last block, so a
        // full output also ends the loop.
        for (uint32_t n = 0; n < symbols && out < end; ++n) {
            r.Refill();
            unsigned symbol;
            if (!tables.literal.Decode(r, &symbol)) {
                ok = false;
                break;
            }
            if (symbol < FIRST_OUT_LENGTH) {
                *out++ = uint8_t(symbol);
                // Literals and output matches advance the cursor too, keeping the expected
                // reference position in step with the output.
                ++cursor;
                continue;
            }
            uint32_t length;
            if (symbol < FIRST_REF_LENGTH) {
                unsigned code = symbol - FIRST_OUT_LENGTH;
                r.Refill();
                length = LENGTH_BASE[code] + r.Get(LENGTH_EXTRA[code]) + outExtra;
                r.Refill();
                unsigned dc;
                if (!tables.distance.Decode(r, &dc) || dc >= DIST_CODES) {
                    ok = false;
                    break;
                }
                r.Refill();
                uint32_t distance = OFFSET_CLASS[dc].base + r.Get(OFFSET_CLASS[dc].extra) + 1;
                // Rejects a match that would overrun the output or start before its first byte;
                // CopyBack relies on both.
                if (length > uint32_t(end - out) || distance > uint32_t(out - begin)) {
                    ok = false;
                    break;
                }
                CopyBack(out, end, distance, length);
                out += length;
                cursor += length;
            } else {
                unsigned code = symbol - FIRST_REF_LENGTH;
                r.Refill();
                length = LENGTH_BASE[code] + r.Get(LENGTH_EXTRA[code]) + refExtra;
                r.Refill();
                unsigned os;
                if (!tables.offset.Decode(r, &os)) {
                    ok = false;
                    break;
                }
                const OffsetClass & oc = OFFSET_CLASS[os >> 1];
                r.Refill();
                uint32_t magnitude = oc.base + r.Get(oc.extra);
                // Subtracting more than the cursor wraps: cursor 10 and magnitude 12 give
                // 4294967294, which the bounds test below turns away.
                uint32_t at = (os & 1) ? cursor - magnitude : cursor + magnitude;
                // The position is tested first so that referenceLength - at cannot wrap, and
                // comparing with that difference avoids an overflowing sum.
                if (length > uint32_t(end - out) || at > referenceLength || length > referenceLength - at) {
                    ok = false;
                    break;
                }
                std::memcpy(out, reference + at, length);
                out += length;
                // Near the previous reference match the cursor follows the copied bytes.
                uint32_t near = refExtra + 255;
                // One of the two unsigned differences is the true gap and the other wraps, so both
                // exceed the limit only when the gap does. With refExtra 6 the limit is 261: after
                // a match at 1000, one at 1200 moves the cursor to its end, while one at 5000 just
                // advances it by the length.
                if (at - previous > near && previous - at > near)
                    cursor += length;
                else
                    cursor = at + length;
                // Updated after far matches as well, so a second match close to a far one does
                // move the cursor there.
                previous = at;
            }
        }
        m_reader = r;
        m_out = out;
        m_cursor = cursor;
        m_previous = previous;
        // A stream cut short reads zeros past its end: it ends in failure here or at the end.
        return ok && !r.FarPastEnd();
    }

    CCmpBitReader m_reader;
    uint8_t * m_begin;
    uint8_t * m_out;
    uint8_t * m_end;
    const uint8_t * m_reference;
    uint32_t m_referenceLength;
    uint32_t m_outExtra = 0;  // minimum match lengths
    uint32_t m_refExtra = 0;
    uint32_t m_cursor = 0;    // C
    uint32_t m_previous = 0;  // Q
};

} // namespace
} // namespace ICmp

int CmpDecompress(void * dest, uint32_t destLength, const void * source, uint32_t sourceLength,
                  const void * reference, uint32_t referenceLength) {
    ASSERT(dest || !destLength);
    ASSERT(source || !sourceLength);
    ASSERT(reference || !referenceLength);
    ASSERT(!ICmp::Overlap(dest, destLength, source, sourceLength));
    ASSERT(!ICmp::Overlap(dest, destLength, reference, referenceLength));

    bool ok;
    // Equal lengths mean raw data, so no mode is read; the inner test keeps null pointers of empty
    // buffers away from memcpy.
    if (sourceLength == destLength) {
        if (destLength)
            std::memcpy(dest, source, destLength);
        ok = true;
    } else {
        // A stream longer than its output cannot come from the coder.
        ok = sourceLength < destLength &&
             ICmp::CDecoder(static_cast<uint8_t *>(dest), destLength, source, sourceLength,
                            static_cast<const uint8_t *>(reference), referenceLength)
                 .Run();
    }
    if (!ok)
        LogPrintA(LOG_LEVEL_ERROR, "CmpDecompress(): corrupt data");
    return ok ? 1 : 0;
}
