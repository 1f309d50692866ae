// The text button: one line of text in a normal and a hover colour, underlined by default, that
// reports clicks to its parent; the look of a link.
#pragma once
#include "Engine/Frame/Frame.h"

// Style bits: the click is reported on the press, not the release; the drawn text's models are
// kept and tinted with the model colour.
constexpr uint32_t CTL_TEXT_BTN_ON_PRESS = 0x2000;
constexpr uint32_t CTL_TEXT_BTN_MODELS = 0x4000;

// Commands; colours are ARGB words passed by pointer.
constexpr uint32_t CTL_TEXT_BTN_CLICK = 70;
constexpr uint32_t CTL_TEXT_BTN_GET_COLOR = 71;
constexpr uint32_t CTL_TEXT_BTN_GET_HOVER_COLOR = 72;
constexpr uint32_t CTL_TEXT_BTN_COPY_TEXT = 73;   // data: CtlTextBtnBuffer
constexpr uint32_t CTL_TEXT_BTN_GET_LENGTH = 74;  // data: a word out
constexpr uint32_t CTL_TEXT_BTN_SET_COLOR = 75;
constexpr uint32_t CTL_TEXT_BTN_SET_EFFECTS = 76;  // data: a pointer to the word
constexpr uint32_t CTL_TEXT_BTN_SET_HOVER_COLOR = 77;
constexpr uint32_t CTL_TEXT_BTN_SET_MODEL_COLOR = 78;
constexpr uint32_t CTL_TEXT_BTN_SET_TEXT = 79;      // data: a pointer to the encoded text's pointer
constexpr uint32_t CTL_TEXT_BTN_SET_TEXT_RUN = 80;  // data: CtlTextBtnRun

// Notifications: clicked (data 1 for a double press with CTL_TEXT_BTN_ON_PRESS), the pointer
// entered (1) or left (0), the decoded text arrived (value: the request's key).
constexpr uint32_t CTL_TEXT_BTN_CLICKED = 6;
constexpr uint32_t CTL_TEXT_BTN_HOVER = 7;
constexpr uint32_t CTL_TEXT_BTN_DECODED = 8;

constexpr uint32_t CTL_TEXT_BTN_NORMAL_ARGB = 0xFF64BEEB;
constexpr uint32_t CTL_TEXT_BTN_HOVER_ARGB = 0xFF78D2FF;

struct CtlTextBtnBuffer {
    wchar_t * buffer;
    uint32_t  size;  // in units, the terminator included
};

struct CtlTextBtnRun {
    const wchar_t * text;
    uint32_t        length;
};

// Names CtlDefProc as its base; the creation parameter is an encoded text or null.
void     CtlTextBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
uint32_t CtlTextBtnGetTextLength(FrameId frame);
void     CtlTextBtnSetFlags(FrameId frame, uint32_t effects);
// An encoded text, shown once decoded.
void     CtlTextBtnSetText(FrameId frame, const wchar_t text[]);
// The shown text, always terminated; empty while the decoded text is awaited.
void     CtlTextBtnCopyText(FrameId frame, wchar_t buffer[], uint32_t size);
// The first `length` units of `text` (fewer when it ends before), shown as given.
void     CtlTextBtnSetTextRun(FrameId frame, const wchar_t text[], uint32_t length);
