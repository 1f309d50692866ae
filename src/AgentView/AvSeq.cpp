// Animation sequences of agent-view models: picking a variant, lengths and key times, the
// fallback rows and the aliases registered for them.
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Const/ConstView.h"

#include <array>
#include <bit>
#include <limits>
#include <memory>
#include <vector>

namespace IAvSeq {

// Alias suffix letters "b", "h", "w", "s", "u", "t", "p", "d" and the terminator.
constexpr std::array<int32_t, AV_SEQ_ALIAS_LETTERS> LETTER_CODES = {1, 7, 20, 17, 19, 18, 14, 3, -97};
// Subtracted modulo 2^32, which lifts small ids to the range from 0xE0000000 up.
constexpr uint32_t ALIAS_BASE = 0x20000000;

// Slots: twice the smallest power of two above the row count.
constexpr uint32_t SLOTS = 2 * std::bit_ceil(CONST_SEQ_FALLBACKS + 1);

// Open-addressed hash table with linear probing. SLOTS is a power of two, so the mask wraps an
// index, and more than half the slots stay empty: 100 rows would get 256 slots.
struct FallbackTable {
    std::array<ConstSeqFallback, SLOTS> slots;

    FallbackTable() {
        // CONST_SEQ_NONE as id marks an empty slot, so no row may use it as its own id.
        for (ConstSeqFallback & slot : slots)
            slot = {CONST_SEQ_NONE, {CONST_SEQ_NONE, CONST_SEQ_NONE}, CONST_SEQ_NONE};
        const ConstSeqFallback * rows = ConstGetSeqFallbacks();
        for (uint32_t r = 0; r < CONST_SEQ_FALLBACKS; ++r) {
            uint32_t at = HashKey32(rows[r].id) & (SLOTS - 1);
            // A row whose id is already present lands further along the probe path, so lookups
            // find the earlier row.
            while (slots[at].id != CONST_SEQ_NONE)
                at = (at + 1) & (SLOTS - 1);
            slots[at] = rows[r];
        }
    }
};

// Built on the first lookup and kept for the rest of the run.
const FallbackTable & Table() {
    static const FallbackTable s_table;
    return s_table;
}

bool s_aliasesRegistered;

// Model files name any number of sequences: an index beyond them is the file's fault.
bool IndexValid(HModel model, int32_t index) {
    std::vector<uint32_t> ids;
    ModelListSequences(model, &ids);
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index >= 0 && size_t(index) < ids.size())
        return true;
    AvLogPrintf(LOG_LEVEL_ERROR, L"Sequence index %d beyond the model's %u", index, uint32_t(ids.size()));
    return false;
}

} // namespace IAvSeq

// Variants of an id sit at consecutive indices from first. A nonzero n picks by turn, counted from
// 1 and wrapping: with first 12, count 3 and n 5, (5 - 1) % 3 is 1, giving 13. Zero picks at
// random.
int32_t AvSeqPick(HModel model, uint32_t id, uint32_t n) {
    uint32_t count = 0, first = 0;
    ModelGetSequenceInfo(model, id, &count, &first);
    // Also keeps the modulus below from dividing by zero.
    if (count == 0)
        return AV_SEQ_NONE;
    if (count == 1)
        return int32_t(first);
    const uint32_t turn = n >= 1 ? (n - 1) % count : RandUnsigned() % count;
    return int32_t(first + turn);
}

float AvSeqLength(HModel model, int32_t index) {
    // AV_SEQ_NONE is tested first, so an absent sequence gives the default without an error line.
    if (index == AV_SEQ_NONE || !IAvSeq::IndexValid(model, index))
        return 1.0f;
    uint32_t id = 0, word = 0;
    float length = 1.0f;
    ModelGetSequenceTiming(model, uint32_t(index), &id, &length, &word);
    return length;
}

// The first key with a matching number wins. Infinity stands for no such key, so no finite time
// reaches it.
float AvSeqKeyTime(HModel model, int32_t index, uint32_t key) {
    constexpr float NONE = std::numeric_limits<float>::infinity();
    if (index == AV_SEQ_NONE || !IAvSeq::IndexValid(model, index))
        return NONE;
    std::vector<ModelSequenceKey> keys;
    ModelGetSequenceByIndex(model, uint32_t(index), &keys);
    for (const ModelSequenceKey & k : keys) {
        if (k.key == key)
            return k.time;
    }
    return NONE;
}

uint32_t AvSeqFallback(uint32_t id, uint32_t n) {
    ASSERT(n <= 2);
    if (n == 0)
        return id;
    const auto & slots = IAvSeq::Table().slots;
    // The loop needs no bound, because an empty slot ends the search for an unknown id.
    for (uint32_t at = HashKey32(id) & (IAvSeq::SLOTS - 1);; at = (at + 1) & (IAvSeq::SLOTS - 1)) {
        if (slots[at].id == id)
            return slots[at].fallbacks[n - 1];
        if (slots[at].id == CONST_SEQ_NONE)
            return AV_SEQ_NO_ID;
    }
}

uint32_t AvSeqAliasId(uint32_t id, uint32_t letter) {
    ASSERT(letter < AV_SEQ_ALIAS_LETTERS);
    // Unsigned wrap-around makes the negative terminator code work too: id 10 gives 0xE00000E7 for
    // letter 0 (230 + 1) and 0xE0000085 for the terminator (230 - 97).
    return id * 23u + uint32_t(IAvSeq::LETTER_CODES[letter]) - IAvSeq::ALIAS_BASE;
}

void AvSeqRegisterAliases() {
    // The flag is not cleared again, so a second call in the same run asserts.
    ASSERT(!IAvSeq::s_aliasesRegistered);
    IAvSeq::s_aliasesRegistered = true;
    const ConstSeqFallback * rows = ConstGetSeqFallbacks();
    // Sized as if every row had an alias class; count tracks the part filled.
    const auto records = std::make_unique<uint32_t[][2]>(CONST_SEQ_FALLBACKS * AV_SEQ_ALIAS_LETTERS);
    uint32_t count = 0;
    for (uint32_t r = 0; r < CONST_SEQ_FALLBACKS; ++r) {
        // A skipped row does not advance count, so the filled records stay contiguous.
        if (rows[r].aliasClass == CONST_SEQ_NONE)
            continue;
        for (uint32_t letter = 0; letter < AV_SEQ_ALIAS_LETTERS; ++letter, ++count) {
            records[count][0] = AvSeqAliasId(rows[r].id, letter);
            records[count][1] = rows[r].aliasClass;
        }
    }
    ModelLoadSequenceAliases(count, records.get());
}
