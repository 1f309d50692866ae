// Huffman decoding of the big_values pairs and the count1 quadruples into quantized values.
#include "Engine/Sound/Mp3/Mp3Internal.h"
#include "Engine/Sound/Mp3/Mp3Tables.h"

#include <algorithm>
#include <cstring>

namespace IMp3Huffman {

constexpr uint16_t SIGN = 0x4000;

// The next code of a table; false for a bit pattern no code has.
bool DecodeCode(const Mp3HuffDecoder & table, Mp3BitReader * reader, uint32_t * value) {
    const uint16_t entry = table.first[reader->Peek32() >> 24];
    if (!(entry & MP3_HUFF_TREE)) {
        reader->pos += entry >> 8 & 15;
        *value = entry & 0xFF;
        return (entry >> 8 & 15) != 0;
    }
    reader->pos += 8;
    uint32_t node = entry & 0x3FF;
    // A code has at most 19 bits, so the rest of it lies in one read. Children always have higher
    // numbers than their parents, so the walk ends.
    uint32_t bits = reader->Peek32();
    for (;;) {
        const uint16_t child = table.tree[node][bits >> 31];
        bits <<= 1;
        ++reader->pos;
        if (child & MP3_HUFF_LEAF) {
            *value = child & 0xFF;
            return true;
        }
        if (!child)
            return false;
        node = child;
    }
}

// Linbits (at most 13 each) and sign bits of a pair after its code: at most 28 bits, one read.
void ReadEscapes(uint32_t value, uint32_t linbits, Mp3BitReader * reader, uint16_t * qx, uint16_t * qy) {
    const uint32_t bits = reader->Peek32();
    uint32_t used = 0;
    uint32_t v[2] = {value & 15, value >> 4};
    uint16_t q[2];
    for (uint32_t i = 0; i < 2; ++i) {
        if (v[i] == 15 && linbits) {
            v[i] += bits << used >> (32 - linbits);
            used += linbits;
        }
        q[i] = uint16_t(v[i]);
        if (v[i]) {
            q[i] |= uint16_t(bits << used >> 31) * SIGN;
            ++used;
        }
    }
    reader->pos += used;
    *qx = q[0];
    *qy = q[1];
}

// The reader's next bits held in a register from pair to pair: a pair then waits only on its
// code's table entry, not on a load from its bit position.
class CBitCache {
public:
    explicit CBitCache(const Mp3BitReader & reader) : m_data(reader.data), m_size(reader.size) { Start(reader.pos); }

    void Start(uint32_t pos) {
        m_next = (pos >> 3) + 8;
        m_bits = Load(pos >> 3, 8) << (pos & 7);
        m_count = 64 - (pos & 7);
    }
    uint32_t Pos() const { return m_next * 8 - m_count; }
    // The next 32 bits.
    uint32_t Peek32() {
        if (m_count < 32) {
            m_bits |= Load(m_next, 4) >> m_count;
            m_next += 4;
            m_count += 32;
        }
        return uint32_t(m_bits >> 32);
    }
    void Skip(uint32_t n) {
        m_bits <<= n;
        m_count -= n;
    }

private:
    // n bytes (4 or 8) from `byte`, the first highest, in the high bytes; zeros past the data.
    uint64_t Load(uint32_t byte, uint32_t n) const {
        const uint64_t v = Mp3LoadBits64(m_data, m_size, byte);
        return n == 8 ? v : v & 0xFFFFFFFF00000000u;
    }

    const uint8_t * m_data;
    uint32_t m_size;
    uint64_t m_bits;    // the next m_count bits from the top, zeros below
    uint32_t m_count;
    uint32_t m_next;    // the first byte not yet in m_bits
};

} // namespace IMp3Huffman

using namespace IMp3Huffman;

bool Mp3DecodeHuffman(Mp3Decoder * decoder, uint32_t gr, uint32_t ch, Mp3BitReader * reader, uint32_t end) {
    const Mp3GranuleChannel & gc = decoder->side.gr[gr][ch];
    const Mp3BandTable & bands = Mp3Bands(decoder);
    uint16_t * q = decoder->quantized[gr][ch];
    std::memset(q, 0, 576 * sizeof(uint16_t));
    decoder->nonZeroLines[gr][ch] = 0;

    const uint32_t bigEnd = std::min<uint32_t>(gc.bigValues * 2u, 576);
    uint32_t region1;
    uint32_t region2;
    if (gc.windowSwitching) {
        region1 = gc.blockType == 2 && !gc.mixedBlock ? 3u * bands.shortEdges[3] : bands.longEdges[8];
        region2 = 576;
    } else {
        region1 = bands.longEdges[std::min(gc.region0Count + 1, 22)];
        region2 = bands.longEdges[std::min(gc.region0Count + gc.region1Count + 2, 22)];
    }
    region1 = std::min(region1, bigEnd);
    region2 = std::min(std::max(region2, region1), bigEnd);

    uint32_t line = 0;
    uint32_t lastNonZero = 0;
    bool ok = true;
    const uint32_t regionEnds[3] = {region1, region2, bigEnd};
    CBitCache cache(*reader);
    for (uint32_t region = 0; region < 3 && ok; ++region) {
        const Mp3HuffDecoder & table = g_mp3Tables.huff[gc.tableSelect[region]];
        for (; line < regionEnds[region]; line += 2) {
            if (table.empty)
                continue;
            uint16_t qx;
            uint16_t qy;
            // Most pairs: a code of at most 8 bits and two sign bits, all in one read.
            const uint32_t bits = cache.Peek32();
            const uint16_t entry = table.first[bits >> 24];
            const uint32_t length = entry >> 8 & 15;
            const uint32_t fx = entry & 15;
            const uint32_t fy = entry >> 4 & 15;
            if (!(entry & MP3_HUFF_TREE) && length && !(table.linbits && (fx == 15 || fy == 15))) {
                // Without branches on the values: their signs follow no pattern.
                uint32_t used = length;
                const uint32_t hasX = fx != 0;
                qx = uint16_t(fx | ((bits << used >> 31) & hasX) * SIGN);
                used += hasX;
                const uint32_t hasY = fy != 0;
                qy = uint16_t(fy | ((bits << used >> 31) & hasY) * SIGN);
                used += hasY;
                cache.Skip(used);
            } else {
                reader->pos = cache.Pos();
                uint32_t value;
                if (!DecodeCode(table, reader, &value)) {
                    ok = false;
                    break;
                }
                ReadEscapes(value, table.linbits, reader, &qx, &qy);
                cache.Start(reader->pos);
            }
            if (cache.Pos() > end) {
                ok = false;
                break;
            }
            q[line] = qx;
            q[line + 1] = qy;
            if (qx | qy)
                lastNonZero = line + (qy ? 2 : 1);
        }
    }

    // Quadruples until part2_3_length is used up; one running past it is not kept.
    const Mp3HuffDecoder & quads = g_mp3Tables.huff[MP3_HUFF_QUAD_A + gc.count1TableSelect];
    while (ok && cache.Pos() < end && line < 576) {
        // Codes of at most 6 bits and four sign bits: one read.
        const uint32_t bits = cache.Peek32();
        const uint16_t entry = quads.first[bits >> 24];
        const uint32_t length = entry >> 8 & 15;
        if (line + 4 > 576 || (entry & MP3_HUFF_TREE) || !length) {
            ok = false;
            break;
        }
        uint32_t used = length;
        uint16_t v[4];
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t one = entry >> (3 - i) & 1;
            v[i] = uint16_t(one | ((bits << used >> 31) & one) * SIGN);
            used += one;
        }
        cache.Skip(used);
        if (cache.Pos() > end) {
            ok = false;
            break;
        }
        for (uint32_t i = 0; i < 4; ++i) {
            q[line + i] = v[i];
            if (v[i])
                lastNonZero = line + i + 1;
        }
        line += 4;
    }
    reader->pos = cache.Pos();
    if (!ok)
        std::memset(q + line, 0, (576 - line) * sizeof(uint16_t));
    decoder->nonZeroLines[gr][ch] = lastNonZero;
    return ok;
}
