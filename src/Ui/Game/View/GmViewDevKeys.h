// The developer keys the server grants with map flag 3, and the post-processing presets that one
// of them and the character value notice apply.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

constexpr uint32_t GM_POST_PRESETS = 9;

// True when the key (with data word 6) is one of the developer keys; asserts map flag 3.
bool GmViewOnDevKey(FrameId view, uint32_t key, uint32_t data);
bool GmViewOnDevKeyEnd(FrameId view, uint32_t key, uint32_t data);
// Preset 0..8 blended in at strength s (0..1).
void GmPostPreset(uint32_t preset, float strength);
// The developer keys' own state back to the start (every create).
void GmViewDevKeysReset();
