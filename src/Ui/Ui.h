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
