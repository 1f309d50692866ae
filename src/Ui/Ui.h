// UI shell: the services the application shell calls.
#pragma once
#include <cstdint>

struct MainStartParams;

// UI start-up (UI context, device and video-card check, frame framework, languages, start
// settings, fonts, styles, mark-up art, form file). 0 on failure, which the UI has reported
// itself, ending the application context: the caller just returns.
int  UiInitialize(const MainStartParams * params);
// Creates the root frame.
void UiCreateRoot();
// Undoes UiInitialize; only after it succeeded.
void UiShutdown();
// Caps the frame rate at the request (0: the default of 400), lowered by the "fps" option or
// else the FpsLimit preference, and lifted when vertical sync paces the frames.
void UiLimitFrameRate(uint32_t fps);
// The cap those give: 15 to 400, or 0 for none.
uint32_t UiFrameRateCap(uint32_t requested, uint32_t fpsOption, int32_t fpsLimit, uint32_t refresh, bool vsync);
// The {value, stored code} pairs of a value preference with a mapping list (flattened, count
// in pairs): the tournament window's for index 0, the skill list's for the others.
void UiGetPrefMappingList(uint32_t valueIndex, const uint32_t ** pairs, uint32_t * count);
