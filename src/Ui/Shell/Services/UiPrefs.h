// Preferences as the UI reads and stores them at start-up and for the frame cap. A playback loads
// none: there numbers read as 0, the others as their defaults, and nothing is stored.
#pragma once
#include "App/PrApi.h"

constexpr PrefEnumId PREF_UI_SCALE = 6;

// The graphics settings the options pages store.
constexpr PrefEnumId   PREF_MULTI_SAMPLE = 1, PREF_REFLECTIONS = 2, PREF_SHADER_QUALITY = 3, PREF_SHADOW_QUALITY = 4,
                       PREF_TERRAIN_QUALITY = 5, PREF_FPS_LIMIT = 7;
constexpr PrefValueId  PREF_FULLSCREEN_GAMMA = 8, PREF_REFRESH = 13, PREF_TEXTURE_LOD = 22, PREF_TEX_FILTER_MODE = 23,
                       PREF_SCREEN_BORDERLESS = 38;
constexpr PrefNumberId PREF_POST_PROCESS = 44, PREF_WINDOWED = 46, PREF_VERTICAL_SYNC = 65, PREF_PLAYER_RESOLUTION = 82,
                       PREF_NO_LOD = 84;

// The general settings: the spoken language following the text language, the camera, the
// combat texts' scale and the clock.
constexpr PrefNumberId PREF_LANGUAGE_AUDIO_MATCH_TEXT = 19;
constexpr PrefValueId  PREF_FLOATER_SCALE = 7, PREF_CAMERA_FOV = 36, PREF_CAMERA_ROTATION_SPEED = 37, PREF_CLOCK_MODE = 40;

uint32_t UiPrefNumber(PrefNumberId id);
uint32_t UiPrefValue(PrefValueId id);
int32_t  UiPrefEnum(PrefEnumId id);
void     UiPrefSetNumber(PrefNumberId id, uint32_t value);
void     UiPrefSetValue(PrefValueId id, uint32_t value);
void     UiPrefSetEnum(PrefEnumId id, int32_t value);
