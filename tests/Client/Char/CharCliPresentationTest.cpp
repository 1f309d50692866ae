// Look overrides, custom names, the effect list and the removal of an agent's character data.
#include "CharCliTestSupport.h"
#include "Client/CharCli.h"

namespace {

using CharCliPresentation = CharCliTest;

// Sends effect, name and appearance messages for single agents and checks which of them post a
// notification and what they leave in the context. The stored values matter as much as the posted
// lines, because some messages are kept without any notification.
TEST_F(CharCliPresentation, EffectListKeepsOneEntryPerAgent) {
    CharCliOnEffectListSet(4, 7);
    CharCliOnEffectListSet(5, 8);
    CharCliOnEffectListSet(4, 9);
    EXPECT_EQ(Take(), (Lines{"EFFECT148 [4 7]", "EFFECT148 [5 8]", "EFFECT148 [4 9]"}));
    // The second message for agent 4 replaces 7 by 9 in place, though it is posted like a new one.
    EXPECT_EQ(CharCliGetContext()->effectList.size(), 2u);
    EXPECT_EQ(CharCliEffectListFind(4), 9u);
    CharCliOnAgentCharacterRemove(4);
    CharCliOnAgentCharacterRemove(4);
    // 0 stands for no entry; agent 5 keeps its own.
    EXPECT_EQ(CharCliEffectListFind(4), 0u);
    EXPECT_EQ(CharCliEffectListFind(5), 8u);
}

TEST_F(CharCliPresentation, MinionNamesPostOnlyWhenChanged) {
    DefineNpc(3);
    CharCliOnMinionAdd(30, 31, CHARCLI_IDENTITY_NPC + 3);
    Take();
    const auto * name = reinterpret_cast<const wchar_t *>(CharTestText(L"Pebble"));
    CharCliOnAgentNameSet(30, name);
    CharCliOnAgentNameSet(30, name);
    // Agent 32 was not added as a minion: its name is stored, but nothing is posted.
    CharCliOnAgentNameSet(32, name);
    CharCliOnAgentNameSet(1u << 30, name);
    CharCliOnAgentAppearanceOverride(1u << 30, 5);
    // An override is stored whole, high byte included, and posts nothing.
    CharCliOnAgentAppearanceOverride(30, 0x01000005);
    EXPECT_EQ(Take(), Lines{"NAME_CHANGED 30"});
    EXPECT_EQ(CharCliGetContext()->agentExtras[30].lookOverride, 0x01000005u);
    EXPECT_TRUE(CharTestSameText(reinterpret_cast<const uint16_t *>(CharCliGetContext()->agentExtras[32].customName.c_str()),
                                 CharTestText(L"Pebble")));
}

} // namespace
