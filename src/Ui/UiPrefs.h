// Preferences as the UI reads and stores them at start-up and for the frame cap. A playback loads
// none: there numbers read as 0, the others as their defaults, and nothing is stored.
#pragma once
#include "App/PrApi.h"

constexpr PrefEnumId PREF_UI_SCALE = 6;

uint32_t UiPrefNumber(PrefNumberId id);
uint32_t UiPrefValue(PrefValueId id);
int32_t  UiPrefEnum(PrefEnumId id);
void     UiPrefSetNumber(PrefNumberId id, uint32_t value);
void     UiPrefSetValue(PrefValueId id, uint32_t value);
