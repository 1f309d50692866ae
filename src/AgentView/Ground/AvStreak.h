// Streaks: fading ribbons left behind by a moving model (a swung weapon, a projectile) between
// the two points of its streak key point pair.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Model/Model.h"

#include <cstddef>
#include <cstdint>

using HStreak = HandleRec *;

constexpr uint32_t AV_STREAK_KINDS = 12;
constexpr uint32_t AV_STREAK_KEY_POINTS = 0x5D820664;
constexpr float    AV_STREAK_MAX_DURATION = 60.0f;
// Created and kept by the streak list; no handle is returned.
constexpr uint32_t AV_STREAK_NO_HANDLE = 0x2;

// Null without a model, a duration that is not above 0, or a model without both points of the
// pair; a kind above 11, a duration of 60 s or more or not finite are refused with a level-2
// line. Closing the handle leaves the streak to fade out.
HStreak AvStreakCreate(uint32_t kind, HModel model, float duration, uint32_t flags);
// A streak the caller does not keep (a weapon's trail, a projectile's).
void    AvStreakAttach(HModel model, uint32_t kind, float seconds);
// Each frame in the draw pass: segments fade and new ones are made; true when models were added.
bool    AvStreakDraw(ModelRenderList * models, float elapsed);
void    AvStreakShutdown();
// Streak objects alive (in the list or held by a handle).
size_t  AvStreaksLive();

#ifdef OV_DEV
// Test seams: the streak's dynaset and its segment slots.
HandleRec * AvStreakDevDynaset(HStreak streak);
uint32_t    AvStreakDevSlots(HStreak streak);
#endif
