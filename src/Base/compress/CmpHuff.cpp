/*
 * Builds length-limited canonical Huffman codes, writes their lengths as coded run bytes and turns
 * such tables back into decoders. For coding, HuffBuildLengths makes lengths from frequencies,
 * HuffMakeCodes makes codes from lengths and HuffWriteTable stores the lengths; HuffReadTable
 * reads them back and hands them to CCmpDecodeTable::Build. Both directions derive the codes from
 * the lengths alone, through CanonicalStarts and WrittenCode, so those two must stay in step with
 * DecodeLong. The run bytes have a constant code of their own, built on first use and only read
 * afterwards.
 */
#include "Base/compress/CmpHuff.h"

#include "Base/rtl/EdError.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ICmp {
namespace {

// Left-justified (32-bit) start of the canonical codes of each length, from the counts per
// length; start[L + 1] is the end of length L. False when the code space is over-subscribed.
bool CanonicalStarts(const uint32_t count[], uint64_t start[]) {
    // Entry 0 stays unset, and the array needs MAX_CODE_LENGTH + 2 entries. The sums are 64-bit
    // because a complete code ends at exactly 2^32: lengths 1, 2, 2 give start[2] = 0x80000000 and
    // start[3] = 0x100000000.
    start[1] = 0;
    for (unsigned length = 1; length <= MAX_CODE_LENGTH; ++length)
        start[length + 1] = start[length] + (uint64_t(count[length]) << (32 - length));
    return start[MAX_CODE_LENGTH + 1] <= (uint64_t(1) << 32);
}

// The canonical code of the given rank within its length, with every bit inverted.
uint32_t WrittenCode(const uint64_t start[], unsigned length, uint32_t rank) {
    // The shift loses nothing, as every shorter code spans a multiple of 2^(32 - length). With
    // lengths 1, 2, 2 the second code of length 2 is (0x80000000 >> 30) + 1 = 3, written inverted
    // as 0.
    uint32_t canonical = uint32_t(start[length] >> (32 - length)) + rank;
    return ~canonical & ((uint32_t(1) << length) - 1);
}

// Run bytes listed by code length (3 to 15), most frequent first; every other byte has 16 bits.
constexpr uint8_t FIXED_LISTED[] = {
    0x08, 0x09, 0x0A,                                                  // 3
    0x00, 0x07, 0x0B, 0x0C,                                            // 4
    0x06, 0x29, 0x2A, 0xE0,                                            // 5
    0x04, 0x05, 0x20, 0x28, 0x2B, 0x2C, 0x40, 0x4A,                    // 6
    0x03, 0x0D, 0x25, 0x26, 0x27, 0x48, 0x49,                          // 7
    0x24, 0x47, 0x4B, 0x4C, 0x69, 0x6A,                                // 8
    0x23, 0x46, 0x60, 0x63, 0x67, 0x68, 0x88, 0x89, 0xA0, 0xE8,        // 9
    0x01, 0x02, 0x2D, 0x43, 0x44, 0x45, 0x65, 0x66,                    // 10
    0x80, 0x87, 0x8A, 0xA8, 0xA9, 0xC0, 0xC9, 0xE9,                    //
    0x0E, 0x4D, 0x64, 0x6B, 0x6C, 0x84, 0x85, 0x8B, 0xA4, 0xA5, 0xAA,  // 11
    0xC8, 0xE5,                                                        //
    0x83, 0x86, 0xA6, 0xA7, 0xC7, 0xCA, 0xE7,                          // 12
    0x22, 0x2E, 0x8C, 0xC4, 0xE4, 0xE6,                                // 13
    0x4E, 0x6D, 0xC6, 0xEC,                                            // 14
    0x0F, 0x10, 0x11, 0x8D, 0xAB, 0xAC, 0xCC, 0xEA,                    // 15
};
constexpr uint8_t FIXED_COUNTS[] = {3, 4, 4, 8, 7, 6, 10, 16, 13, 7, 6, 4, 8};  // lengths 3-15
// The 96 listed bytes and the 160 of this length fill the code space exactly, so a changed count
// must be balanced by others.
constexpr unsigned FIXED_LONG = 16;

// The fixed code of run bytes: symbols are ranks in the listed order, mapped to bytes.
struct FixedCode {
    uint8_t rankByte[256];
    uint32_t code[256];    // by byte
    uint8_t length[256];   // by byte
    CCmpDecodeTable decode;  // yields ranks

    FixedCode() {
        bool listed[256] = {};
        uint8_t rankLength[256];
        unsigned rank = 0;
        for (unsigned group = 0; group < sizeof(FIXED_COUNTS); ++group) {
            for (unsigned k = 0; k < FIXED_COUNTS[group]; ++k, ++rank) {
                rankByte[rank] = FIXED_LISTED[rank];
                rankLength[rank] = uint8_t(group + 3);
                listed[FIXED_LISTED[rank]] = true;
            }
        }
        static_assert(sizeof(FIXED_LISTED) == 96);
        // Unlisted bytes take the remaining ranks in ascending value, so rank 96 is 0x12, the
        // smallest byte not listed.
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (!listed[byte]) {
                rankByte[rank] = uint8_t(byte);
                rankLength[rank++] = FIXED_LONG;
            }
        }
        ASSERT(rank == 256);
        uint32_t codes[256];
        HuffMakeCodes(rankLength, 256, codes);
        // Codes within a length follow rank, hence the listed order and not the byte value. The
        // writer's arrays are keyed by byte, so the result is moved over here.
        for (rank = 0; rank < 256; ++rank) {
            code[rankByte[rank]] = codes[rank];
            length[rankByte[rank]] = rankLength[rank];
        }
        ASSERT(decode.Build(rankLength, 256));
    }
};

const FixedCode & Fixed() {
    static const FixedCode s_fixed;
    return s_fixed;
}

} // namespace

// Returns one past the last used symbol and writes only that many lengths. A single used symbol
// gets length 0 and is conveyed by the count: symbol 5 alone returns 6, and Build recovers it as n
// - 1.
unsigned HuffBuildLengths(const uint32_t freq[], unsigned n, uint8_t lengths[]) {
    ASSERT(n <= MAX_SYMBOLS);
    unsigned used = n;
    while (used && !freq[used - 1])
        --used;
    std::memset(lengths, 0, used);

    // Heaviest first, equal weights by ascending symbol.
    uint16_t order[MAX_SYMBOLS];
    unsigned leaves = 0;
    for (unsigned s = 0; s < used; ++s) {
        if (freq[s])
            order[leaves++] = uint16_t(s);
    }
    if (leaves < 2)
        return used;
    std::stable_sort(order, order + leaves, [&](uint16_t a, uint16_t b) { return freq[a] > freq[b]; });

    // Huffman's method over one list in ascending weight: the leaves enter lightest first, each
    // when it weighs no more than the first two unmerged items together; otherwise those two
    // merge into a new item at the end.
    uint64_t weight[2 * MAX_SYMBOLS];
    uint16_t parent[2 * MAX_SYMBOLS];
    bool isLeaf[2 * MAX_SYMBOLS];
    unsigned items = 0;
    unsigned nextLeaf = 0;
    unsigned firstUnmerged = 0;
    auto leafWeight = [&](unsigned k) { return uint64_t(freq[order[leaves - 1 - k]]); };
    auto appendLeaf = [&] {
        isLeaf[items] = true;
        weight[items++] = leafWeight(nextLeaf++);
    };
    appendLeaf();
    appendLeaf();
    for (;;) {
        // Weights 1, 1, 2, 4: the leaves 1, 1, 2 enter, 1 + 1 merges into 2, leaf 4 enters, 2 + 2
        // merges into 4, and 4 + 4 gives the root 8. The lengths become 3, 3, 2, 1.
        unsigned unmerged = items - firstUnmerged;
        if (nextLeaf == leaves && unmerged == 1)
            break;
        if (nextLeaf < leaves &&
            (unmerged < 2 || leafWeight(nextLeaf) <= weight[firstUnmerged] + weight[firstUnmerged + 1])) {
            appendLeaf();
        } else {
            isLeaf[items] = false;
            weight[items] = weight[firstUnmerged] + weight[firstUnmerged + 1];
            parent[firstUnmerged] = parent[firstUnmerged + 1] = uint16_t(items);
            ++items;
            firstUnmerged += 2;
        }
    }

    // Depths from the root (the last item); only the number of leaves per depth is kept.
    uint16_t depth[2 * MAX_SYMBOLS];
    uint32_t count[2 * MAX_SYMBOLS] = {};
    unsigned maxDepth = 0;
    // A parent is appended after its children, so the backward walk finds each parent's depth
    // already set.
    depth[items - 1] = 0;
    for (unsigned k = items - 1; k-- > 0;)
        depth[k] = uint16_t(depth[parent[k]] + 1);
    for (unsigned k = 0; k < items; ++k) {
        if (isLeaf[k]) {
            ++count[depth[k]];
            maxDepth = std::max<unsigned>(maxDepth, depth[k]);
        }
    }

    // Lengths above the limit fold into shorter ones, keeping the code complete.
    for (unsigned i = maxDepth; i > MAX_CODE_LENGTH; --i) {
        // Two leaves leave depth i: one takes their parent's place at i - 1, the other joins a
        // leaf from depth j, both now at j + 1. Leaf count and used code space stay the same,
        // which the assertion on k below relies on.
        while (count[i] > 0) {
            unsigned j = i - 2;
            while (count[j] == 0)
                --j;
            count[i] -= 2;
            count[i - 1] += 1;
            count[j + 1] += 2;
            count[j] -= 1;
        }
    }

    // The heaviest symbols take the shortest lengths.
    unsigned k = 0;
    for (unsigned length = 1; length <= MAX_CODE_LENGTH; ++length) {
        for (uint32_t c = 0; c < count[length]; ++c)
            lengths[order[k++]] = uint8_t(length);
    }
    ASSERT(k == leaves);
    return used;
}

// Ranks within a length go by ascending symbol, the order Build uses too. Unused symbols get code
// 0, and lengths must not exceed MAX_CODE_LENGTH.
void HuffMakeCodes(const uint8_t lengths[], unsigned n, uint32_t codes[]) {
    uint32_t count[MAX_CODE_LENGTH + 1] = {};
    for (unsigned s = 0; s < n; ++s)
        ++count[lengths[s]];
    uint64_t start[MAX_CODE_LENGTH + 2];
    ASSERT(CanonicalStarts(count, start));
    uint32_t rank[MAX_CODE_LENGTH + 1] = {};
    for (unsigned s = 0; s < n; ++s) {
        unsigned length = lengths[s];
        codes[s] = length ? WrittenCode(start, length, rank[length]++) : 0;
    }
}

// Runs go from the last symbol down to the first, and the reader fills its array in that same
// direction.
void HuffWriteTable(CCmpBitWriter & writer, const uint8_t lengths[], unsigned n) {
    writer.Put(n, 16);
    unsigned s = n;
    while (s > 0) {
        unsigned length = lengths[s - 1];
        unsigned run = 1;
        while (run < 8 && run < s && lengths[s - 1 - run] == length)
            ++run;
        // The top three bits hold run - 1, hence the limit of 8, and the low five hold the length.
        // Three symbols of length 9 give 2 << 5 | 9 = 0x49.
        HuffWriteRunByte(writer, uint8_t((run - 1) << 5 | length));
        s -= run;
    }
}

void HuffWriteRunByte(CCmpBitWriter & writer, uint8_t byte) {
    const FixedCode & fixed = Fixed();
    writer.Put(fixed.code[byte], fixed.length[byte]);
}

uint32_t HuffRunByteCode(uint8_t byte, unsigned * length) {
    *length = Fixed().length[byte];
    return Fixed().code[byte];
}

// Fails only for an over-subscribed code. An incomplete one is accepted, and bit patterns without
// a code find no valid entry.
bool CCmpDecodeTable::Build(const uint8_t lengths[], unsigned n) {
    ASSERT(n <= MAX_SYMBOLS);
    std::memset(m_fast, 0, sizeof(m_fast));
    m_maxLength = 0;
    uint32_t count[MAX_CODE_LENGTH + 1] = {};
    for (unsigned s = 0; s < n; ++s)
        ++count[lengths[s]];
    if (n == 1 || (n && count[0] == n)) {
        // The one symbol takes no bits.
        std::fill(std::begin(m_fast), std::end(m_fast), ENTRY_VALID | (n - 1));
        return true;
    }
    uint64_t start[MAX_CODE_LENGTH + 2];
    if (!CanonicalStarts(count, start))
        return false;

    unsigned index = 0;
    for (unsigned length = 1; length <= MAX_CODE_LENGTH; ++length) {
        m_index[length] = uint16_t(index);
        // The end of a length is also the start of the next, which DecodeLong uses to find the
        // rank.
        m_limit[length] = start[length + 1];
        index += count[length];
        if (count[length])
            m_maxLength = length;
    }
    uint32_t rank[MAX_CODE_LENGTH + 1] = {};
    for (unsigned s = 0; s < n; ++s) {
        unsigned length = lengths[s];
        if (!length)
            continue;
        uint32_t r = rank[length]++;
        m_sorted[m_index[length] + r] = uint16_t(s);
        if (length <= FAST_BITS) {
            // A short code owns every slot that begins with its bits, 2^(FAST_BITS - length) of
            // them, so one lookup finds it whatever bits follow.
            uint32_t first = WrittenCode(start, length, r) << (FAST_BITS - length);
            uint32_t entry = ENTRY_VALID | length << 16 | s;
            for (uint32_t k = 0; k < (uint32_t(1) << (FAST_BITS - length)); ++k)
                m_fast[first + k] = entry;
        }
    }
    return true;
}

// Expects bits for which m_fast has no entry; otherwise code could lie below begin and the
// subtraction would wrap. Returns 0 when no code matches.
uint32_t CCmpDecodeTable::DecodeLong(uint32_t next) const {
    uint64_t code = ~next;  // canonical order, left-justified
    for (unsigned length = FAST_BITS + 1; length <= m_maxLength; ++length) {
        // Limits never decrease with length, so the first one above code gives its length. A
        // length without symbols repeats the previous limit and is passed over.
        if (code < m_limit[length]) {
            uint64_t begin = m_limit[length - 1];
            return ENTRY_VALID | length << 16 | m_sorted[m_index[length] + uint32_t((code - begin) >> (32 - length))];
        }
    }
    return 0;
}

bool HuffReadTable(CCmpBitReader & reader, unsigned maxSymbols, CCmpDecodeTable * table) {
    const FixedCode & fixed = Fixed();
    unsigned n = reader.Read(16);
    // The local array holds MAX_SYMBOLS lengths, so maxSymbols must not exceed that.
    if (n > maxSymbols)
        return false;
    uint8_t lengths[MAX_SYMBOLS];
    unsigned s = n;
    while (s > 0) {
        reader.Refill();
        if (reader.FarPastEnd())
            return false;
        unsigned rank;
        if (!fixed.decode.Decode(reader, &rank))
            return false;
        uint8_t byte = fixed.rankByte[rank];
        unsigned run = (byte >> 5) + 1;
        // A run longer than the symbols left would write before the start of the array.
        if (run > s)
            return false;
        std::memset(lengths + s - run, byte & 31, run);
        s -= run;
    }
    return table->Build(lengths, n);
}

} // namespace ICmp
