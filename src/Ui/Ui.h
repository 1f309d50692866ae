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
// Applies the frame-rate cap: fps, or the UI's default when 0.
void UiLimitFrameRate(uint32_t fps);
// The {value, stored code} pairs of a value preference with a mapping list (flattened, count
// in pairs): the tournament window's for index 0, the skill list's for the others.
void UiGetPrefMappingList(uint32_t valueIndex, const uint32_t ** pairs, uint32_t * count);
