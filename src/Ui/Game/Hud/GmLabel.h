// The title label over the world view: a large centred title with a subtitle that fades in,
// stays a while and fades away; showing one fades out every label still on screen.
#pragma once
#include "Engine/Frame/Frame.h"

// What a server or a cinematic asks to show; null subtitle for none, duration 0 for the default.
struct GmLabelRequest {
    const uint16_t * title;
    const uint16_t * subtitle;
    uint32_t         subtitleFlag;  // nonzero: the subtitle's own style
    float            duration;
    uint32_t         colour;        // sent to both texts
};

// The label frame's creation parameter.
struct GmLabelParams {
    const uint16_t * title;
    const uint16_t * subtitle;
    uint32_t         subtitleStyle;  // 8 or 9 (the title always takes 10)
    uint32_t         colour;
    float            delay, duration, fade;
};

// Fades out the open labels, then creates the new one.
void GmLabelCreate(FrameId parent, uint32_t childId, const GmLabelParams & params);
void GmLabelShow(FrameId parent, uint32_t childId, const GmLabelRequest & request);
// The current map's name and the kind of place it is, as the view shows it on entry.
void GmLabelShowMapTitle(FrameId parent);
// Fades out every open label within a second.
void GmLabelClearAll();
void GmLabelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
