// The engine's edit control: one line of UTF-16 text with a caret and a selection, keyboard
// editing, the clipboard, per-control character rules, a maximum length, a hint shown while it
// is empty and a password display.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstddef>

// Style bits (the framework's and the controls' bits lie below 0x2000). White space is the units
// 9-13 and 32.
constexpr uint32_t CTL_EDIT_LETTERS = 0x2000;
constexpr uint32_t CTL_EDIT_LOWER = 0x4000;
constexpr uint32_t CTL_EDIT_UPPER = 0x8000;
// Both case bits: the first letter of each word upper case, the others lower case.
constexpr uint32_t CTL_EDIT_CAPITALISE = 0xC000;
constexpr uint32_t CTL_EDIT_NO_PASTE = 0x10000;
constexpr uint32_t CTL_EDIT_IME = 0x20000;
constexpr uint32_t CTL_EDIT_NO_SCROLLBAR = 0x40000;
constexpr uint32_t CTL_EDIT_MULTILINE = 0x80000;
// No leading white space, runs of white space become one space, a trailing space is not reported.
constexpr uint32_t CTL_EDIT_SINGLE_SPACES = 0x100000;
constexpr uint32_t CTL_EDIT_NO_NEWLINES = 0x200000;
constexpr uint32_t CTL_EDIT_NO_SPACES = 0x400000;
constexpr uint32_t CTL_EDIT_DIGITS = 0x800000;
// Shown as asterisks; no copy or cut; a Caps Lock warning; the text never reaches the log.
constexpr uint32_t CTL_EDIT_PASSWORD = 0x1000000;
constexpr uint32_t CTL_EDIT_KEEP_SELECTION = 0x2000000;

// Commands.
constexpr uint32_t CTL_EDIT_MSG_GET_READ_ONLY = 70;
constexpr uint32_t CTL_EDIT_MSG_GET_TEXT = 71;
constexpr uint32_t CTL_EDIT_MSG_GET_LENGTH = 72;
constexpr uint32_t CTL_EDIT_MSG_SET_MARKS = 73;
constexpr uint32_t CTL_EDIT_MSG_SET_MAX_LENGTH = 74;
constexpr uint32_t CTL_EDIT_MSG_SET_READ_ONLY = 75;
constexpr uint32_t CTL_EDIT_MSG_SET_HINT = 76;
constexpr uint32_t CTL_EDIT_MSG_SET_SELECTION = 77;
constexpr uint32_t CTL_EDIT_MSG_SET_TEXT = 78;
constexpr uint32_t CTL_EDIT_MSG_DRAW_TEXT = 79;
// Queries the edit sends to its own handler chain for a skin above it to answer.
constexpr uint32_t CTL_EDIT_MSG_QUERY_CAPS_WARNING = 80;
constexpr uint32_t CTL_EDIT_MSG_QUERY_CHILD_PROCS = 81;

// Notifications to the parent.
constexpr uint32_t CTL_EDIT_NOTIFY_CHANGED = 6;
constexpr uint32_t CTL_EDIT_NOTIFY_FOCUS_GAINED = 7;
constexpr uint32_t CTL_EDIT_NOTIFY_FOCUS_LOST = 8;
constexpr uint32_t CTL_EDIT_NOTIFY_ENTER = 9;
constexpr uint32_t CTL_EDIT_NOTIFY_ESCAPE = 10;
constexpr uint32_t CTL_EDIT_NOTIFY_TAB = 11;

// The Caps Lock warning of a password edit.
constexpr uint32_t CTL_EDIT_CHILD_CAPS_WARNING = 3;

// Command 80's answer, zero-filled before the query: the warning's encoded text (none: no
// warning) and a procedure attached to the warning (may be null).
struct CtlEditCapsWarning {
    const wchar_t * text;
    FrameProc       proc;
};

// Command 81's answer, filled with the defaults before the query: the procedures of the
// candidate list, the reading window and the scroll bar.
struct CtlEditChildProcs {
    FrameProc candidates;
    FrameProc reading;
    FrameProc scrollBar;
};

// Children the edit opens for the input method.
constexpr uint32_t CTL_EDIT_CHILD_CANDIDATES = 1;
constexpr uint32_t CTL_EDIT_CHILD_READING = 2;

// Background kinds the edit asks its own handler chain to draw (a skin may draw them instead).
constexpr uint32_t CTL_EDIT_BG_BOX = 0;
constexpr uint32_t CTL_EDIT_BG_CARET = 1;
constexpr uint32_t CTL_EDIT_BG_MARK = 3;        // a character mark of value 1 (kind = value + 2)
constexpr uint32_t CTL_EDIT_BG_CLAUSE = 5;      // composition clauses of attributes 0-6 (kind = attribute + 5)
constexpr uint32_t CTL_EDIT_BG_IME_INDICATOR = 12;
constexpr uint32_t CTL_EDIT_BG_SELECTION = 13;

// Command 73's data: the marks, one per character (count 0 clears them).
struct CtlEditMarks {
    uintptr_t count;
    uintptr_t marks;  // const uint32_t *
};

// Command 77's data.
struct CtlEditSelection {
    uint32_t caret, anchor;
};

// Names CtlDefProc as its base and is focusable; asserts the style combinations it cannot honour.
void CtlEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The read-only flag.
uint32_t CtlEditGetStateWord(FrameId frame);
// At most size - 1 units and a terminator.
void     CtlEditGetText(FrameId frame, size_t size, wchar_t buffer[]);
uint32_t CtlEditGetLength(FrameId frame);
// On an edit: a = the marks' count, b = the marks.
void     CtlEditSetFilter(FrameId frame, uintptr_t a, uintptr_t b);
void     CtlEditSetSelection(FrameId frame, uint32_t caret, uint32_t anchor);
void     CtlEditSetText(FrameId frame, const wchar_t text[]);
