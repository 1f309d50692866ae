// What every entry point of the agent-view API shares: the development call line and the refusal
// of values the servers may send but the views cannot take.
#pragma once
#include <cstdint>

// The call as a development line "Name(arg, ...)" (printf format); nothing in shipping builds.
void AvApiTrace(const char format[], ...);
// A level-2 line naming the entry point and the agent.
void AvApiRefuse(const char entry[], uint32_t agent);
// False, with the refusal line, for an agent at or above the id limit.
bool AvApiAgentValid(const char entry[], uint32_t agent);
// The agent's view of the kind for an entry that needs one; null, with the refusal line, without.
class CAgentView;
CAgentView * AvApiRequireView(const char entry[], uint32_t agent, uint32_t kind);
// The agent's character view; null when it has none or the id is refused.
class CCharView;
CCharView * AvApiCharView(const char entry[], uint32_t agent);
// False, with the refusal line, for agent 0 too: the entries that concern one character.
bool AvApiAgentGiven(const char entry[], uint32_t agent);
// Flight and activation times the servers may send (0-60 seconds).
bool AvApiSeconds(float value);
// A projectile's target point, flight time (float bits) and effect as the servers may send them.
struct AgPosition;
bool AvApiProjectileValid(const AgPosition * point, uint32_t flightBits, uint32_t effect);
// Between the agent view's start and its end.
bool AvApiRunning();
