// The colour picker: a grid of tinted swatches (item dyes or guild-cape colours) from which the
// player picks one; the picked, hovered or focused swatch grows to full size.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Creation record: `values` holds `count` colour codes (packed cape colours when `cape` is not 0);
// with `emptyFirst` swatch 0 shows no colour; `selected` -1 picks none.
struct GmColorPickCreate {
    const uint32_t * values;
    uint32_t         cape;
    uint32_t         emptyFirst;
    uint32_t         count;
    uint32_t         rows;
    int32_t          selected;
};

// Message 72's record.
struct GmColorPickRecolor {
    const uint32_t * values;
    int32_t          selected;
};

enum : uint32_t {
    GM_COLOR_PICK_GET_SELECTION = 70,  // result: the picked index (-1 none)
    GM_COLOR_PICK_SELECT = 71,         // data: the index, below the count
    GM_COLOR_PICK_RECOLOR = 72,        // data: GmColorPickRecolor
};
// Notification to the parent: the picked index as the value.
constexpr uint32_t GM_COLOR_PICK_NOTIFY_PICKED = 6;

// The swatch sheet: 4 cells of 32 x 32 (0 the frame, 2 the lit frame, 3 the shape that is tinted).
constexpr uint32_t GM_ART_SWATCHES = 175123;
constexpr uint32_t GM_SWATCH_FRAME = 0, GM_SWATCH_FRAME_LIT = 2, GM_SWATCH_SHAPE = 3;
constexpr float    GM_SWATCH_REST_SCALE = 0.85f, GM_SWATCH_SMOOTH_TIME = 0.075f;

void GmCtlColorPickProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// One swatch: a check button drawn as its frame cell and its colour, with the selection ring.
void GmCtlColorSwatchProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Message 81 of a swatch.
struct GmColorSwatchArt {
    HandleRec * shared;
    uintptr_t   unused;
    HandleRec * picker;
    uint32_t    empty;
};
constexpr uint32_t GM_COLOR_SWATCH_SET_ART = 81;

#ifdef OV_DEV
// Tests: a swatch's current scale (asked through a message of development builds).
constexpr uint32_t GM_COLOR_SWATCH_DEV_SCALE = 90;
float GmCtlColorSwatchScale(FrameId swatch);
#endif
