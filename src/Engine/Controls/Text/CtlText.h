// The engine's static text: one text in a frame, normally an encoded text shown once decoded,
// or a text shown as given; clicks pass through it.
#pragma once
#include "Engine/Frame/Frame.h"

#include <string>

// Style bits of a text: layout flags, and the variant that keeps its glyph models to recolour them.
constexpr uint32_t CTL_TEXT_CENTER = 0x4000;
constexpr uint32_t CTL_TEXT_RIGHT = 0x8000;
constexpr uint32_t CTL_TEXT_BOTTOM = 0x10000;
constexpr uint32_t CTL_TEXT_MIDDLE = 0x20000;
constexpr uint32_t CTL_TEXT_SINGLE_LINE = 0x80000;
constexpr uint32_t CTL_TEXT_MODELS = 0x100000;

// Commands. 70 and 72 write into the caller's string; colours are ARGB words passed by pointer.
constexpr uint32_t CTL_TEXT_GET = 70;
constexpr uint32_t CTL_TEXT_GET_COLOR = 71;
constexpr uint32_t CTL_TEXT_GET_SHOWN = 72;
constexpr uint32_t CTL_TEXT_SET_MODEL_COLOR = 73;
constexpr uint32_t CTL_TEXT_SET_COLOR = 74;
constexpr uint32_t CTL_TEXT_SET_FLAGS = 75;
constexpr uint32_t CTL_TEXT_SET = 76;
constexpr uint32_t CTL_TEXT_SET_ALT = 77;

// Notification: the decoded text arrived (value: the request's key).
constexpr uint32_t CTL_TEXT_DECODED = 6;

// Names CtlDefProc as its base; the creation parameter is an encoded text or null.
void CtlTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// An encoded text, shown once decoded.
void CtlTextSetText(FrameId frame, const wchar_t text[]);
// A text shown as given.
void CtlTextSetTextAlt(FrameId frame, const wchar_t text[]);
// The text as set.
void CtlTextGet(FrameId frame, std::wstring * text);
// The text shown; empty while none is.
void CtlTextGetString(FrameId frame, std::wstring * text);
