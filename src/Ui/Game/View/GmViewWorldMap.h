// The world map overlay over the in-game view (child 133) and the prompt that leaves observing.
#pragma once
#include "Engine/Frame/Frame.h"

// The overlay's states, in its user data; fading out ends with its destruction.
enum GmWorldMapState : uint32_t {
    GM_WORLD_MAP_FADING_IN = 0,
    GM_WORLD_MAP_FADING_OUT = 1,
    GM_WORLD_MAP_SHOWN = 2,
};
// The view's timer that ends the overlay's fade-in.
constexpr uint32_t GM_VIEW_TIMER_WORLD_MAP = 1;
constexpr float    GM_WORLD_MAP_FADE_SECONDS = 0.3f;
constexpr uint32_t GM_CHILD_LEAVE_OBSERVER = 87;

void GmViewToggleWorldMap(FrameId view);
void GmViewShowWorldMap(FrameId view, bool show);
// Timer 1: the overlay covers the world, the HUD steps back.
void GmViewOnWorldMapShown(FrameId view);
// True while the overlay is fully shown.
bool GmViewWorldMapCovers(FrameId view);
void GmViewOpenLeaveObserverPrompt(FrameId view);
