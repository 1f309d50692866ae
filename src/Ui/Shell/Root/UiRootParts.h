// Inside the root frame: the pieces its procedure hands messages to.
#pragma once
#include "Client/Character/CharCliModel.h"
#include "Client/Communication/CommCli.h"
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

// The chat notifications, subscribed once a session runs, into the chat log.
constexpr uint32_t CHAT_MESSAGES[] = {UI_MSG_CHAT_PLAYER, UI_MSG_CHAT_AGENT, UI_MSG_CHAT_NAMED, UI_MSG_CHAT_PLAYER97};
void FeedChat(uint32_t message, uintptr_t data);

// Development builds: each creation step as it starts.
void Trace(uint32_t step, const char name[]);
// Development builds: "UiRoot: NAME is frame N" and the frame's placements, for the checks on the
// screen; nothing in other builds.
void TracePlace(FrameId frame, const char name[]);

} // namespace IUiRoot
