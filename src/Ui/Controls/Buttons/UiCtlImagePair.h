// A toggle image: a background, an image over it and a hover light, each drawn by whoever
// answers FR_MSG_DRAW_BACKGROUND on its frame; the drop-down menu's usual opener.
#pragma once
#include "Engine/Frame/Frame.h"

// Style: draws no background and takes no mouse input.
constexpr uint32_t UI_IMAGE_PAIR_BARE = 0x1000;

// Commands, each with a word: the hover look on (non-zero) or off, the image value, pressed or not.
constexpr uint32_t UI_IMAGE_PAIR_SET_HOVER = 70;
constexpr uint32_t UI_IMAGE_PAIR_SET_IMAGE = 71;
constexpr uint32_t UI_IMAGE_PAIR_SET_PRESSED = 72;

// Notifications of a click: pressed (7) or released (6).
constexpr uint32_t UI_IMAGE_PAIR_RELEASED = 6;
constexpr uint32_t UI_IMAGE_PAIR_PRESSED = 7;

// Background kinds it asks for: layer 0 pressed or not, the image (word: the image value) pressed
// or not in layer 1, the hover light in layer 2.
constexpr uint32_t UI_IMAGE_PAIR_BACK_PRESSED = 1;
constexpr uint32_t UI_IMAGE_PAIR_BACK = 2;
constexpr uint32_t UI_IMAGE_PAIR_LIGHT = 3;
constexpr uint32_t UI_IMAGE_PAIR_IMAGE_PRESSED = 4;
constexpr uint32_t UI_IMAGE_PAIR_IMAGE = 5;

// The creation parameter points to the image value (may be null: 0).
void UiCtlImagePairProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
