// What the input queue needs of the IME layer: the layer sees every message first, drives the
// message pump and answers the IME messages' translation.
#pragma once
#include <windows.h>

struct OsInputEvent;
struct OsInputMsg;

// May attach a block to the record; true when the layer consumed the message.
bool ImeHandleMessage(OsInputEvent * record);
bool ImePeekMessage(MSG * msg);
// *eaten: the text-services keystroke manager took the message (no dispatch).
bool ImeGetMessage(MSG * msg, bool * eaten);
void ImeOnSetFocus(HWND window);
void ImeOnKillFocus(HWND window);
// IMM32 mode (initialised, and not text services).
bool ImeIsImmMode();
// A keyboard layout change; true when it yields a status record (kind 8) in msg.
bool ImeOnLayoutChange(HKL layout, OsInputMsg * msg);
// The status of the current layout: value and flags of a kind-8 record.
void ImeGetStatus(OsInputMsg * msg);
// A composition snapshot block (heap), the composition closed first when ending; null when none.
void * ImeTakeSnapshot(bool ending);
