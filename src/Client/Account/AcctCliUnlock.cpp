// The account's unlocks: bit sets of heroes, skills and PvP upgrades, and the PvP upgrades'
// modifier words, with the table under construction that a commit makes current.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Account/AcctCliModel.h"
#include "Client/Item/ItCliApi.h"
#include "Const/ConstItem.h"

#include <algorithm>

using namespace AccountClient;

namespace IAcctCliUnlock {

// Keeps the PvP unlocks in three linked parts: a bit per unlocked upgrade, rows sorted by upgrade,
// and one word array in which each row owns the span from first over count words. Single adds and
// removes edit the current table directly, while a full list is gathered in the pending parts and
// then moved over as a whole. A set bit must have a row, because the name lookup tests the bit and
// then asserts the row. Names of unlocked upgrades are built from the stored words, those of
// locked ones from the constant table.
constexpr uint32_t NAME_FLAGS_NOTICE = 1;

// Returns the first row not below the upgrade, which is also where a new row belongs. With rows 3,
// 7 and 9, looking for 5 gives row 7, so callers must test for both the end and equality.
std::vector<UnlockRow>::iterator Find(std::vector<UnlockRow> & rows, uint32_t upgrade) {
    return std::lower_bound(rows.begin(), rows.end(), upgrade,
                            [](const UnlockRow & r, uint32_t u) { return r.upgrade < u; });
}

} // namespace IAcctCliUnlock

// A bit past the end of the set reads as clear. Bit 37 is bit 5 of word 1.
bool AcctCliBitTest(const BitSet & set, uint32_t bit) {
    return bit / 32 < set.size() && (set[bit / 32] >> (bit % 32) & 1);
}

void AcctCliBitSet(BitSet * set, uint32_t bit) {
    if (set->size() <= bit / 32)
        set->resize(bit / 32 + 1);
    (*set)[bit / 32] |= 1u << (bit % 32);
}

void AcctCliBitClear(BitSet * set, uint32_t bit) {
    const uint32_t word = bit / 32;
    if (word >= set->size())
        return;
    (*set)[word] &= ~(1u << (bit % 32));
    // Clearing in the last word drops the zero words at the end, so the size handed out by the
    // getters stays minimal. Clearing bit 66 in {1, 0, 4} leaves {1}.
    if (word + 1 == set->size())
        while (!set->empty() && !set->back())
            set->pop_back();
}

// The words must not point into pvpWords, since the insert below may move that array.
void AcctCliPvpAdd(uint32_t upgrade, bool quiet, uint32_t count, const uint32_t * words) {
    UnlockRecord & u = AcctCliGetContext()->unlocks;
    AcctCliBitSet(&u.pvpBits, upgrade);
    auto it = IAcctCliUnlock::Find(u.pvpRows, upgrade);
    // An equal count fits the old span, so it is overwritten in place; any other count gets a new
    // span at the end.
    if (it != u.pvpRows.end() && it->upgrade == upgrade && it->count == count) {
        std::copy(words, words + count, u.pvpWords.begin() + it->first);
    } else {
        if (it == u.pvpRows.end() || it->upgrade != upgrade)
            it = u.pvpRows.insert(it, UnlockRow{upgrade, 0, 0});
        // The old words stay in the array, unreferenced.
        it->first = uint32_t(u.pvpWords.size());
        it->count = count;
        u.pvpWords.insert(u.pvpWords.end(), words, words + count);
    }
    if (quiet)
        return;
    AcctCliPvpUnlockNotice notice{upgrade, nullptr, nullptr, ConstGetPvpItemUpgrade(upgrade)->file};
    // Done after the row is stored: the bit is already set, so the lookup needs the row and names
    // the upgrade with its new words.
    AcctCliUnlockGetItemName(upgrade, IAcctCliUnlock::NAME_FLAGS_NOTICE, &notice.name, &notice.description);
    AcctCliPost(UI_MSG_ACCOUNT_PVP_UNLOCK_ADDED, notice);
}

// Removing an upgrade that is not unlocked does nothing and posts nothing. Only the bit and the
// row go; the words stay in the array.
void AcctCliPvpRemove(uint32_t upgrade) {
    UnlockRecord & u = AcctCliGetContext()->unlocks;
    if (!AcctCliBitTest(u.pvpBits, upgrade))
        return;
    AcctCliBitClear(&u.pvpBits, upgrade);
    const auto it = IAcctCliUnlock::Find(u.pvpRows, upgrade);
    if (it != u.pvpRows.end() && it->upgrade == upgrade)
        u.pvpRows.erase(it);
    else
        LogPrintA(LOG_LEVEL_ERROR, "Account client: PvP unlock %u removed without its row", upgrade);
    AcctCliPost(UI_MSG_ACCOUNT_PVP_UNLOCK_REMOVED, upgrade);
}

// Rows are appended in arrival order, each noting its offset before its words are added. Of an
// upgrade sent twice, both rows are kept; the stable sort in the commit puts the earlier one
// first, and lookups find that one.
void AcctCliPvpPending(uint32_t upgrade, uint32_t count, const uint32_t * words) {
    UnlockRecord & u = AcctCliGetContext()->unlocks;
    AcctCliBitSet(&u.pendingBits, upgrade);
    u.pendingRows.push_back(UnlockRow{upgrade, uint32_t(u.pendingWords.size()), count});
    u.pendingWords.insert(u.pendingWords.end(), words, words + count);
}

void AcctCliPvpCommit() {
    UnlockRecord & u = AcctCliGetContext()->unlocks;
    // Lookups are binary searches, whatever order the rows arrived in.
    std::stable_sort(u.pendingRows.begin(), u.pendingRows.end(),
                     [](const UnlockRow & a, const UnlockRow & b) { return a.upgrade < b.upgrade; });
    // Words and rows move together, so the offsets stay valid. Everything in the former table is
    // replaced, single adds included.
    u.pvpWords = std::move(u.pendingWords);
    u.pvpRows = std::move(u.pendingRows);
    u.pvpBits = std::move(u.pendingBits);
    // A moved-from vector has no specified contents, so each is emptied explicitly for the next
    // list.
    u.pendingWords.clear();
    u.pendingRows.clear();
    u.pendingBits.clear();
    u.flags |= 1;
    FrBroadcastMessage(UI_MSG_ACCOUNT_UNLOCKS_COMMITTED, nullptr, 0);
}

// The count is in 32-bit words, not skills. The pointer leads into the live set and must not be
// kept across changes to it.
const uint32_t * AcctCliGetUnlockedSkills(uint32_t * count) {
    ASSERT(count);
    const BitSet & set = AcctCliGetContext()->unlocks.skills;
    *count = uint32_t(set.size());
    return set.data();
}

const uint32_t * AcctCliGetUnlockedPvpItems(uint32_t * count) {
    ASSERT(count);
    const BitSet & set = AcctCliGetContext()->unlocks.pvpBits;
    *count = uint32_t(set.size());
    return set.data();
}

bool AcctCliPvpUnlocksCommitted() {
    return AcctCliGetContext()->unlocks.flags & 1;
}

void AcctCliUnlockGetItemName(uint32_t upgrade, uint32_t nameFlags, const uint16_t ** name,
                              const uint16_t ** description) {
    ASSERT(name && description && upgrade < CONST_PVP_UPGRADES);
    *name = nullptr;
    *description = nullptr;
    UnlockRecord & u = AcctCliGetContext()->unlocks;
    if (!AcctCliBitTest(u.pvpBits, upgrade)) {
        const ConstPvpUpgrade * record = ConstGetPvpItemUpgrade(upgrade);
        ItCliPvpUpgradeGetName(upgrade, nameFlags, record->modifierCount, record->modifiers, name, description);
        return;
    }
    const auto it = IAcctCliUnlock::Find(u.pvpRows, upgrade);
    ASSERT(it != u.pvpRows.end() && it->upgrade == upgrade);
    // A row without words passes null, since its offset may lie at the very end of the array.
    ItCliPvpUpgradeGetName(upgrade, nameFlags, it->count, it->count ? u.pvpWords.data() + it->first : nullptr, name,
                           description);
}
