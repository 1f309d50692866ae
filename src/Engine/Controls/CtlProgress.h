// The progress bar: a value between 0 and a maximum shown as the filled part of the bar, an
// optional label, and an automatic run at a rate per second that stops at either end. The bar
// draws through its own message CTL_PROGRESS_DRAW, so that a skin above it can draw its own art
// from the same record.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Creation style: the label is the value in percent of the maximum ("%u%%"), or "value / maximum".
constexpr uint32_t CTL_PROGRESS_PERCENT = 0x2000;
constexpr uint32_t CTL_PROGRESS_FRACTION = 0x4000;

// Commands (data and result as named).
enum : uint32_t {
    CTL_PROGRESS_GET_VALUE = 70,    // result: uint32_t *
    CTL_PROGRESS_GET_MAXIMUM = 71,  // result: uint32_t *
    CTL_PROGRESS_SET_VALUE = 72,    // data: the value
    CTL_PROGRESS_SET_RATE = 73,     // data: const float *, units per second (negative: down)
    CTL_PROGRESS_SET_MAXIMUM = 74,  // data: the maximum
    CTL_PROGRESS_SET_PERCENT = 75,  // data: percent of the maximum
    CTL_PROGRESS_SET_TEXT = 76,     // data: an encoded text or null; not with a numbers style
    CTL_PROGRESS_DRAW_TEXT = 77,    // data: const FrTextDraw *
    CTL_PROGRESS_DRAW = 78,         // data: const CtlProgressDrawRecord *
    CTL_PROGRESS_INVALIDATE = 79,   // data: CTL_PROGRESS_PART_* bits
};

// Parts of command 79: bits 0 and 1 the bar (content layer 4), bit 2 the label (layer 6).
constexpr uint32_t CTL_PROGRESS_PART_BAR = 0x3;
constexpr uint32_t CTL_PROGRESS_PART_LABEL = 0x4;
constexpr uint32_t CTL_PROGRESS_LAYER_BAR = 4;
constexpr uint32_t CTL_PROGRESS_LAYER_LABEL = 6;

// Notification to the parent when an automatic run stops (value 0, data 0).
constexpr uint32_t CTL_PROGRESS_NOTIFY_STOPPED = 6;

// What the bar draws from: the layers being redrawn, the draw message's rectangles, the value,
// the maximum and the label (null when there is none).
struct CtlProgressDrawRecord {
    uint32_t        layers;
    FrRect          client;
    FrRect          frame;
    uint32_t        value;
    uint32_t        maximum;
    const wchar_t * label;
};

// Names CtlDefProc as its base; takes no mouse input.
void     CtlProgressProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
uint32_t CtlProgressGetMaximum(FrameId frame);
void     CtlProgressSetRate(FrameId frame, float rate);
// True when the rectangle is taller than wide; a reversed rectangle is fatal.
bool     CtlProgressIsVertical(const FrRect & rect);
// A vertical bar's rectangle turned into bar space, where it fills along x.
FrRect   CtlProgressBarSpace(const FrRect & rect);
// Turns a model drawn in bar space back by a quarter turn, so the bar fills upwards.
void     CtlProgressTurnUpright(HandleRec * model);
