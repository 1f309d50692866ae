// Preferences as the UI reads them at start-up and for the frame cap. A playback loads none:
// there numbers read as 0 and the others as their defaults.
#pragma once
#include "App/PrApi.h"

uint32_t UiPrefNumber(PrefNumberId id);
uint32_t UiPrefValue(PrefValueId id);
int32_t  UiPrefEnum(PrefEnumId id);
