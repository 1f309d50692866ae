// Small operations shared by the list panels of several screens: a selectable entry's highlight,
// layout and sort comparison, and the relays of a panel's "done" notification.
#pragma once
#include "Engine/Frame/Frame.h"

// A selectable list entry's children: the highlight (control message 71), the text and an
// optional icon or button at the right.
enum : uint32_t {
    UI_ENTRY_CHILD_HIGHLIGHT = 0,
    UI_ENTRY_CHILD_TEXT = 1,
    UI_ENTRY_CHILD_ICON = 2,
};
constexpr uint32_t UI_ENTRY_HIGHLIGHT = 71;
constexpr uint32_t UI_ENTRY_SELECTED_ARGB = 0xFFFFEAB8;

// The text in the selected colour and the highlight on.
void UiEntryShowSelected(FrameId entry);
// The children placed in (0, 0, size): the highlight over all but the upper and lower 2 units,
// the icon at the right, the text in what is left.
void UiEntryLayout(FrameId entry, Vec2 size);
// Whether a's text sorts after b's, compared only as far as the shorter of the two reaches.
bool UiEntryCompareText(FrameId a, FrameId b);

// Code 6 with no value from a child goes on to the panel's ancestors; anything else does not.
void UiCtlRelayCode6(FrameId panel, const FrNotify & notify);
// A record whose first word is 0 sends code 6 with no value to the panel's ancestors.
void UiCtlNotifyCode6OnZero(FrameId panel, const uint32_t record[]);
