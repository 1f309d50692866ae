// The message of the day on the login screen: the file's announcements for the player's language
// and region, the seasonal announcements whose window holds the current time and the two weekly
// rotations, each a header that expands to its body.
#pragma once
#include "Base/rtl/Profile.h"
#include "Engine/Frame/Frame.h"
#include "Text/Text.h"

#include <string>
#include <vector>

// The panel's children.
enum : uint32_t {
    UI_MOTD_CHILD_ANNOUNCE = 0,
    UI_MOTD_CHILD_LIST = 1,
};
// An entry's children.
enum : uint32_t {
    UI_MOTD_ENTRY_CHILD_EXPAND = 0,
    UI_MOTD_ENTRY_CHILD_HEADER = 1,
    UI_MOTD_ENTRY_CHILD_BODY = 2,
};

constexpr uint32_t UI_MOTD_FILE = 10;
constexpr uint32_t UI_MOTD_ART_BORDER = 192406;
constexpr uint32_t UI_MOTD_SOUND_TOGGLE = 175330;
constexpr uint32_t UI_MOTD_SEASONS = 14;

// One entry: the strings are used where the text id is TEXT_ID_NONE.
struct UiMotdEntryDesc {
    std::wstring header, body;
    TextId       headerId = TEXT_ID_NONE, bodyId = TEXT_ID_NONE;
    bool         expanded = false;
};

// What the list is built from.
struct UiMotdInputs {
    HProfile profile;   // null: the file could not be loaded
    uint32_t mask;      // UiMotdPlayerMask
    uint32_t now;       // seconds since 2001-01-01 UTC
    uint32_t rotationA, rotationB;
};

// Bit (language) and the location bit of a region 0-15 (-1 counts as 0).
uint32_t UiMotdPlayerMask(uint32_t language, int32_t region);
// The bits of a token list (spaces and tabs between tokens); false with the first unknown token.
bool UiMotdParseFlags(const wchar_t text[], uint32_t * mask, std::wstring * unknown);
// Seasonal window n of the year holding `now`, in seconds since 2001-01-01 UTC (bounds excluded).
void UiMotdSeasonWindow(uint32_t n, uint32_t now, uint32_t * start, uint32_t * end);
// The entries in list order; only the first is expanded.
std::vector<UiMotdEntryDesc> UiMotdCollect(const UiMotdInputs & in);

// The panel (child 4 of the login frame) and one entry of its list (param: a UiMotdEntryDesc).
void UiMotdProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiMotdEntryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
