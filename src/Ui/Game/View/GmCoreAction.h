// What the player can do to another agent of the world: the six actions, the rule choosing the
// default one, their runs and the list the agent's action menu offers.
#pragma once
#include <cstdint>
#include <vector>

enum GmCoreAction : uint32_t {
    GM_CORE_ATTACK = 0,
    GM_CORE_APPROACH = 1,
    GM_CORE_TALK = 2,
    GM_CORE_PICK_UP = 3,
    GM_CORE_TRADE = 4,
    GM_CORE_USE = 5,
    GM_CORE_NONE = 6,
};
// The menu's item values: 24 + action, and the closing entry.
constexpr uint32_t GM_CORE_ITEM_FIRST = 24;
constexpr uint32_t GM_CORE_ITEM_CLOSE = 3;

// Broadcast by the trade action with the agent.
constexpr uint32_t UI_MSG_TRADE_REQUEST = 0x100001B3;

// The agent must exist.
uint32_t GmCoreActionDefault(uint32_t agent);
// Action 0-5 on an existing agent; the call key adds the call unless noCall.
void     GmCoreActionRun(uint32_t action, uint32_t agent, bool noCall);
// The closing entry: calls the agent to the party.
void     GmCoreActionClose(uint32_t agent);
bool     GmCoreActionWeaponFlag();
// A key bound to key action 148 is down (never while observing).
bool     GmIsCallKeyHeld();
// The menu's item values for the agent, default first.
void     GmCoreActionBuildList(uint32_t agent, std::vector<uint32_t> * items);
