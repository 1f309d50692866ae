// The product's window dressing: the standard window (frame art, title bar with the caption and
// its key name, close button, resize grip, Esc to close, tint) and simple panel borders.
#pragma once
#include "Engine/Frame/Frame.h"

// UiCtlDlgProc's handler flags (given to FrAttachProc).
constexpr uint32_t UI_DLG_CLOSE_BUTTON = 0x01;
constexpr uint32_t UI_DLG_NO_ESC = 0x02;
constexpr uint32_t UI_DLG_NOT_REPORTED = 0x04;  // moving or resizing is not broadcast
constexpr uint32_t UI_DLG_RESIZE_A = 0x08;
constexpr uint32_t UI_DLG_RESIZE_B = 0x10;
constexpr uint32_t UI_DLG_COMPACT = 0x20;
constexpr uint32_t UI_DLG_TITLE = 0x40;         // forced by either resize flag
constexpr uint32_t UI_DLG_FAINT = 0x80;         // the untitled border at alpha 80

// Sets the tint: data points to the ARGB word (alpha 0: none); redraws only on a change.
constexpr uint32_t UI_DLG_SET_TINT = 0x7fffffff;

// Broadcast with a pointer to the window's FrameId once a move or resize by the mouse ends.
constexpr uint32_t UI_MSG_WINDOW_PLACED = 0x10000173;

// The number preference that keeps Esc from closing windows.
constexpr uint32_t UI_PREF_NUMBER_NO_ESC_CLOSE = 69;

// Art files.
constexpr uint32_t UI_ART_DLG_BORDER = 134710;
constexpr uint32_t UI_ART_DLG_RESIZABLE = 134711;
constexpr uint32_t UI_ART_DLG_BODY = 134712;
constexpr uint32_t UI_ART_DLG_TITLE = 134731;
constexpr uint32_t UI_ART_DLG_CLOSE = 134733;
constexpr uint32_t UI_ART_DLG_TINTED = 158484;
constexpr uint32_t UI_ART_DLG_RESIZABLE_A = 293020;
constexpr uint32_t UI_ART_DLG_RESIZABLE_B = 293021;
constexpr uint32_t UI_ART_BORDER_PLAIN = 134698;
constexpr uint32_t UI_ART_BORDER_2 = 134696;
constexpr uint32_t UI_ART_BORDER_4 = 134697;
constexpr uint32_t UI_ART_BORDER_10 = 191395;
constexpr uint32_t UI_ART_BORDER_LAYER_9 = 144524;
constexpr uint32_t UI_ART_BORDER_INSET = 156340;

// Close-button entries.
enum : uint32_t { UI_DLG_CLOSE_NORMAL, UI_DLG_CLOSE_HOVERED, UI_DLG_CLOSE_PRESSED, UI_DLG_CLOSE_ENTRIES };

// Attached to an existing frame; the parameter word holds the tint.
void UiCtlDlgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Esc (key 9) closes the window while it has a close button, allows Esc and preference 69 is 0.
void UiCtlDlgSetCloseKey(FrameId frame, bool closeButton, bool escAllowed);

// UiCtlBorderProc's handler flags.
constexpr uint32_t UI_BORDER_LAYER_9 = 0x01;
constexpr uint32_t UI_BORDER_2 = 0x02;
constexpr uint32_t UI_BORDER_4 = 0x04;
constexpr uint32_t UI_BORDER_INSET = 0x08;
constexpr uint32_t UI_BORDER_10 = 0x10;
constexpr uint32_t UI_BORDER_FAINT = 0x20;  // alpha 128

void UiCtlBorderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

namespace IUiCtlDlg {
// The flags with the title forced by a resize flag.
uint32_t Flags(uint32_t handlerFlags);
void     Draw(const FrameMsg * msg, const FrContentRecord & record);
// The close button's square in frame coordinates of a frame of that size.
FrRect   CloseSquare(uint32_t flags, float width, float height);
void     CreateCloseList();
void     ReleaseCloseList();
// A nine-part art file over the rectangle; alpha below 255 tints the model white at it.
void     DrawBorder(FrameId frame, const FrRect & rect, uint32_t art, const float textureSize[2], uint32_t blend, uint32_t layer,
                    uint32_t alpha);
} // namespace IUiCtlDlg
