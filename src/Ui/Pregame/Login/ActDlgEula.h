// The licence agreement panel of the login frame: the territory's licence text in the text
// language, accepted (code 6 with the licence version) or declined (code 7).
#pragma once
#include "Engine/Frame/Frame.h"

// Children.
enum : uint32_t {
    ACT_DLG_EULA_CHILD_TITLE = 0,
    ACT_DLG_EULA_CHILD_TEXT = 1,
    ACT_DLG_EULA_CHILD_ACCEPT = 2,
    ACT_DLG_EULA_CHILD_DECLINE = 3,
};

// Notifications to the parent.
constexpr uint32_t ACT_DLG_EULA_ACCEPTED = 6;
constexpr uint32_t ACT_DLG_EULA_DECLINED = 7;

// Text languages from this one on read the licence of language 0.
constexpr uint32_t ACT_DLG_EULA_LANGUAGES = 11;

// A line item of the text: the creation parameter is an FrTextLine whose text stays the panel's.
void ActDlgEulaLineProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
