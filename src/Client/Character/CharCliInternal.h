// Helpers shared by the character client's files.
#pragma once
#include "Client/Character/CharCliModel.h"
#include "Engine/Frame/Frame.h"

#include <cmath>

constexpr AgPosition CHARCLI_NO_POSITION = {{INFINITY, INFINITY, 0, 0}};

// Owned encoded texts: empty for none.
void             CharCliSetText(std::vector<uint16_t> * text, const uint16_t * words);
const uint16_t * CharCliText(const std::vector<uint16_t> & text);
// An encoded text from the server, or null (logged) when it is not one.
const uint16_t * CharCliEncoded(const char operation[], const wchar_t * text);
bool             CharCliIsNpcIdentity(uint32_t identity);
bool             CharCliIsPlayerIdentity(uint32_t identity);
// The info of an identity from the server; an entry it never defined reads as empty (logged).
const CharCliCharacterInfo * CharCliFindInfo(uint32_t identity);
// The agent's minion, extra and henchman data go (message 62 and a removed player's agent).
void             CharCliRemoveAgentData(AgentId agent);
// The record's agent turns toward the target when both stand apart and the record may turn.
void             CharCliFaceAgent(CCharCliCharacter * record, AgentId target);
// The optional-entry payload: entry {4, a, b, c}, or none when all three are 0.
void             CharCliPostOptionalEntry(uint32_t message, uint32_t a, uint32_t b, uint32_t c);
// The agent's attributes, buffs, pet entry and skill bar go with its character data.
void             CharCliAttribRemoveAgent(AgentId agent);
void             CharCliBuffRemoveAgent(AgentId agent);
void             CharCliPetRemoveAgent(AgentId agent);
void             CharCliSkillBarRemoveAgent(AgentId agent);
// After the agent's professions changed: which attributes it has.
void             CharCliAttribRecompute(AgentId agent);
// The skill's effect models start loading (skill ids outside the table are logged).
void             CharCliSkillPreloadEffects(uint32_t skill);
// The commander messages for a pet (after the heroes had them).
void             CharCliPetCommand98(AgentId agent, uint32_t aiMode);
void             CharCliPetCommand99(AgentId agent, uint32_t target);
// Heroes: typed value 37 for an active hero; the agent's removal deactivates its hero quietly.
void             CharCliHeroSetLevel(AgentId agent, uint32_t level);
void             CharCliHeroRemoveAgent(AgentId agent);
// Look number 0 clears the pool hero's stored parts and colours; false (logged) without the hero.
bool             CharCliHeroStoreLook(uint32_t hero, uint32_t look);
// Whether the point lies inside the current map's rectangle (right and bottom edges outside).
bool             CharCliInMapRect(float x, float y);
// The agent's extra entry, grown on demand; null (logged) for ids outside the agent model's range.
CharCliAgentExtra * CharCliGetExtra(const char operation[], AgentId agent);
