// Development: the 3-D sound distances tuned live, with a fall-off value per sound category
// kept in the window.
#pragma once
#include "Engine/Frame/Frame.h"

// The window's child id under its parent.
constexpr uint32_t DLG_DEV_SOUND_CHILD = 16;

// Children: per row the name, the slider and the value; the two derived distances.
constexpr uint32_t DLG_DEV_SOUND_FALL_OFF = 0, DLG_DEV_SOUND_MIN = 3, DLG_DEV_SOUND_MAX = 6, DLG_DEV_SOUND_DEF = 9;
constexpr uint32_t DLG_DEV_SOUND_DEF_MIN_TEXT = 12, DLG_DEV_SOUND_DEF_MAX_TEXT = 13;
constexpr uint32_t DLG_DEV_SOUND_FIRST_CATEGORY = 14;
constexpr uint32_t DLG_DEV_SOUND_CATEGORIES = 23;

// Opens the window as the parent's child unless it is open already.
void     DlgDevSoundOpen(FrameId parent);
// Windows in existence.
uint32_t DlgDevSoundCount();

void DlgDevSoundProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
