// The selectable text: one list entry, a text with an optional number column before it, that
// highlights under the mouse and when selected. Its list owns the selection: the item asks
// (notifications 7 and 6) and is told (commands 71 and 70). Procedures attached above it may
// draw its text, number and highlight instead (commands 80, 81, 82 sent to its own frame).
#pragma once
#include "Engine/Frame/Frame.h"

#include <string>

// Style bits: chosen on the release over the item, not the press; one line, measuring one line
// high even when empty; the mouse moving over an unselected item asks for its selection.
constexpr uint32_t CTL_SEL_TEXT_CHOOSE_ON_RELEASE = 0x2000;
constexpr uint32_t CTL_SEL_TEXT_ONE_LINE = 0x4000;
constexpr uint32_t CTL_SEL_TEXT_SELECT_ON_HOVER = 0x8000;

// Commands.
constexpr uint32_t CTL_SEL_TEXT_DESELECT = 70;
constexpr uint32_t CTL_SEL_TEXT_SELECT = 71;
constexpr uint32_t CTL_SEL_TEXT_GET_NUMBER = 72;      // result: CtlSelTextNumber
constexpr uint32_t CTL_SEL_TEXT_GET_SELECTABLE = 73;  // result: a word
constexpr uint32_t CTL_SEL_TEXT_GET_SELECTED = 74;    // result: a word
constexpr uint32_t CTL_SEL_TEXT_GET_TEXT = 75;        // result: std::wstring, the shown text
constexpr uint32_t CTL_SEL_TEXT_SET_NUMBER = 76;      // data: const CtlSelTextNumber *
constexpr uint32_t CTL_SEL_TEXT_SET_SELECTABLE = 77;  // data: the word
constexpr uint32_t CTL_SEL_TEXT_SET_TEXT = 78;        // data: an encoded text or null
constexpr uint32_t CTL_SEL_TEXT_SET_PLAIN = 79;       // data: a text shown as given, or null
constexpr uint32_t CTL_SEL_TEXT_DRAW_TEXT = 80;       // data: const FrTextDraw *
constexpr uint32_t CTL_SEL_TEXT_DRAW_NUMBER = 81;     // data: const FrTextDraw *
constexpr uint32_t CTL_SEL_TEXT_DRAW_HIGHLIGHT = 82;  // data: the FR_MSG_DRAW_CONTENT record

// Notifications: give up my selection; select me; I was chosen (data: the mouse message's
// FrMouseRecord, valid during the call); my decoded text arrived (value: the request's key).
constexpr uint32_t CTL_SEL_TEXT_UNSELECT_ME = 6;
constexpr uint32_t CTL_SEL_TEXT_SELECT_ME = 7;
constexpr uint32_t CTL_SEL_TEXT_CHOSEN = 8;
constexpr uint32_t CTL_SEL_TEXT_DECODED = 9;

// Highlight colours: selected and under the mouse, selected, under the mouse; the colour of
// the text and the number of a disabled item.
constexpr uint32_t CTL_SEL_TEXT_SELECTED_HOVER_ARGB = 0xFF969696;
constexpr uint32_t CTL_SEL_TEXT_SELECTED_ARGB = 0xFF808080;
constexpr uint32_t CTL_SEL_TEXT_HOVER_ARGB = 0xFF404040;
constexpr uint32_t CTL_SEL_TEXT_DISABLED_ARGB = 0xFF808080;

// The number before the text (-1: none) and the width of its column.
struct CtlSelTextNumber {
    int32_t number;
    float   width;
};

// Names CtlDefProc as its base; the creation parameter is an encoded text or null.
void     CtlTextSelectableProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
uint32_t CtlTextSelectableQuery73(FrameId frame);
uint32_t CtlTextSelectableQuery74(FrameId frame);
// The shown text; empty while none is. The string must not be null.
void     CtlTextSelectableGetText(FrameId frame, std::wstring * text);
void     CtlTextSelectableSetNumber(FrameId frame, int32_t number, float width);
// A frame-list sort procedure: 1 when item a's shown text sorts after item b's.
int      CtlTextSelectableCompare(FrameId a, FrameId b);
