/*
 * Converts character summaries between a packed little-endian record and an array of 28 values.
 * Decoding reads the version from the first two bytes, lifts an older record to version 6 one step
 * at a time and then unpacks it; encoding writes version 6 directly. The upgrade steps work on
 * bytes alone, each checking its input size before it reads the entries and writing a new zeroed
 * record. The read and write sides must change together, since they repeat the same offsets and
 * bit positions.
 */
#include "Client/Mission/MsnCharSummary.h"
#include "Base/rtl/DataUpgrade.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

namespace IMsnCharSummary {

constexpr size_t OFFSET_PACKED = 28;
constexpr size_t OFFSET_COUNT = 32;
// The four bytes between the count and the entries, 33 to 36, are not decoded; the encoder leaves
// them zero.
constexpr size_t HEADER_BYTES = 37;   // entries start here (33 in version 3)
constexpr size_t V3_ENTRIES = 33;
constexpr uint32_t PACKED_BITS_V4 = 0x3FFF;
constexpr uint32_t PACKED_BITS_V5 = 0x7FFF;
constexpr uint32_t PACKED_S27 = 0x4000;

uint32_t Get16(const uint8_t * p) {
    return uint32_t(p[0] | p[1] << 8);
}

uint32_t Get32(const uint8_t * p) {
    return Get16(p) | Get16(p + 2) << 16;
}

void Put16(uint8_t * p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t * p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// The entry count of a record that holds it, when it is at most five.
bool Count(size_t size, const uint8_t * p, uint32_t * n) {
    // The size must be past byte 32 before the count can be read. A count above five is still
    // stored in n, so callers must go by the result.
    if (size <= OFFSET_COUNT)
        return false;
    *n = p[OFFSET_COUNT];
    return *n <= MSN_CHAR_SUMMARY_ENTRIES;
}

uint8_t * Output(TArray<uint8_t> * output, size_t size) {
    // Zeroing matters: the steps and the encoder skip bytes they have no value for and rely on
    // those being 0.
    uint8_t * out = output->Append(size);
    MemZero(out, size);
    return out;
}

bool Upgrade3To4(size_t size, const void * data, void *, TArray<uint8_t> * output) {
    const auto * in = static_cast<const uint8_t *>(data);
    uint32_t n;
    if (size < HEADER_BYTES || !Count(size, in, &n) || size < V3_ENTRIES + 4 * n)
        return false;
    uint8_t * out = Output(output, HEADER_BYTES + 4 * n);
    MemCopy(out, in, 8);
    Put16(out, 4);
    const uint32_t word8 = Get32(in + 8);
    Put32(out + 8, word8);
    // Drops the old bytes 12 to 15 and moves the five words behind them down by four, which frees
    // offset 28 for the packed word.
    for (size_t offset = 12; offset <= 24; offset += 4)
        Put32(out + offset, Get32(in + offset + 4));
    const uint32_t kind = (word8 >> 20) & 0xF;
    // Version 3 has no packed word, so its low bits are derived from bits 20 to 23 of the word at
    // 8. A word of 0x00700000 has kind 7 and gives 2; kind 3 gives 1.
    Put32(out + OFFSET_PACKED, kind == 7 || kind == 8 ? 0x2 : 0x1);
    out[OFFSET_COUNT] = uint8_t(n);
    MemCopy(out + HEADER_BYTES, in + V3_ENTRIES, 4 * n);
    return true;
}

bool Upgrade4To5(size_t size, const void * data, void *, TArray<uint8_t> * output) {
    const auto * in = static_cast<const uint8_t *>(data);
    uint32_t n;
    if (!Count(size, in, &n) || size < HEADER_BYTES + 4 * n)
        return false;
    uint8_t * out = Output(output, HEADER_BYTES + 4 * n);
    MemCopy(out, in, HEADER_BYTES + 4 * n);
    Put16(out, 5);
    // Keeps the low 14 bits and sets bit 14, so 0x0001 becomes 0x4001 and s[27] decodes as 1 for
    // records upgraded from version 4 or below.
    Put32(out + OFFSET_PACKED, (Get32(in + OFFSET_PACKED) & PACKED_BITS_V4) | PACKED_S27);
    return true;
}

bool Upgrade5To6(size_t size, const void * data, void *, TArray<uint8_t> * output) {
    const auto * in = static_cast<const uint8_t *>(data);
    uint32_t n;
    if (!Count(size, in, &n) || size < HEADER_BYTES + 4 * n)
        return false;
    uint8_t * out = Output(output, HEADER_BYTES + 5 * n);
    MemCopy(out, in, HEADER_BYTES);
    Put16(out, 6);
    Put32(out + OFFSET_PACKED, Get32(in + OFFSET_PACKED) & PACKED_BITS_V5);
    // Entries grow from four bytes to five, so they are moved one by one: the second goes from
    // offset 41 to 42. The fifth byte stays 0 from the zeroed output.
    for (uint32_t i = 0; i < n; ++i)
        MemCopy(out + HEADER_BYTES + 5 * i, in + HEADER_BYTES + 4 * i, 4);
    return true;
}

// Indexed by the version a step reads.
constexpr DataUpgradeStep STEPS[MSN_CHAR_SUMMARY_VERSION] = {nullptr, nullptr, nullptr,
                                                             Upgrade3To4, Upgrade4To5, Upgrade5To6};

// The 28 values of a version-6 record.
bool Read6(size_t size, const uint8_t * p, MsnCharSummary * summary) {
    uint32_t n;
    if (!Count(size, p, &n) || size < HEADER_BYTES + 5 * n)
        return false;
    uint32_t * s = summary->s;
    s[23] = Get16(p + 2);
    s[24] = Get32(p + 4);
    s[0] = Get32(p + 8);
    s[2] = Get32(p + 12);
    s[3] = Get32(p + 16);
    s[4] = Get32(p + 20);
    s[5] = Get32(p + 24);
    // Five fields share this word. For 0x4625 they are s[1] = 5, s[22] = 2, s[25] = 1, s[26] = 1
    // and s[27] = 1.
    const uint32_t packed = Get32(p + OFFSET_PACKED);
    s[1] = packed & 0xF;
    s[22] = (packed >> 4) & 0x1F;
    s[25] = (packed >> 9) & 0x1;
    s[26] = (packed >> 10) & 0xF;
    s[27] = (packed >> 14) & 0x1;
    s[6] = n;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t * entry = p + HEADER_BYTES + 5 * i;
        // The entries are stored as three columns of five, from 7, 12 and 17. A sixth entry would
        // run into the next column, which is why Count refuses more than five.
        s[7 + i] = Get16(entry);
        s[12 + i] = Get16(entry + 2);
        s[17 + i] = entry[4];
    }
    return true;
}

} // namespace IMsnCharSummary

using namespace IMsnCharSummary;

// Fails on fewer than two bytes, a version above 6, a failed upgrade or a record too short for its
// entries. The summary is untouched until the upgrade has succeeded, and is then cleared so that
// unused entries read 0. The upgraded flag can be true even when the final read fails.
bool MsnCharSummaryDecode(size_t size, const void * record, MsnCharSummary * summary, bool * upgraded) {
    ASSERT(summary && upgraded);
    ASSERT(record || !size);
    *upgraded = false;
    if (size < 2)
        return false;
    const auto * p = static_cast<const uint8_t *>(record);
    const uint32_t version = Get16(p);
    if (version > MSN_CHAR_SUMMARY_VERSION)
        return false;
    // Declared outside the branch because p points into it until Read6 is done.
    TArray<uint8_t> upgradedBytes;
    if (version < MSN_CHAR_SUMMARY_VERSION) {
        if (DataUpgradeChain(size, record, version, MSN_CHAR_SUMMARY_VERSION, STEPS, nullptr, &upgradedBytes) !=
            MSN_CHAR_SUMMARY_VERSION)
            return false;
        *upgraded = true;
        p = upgradedBytes.Data();
        size = upgradedBytes.Count();
    }
    *summary = {};
    return Read6(size, p, summary);
}

void MsnCharSummaryEncode(const MsnCharSummary * summary, TArray<uint8_t> * bytes) {
    ASSERT(summary && bytes);
    const uint32_t * s = summary->s;
    const uint32_t n = s[6];
    ASSERT(n <= MSN_CHAR_SUMMARY_ENTRIES);
    uint8_t * p = Output(bytes, HEADER_BYTES + 5 * n);
    Put16(p, MSN_CHAR_SUMMARY_VERSION);
    Put16(p + 2, s[23]);
    Put32(p + 4, s[24]);
    Put32(p + 8, s[0]);
    Put32(p + 12, s[2]);
    Put32(p + 16, s[3]);
    Put32(p + 20, s[4]);
    Put32(p + 24, s[5]);
    // The masks cut values that are too wide, so that they can't spill into the neighbouring
    // field: an s[1] of 17 is written as 1.
    Put32(p + OFFSET_PACKED, (s[1] & 0xF) | (s[22] & 0x1F) << 4 | (s[25] & 0x1) << 9 | (s[26] & 0xF) << 10 |
                                 (s[27] & 0x1) << 14);
    p[OFFSET_COUNT] = uint8_t(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t * entry = p + HEADER_BYTES + 5 * i;
        Put16(entry, s[7 + i]);
        Put16(entry + 2, s[12 + i]);
        entry[4] = uint8_t(s[17 + i]);
    }
}
