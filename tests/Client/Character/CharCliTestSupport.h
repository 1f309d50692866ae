// What the character-client tests share: the game-model bench with the character notifications
// and the agent view's calls as text, the game connection's records, a walkable map, and short
// ways to define NPCs and players and to create their character agents.
#pragma once
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliPeers.h"
#include "Support/GameModelBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

constexpr uint32_t CHAR_TEST_TEAM = 0x74656131;  // 'tea1'
constexpr uint32_t CHAR_TEST_OTHER_TEAM = 0x74656132;
// The test context's millisecond clock at the start, honoured after TimeUseThreadClocks.
constexpr uint32_t CHAR_TEST_CLOCK = 5000;

// "NAME word word ..." for the character notifications; empty for others.
std::string CharCliTestFormat(uint32_t message, const void * record);

class CharCliTest : public testing::Test {
protected:
    CharCliTest();
    ~CharCliTest() override;

    // NPC entry n with the info flags; its name "npc<n>".
    void DefineNpc(uint32_t n, uint32_t infoFlags = 0);
    // Player n with its agent (0: none) and the info flags; its name "player<n>".
    void AddPlayer(uint32_t n, AgentId agent, uint32_t infoFlags = 0);
    // A standing character agent at (x, y) facing +x, created on both clocks and delivered.
    void Create(AgentId agent, uint32_t identity, float x = 100.0f, float y = 100.0f, uint32_t team = CHAR_TEST_TEAM);
    void Remove(AgentId agent);
    // Player n on agent as the local player: its entry, the agent, event 2 with bit 0.
    CCharCliCharacter * MakeOwn(uint32_t n, AgentId agent, float x = 100.0f, float y = 100.0f);
    void Notify(AgentId agent, uint32_t bits);
    // The mission client's instance kind, the own player number and a team record (index, key) as
    // its messages set them (message 414 for the first two).
    void SetInstance(uint32_t kind, uint32_t player);
    void SetInstanceKind(uint32_t kind);
    void SetPlayerNumber(uint32_t n);
    void AddTeam(uint32_t index, uint32_t key);
    // Item id in the item client (made or changed) with its type byte and model file.
    void MakeItem(uint32_t id, uint32_t type, uint32_t model);
    // The records sent on the game connection since the last call, as "code word ...".
    Lines Sent();
    Lines Take() { return m_bench.Take(); }
    CharCliDevPeers & Peers() { return CharCliDevGetPeers(); }

    CGameModelBench m_bench;
};

// Float words as the requests carry them.
std::string CharTestFloat(float value);
// An encoded text holding the literal (the NPC names and the name override are encoded texts).
const uint16_t * CharTestText(const wchar_t * literal);
bool CharTestSameText(const uint16_t * a, const uint16_t * b);
