// The hero and pet commander windows (registry kinds 0-6 and 30-37) and the broadcasts they and the
// in-game view exchange about them.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

enum : uint32_t {
    UI_MSG_AGENT_COMMANDER_CLOSING = 0x10000181,  // data: the agent
    UI_MSG_AGENT_COMMANDER_IS_OPEN = 0x10000182,  // {agent, pointer to the answer}
    UI_MSG_AGENT_COMMANDER_SET     = 0x10000183,  // data: the agent
    UI_MSG_HERO_ORDER_CHANGED      = 0x10000184,  // data: the agent
    UI_MSG_QUERY_ENTRY_FLAGS       = 0x100001A4,  // {agent, value answered in place}
    UI_MSG_OPEN_HERO_COMMANDER     = 0x100001A8,  // data: the hero id
    UI_MSG_TOGGLE_HERO_COMMANDER   = 0x100001A9,  // data: the hero id
    UI_MSG_CLOSE_PET_COMMANDER     = 0x100001AA,  // data: the pet
    UI_MSG_PET_COMMANDER_CLOSING   = 0x100001AB,  // data: the pet
    UI_MSG_PET_COMMANDER_IS_OPEN   = 0x100001AC,  // {pet, pointer to the answer}
    UI_MSG_OPEN_PET_COMMANDER      = 0x100001AD,  // data: the pet
    UI_MSG_PET_COMMANDER_OPENED    = 0x100001AE,  // data: the pet
    UI_MSG_CLOSE_HERO_COMMANDER    = 0x100001AF,  // data: the hero id
    UI_MSG_TOGGLE_PET_COMMANDER    = 0x100001B0,  // data: the pet
};

// {agent, answer}: a commander of the agent writes 1 into the answer.
struct GmCmdOpenQuery {
    uint32_t   agent;
    uint32_t * answer;
};

// Commands of the windows and their buttons.
constexpr uint32_t GM_CMD_SET_AGENT = 70;  // the agent (the pet window: answers its pet)
constexpr uint32_t GM_CMD_SET_MODE = 71;   // a mode button's mode; the skill bar's agent

// The hero commander window (created with agent 0, then given its hero by GM_CMD_SET_AGENT) and
// its buttons.
void GmAgentCommanderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmAgentCmdModeBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmAgentCmdTargetBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// A character view (kind 219) whose status is 2 or 3.
bool GmAgentCmdIsTargetable(uint32_t agent);
// The name of a target or selection: its character name for a character view, else text 704.
const uint16_t * GmAgentCmdTargetName(uint32_t agent);

// The pet commander window (created with the pet as its parameter) and its mode buttons (created
// with their mode).
void GmPetCommanderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmPetCmdModeBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// A commander's two effect rows given their icon sizes and hung below the window, the second
// nearest to it.
void GmCmdHangEffectRows(FrameId effects, FrameId below, float width, uint32_t effectsIcon, uint32_t belowIcon);

// The art of the buttons.
constexpr uint32_t GM_CMD_ART_MODES = 265563, GM_CMD_ART_TARGET = 265564, GM_CMD_ART_HOVER = 152636,
                   GM_CMD_ART_PET_MODES = 283999;
