/*
 * Keeps numbered score entries in a table, driven by four message handlers and read by one lookup.
 * Message 427 creates or replaces an entry and 428 removes it; both broadcast a notice once the
 * table is up to date. Messages 429 and 430 resume and stop a timer without a notice, so its
 * current reading comes from the lookup. An entry's time field holds a clock origin while the
 * running bit is set and a duration while it is clear, so bit and field have to change together.
 */
#include "Client/Mission/MsnScore.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Time.h"
#include "Engine/Frame/Frame.h"

namespace IMsnScore {

MsnScoreEntry * Entry(const MsnScoreTable * table, uint32_t index) {
    return index < table->entries.Count() ? table->entries[index] : nullptr;
}

// Nulls the slot but keeps it, so other entries keep their indexes. An index past the end or a gap
// does nothing.
void Free(MsnScoreTable * table, uint32_t index) {
    if (MsnScoreEntry * entry = Entry(table, index)) {
        delete entry;
        table->entries[index] = nullptr;
    }
}

// The text of a decoded string slot, cut at its last unit should it lack the terminator.
std::wstring Text(const wchar_t (&slot)[MSN_SCORE_TEXT_UNITS]) {
    size_t n = 0;
    while (n < MSN_SCORE_TEXT_UNITS - 1 && slot[n])
        ++n;
    return std::wstring(slot, n);
}

uint32_t Elapsed(const MsnScoreEntry * entry) {
    // The subtraction is unsigned, so a running timer still reads correctly after the millisecond
    // clock wraps past zero.
    return (entry->flags & MSN_SCORE_RUNNING) ? TimeGetMs() - entry->time : entry->time;
}

} // namespace IMsnScore

using namespace IMsnScore;

void MsnScoreTableClear(MsnScoreTable * table) {
    ASSERT(table);
    for (MsnScoreEntry * entry : table->entries)
        delete entry;
    // The array still holds the deleted pointers here; dropping them lets the table be filled
    // again or cleared a second time.
    table->entries.Truncate(0);
}

void MsnScoreOnMsg427(MsnScoreTable * table, const MsnScoreMsg427 * msg) {
    ASSERT(table && msg);
    // The old entry goes first, because storing the new pointer over it would leak it.
    Free(table, msg->index);
    auto * entry = new MsnScoreEntry{msg->flags, msg->limit, Text(msg->text1), msg->number, Text(msg->text2),
                                     msg->c, msg->d, msg->e, 0};
    // A timer starts at zero on arrival, with no 429 needed. Other entries keep time 0.
    if (entry->flags & MSN_SCORE_TIMER) {
        entry->time = TimeGetMs();
        entry->flags |= MSN_SCORE_RUNNING;
    }
    TArray<MsnScoreEntry *> & entries = table->entries;
    while (entries.Count() <= msg->index)
        entries.Push(nullptr);
    entries[msg->index] = entry;
    // The info borrows the entry's strings and lives on the stack, so receivers must copy whatever
    // they keep beyond the broadcast.
    const MsnScoreInfo info{entry->flags, entry->limit, entry->text1.c_str(), entry->number, entry->text2.c_str(),
                            entry->c, entry->d, entry->e};
    const MsnScoreNotice notice{msg->index, &info};
    FrBroadcastMessage(UI_MSG_MISSION_S427, &notice, 0);
}

void MsnScoreOnMsg428(MsnScoreTable * table, uint32_t index) {
    ASSERT(table);
    Free(table, index);
    const uint32_t notice[] = {index};
    FrBroadcastMessage(UI_MSG_MISSION_S428, notice, 0);
}

void MsnScoreOnMsg429(MsnScoreTable * table, uint32_t index) {
    ASSERT(table);
    MsnScoreEntry * entry = Entry(table, index);
    if (entry && (entry->flags & (MSN_SCORE_TIMER | MSN_SCORE_RUNNING)) == MSN_SCORE_TIMER) {
        // Turns elapsed time back into an origin. With 12000 ms elapsed and the clock at 50000,
        // time becomes 38000, and at 51000 the timer reads 13000.
        entry->time = TimeGetMs() - entry->time;
        entry->flags |= MSN_SCORE_RUNNING;
    }
}

void MsnScoreOnMsg430(MsnScoreTable * table, uint32_t index, uint32_t elapsed) {
    ASSERT(table);
    MsnScoreEntry * entry = Entry(table, index);
    // Both bits are required: on a stopped timer the message changes nothing, not even the elapsed
    // time.
    if (entry && (entry->flags & (MSN_SCORE_TIMER | MSN_SCORE_RUNNING)) == (MSN_SCORE_TIMER | MSN_SCORE_RUNNING)) {
        entry->time = elapsed;
        entry->flags &= ~MSN_SCORE_RUNNING;
    }
}

uint32_t MsnScoreLookup(const MsnScoreTable * table, uint32_t index) {
    ASSERT(table);
    const MsnScoreEntry * entry = Entry(table, index);
    if (!entry || !(entry->flags & MSN_SCORE_TIMER))
        return 0;
    const uint32_t elapsed = Elapsed(entry);
    if (!entry->limit)
        return elapsed;
    // Clamped because the difference is unsigned. With limit 60000, elapsed 45000 gives 15000 and
    // elapsed 61000 gives 0.
    return elapsed < entry->limit ? entry->limit - elapsed : 0;
}
