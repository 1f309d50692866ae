// The auto-complete edit: an edit whose caller supplies a word list; while the user types, a
// list under the edit shows the words that begin with the typed text, the first of them is
// filled in with its untyped tail selected, and Up and Down walk the list.
#pragma once
#include "Engine/Controls/Edit/CtlEdit.h"

#include <cstdint>

// Style bit: the list opens when the edit gets the focus and stays open while the text is empty.
constexpr uint32_t CTL_EDIT_AC_SHOW_ALWAYS = 0x4000000;

// Commands (above the edit's own).
constexpr uint32_t CTL_EDIT_AC_MSG_SET_WORDS = 82;   // data: const CtlEditAcWords *
// Asked of the edit's own chain, the record filled with the defaults first.
constexpr uint32_t CTL_EDIT_AC_MSG_QUERY_LIST = 83;  // result: CtlEditAcListDesc

// The list: child 0 of the edit.
constexpr uint32_t CTL_EDIT_AC_CHILD_LIST = 0;

// A word list: `length` units of zero-terminated words one after the other.
struct CtlEditAcWords {
    const wchar_t * strings;
    uintptr_t       reserved;  // not read
    uintptr_t       length;
};

// The list's procedures and its place: x offset and extra width against the edit's, the gap when
// above and below the edit, and the tallest the list may grow.
struct CtlEditAcListDesc {
    FrameProc rowProc;
    FrameProc listProc;
    float     xOffset, extraWidth;
    float     offsetAbove, offsetBelow;
    float     maxHeight;
};

// Names CtlEditProc as its base.
void CtlEditAutoCompleteProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Command 82 with the value as data (the auto-complete edit: a const CtlEditAcWords *).
void CtlEditAutoCompleteSetSource(FrameId frame, uintptr_t value);
