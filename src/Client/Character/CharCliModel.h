// The character client's model: the NPC and player tables with the identities of character
// agents, the per-agent records and states, morale, the observer, professions and scores. The
// parts live in their own headers; this one adds the queries of identities and agent states.
#pragma once
#include "Client/Character/CharCliAgentRecords.h"
#include "Client/Character/CharCliCharacter.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharPool.h"
#include "Engine/Agent/Agent.h"

#include <cstdint>
#include <vector>

// Identities and tables. Player and NPC numbers from callers must lie inside the tables.
const CharCliCharacterInfo * CharCliGetCharacterInfo(uint32_t identity);
// Whether the identity names an entry of the NPC or player table.
bool                         CharCliHasCharacterInfo(uint32_t identity);
const CharCliCharacterInfo * CharCliCharacterGetInfo(AgentId agent);
const CharCliCharacterInfo * CharCliCharacterGetInfoFull(AgentId agent);
const CharCliCharacterInfo * CharCliMinionGetInfo(AgentId agent);
bool                         CharCliIsMinionAgent(AgentId agent);
AgentId                      CharCliGetPlayerAgent(uint32_t n);
const CharCliCharacterInfo * CharCliGetPlayerInfo(uint32_t n);
const wchar_t *              CharCliGetPlayerName(uint32_t n);
const wchar_t *              CharCliLookupPlayerName(uint32_t n);
const uint16_t *             CharCliGetPlayerNameText(uint32_t n);
// A copy of a valid encoded text whose player-number parameters hold the players' name texts.
const uint16_t *             CharCliReplacePlayerNames(const uint16_t * text);
uint32_t                     CharCliFindPlayerByName(const wchar_t * name);
const CharCliCharacterInfo * CharCliGetObservedPlayerInfo(uint32_t n);
uint32_t                     CharCliGetPlayerWord12(uint32_t n);
// The agent view's name for the same title number (byte 48 of the player record).
inline uint32_t              CharCliGetPlayerWord48(uint32_t n) { return CharCliGetPlayerWord12(n); }
bool                         CharCliPlayerHasCharacterFlag11();
AgentId                      CharCliGetPlayerAgentId();
const uint16_t *             CharCliGetOwnNameOverride();
const uint16_t *             CharCliCharacterGetName(AgentId agent);
uint32_t                     CharCliGetAgentAllegiance(AgentId agent);
bool                         CharCliIsAllegianceFriendly(uint32_t allegiance);
bool                         CharCliIsValidTarget(uint32_t targetClass, AgentId agent);
// The agent's record when it is a character, else null.
CCharCliCharacter *          CharCliFindCharacter(AgentId agent);

// Agent states, morale, the observer, professions and scores.
CharCliAgentState * CharCliGetAgentState(AgentId agent);  // grows the table
void     CharCliAgentStateApply158(CharCliAgentState * state, float value, float rate);
void     CharCliAgentStateApplyValue(CharCliAgentState * state, uint32_t type, uint32_t value);
void     CharCliAgentStateApplyState(CharCliAgentState * state, uint32_t type, float value);
void     CharCliAgentStateSetFlags(CharCliAgentState * state, uint32_t flags);
void     CharCliMoraleSet(AgentId agent, int32_t value);
int32_t  CharCliMoraleGet(AgentId agent);
void     CharCliObserverReset(CCharCliObserver * observer);
void     CharCliObserveAgent(AgentId agent);
void     CharCliObserveMarker(uint32_t marker);
void     CharCliObserverUpdate();
bool     CharCliObserverFindParty(uint32_t team, uint32_t * index);
void     CharCliPlayerObserverSet(CharCliPlayerRecord * record, uint32_t a, uint32_t b);
void     CharCliProfessionSet(AgentId agent, uint32_t primary, uint32_t secondary, uint32_t flag);
void     OnProfessionSecondaryBits(AgentId agent, uint32_t bits);
uint32_t CharCliProfessionGetPrimary(AgentId agent);
uint32_t CharCliProfessionGetSecondary(AgentId agent);
uint32_t CharCliProfessionGetSecondaryBits(AgentId agent);
uint32_t CharCliProfessionGetFlag(AgentId agent);
bool     CharCliProfessionHas(AgentId agent, uint32_t profession);
void     CharCliProfessionRemove(AgentId agent);
// False (logged) when the message breaks the index or word-count rule; the table is then unchanged.
bool     CharCliScoresSet(uint32_t samples, uint32_t rowMask, uint32_t wordCount, const uint32_t words[]);
bool     CharCliScoresAppend(uint32_t index, uint32_t rowMask, uint32_t wordCount, const uint32_t words[]);
// The next row at or after the iterator that holds entries (the iterator moves past it); false at the end.
bool     CharCliScoreEnumRows(uint32_t * iterator, uint32_t * row);
void     CharCliScoreGetColumn(uint32_t row, uint32_t column, std::vector<uint32_t> * out);
