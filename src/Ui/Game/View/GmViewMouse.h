// Mouse input that no HUD element takes: camera look, walking, selecting and acting on agents.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Game/Labels/At.h"

#include <cstdint>

// UI_MSG_SELECT_PLAYER carries {flags, player number}, UI_MSG_SELECT_AGENT {flags, agent}. Flags:
// 2 clicked in the world, 1 repeated (with 2), 4 select only.
constexpr uint32_t GM_CLICK_REPEATED = 1, GM_CLICK_WORLD = 2, GM_CLICK_SELECT_ONLY = 4;

void GmViewMouseSubscribe(FrameId view);
// Takes the mouse messages and the selection notifications; true when it took the message.
bool GmViewMouseMessage(const FrameMsg * msg, uintptr_t data);

void GmViewStoreMouse(const Vec2 & position, bool hoverPick, bool hoverButton);
// A left click on the world at the frame's projection point.
void GmViewClickWorld(FrameId frame, const Vec2 & point, bool repeated, uint32_t modifiers);
void GmViewSelectAgent(uint32_t agent, uint32_t player);
void GmViewActOnAgent(uint32_t agent, bool attack, uint32_t clickFlags);
void GmViewClickHint();
bool GmApiIsObservablePlayer(uint32_t player);
bool GmApiIsObservableAgent(uint32_t agent);
// No player's agent, or the player's character is dead.
bool GmViewPlayerPassive();
