// Buffs on and from agents, and pets with their commands.
#include "CharCliTestSupport.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"

#include <bit>

namespace {

using CharCliBuff = CharCliTest;

// Checks the client's lists of buffs on an agent, buffs coming from an agent, and pets. Handlers
// are called as the server's messages would call them, including repeats and unknown agents, and
// one Take() later shows which calls were worth a notification. Enumerations use an iterator that
// starts at 0, and a removed entry must not show up in them again.
std::string F(float value) {
    return CharTestFloat(value);
}

TEST_F(CharCliBuff, TimedBuffsRestartWhenExtended) {
    // The clock is moved by hand from here on, so start times can be compared exactly; the real
    // clock has to be restored afterwards.
    TimeUseThreadClocks();
    // The handler takes the duration as the raw bits of a float.
    CharCliOnBuffTargetAddTimed(4, 30, 9, 7, std::bit_cast<uint32_t>(5.0f));
    TimeAdvanceThreadClock(1000);
    // The extension moves the start to the current time, 1000 ms later. The 11 is only posted, as
    // the buff's value stays 9.
    CharCliOnBuffTargetExtendTimed(4, 11, 7, std::bit_cast<uint32_t>(8.0f));
    CharCliOnBuffTargetAdd(4, 2, 31, 12, 3);
    // Untimed buffs are never extended; unknown ones are logged.
    CharCliOnBuffTargetExtendTimed(4, 11, 3, std::bit_cast<uint32_t>(8.0f));
    CharCliOnBuffTargetExtendTimed(5, 11, 3, std::bit_cast<uint32_t>(8.0f));
    // BuffId 7 is already on agent 4, so the repeated add is ignored.
    CharCliOnBuffTargetAdd(4, 2, 31, 12, 7);
    const std::string now = std::to_string(CHAR_TEST_CLOCK);
    EXPECT_EQ(Take(), (Lines{"BUFF_ADDED 4 [30 9 7 0 " + F(5.0f) + ' ' + now + ']',
                             "BUFF_EXTENDED [7 11 " + F(8.0f) + ']', "BUFF_ADDED 4 [31 12 3 2 0 0]"}));
    uint32_t iterator = 0;
    Lines listed;
    while (const CharCliBuffTarget * buff = CharCliBuffEnumTargets(4, &iterator))
        listed.push_back(std::to_string(buff->buffId) + ' ' + std::to_string(buff->value) + ' ' +
                         std::to_string(buff->start));
    // Buffs come in order of BuffId, 3 before 7, and the untimed one has start 0.
    EXPECT_EQ(listed, (Lines{"3 12 0", "7 9 " + std::to_string(CHAR_TEST_CLOCK + 1000)}));
    TimeUseRealClock();
    // The removal posts the BuffId itself; the emptied state stays and is used again.
    CharCliOnBuffTargetRemove(4, 7);
    CharCliOnBuffTargetRemove(4, 3);
    // The buff is gone by now, so the second removal posts nothing.
    CharCliOnBuffTargetRemove(4, 3);
    EXPECT_EQ(Take(), (Lines{"BUFF_REMOVED 7", "BUFF_REMOVED 3"}));
    ASSERT_EQ(CharCliGetContext()->skills.buffs.size(), 1u);
    CharCliOnBuffTargetAdd(4, 2, 31, 12, 3);
    EXPECT_EQ(CharCliGetContext()->skills.buffs.size(), 1u);
    // 63 files the source under its second field.
    CharCliOnBuffSourceAdd(4, 6, 33, 1, 20);
    // A repeated source is not filed again: one SOURCE_ADDED is expected.
    CharCliOnBuffSourceAdd(4, 6, 33, 1, 20);
    iterator = 0;
    EXPECT_EQ(CharCliBuffEnumSources(4, &iterator), nullptr);
    // Agent 4's listing was empty, so the iterator can go on to agent 6 without a reset.
    const CharCliBuffSource * source = CharCliBuffEnumSources(6, &iterator);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->target, 4u);
    CharCliOnBuffSourceRemove(6, 20);
    CharCliOnBuffSourceRemove(6, 20);
    // Agent 9 never had a source.
    CharCliOnBuffSourceRemove(9, 20);
    EXPECT_EQ(Take(), (Lines{"BUFF_ADDED 4 [31 12 3 2 0 0]", "SOURCE_ADDED 6 [33 1 20 4]", "SOURCE_REMOVED [6 20]"}));
    CharCliOnAgentCharacterRemove(4);
    iterator = 0;
    // Removing the agent's character data also takes the buff added again above.
    EXPECT_EQ(CharCliBuffEnumTargets(4, &iterator), nullptr);
}

TEST_F(CharCliBuff, PetsAndTheirCommands) {
    CharCliOnPetAdd(9, 2, L"Fang", 100, 0, 1);
    CharCliOnPetAdd(5, 2, L"Claw", 101, 3, 2);
    // The agent has this pet already, so PET_ADDED for 5 appears once.
    CharCliOnPetAdd(5, 2, L"Claw", 101, 3, 2);
    CharCliPetEntry entry{};
    ASSERT_TRUE(CharCliPetGetEntry(9, &entry));
    EXPECT_EQ(entry.target, 0u);
    EXPECT_EQ(std::wstring(entry.name), L"Fang");
    CharCliOnCommanderMsg98(9, 4);
    CharCliOnCommanderMsg99(9, 30);
    // Agent 8 has no pet, so neither command nor the rename below posts anything.
    CharCliOnCommanderMsg98(8, 4);
    CharCliOnCommanderMsg99(8, 30);
    CharCliOnPetRename(9, L"Tooth");
    CharCliOnPetRename(8, L"Tooth");
    // The entry is filled at the time of the call and has to be fetched again to show the
    // commands.
    ASSERT_TRUE(CharCliPetGetEntry(9, &entry));
    EXPECT_EQ(std::wstring(entry.name), L"Tooth");
    EXPECT_EQ(entry.aiMode, 4u);
    EXPECT_EQ(entry.target, 30u);
    uint32_t iterator = 0;
    // Pets are listed by ascending agent, and 0 ends the list.
    EXPECT_EQ(CharCliPetEnum(&iterator), 5u);
    EXPECT_EQ(CharCliPetEnum(&iterator), 9u);
    EXPECT_EQ(CharCliPetEnum(&iterator), 0u);
    CharCliOnPetRemove(5);
    CharCliOnPetRemove(5);
    EXPECT_FALSE(CharCliPetGetEntry(5, &entry));
    EXPECT_EQ(Take(), (Lines{"PET_ADDED [9 1]", "PET_ADDED [5 2]", "PET98 [9 4]", "PET99 [9 30]", "PET_RENAMED 9",
                             "PET_REMOVED 5"}));
    CharCliContextReset();
    EXPECT_FALSE(CharCliPetGetEntry(9, &entry));
}

} // namespace
