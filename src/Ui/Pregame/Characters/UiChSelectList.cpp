// The character selection's list: the listed characters, their slots and the three sort orders.
#include "Ui/Pregame/Characters/UiChSelect.h"

#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Ui/Pregame/Characters/UiChSummary.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace IUiChSelectList {
namespace {

// Builds the slot list of the character selection and puts it in order. UiChSelectCollect gathers
// the characters by name and pads them with empty slots; UiChSelectOrder keeps that order, groups
// it or arranges it by slot. The stored slot order has one unit per character in name order, so
// UiChSelectPlace and UiChSelectOrderText need the list still sorted by name.
bool HasName(const CharSlotEntry & e) {
    return e.record.name[0] != 0;
}

int CompareNames(const CharSlotEntry & a, const CharSlotEntry & b) {
    return std::wcsncmp(a.record.name, b.record.name, GC_NAME_UNITS);
}

bool Readable(const CharSlotEntry & e, UiChSummary * summary) {
    UiChSummaryInit(summary);
    bool converted = false;
    return UiChSummarySet(summary, e.record.length, e.record.data, &converted);
}

} // namespace
} // namespace IUiChSelectList

using namespace IUiChSelectList;

uint32_t UiChSelectSlotCount() {
    // The cap is logged once per run, not at each call.
    static bool s_logged = false;
    uint32_t extra = GcGetExtraCharacterSlots();
    if (extra > UI_CH_SELECT_MAX_EXTRA_SLOTS) {
        // Server data: an unbounded count would grow the list without limit.
        if (!s_logged)
            LogPrintA(2, "UiChSelect: %u extra slots granted, %u used", extra, UI_CH_SELECT_MAX_EXTRA_SLOTS);
        s_logged = true;
        extra = UI_CH_SELECT_MAX_EXTRA_SLOTS;
    }
    return UI_CH_SELECT_BASE_SLOTS + extra;
}

// The removed name, if given, joins the list but not the count, and empty slots are not counted
// either. More characters than slots are all kept, without padding.
std::vector<CharSlotEntry> UiChSelectCollect(uint32_t slots, const wchar_t removed[], uint32_t * count) {
    std::vector<CharSlotEntry> list;
    if (removed) {
        CharSlotEntry & head = list.emplace_back();
        std::memset(&head, 0, sizeof head);
        head.slot = -1;
        std::wcsncpy(head.record.name, removed, GC_NAME_UNITS);
    }
    const size_t first = list.size();
    for (uint32_t i = 0; const GcCharacterEntry * c = GcGetCharacter(i); ++i) {
        // Entries with a nonzero value are left out of both the list and the count.
        if (c->value != 0)
            continue;
        list.push_back({-1, *c});
    }
    *count = uint32_t(list.size() - first);
    // The removed name too takes its place among the names, as SlotOrder's units follow them.
    std::stable_sort(list.begin(), list.end(),
                     [](const CharSlotEntry & a, const CharSlotEntry & b) { return CompareNames(a, b) < 0; });
    while (list.size() < slots) {
        CharSlotEntry & empty = list.emplace_back();
        std::memset(&empty, 0, sizeof empty);
        empty.slot = -1;
    }
    return list;
}

// Expects entries with slot -1. In a list of four, units 3, 1 put the first entry in slot 2 and
// the second in slot 0; the other two fill 1 and 3. Returns false for a repeated or out-of-range
// unit, not for a short text.
bool UiChSelectPlace(std::vector<CharSlotEntry> & list, const wchar_t order[]) {
    const size_t size = list.size();
    std::vector<bool> taken(size, false);
    bool consistent = true;
    const size_t length = order ? std::wcslen(order) : 0;
    for (size_t k = 0; k < std::min(length, size); ++k) {
        const size_t slot = size_t(uint16_t(order[k])) - 1;  // a unit of 0 ends the text
        if (slot < size && !taken[slot]) {
            list[k].slot = int32_t(slot);
            taken[slot] = true;
        } else {
            consistent = false;
        }
    }
    size_t free = 0;
    for (CharSlotEntry & e : list) {
        if (e.slot >= 0)
            continue;
        // This cannot run off the end: there are as many slots as entries, so an unplaced entry
        // implies a free slot.
        while (taken[free])
            ++free;
        e.slot = int32_t(free);
        taken[free] = true;
    }
    return consistent;
}

std::wstring UiChSelectOrderText(const std::vector<CharSlotEntry> & list) {
    std::wstring text;
    for (const CharSlotEntry & e : list) {
        if (!HasName(e))
            break;
        // Slots are stored plus one, because a unit of 0 would end the text.
        text.push_back(wchar_t(e.slot + 1));
    }
    return text;
}

bool UiChSelectGroupedBefore(const CharSlotEntry & a, const CharSlotEntry & b) {
    if (!HasName(a) || !HasName(b))
        return HasName(a) && !HasName(b);
    UiChSummary sa, sb;
    const bool ra = Readable(a, &sa), rb = Readable(b, &sb);
    // An unreadable summary sorts last whichever side it is on, so that the order stays strict.
    if (ra != rb)
        return ra;
    // Only having a group counts: members of groups 3 and 5 are sorted together by name.
    if (ra && (sa.group != 0) != (sb.group != 0))
        return sa.group != 0;
    return CompareNames(a, b) < 0;
}

void UiChSelectOrder(std::vector<CharSlotEntry> & list, uint32_t sortOrder) {
    if (sortOrder == UI_CH_SELECT_SORT_NAMES)
        return;
    if (sortOrder == UI_CH_SELECT_SORT_GROUPED) {
        std::stable_sort(list.begin(), list.end(), UiChSelectGroupedBefore);
        return;
    }
    // A faulty text is replaced here, before the sort by slot breaks the name order its units
    // follow.
    if (!UiChSelectPlace(list, PrefGetString(PREF_STRING_SLOT_ORDER)))
        PrefSetString(PREF_STRING_SLOT_ORDER, UiChSelectOrderText(list).c_str());
    std::stable_sort(list.begin(), list.end(),
                     [](const CharSlotEntry & a, const CharSlotEntry & b) { return a.slot < b.slot; });
}
