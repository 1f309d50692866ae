// The General options page: the text and spoken languages, the chat filter level, the clock,
// the combat texts' scale, the camera's field of view and turning speed, and a column of check
// boxes each bound to one number preference, stored the moment it is clicked.
#pragma once
#include "Engine/Frame/Frame.h"

// Broadcast with a pointer to the new chat filter level (a uint32_t).
constexpr uint32_t UI_MSG_CHAT_FILTER_CHANGED = 0x1000013d;

// Children.
enum : uint32_t {
    DLG_GENERAL_CLOCK = 4,
    DLG_GENERAL_KOREAN_RATINGS = 9,
    DLG_GENERAL_HEADER = 29,
    DLG_GENERAL_LANGUAGES = 30,
    DLG_GENERAL_LANGUAGES_AUDIO = 31,
    DLG_GENERAL_FILTER = 32,
    DLG_GENERAL_FLOATER_SCALE = 33,
    DLG_GENERAL_CAMERA_FOV = 34,
    DLG_GENERAL_CAMERA_ROTATE = 35,
    DLG_GENERAL_REFUSED_BOX = 36,
};

// The spoken-language list's first item: speech follows the text language.
constexpr int32_t DLG_GENERAL_FOLLOW_TEXT = 0xffff;

// The creation parameter: non-zero keeps the chat filter list disabled.
void DlgOptGeneralProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
