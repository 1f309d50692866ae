// Development builds: what the frame demo and the control galleries share, the trace line of a
// frame's placement and a background of one colour.
#pragma once
#ifdef OV_DEV
#include "Engine/Frame/Frame.h"

#include <string>

// "<owner>: frame N at x y size w h in W H scale S": UI units relative to the parent's client
// area and its size, or to the screen and its size for frames below the root's children.
void UiDevTracePlacement(const char owner[], FrameId frame);
// "UiCtlGallery: NAME is frame N, colour 00000000", and the frame's placements traced from now on.
void UiDevTraceNamed(const std::string & name, FrameId frame);
// "<owner>: frame N notified by frame C child I code K value V".
void UiDevTraceNotify(const char owner[], FrameId frame, const FrNotify & notify);
// The record's rectangle in one colour (ARGB), tinted by the frame's alpha.
void UiDevDrawSolid(FrameId frame, const FrBackgroundRecord & record, uint32_t argb);
// A full-screen backdrop popup of the root in one colour (ARGB) with the galleries' text style; it
// traces its placement and the notifications from 6 up of its children as "UiCtlGallery".
FrameId UiDevCreateBackdrop(uint32_t argb);
// A literal text as an encoded string.
std::wstring UiDevLiteral(const std::wstring & text);
// A gallery backdrop's share of a message: its background in one colour (true: answered, pass
// nothing on), and while `held` each frame's seconds as "<owner>: tick S" (FR_MSG_UPDATE, to
// which it subscribes) for the checks that count repeats.
bool UiDevBackdrop(const char owner[], const FrameMsg * msg, uintptr_t data, uint32_t argb, bool held);
// A development archive holds no font files: galleries show texts in the built-in font, through
// a font number and a text style above the game's, (re)registered by each call.
uint32_t UiDevTextStyle();
// A text style a control names drawn in that built-in font from now on (white unless the control
// gives a colour).
void UiDevBuiltInFont(uint32_t style);
#endif
