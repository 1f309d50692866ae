// The start menu's table: per entry its key action, label, flags, icon group and placement slot,
// and the rules by which the current instance shows and allows each entry.
#include "Ui/Game/Hud/GmStartMenu.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Text/Text.h"

namespace IGmStartMenuBase {
namespace {

// Shown only: with map flag 2, with map flag 2 or 3, in a team match, in an outpost, while
// observing, while not observing.
constexpr uint32_t SHOW_FLAG2 = 0x1, SHOW_FLAG2_OR_3 = 0x2, SHOW_MATCH = 0x10, SHOW_OUTPOST = 0x200,
                   SHOW_OBSERVING = 0x100, SHOW_PLAYING = 0x80;
// Disabled: without a scoring match, outside an outpost, while observing, on a map of type 4,
// on a map of record flag 0x80000, without a scoring match or score rows, in a chaptered match.
constexpr uint32_t OFF_NO_SCORE = 0x800, OFF_NOT_OUTPOST = 0x400, OFF_OBSERVING = 0x40, OFF_MAP_TYPE_4 = 0x4,
                   OFF_RECORD_FLAG = 0x1000, OFF_NO_SCORE_ROWS = 0x2000, OFF_CHAPTER_MATCH = 0x8;
// These values are compared with MsCliGetInstanceKind(). A kind other than these two fails both
// the outpost and the match test, so an entry flagged for either one is hidden there.
constexpr uint32_t INSTANCE_OUTPOST = 0, INSTANCE_MATCH = 1;
constexpr uint32_t MAP_TYPE_4 = 4, RECORD_FLAG_OFF = 0x80000, RECORD_KEEPS_SCORE = 0x40000;
constexpr uint32_t DECK_BUILDER_CHAPTER_TEXT = 78943;

// One row per entry; the row's index is the entry number that the icon and list code also use as
// creation parameter, and the list as child id.
struct Entry {
    uint32_t action, text, flags, iconGroup, slot;
};

// Entries 10 and 11 share action 194 and slot 45, and entries 13 and 14 share action 191 and slot
// 47. Their flags keep each pair from being shown together: 0x480 contains SHOW_PLAYING against
// SHOW_OBSERVING, and 0x10 is SHOW_MATCH against SHOW_OUTPOST in 0x1200. Reordering rows changes
// entry numbers, which the list's ORDER relies on.
constexpr Entry ENTRIES[GM_START_MENU_ENTRIES] = {
    {184, 843, 0x48, 2, 35},    {138, 844, 0x48, 0, 36},    {143, 35893, 0x40, 3, 37},  {135, 846, 0, 9, 38},
    {185, 847, 0, 8, 39},       {186, 848, 0, 7, 40},       {228, 69098, 0, 17, 41},    {139, 849, 0x48, 1, 42},
    {140, 850, 0, 6, 43},       {182, 851, 0x4, 12, 44},    {194, 852, 0x480, 14, 45},  {194, 853, 0x100, 15, 45},
    {141, 854, 0, 11, 46},      {191, 855, 0x10, 13, 47},   {191, 47732, 0x1200, 13, 47}, {142, 856, 0x40, 5, 49},
    {189, 1151, 0x2000, 10, 50},
};

const Entry & Get(uint32_t entry) {
    ASSERT(entry < GM_START_MENU_ENTRIES);
    return ENTRIES[entry];
}

// Only the first step of the enumeration is taken, since its result already tells whether there is
// a row.
bool HasScoreRows() {
    uint32_t iterator = 0, row = 0;
    return CharCliScoreEnumRows(&iterator, &row);
}

} // namespace
} // namespace IGmStartMenuBase

bool GmStartMenuMatchKeepsScore() {
    using namespace IGmStartMenuBase;
    return MsCliGetInstanceKind() == INSTANCE_MATCH && (MsCliGetMapRecordFlags() & RECORD_KEEPS_SCORE);
}

// Each clause can only veto, and only if its flag is set, so an entry with flags 0 is shown
// everywhere. Several flags must all be satisfied.
bool GmStartMenuEntryShown(uint32_t entry) {
    using namespace IGmStartMenuBase;
    const uint32_t flags = Get(entry).flags;
    const uint32_t kind = MsCliGetInstanceKind();
    const bool observing = MsCliIsObserving();
    return !((flags & SHOW_FLAG2) && !MsCliIsMapFlag2()) &&
           !((flags & SHOW_FLAG2_OR_3) && !MsCliIsMapFlag2() && !MsCliIsMapFlag3()) &&
           !((flags & SHOW_MATCH) && kind != INSTANCE_MATCH) && !((flags & SHOW_OUTPOST) && kind != INSTANCE_OUTPOST) &&
           !((flags & SHOW_OBSERVING) && !observing) && !((flags & SHOW_PLAYING) && observing);
}

// Works by veto like GmStartMenuEntryShown, but does not test that rule itself; GmStartMenuCanOpen
// joins the two. For entry 16 (0x2000) either a scoring match or one score row is enough, and the
// rows are enumerated only when the match keeps no score.
bool GmStartMenuEntryEnabled(uint32_t entry) {
    using namespace IGmStartMenuBase;
    const uint32_t flags = Get(entry).flags;
    const uint32_t kind = MsCliGetInstanceKind();
    const bool keepsScore = GmStartMenuMatchKeepsScore();
    return !((flags & OFF_NO_SCORE) && !keepsScore) && !((flags & OFF_NOT_OUTPOST) && kind != INSTANCE_OUTPOST) &&
           !((flags & OFF_OBSERVING) && MsCliIsObserving()) && !((flags & OFF_MAP_TYPE_4) && MsCliGetMapType() == MAP_TYPE_4) &&
           !((flags & OFF_RECORD_FLAG) && (MsCliGetMapRecordFlags() & RECORD_FLAG_OFF)) &&
           !((flags & OFF_NO_SCORE_ROWS) && !keepsScore && !HasScoreRows()) &&
           !((flags & OFF_CHAPTER_MATCH) && kind == INSTANCE_MATCH && MsCliGetMapChapterIndex() != 0);
}

bool GmStartMenuCanOpen(uint32_t entry) {
    return GmStartMenuEntryShown(entry) && GmStartMenuEntryEnabled(entry) &&
           (entry != GM_ENTRY_PARTY_SEARCH || PyCliGetOwnPartyId() != 0);
}

const uint16_t * GmStartMenuEntryText(uint32_t entry) {
    using namespace IGmStartMenuBase;
    if (entry == GM_ENTRY_DECK_BUILDER && MsCliGetMapChapterIndex() != 0)
        return TextEncodeId(DECK_BUILDER_CHAPTER_TEXT);
    return TextEncodeId(Get(entry).text);
}

void GmStartMenuEntryKey(uint32_t entry, uint32_t * action, uint32_t * key) {
    *action = IGmStartMenuBase::Get(entry).action;
    uint32_t cursor = 0;
    // The list item tests for this value and then creates no key text.
    if (!FrFindKeyForAction(*action, &cursor, key))
        *key = GM_START_MENU_NO_KEY;
}

// Finds the entry number *counter among those with the action and advances the counter, so
// repeated calls walk through entries that share a key. For action 194 a counter of 0 gives entry
// 10, the next call gives entry 11, and a third gives GM_START_MENU_ENTRIES with the counter left
// at 2.
uint32_t GmStartMenuEntryForKey(uint32_t action, uint32_t * counter) {
    using namespace IGmStartMenuBase;
    uint32_t seen = 0;
    for (uint32_t entry = 0; entry < GM_START_MENU_ENTRIES; ++entry)
        if (ENTRIES[entry].action == action && seen++ == *counter) {
            ++*counter;
            return entry;
        }
    return GM_START_MENU_ENTRIES;
}

uint32_t GmStartMenuIconGroup(uint32_t entry) {
    return IGmStartMenuBase::Get(entry).iconGroup;
}

// Entries with the same slot share one stored icon placement, so placing or removing the icon of
// entry 10 also changes what is stored for entry 11.
uint32_t GmStartMenuPlacementSlot(uint32_t entry) {
    return IGmStartMenuBase::Get(entry).slot;
}
