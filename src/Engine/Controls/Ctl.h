// Controls: the default control procedure at the bottom of every control, the focus
// container's procedure with its Tab walk, and the senders of the controls' commands.
#pragma once
#include "Engine/Frame/Frame.h"

// Style bits of controls: a popup child keeps its own enabled state under a focus container;
// a focusable control takes the keyboard focus.
constexpr uint32_t CTL_STYLE_POPUP = FR_STYLE_POPUP;
constexpr uint32_t CTL_STYLE_FOCUSABLE = 0x1000;

// Keys and modifier bits of FR_MSG_KEY_ACTION that the controls act on.
constexpr uint32_t CTL_KEY_TAB = 22;
constexpr uint32_t CTL_MOD_SHIFT = 4;

// Names FrLayerColorProc as its base; consumes the framework's own background redraw (kind 0);
// Tab and Shift+Tab move the focus inside the nearest focus container; a left press focuses a
// control with CTL_STYLE_FOCUSABLE.
void CtlDefProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// A focus container: activated, focused or pressed it gives the focus to its first focusable
// control; enabling or disabling it does the same to every descendant but popup children.
void CtlDefFocusGroupProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The shared FR_MSG_PRECREATE body of a control that only names CtlDefProc as its base.
void CtlSetBaseDefProc(uintptr_t precreate);

// Focus walk flags: backwards; the start frame's own subtree is skipped.
constexpr uint32_t CTL_WALK_BACKWARDS = 0x1;
constexpr uint32_t CTL_WALK_SKIP_START = 0x2;
// Focuses the next focusable control in child order from `start`, wrapping inside focus
// containers; children come before their parent.
void CtlFocusWalk(FrameId start, uint32_t flags);

// Senders of one control command each; the command's meaning is the control's.
struct CtlPair {
    uint32_t a, b;
};
void     CtlSendMsg70(FrameId frame);
void     CtlSendMsg71(FrameId frame, uint32_t a, uint32_t b, uintptr_t out);
void     CtlSendMsg72(FrameId frame, uint32_t a, uint32_t b, uintptr_t out);
void     CtlSendMsg74(FrameId frame, uintptr_t value);
void     CtlSendMsg77(FrameId frame, uintptr_t value);
void     CtlSendMsg78(FrameId frame, uintptr_t value);
void     CtlSendMsg79(FrameId frame, const void * pointer);
void     CtlSendMsg80(FrameId frame, uintptr_t value);
// Commands 72 and 73 asked for a word; 0 when no handler writes one.
uint32_t CtlQueryValue72(FrameId frame);
uint32_t CtlQueryValue73(FrameId frame);

struct HandleRec;
// A solid quad of one colour (ARGB) over the rectangle into a content layer, its material built
// for the call and closed again.
void CtlDrawSolid(FrameId frame, const FrRect & rect, uint32_t argb, uint32_t layer, HandleRec ** model);
// Closes the handle in the record's first word unless it is null; the word stays as it is.
void ReleaseHandleAt0(HandleRec * const * record);
