// The input method's own windows inside an edit: the reading window (the phonetic input still
// being typed) and the candidate list (conversion candidates in a row with page buttons, or in a
// column with a scroll bar). The edit creates them as popup children and hands each the input
// method's record with command 70; a click on a row chooses that candidate.
#pragma once
#include "Engine/Frame/Frame.h"

// Command of both windows: data is the FrImeReadingRecord or FrImeCandidateRecord.
constexpr uint32_t CTL_IME_MSG_SET_RECORD = 70;
// The reading window draws the FrTextDraw record it sends itself with this command.
constexpr uint32_t CTL_IME_READING_MSG_DRAW_TEXT = 71;
// The candidate list asks its own handler chain for its child procedures and spacing with this
// command, the result a CtlImeCandDesc filled with the defaults.
constexpr uint32_t CTL_IME_CAND_MSG_QUERY_DESC = 71;

// Reading records show at most this many entries; candidate pages at most this many rows.
constexpr uint32_t CTL_IME_READING_MAX_ENTRIES = 20;
constexpr uint32_t CTL_IME_CAND_MAX_ROWS = 10;

// Children of the candidate list.
enum : uint32_t {
    CTL_IME_CAND_NEXT = 0,
    CTL_IME_CAND_PREV = 1,
    CTL_IME_CAND_FIRST_ROW = 2,  // rows 2-11
    CTL_IME_CAND_SCROLL = 13,
    CTL_IME_CAND_PAGE_TEXT = 14,
};

struct CtlImeCandDesc {
    FrameProc nextProc;
    FrameProc prevProc;
    FrameProc rowProc;
    FrameProc scrollProc;
    FrameProc pageTextProc;
    float     prevGap;
    float     scrollGap;
    float     pageTextGap;
    float     rowLabelWidth;
    float     columnMinWidth;
    float     columnLabelWidth;
};

// Names CtlDefProc as its base.
void CtlImeReadingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void CtlImeCandProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The candidate list's default children: a selectable text whose label is centred, and buttons
// captioned ">" and "<".
void CtlImeCandRowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// A row's messages over a selectable-text procedure of the caller's: the label centred.
void CtlImeCandRow(const FrameMsg * msg, uintptr_t data, uintptr_t result, FrameProc base);
void CtlImeCandNextBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void CtlImeCandPrevBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
