// Timed ground decals: map overlays that show, fade in, fade out and go by the age table of
// their kind.
#pragma once
#include "Engine/Map/Map.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t AV_DECAL_KINDS = 2;

// The list starts empty; the shut-down closes every decal's overlay.
void   AvDecalInitialize();
void   AvDecalShutdown();
// Ages every decal by the elapsed seconds and applies its kind's table.
void   AvDecalUpdate(float elapsed);
// Takes the overlay as a decal of kind 0 or 1, hidden until its show time.
void   AvDecalAdd(uint32_t kind, HMapOverlay overlay);
size_t AvDecalCount();
