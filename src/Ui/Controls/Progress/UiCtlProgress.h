// The product's progress bars: four skins over the engine progress bar (CtlProgressProc), each
// answering the bar's draw message with its own art.
//   A: a textured bar of one of four kinds, cross-faded on a change, a label, a border and a
//      timed glow (the pulse).
//   B: two stacked textured bars, a border and a bar colour that fade to new values, arrows.
//   C: a thin two-rectangle bar that flashes white.
//   D: a textured bar of ten types and eight team tints, a secondary value, a label with arrows,
//      a border and two highlight frames.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

void UiCtlProgressProcA(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiCtlProgressProcB(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiCtlProgressProcC(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiCtlProgressProcD(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Commands of the skins, from 80 up (70-79 are the engine bar's).
enum : uint32_t {
    UI_PROGRESS_A_PULSE_0 = 80,   // start a pulse of kind 0
    UI_PROGRESS_A_PULSE_1 = 81,   // start a pulse of kind 1
    UI_PROGRESS_A_SET_KIND = 82,  // data: kind 0-3, 4 none
    UI_PROGRESS_B_SET_BORDER_COLOR = 80,  // data: const uint32_t * (ARGB)
    UI_PROGRESS_B_SET_BAR_COLOR = 81,     // data: const uint32_t * (ARGB)
    UI_PROGRESS_B_SET_ARROWS = 82,        // data: int32_t count, its sign the direction
    UI_PROGRESS_C_FLASH = 80,
    UI_PROGRESS_C_SET_COLOR = 81,  // data: const uint32_t * (ARGB)
    UI_PROGRESS_D_HIGHLIGHT_0 = 80,  // data: non-zero on
    UI_PROGRESS_D_SET_SECONDARY = 81,  // data: the secondary value, 0xFFFFFFFF none
    UI_PROGRESS_D_SET_ARROWS = 82,   // data: int32_t count
    UI_PROGRESS_D_HIGHLIGHT_1 = 83,  // data: non-zero on
    UI_PROGRESS_D_SET_TYPE = 84,     // data: type 0-9, 9 none
    UI_PROGRESS_D_SET_TEAM = 85,     // data: team 0-8, 8 none
};

constexpr uint32_t UI_PROGRESS_A_KIND_NONE = 4;
constexpr uint32_t UI_PROGRESS_D_TYPE_NONE = 9;
constexpr uint32_t UI_PROGRESS_D_TEAM_NONE = 8;

// Creation styles of D: the label always drawn and not clipped sideways; the wide border and no
// margins; dimmed (alpha 60, no fades).
constexpr uint32_t UI_PROGRESS_D_TEXT_ALWAYS = 0x8000;
constexpr uint32_t UI_PROGRESS_D_WIDE_BORDER = 0x10000;
constexpr uint32_t UI_PROGRESS_D_DIMMED = 0x20000;

// Art files.
constexpr uint32_t UI_PROGRESS_ART_A_KINDS[4] = {205419, 205420, 205421, 205422};
constexpr uint32_t UI_PROGRESS_ART_A_PULSE[2] = {205423, 205425};
constexpr uint32_t UI_PROGRESS_ART_A_BORDER = 205424;
constexpr uint32_t UI_PROGRESS_ART_B_BARS[2] = {198581, 198582};
constexpr uint32_t UI_PROGRESS_ART_B_BORDER = 198583;
constexpr uint32_t UI_PROGRESS_ART_D_TYPES[10] = {205426, 205427, 205428, 205429, 205430,
                                                  205431, 205432, 205433, 205434, 205436};
constexpr uint32_t UI_PROGRESS_ART_D_TEAM = 205435;
constexpr uint32_t UI_PROGRESS_ART_D_BORDER_WIDE = 205437;
constexpr uint32_t UI_PROGRESS_ART_D_BORDER = 205438;
constexpr uint32_t UI_PROGRESS_ART_D_HIGHLIGHTS[3] = {205439, 205440, 205441};  // bit 0, bit 1, both
constexpr uint32_t UI_PROGRESS_ART_ARROWS = 31522;
