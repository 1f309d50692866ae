// The in-game view's reactions to the game model's notifications: one row per notification, each
// part of the view keeping its own rows. The view subscribes to every row on create.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>
#include <span>

struct GmViewNotice {
    uint32_t message;
    void (*react)(FrameId view, uintptr_t data, uintptr_t result);
    // Seen by the view's other parts too (a preference change, say).
    bool shared;
};

std::span<const GmViewNotice> GmViewNoticesWorld();
std::span<const GmViewNotice> GmViewNoticesHud();
std::span<const GmViewNotice> GmViewNoticesChat();
std::span<const GmViewNotice> GmViewNoticesPrefs();

// Every row's notification, the developer skill events while their echo is on, then the frame
// broadcasts the view runs on.
void GmViewSubscribe(FrameId view);
// True when a row took the notification and nobody else wants it.
bool GmViewNotifyMessage(FrameId view, uint32_t message, uintptr_t data, uintptr_t result);

// The developer skill events that the echo turns into chat lines.
constexpr uint32_t GM_SKILL_EVENT_FIRST = 0x10000023, GM_SKILL_EVENT_LAST = 0x10000027;
bool GmViewIsSkillEvent(uint32_t message);
void GmViewEchoSkillEvent(uint32_t message, uintptr_t data);

// The error text (child 4): shown at once, faded out by timer 0.
constexpr uint32_t GM_VIEW_TIMER_ERROR = 0;
void GmViewShowError(FrameId view, const uint16_t * text);
void GmViewOnErrorTimer(FrameId view);
