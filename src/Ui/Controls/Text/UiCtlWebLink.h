// The web link: a clickable text that opens a page of the web-page table, or a page of the game's
// wiki about a quest, a guild, a map, a skill or a profession's skills. Its tooltip shows where it
// leads; a click hands the address to the UI shell, which asks the player first.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Link kinds; UI_WEB_LINK_NONE is never read.
enum UiWebLinkKind : uint32_t {
    UI_WEB_LINK_PAGE = 0,
    UI_WEB_LINK_QUEST = 1,
    UI_WEB_LINK_GUILD = 2,
    UI_WEB_LINK_MAP = 3,
    UI_WEB_LINK_SKILL = 4,
    UI_WEB_LINK_PROFESSION = 5,
    UI_WEB_LINK_NONE = 6,
};

// Commands.
enum : uint32_t {
    UI_WEB_LINK_SET_PAGE = 70,        // data: page 1-51
    UI_WEB_LINK_SET_QUEST = 71,       // data: quest below 1440
    UI_WEB_LINK_SET_GUILD = 72,       // data: const wchar_t *, non-empty; copied
    UI_WEB_LINK_SET_MAP = 73,         // data: const UiWebLinkMap *
    UI_WEB_LINK_SET_SKILL = 74,       // data: skill 0-3421
    UI_WEB_LINK_SET_PROFESSION = 75,  // data: profession 0-10
    UI_WEB_LINK_GET_TEXT = 76,        // result: TArray<wchar_t> *, the caption with its terminator
    UI_WEB_LINK_GET_SET = 77,         // result: uint32_t *, the link-set word
    UI_WEB_LINK_SET_TEXT = 78,        // data: an encoded caption
};

// Style: eight more units of height when measured.
constexpr uint32_t UI_WEB_LINK_TALL = 0x1000;
// Notification: the caption was decoded (the text button's code 8, same data).
constexpr uint32_t UI_WEB_LINK_DECODED = 7;

// Second value 0: the outpost page; 1: the explorable page for a map of type 2, else the mission's.
struct UiWebLinkMap {
    uint32_t map;
    uint32_t second;
};
static_assert(sizeof(UiWebLinkMap) == 8);

struct UiWebLinkTarget {
    uint32_t        kind = UI_WEB_LINK_NONE;
    TArray<wchar_t> name{128};  // the guild's, kind 2 only
};

struct UiWebLinkState {
    FrameId         frame = 0;
    uint32_t        linkSet = 1;
    UiWebLinkTarget target;
    uint32_t        value = 0;
    uint32_t        second = 0;
};

// FrCreate (parent, style, child id, UiCtlWebLinkProc, 0, name); starts as page 4's link.
void UiCtlWebLinkProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
