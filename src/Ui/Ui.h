// UI shell: the services the application shell calls.
#pragma once
#include <cstdint>

struct LogCapture;
struct MainStartParams;

// UI start-up (device, language, fonts, form file, frame framework); 0 on failure,
// which the UI reports itself.
int  UiInitialize(LogCapture ** startupCapture, const MainStartParams * params);
// Creates the root frame.
void UiCreateRoot();
void UiShutdown();
// Caps the frame rate at the request (0: the default of 400), lowered by the "fps" option or
// else the FpsLimit preference, and lifted when vertical sync paces the frames.
void UiLimitFrameRate(uint32_t fps);
// The cap those give: 15 to 400, or 0 for none.
uint32_t UiFrameRateCap(uint32_t requested, uint32_t fpsOption, int32_t fpsLimit, uint32_t refresh, bool vsync);
// The {value, stored code} pairs of a value preference with a mapping list (flattened, count
// in pairs): the tournament window's for index 0, the skill list's for the others.
void UiGetPrefMappingList(uint32_t valueIndex, const uint32_t ** pairs, uint32_t * count);
