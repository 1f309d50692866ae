// Character effects: the notifications they post for the windows, with their records, and the
// typed queue operations of the agent-view API. Each operation writes what the character record
// takes at once (whether or not the agent has a view) and queues the effect on the agent's view.
#pragma once
#include <cstdint>

constexpr uint32_t UI_MSG_AGENT_STATE_BYTE   = 0x1000000A;
constexpr uint32_t UI_MSG_AGENT_DAMAGE_TAKEN = 0x1000000B;
constexpr uint32_t UI_MSG_AGENT_DAMAGE_FLASH = 0x1000001F;

// The shown colours of a health change.
constexpr uint32_t AV_CHAR_COLOR_HEAL   = 0xFF00FFFF;
constexpr uint32_t AV_CHAR_COLOR_ENEMY  = 0xFFFFFF00;
constexpr uint32_t AV_CHAR_COLOR_DAMAGE = 0xFFFF8080;

// The effect the character client's allegiance change queues.
constexpr uint32_t AV_CHAR_EFFECT_ALLEGIANCE = 8;

// Health-change flags of effect 2 and effect 11.
constexpr uint32_t AV_DAMAGE_RECORD_KEPT = 0x2, AV_DAMAGE_KNOCKDOWN = 0x10000, AV_DAMAGE_IMPACT_SHOWN = 0x20000;
constexpr uint32_t AV_BAR_CHANGE_NO_NUMBER = 0x1;

struct AvCharStateByteRecord {
    uint32_t agent;
    uint32_t value;
};
static_assert(sizeof(AvCharStateByteRecord) == 8);

// Points lost (positive) and the skill that took them.
struct AvCharDamageRecord {
    int32_t  points;
    uint32_t skill;
};
static_assert(sizeof(AvCharDamageRecord) == 8);

struct AvCharDamageFlashRecord {
    uint32_t color;
    uint32_t count;
};
static_assert(sizeof(AvCharDamageFlashRecord) == 8);

// UI_MSG_CHAR_VALUES70 (the character client's notice).
struct AvCharValues70Record {
    float    a;
    float    b;
    uint32_t agent;
};
static_assert(sizeof(AvCharValues70Record) == 12);

// The effect types by their parameters (see the view's ApplyEffect); the agent is checked by the caller.
void AvCharQueueAura(uint32_t agent, uint32_t aura, uint32_t on);
void AvCharQueueValues70(uint32_t agent);
void AvCharQueueDamage(uint32_t agent, uint32_t source, float delta, uint32_t skill, uint32_t flags);
void AvCharQueueStateByte(uint32_t agent, uint32_t value);
void AvCharQueuePoints(uint32_t agent, uint32_t kind, uint32_t colorKind, uint32_t amount);
void AvCharQueueTypeByte(uint32_t agent, uint32_t type);
void AvCharQueueHitReaction(uint32_t agent, uint32_t subject, uint32_t kind);
void AvCharQueueGhost(uint32_t agent, uint32_t value, uint32_t effect);
void AvCharQueueGroundGhost(float x, float y, uint32_t plane, uint32_t value, uint32_t effect, uint32_t scale,
                            uint32_t value2);
void AvCharQueueBarDelta(uint32_t agent, uint32_t source, uint32_t bar, float delta, uint32_t skill, uint32_t flags);
void AvCharQueueBarCap(uint32_t agent, uint32_t bar, float cap, float rate);
void AvCharQueueNumber(uint32_t agent, uint32_t number);
void AvCharQueueBarMax(uint32_t agent, uint32_t bar, uint32_t max);
void AvCharQueueValueRate(uint32_t agent, uint32_t bar, float rate);
void AvCharQueueEnergy(uint32_t agent, uint32_t bar, float delta);
// `whole`: effect 17 (every reported flag counts as changed), else effect 18.
void AvCharQueueStateFlags(uint32_t agent, uint32_t flags, bool whole);
void AvCharQueueKnockdown(uint32_t agent, float seconds);
