// World map, quest and score panels: what the in-game view calls.
#pragma once
#include "Engine/Frame/Frame.h"

// The in-game registry's world map, quest log and score chart windows, empty dialog frames until
// they are built.
void GmMapWindowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void QuestLogProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ScoreChartTopProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The score summary: message 70 updates it.
void ScoreSummaryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The world map overlay: message 70 with 1 or 0 shows or hides its content; its parent closes it
// on the overlay's notification GM_MAP_WORLD_CLOSE.
constexpr uint32_t GM_MAP_WORLD_SHOW = 70;
constexpr uint32_t GM_MAP_WORLD_CLOSE = 6;
void GmMapWorldProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Whether the current map uses its own bounds instead of the world-map region: none does yet.
bool GmMapUsesLocalBounds();
// A square icon model from -0.5 to 0.5 over the art file's texture, in content layer 6.
HandleRec * GmMapCreateIconModel(uint32_t file);
