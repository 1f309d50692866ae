// The overhead labels over the world's agents: the system's start and stop, the per-frame pass
// that places and stacks them, and the procedures of the label frames the in-game view makes.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Child ids of the labels: a base plus the agent id, which stays below AT_AGENT_LIMIT.
constexpr uint32_t AT_CHILD_FLOAT = 0x1000000;
constexpr uint32_t AT_CHILD_MONOLOG = 0x2000000;
constexpr uint32_t AT_CHILD_NAME = 0x3000000;
constexpr uint32_t AT_CHILD_PARTY = 0x4000000;
constexpr uint32_t AT_AGENT_LIMIT = 0x1000000;
// The name plates' frame style.
constexpr uint32_t AT_NAME_STYLE = FR_STYLE_SIZE_LAYOUT;

// Broadcast by a clickable label: {flags (2, or 3 with modifier key 0), agent} on a click, the
// agent (0 on leaving) while the pointer is over it.
constexpr uint32_t UI_MSG_SELECT_AGENT = 0x100000B1;
// The same for the agent of a player: {flags, player number}; flag 4 selects without acting.
constexpr uint32_t UI_MSG_SELECT_PLAYER = 0x100001B2;
constexpr uint32_t UI_MSG_LOCK_AGENT = 0x10000185;
// Each takes every floating label of the agent {agent} away, of all three kinds.
constexpr uint32_t UI_MSG_AGENT_FLOAT_TEXT_REMOVE = 0x1000000E;
constexpr uint32_t UI_MSG_AGENT_FLOAT_VALUE_REMOVE = 0x10000010;
constexpr uint32_t UI_MSG_AGENT_FLOAT_MESSAGE_REMOVE = 0x10000012;
// The agent's speech bubble goes {agent}.
constexpr uint32_t UI_MSG_AGENT_BUBBLE_REMOVE = 0x10000018;
// A name plate's new request (the in-game view's forward of the tag update).
constexpr uint32_t UI_MSG_AGENT_NAME_SET = 0x1000001C;

// A speech bubble's request: no life time takes it from the text; `shorten` cuts long lines.
struct AtSpeechRequest {
    uint32_t         agent;
    const uint16_t * text;
    uint32_t         lifeMs;
    uint32_t         shorten;
};

struct AtSelectRecord {
    uint32_t flags;
    uint32_t agent;
};

// Once each when the in-game view is created and when it goes.
void AtInitialize();
void AtShutdown();
// Once per drawn frame, under the frame's view and projection matrices.
void AtUpdate();
// The name plate: the creation parameter is the agent view's tag record (AvTagRecord).
void AtNameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The speech bubble: the creation parameter is an AtSpeechRequest.
void AtMonologProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The floating text: the creation parameter is the agent view's float text record.
void AtFloatProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
