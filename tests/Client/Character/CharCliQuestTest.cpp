// The quest log with its active quest and completed bits, the quest requests, the mission list
// and the henchmen.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"

#include <cmath>

namespace {

using CharCliQuests = CharCliTest;

// Plane 3 and the whole-number coordinates come back in the expected lines as 1, 2, 3.
const AgPosition MARKER = {{1.0f, 2.0f, 3, 0}};

// "NAME [id x y plane 0 value flags]".
std::string Quest(const char name[], uint32_t id, float x, float y, uint32_t plane, uint32_t value, uint32_t flags) {
    std::string line = name;
    line += " [";
    bool first = true;
    // Mirrors the recorder's word order: the constant 0 sits between plane and value. Floats go
    // through CharTestFloat so both sides format them alike.
    for (const std::string & word : {std::to_string(id), CharTestFloat(x), CharTestFloat(y), std::to_string(plane),
                                     std::string("0"), std::to_string(value), std::to_string(flags)}) {
        if (!first)
            line += ' ';
        first = false;
        line += word;
    }
    line += ']';
    return line;
}

// Fixes everything but id and flags, so each quest made here has value 9 and the same marker.
// Adding a quest this way also makes it the active one.
void AddQuest(uint32_t id, uint32_t flags = 4) {
    CharCliOnQuestAdd(id, &MARKER, 9, flags, L"name", L"description", L"third", 5);
}

// Adding quest 7 again must not overwrite what is stored: its flags stay 5 (4 from the add, 1 from
// the texts) and its objectives survive. The event still reports the flags of the message, here 0.
TEST_F(CharCliQuests, AKnownQuestKeepsItsFlagsAndBecomesActiveAgain) {
    AddQuest(7);
    CharCliOnQuestTexts(7, L"one", L"two");
    AddQuest(8);
    AddQuest(7, 0);
    CharCliQuestText text;
    CharCliQuestGetText(7, &text);
    EXPECT_EQ(text.flags, 5u);
    CharCliQuestObjective objective;
    ASSERT_TRUE(CharCliQuestGetObjective(7, &objective));
    EXPECT_EQ(std::wstring(objective.objective2), L"two");
    uint32_t active = 0;
    // Outputs the caller does not want may be null.
    EXPECT_TRUE(CharCliQuestGetActiveMarker(&active, nullptr, nullptr));
    EXPECT_EQ(active, 7u);
    EXPECT_EQ(Take(), (Lines{Quest("QUEST_ADDED", 7, 1, 2, 3, 9, 4), Quest("QUEST_TEXTS", 7, 1, 2, 3, 9, 5),
                             Quest("QUEST_ADDED", 8, 1, 2, 3, 9, 4), Quest("QUEST_ADDED", 7, 1, 2, 3, 9, 0)}));
}

// Message 80 stores quest 8 without making it active. Sent for quest 7, which is active, it leaves
// it active but replaces its marker with infinity and its value with the none value.
TEST_F(CharCliQuests, Message80LeavesTheActiveQuestAndResetsTheMarker) {
    AddQuest(7);
    CharCliOnQuestAddEx(8, 2, L"n", nullptr, L"t", 1);
    CharCliOnQuestAddEx(7, 2, L"n", L"d", L"t", 1);
    uint32_t active = 0, value = 0;
    AgPosition marker{};
    EXPECT_TRUE(CharCliQuestGetActiveMarker(&active, &marker, &value));
    EXPECT_EQ(active, 7u);
    EXPECT_EQ(value, CHARCLI_QUEST_VALUE_NONE);
    EXPECT_TRUE(std::isinf(marker.x));
    Take();
    // Without a marker the request asks the server for one and nothing is posted.
    CharCliQuestSetActive(8);
    // The trailing 1 asks for the marker. A quest that already has one sends 0 there.
    EXPECT_EQ(Sent(), (Lines{"22 8 1"}));
    EXPECT_EQ(Take(), Lines{});
}

// Quest 40 sets bit 8 of word 1, as 40 = 32 + 8, and the bit list grows to two words. An id at the
// limit sets no bit, yet its removal event is still posted.
TEST_F(CharCliQuests, CompletingTheActiveQuestClearsIt) {
    AddQuest(40);
    CharCliOnQuestComplete(40);
    CharCliOnQuestComplete(CHARCLI_QUEST_BIT_LIMIT);
    EXPECT_EQ(CharCliGetQuestDoneBits(), (std::vector<uint32_t>{0, 1u << 8}));
    EXPECT_EQ(CharCliGetContext()->activeQuest, 0u);
    EXPECT_EQ(Take().back(), "QUEST_REMOVED [65536]");
    const uint32_t bits[2] = {1, 2};
    // The size is given in bytes: 8 for two words. The bits must outlive the context reset that
    // follows.
    CharCliOnQuestDoneBitsSet(8, bits);
    CharCliContextReset();
    EXPECT_EQ(CharCliGetQuestDoneBits(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(CharCliQuests, ClearingTheActiveQuestLeavesNoMarker) {
    AddQuest(7);
    CharCliQuestClearActive();
    uint32_t active = 1, value = 0;
    AgPosition marker{};
    // The call answers false but still fills every output, so the values preset above have to be
    // overwritten.
    EXPECT_FALSE(CharCliQuestGetActiveMarker(&active, &marker, &value));
    EXPECT_EQ(active, 0u);
    EXPECT_TRUE(std::isinf(marker.x) && std::isinf(marker.y));
    EXPECT_EQ(marker.plane, 0u);
    EXPECT_EQ(value, 877u);
    // The context keeps a special mark for a cleared quest, while the getter reports it to callers
    // as 0.
    EXPECT_EQ(CharCliGetContext()->activeQuest, CHARCLI_ACTIVE_QUEST_CLEARED);
    // Quest 7 still has its marker, so it becomes active at once: the request ends in 0 and
    // QUEST_ACTIVE is posted without waiting for the server.
    CharCliQuestSetActive(7);
    CharCliQuestSendRequest18(7);
    CharCliQuestSendRequest19(7);
    EXPECT_EQ(Sent(), (Lines{"20", "22 7 0", "18 7", "19 7"}));
    EXPECT_EQ(Take(), (Lines{Quest("QUEST_ADDED", 7, 1, 2, 3, 9, 4), "QUEST_CLEARED",
                             Quest("QUEST_ACTIVE", 7, 1, 2, 3, 9, 4)}));
}

// Runs each update first without its quest and then with it. Adding 8 after 7 leaves 7 inactive,
// which is what makes the first message 81 have no effect.
TEST_F(CharCliQuests, UpdatesNeedTheirQuest) {
    const AgPosition other = {{5.0f, 6.0f, 1, 0}};
    CharCliOnQuestText84(7, L"x");  // missing: logged, nothing
    CharCliOnQuestUpdate77(7, &other, 1);
    CharCliOnQuestTexts(7, L"a", L"b");
    AddQuest(7);
    AddQuest(8);
    Take();
    CharCliOnQuestText84(7, L"x");  // no objectives yet: nothing
    CharCliOnQuestSetActive(7, &other, 2);  // 81 on a quest that is not the active one
    // Messages 77 and 83 work on an inactive quest and raise its flags from 4 to 6. After them the
    // message 81 below is accepted for quest 7.
    CharCliOnQuestUpdate77(7, &other, 3);
    CharCliOnQuestUpdate83(7, &other, 4);
    CharCliOnQuestSetActive(7, &other, 5);
    // A zero first argument posts null, otherwise the words 4, 1, 3, 2 go out, with the second and
    // third arguments swapped.
    CharCliOnQuestMsg78(0, 0, 0);
    CharCliOnQuestMsg78(1, 2, 3);
    EXPECT_EQ(Take(), (Lines{Quest("QUEST77", 7, 5, 6, 1, 3, 6), Quest("QUEST83", 7, 5, 6, 1, 4, 6),
                             Quest("QUEST_ACTIVE", 7, 5, 6, 1, 5, 6), "VALUES78 0 0 null", "VALUES78 0 1 [4 1 3 2]"}));
}

// The second add of mission 3 is dropped together with its text, and henchman 12 is listed once.
// Message 189 for the unknown mission 4 posts nothing.
TEST_F(CharCliQuests, MissionsAndHenchmenAreAddedOnce) {
    CharCliOnMissionAdd(3, 1, L"Go");
    CharCliOnMissionAdd(3, 1, L"Again");
    CharCliOnMissionMsg189(3);
    CharCliOnMissionMsg189(4);
    CharCliOnMissionMsg190(3, L"Gone");
    CharCliOnHenchmanAdd(12);
    CharCliOnHenchmanAdd(12);
    CharCliMissionEntry entry;
    CharCliMissionGetEntry(3, &entry);
    EXPECT_EQ(std::wstring(entry.text), L"Gone");
    // The mission was added with flags 1 and holds 3 after messages 189 and 190.
    EXPECT_EQ(entry.flags, 3u);
    uint32_t iterator = 0;
    EXPECT_EQ(CharCliHenchmanEnum(&iterator), 12u);
    EXPECT_EQ(CharCliHenchmanEnum(&iterator), 0u);
    EXPECT_EQ(Take(), (Lines{"MISSION_ADDED 3 \"Go\" 1", "MISSION189 [3]", "MISSION190 [3]", "HENCHMAN_ADDED [12]"}));
    CharCliOnAgentInitReporting();
    // The iterator must go back to 0, since the henchman walk above has moved it. The mission list
    // ends with 0xFFFFFFFF, where the henchman list ends with 0.
    iterator = 0;
    EXPECT_EQ(CharCliMissionEnum(&iterator), 0xFFFFFFFFu);
}

// The owner notice with bit 1 to the own character (message 35) starts its reporting afresh: the
// mission list goes.
TEST_F(CharCliQuests, TheOwnCharactersReportingNoticeClearsTheMissions) {
    // The notice clears the list only for the own character, so agent 40 has to be that before it
    // arrives.
    MakeOwn(2, 40);
    CharCliOnMissionAdd(3, 1, L"Go");
    Notify(40, 2);
    uint32_t iterator = 0;
    EXPECT_EQ(CharCliMissionEnum(&iterator), 0xFFFFFFFFu);
}

} // namespace
