// The character info panel of the selection screen: a column of text lines that describe the
// character of a name (its record in the account's character list and the summary data it
// carries), and the answers to queries about its campaign and professions.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Text/Text.h"

// The creation parameter is the character's name (20 units at most are kept).
void UiChInfoProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Messages. The queries write a 32-bit word to the result pointer; 75 takes the name as data.
enum : uint32_t {
    UI_CH_INFO_GET_CAMPAIGN = 70,     // -1 when unknown
    UI_CH_INFO_GET_GROUP = 71,        // the summary's group flag
    UI_CH_INFO_GET_PROFESSION = 72,   // 11 when unknown
    UI_CH_INFO_GET_SECONDARY = 73,    // 11 when unknown
    UI_CH_INFO_GET_READABLE = 74,     // the summary could be read
    UI_CH_INFO_SET_CHARACTER = 75,
};

// The lines are the panel's children of these ids.
enum : uint32_t {
    UI_CH_INFO_LINE_CAMPAIGN = 0,
    UI_CH_INFO_LINE_LEVEL = 1,
    UI_CH_INFO_LINE_LOCATION = 2,
    UI_CH_INFO_LINE_NAME = 3,
    UI_CH_INFO_LINE_PROFESSIONS = 4,
    UI_CH_INFO_LINE_UNREADABLE = 5,
    UI_CH_INFO_LINE_GROUP = 6,
    UI_CH_INFO_LINES = 7,
};

// The encoded professions of a character: the primary's name (or abbreviation) alone, or both
// with the secondary's. A primary above 10 counts as none; a secondary of 0 or above 10 is none.
const uint16_t * UiChInfoProfessionText(uint32_t profession, uint32_t secondary, bool abbreviated);
