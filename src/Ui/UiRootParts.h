// Inside the root frame: the pieces its procedure hands messages to.
#pragma once
#include "Engine/Frame/Frame.h"

namespace IUiRoot {

// The web-page confirmation: the broadcast, and the box's buttons and end.
void OpenUrlAsked(FrameId root, const char url[]);
void UrlBoxNotified(FrameId box, uint32_t code);
// Opens at once: minimises a full-screen window first, then tells every listener.
void OpenUrlNow(const char url[]);

// Timer 0 (rating image) and timer 1 (play-time reminder).
void RatingTimer(FrameId root);
void ReminderTimer();
constexpr uint32_t TIMER_RATING = 0, TIMER_REMINDER = 1, TIMER_GRAPHS = 2;
constexpr float    REMINDER_SECONDS = 300;

// Shift+F10: the performance graphs, made on first use and kept until the root goes.
void ToggleDebugDraw(FrameId root);
void SampleGraphs(FrameId root);
void DestroyGraphs(FrameId root);
bool DebugDrawOn();

// Development builds: each creation step as it starts.
void Trace(uint32_t step, const char name[]);

} // namespace IUiRoot
