// The team table: filled by messages 433-435, read by the queries, and the messages outside
// the protocol logged and ignored.
#include "Client/Mission/MsnTeam.h"
#include "Support/TestContext.h"
#include "Support/TestLog.h"
#include "Text/Text.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// The loop tests the unit after storing it, so the closing zero is part of the result. The text
// must not be null.
std::vector<uint16_t> Words(const uint16_t * text) {
    std::vector<uint16_t> words;
    do
        words.push_back(*text);
    while (*text++);
    return words;
}

class MsnTeamTest : public testing::Test {
protected:
    // The table is set up and released by plain functions, which the fixture pairs around each
    // test.
    MsnTeamTest() {
        MsnTeamTableInit(&m_table);
    }
    ~MsnTeamTest() override {
        MsnTeamTableDestroy(&m_table);
        TextRecycleBuffers();
    }

    // The fixed 2 and 4 are the colour index and territory that the queries return later.
    void Add(uint32_t index, uint32_t key, uint32_t flags = 0, const wchar_t * name = L"Team") {
        MsnTeamMsg434 msg{434, index, key, flags, 2, 4, {}};
        // The units not copied stay 0 from the empty initializer, so a name that fills the copy
        // limit is still terminated.
        std::wcsncpy(msg.name, name, MSN_TEAM_NAME_UNITS - 1);
        MsnTeamOnMsg434(&m_table, &msg);
    }

    // a comes back as the standing and b as the rating. The seven numbers are the emblem, with 600
    // among them as a value too large for a byte.
    void Guild(uint32_t index, uint32_t a, uint32_t b) {
        MsnTeamMsg435 msg{435, index, {1, 2, 3, 4, 5, 600, 7}, a, b, L"Guild", L"TAG"};
        MsnTeamOnMsg435(&m_table, &msg);
    }

    CTestPropContext m_context;
    CTestLogLines    m_log;
    MsnTeamTable     m_table;
};

TEST_F(MsnTeamTest, EntriesByKeyInInsertionOrder) {
    Add(0, 77);
    Add(3, 77);
    Add(1, 5);
    EXPECT_EQ(MsnTeamGetCount(&m_table), 3u);
    EXPECT_EQ(MsnTeamFindOfAgent(&m_table, 77, 0), 0u);
    // The last argument picks among the entries that share a key, in the order they were added: 0
    // finds index 0 and 1 finds index 3.
    EXPECT_EQ(MsnTeamFindOfAgent(&m_table, 77, 1), 3u);
    // Past the last match the answer is 0, which is also a valid index, so the result alone does
    // not tell a miss from entry 0.
    EXPECT_EQ(MsnTeamFindOfAgent(&m_table, 77, 2), 0u);
    EXPECT_TRUE(MsnTeamHasKey(&m_table, 5));
    EXPECT_FALSE(MsnTeamHasKey(&m_table, 6));
    TArray<uint32_t> keys;
    MsnTeamCollectKeys(&m_table, &keys);
    ASSERT_EQ(keys.Count(), 3u);
    // Duplicates are kept and the order is that of arrival; sorted by index the keys would read
    // 77, 5, 77.
    EXPECT_EQ(keys[0], 77u);
    EXPECT_EQ(keys[1], 77u);
    EXPECT_EQ(keys[2], 5u);
    EXPECT_FALSE(MsnTeamGetEntry(&m_table, 2));
    EXPECT_FALSE(MsnTeamGetEntry(&m_table, 4000));
    // Null asks for the first entry. Index 3 comes next although 1 is smaller, because it was
    // added earlier.
    const MissionClient::TeamEntry * first = MsnTeamNextEntry(&m_table, nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->index, 0u);
    EXPECT_EQ(MsnTeamNextEntry(&m_table, first)->index, 3u);
    EXPECT_EQ(MsnTeamGetColorIndex(&m_table, 3), 2u);
    // An index without an entry reads as colour 0 and, below, as territory 7.
    EXPECT_EQ(MsnTeamGetColorIndex(&m_table, 2), 0u);
    EXPECT_EQ(MsnTeamGetTerritory(&m_table, 3), 4u);
    EXPECT_EQ(MsnTeamGetTerritory(&m_table, 2), 7u);

    MsnTeamTableClear(&m_table);
    EXPECT_EQ(MsnTeamGetCount(&m_table), 0u);
    EXPECT_FALSE(MsnTeamHasKey(&m_table, 77));
    EXPECT_FALSE(MsnTeamNextEntry(&m_table, nullptr));
    // Reuses an index from before the clear. Had the old entry survived, this message would be
    // ignored as a duplicate.
    Add(3, 8);
    EXPECT_TRUE(MsnTeamHasKey(&m_table, 8));
}

TEST_F(MsnTeamTest, GuildRecordNamesTheTeam) {
    Add(2, 9, MSN_TEAM_HAS_GUILD | MSN_TEAM_HAS_EMBLEM);
    // The emblem flag is set, but the emblem itself comes with message 435.
    EXPECT_FALSE(MsnTeamGetEmblem(&m_table, 2));
    Guild(2, 12, 0);
    EXPECT_EQ(MsnTeamGetStanding(&m_table, 2), 12u);
    EXPECT_EQ(MsnTeamGetRating(&m_table, 2), 0u);
    // The expected text is built with the text functions, so the test pins down the id and the
    // parameters the name is made of, here guild name and tag.
    EXPECT_EQ(Words(MsnTeamGetName(&m_table, 2)),
              Words(TextEncodeIdParams(2654, 7u, L"Guild", 8u, L"TAG", 0u)));
    const uint32_t * emblem = MsnTeamGetEmblem(&m_table, 2);
    ASSERT_TRUE(emblem);
    EXPECT_EQ(emblem[5], 600u);
    EXPECT_EQ(emblem[6], 7u);
}

TEST_F(MsnTeamTest, NamesAndNumbersByRecord) {
    Add(0, 1, MSN_TEAM_HAS_NAME | MSN_TEAM_HAS_GUILD, L"Red");
    Add(1, 2, 0, L"Blue");
    // An index without an entry still gets a text, the one with id 3.
    EXPECT_EQ(Words(MsnTeamGetName(&m_table, 5)), Words(TextEncodeId(3)));
    EXPECT_EQ(Words(MsnTeamGetName(&m_table, 1)), Words(TextEncodeIdParams(2656, 7u, L"Blue", 0u)));
    // The server's names may hold units below the literal range: they show replaced.
    Add(4, 3, 0, L"B\x01lu\x09" L"e");
    EXPECT_EQ(Words(MsnTeamGetName(&m_table, 4)), Words(TextEncodeIdParams(2656, 7u, L"B\uFFFDlu\uFFFDe", 0u)));
    // Flag bits whose records have not arrived read as clear.
    EXPECT_EQ(Words(MsnTeamGetName(&m_table, 0)), Words(TextEncodeIdParams(2656, 7u, L"Red", 0u)));
    EXPECT_EQ(MsnTeamGetStanding(&m_table, 0), 0u);
    EXPECT_EQ(MsnTeamGetRating(&m_table, 0), 0u);
    // The guild record supplies the standing until a name record arrives. From then on the name
    // record wins, so the standing goes from 30 to 5.
    Guild(0, 30, 40);
    EXPECT_EQ(MsnTeamGetStanding(&m_table, 0), 30u);
    MsnTeamMsg433 name{433, 0, 5, 1500, L"Champions"};
    MsnTeamOnMsg433(&m_table, &name);
    EXPECT_EQ(Words(MsnTeamGetName(&m_table, 0)), Words(TextEncodeIdParams(8, 7u, L"Champions", 0u)));
    EXPECT_EQ(MsnTeamGetStanding(&m_table, 0), 5u);
    EXPECT_EQ(MsnTeamGetRating(&m_table, 0), 1500u);
    // A second 433 replaces the values of the first.
    name.a = 6;
    MsnTeamOnMsg433(&m_table, &name);
    EXPECT_EQ(MsnTeamGetStanding(&m_table, 0), 6u);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(MsnTeamTest, MessagesOutsideTheProtocolAreLoggedAndIgnored) {
    Add(1, 5, 0, L"First");
    // Index 1 is taken, so this message is dropped whole. Its name flag must not reach the first
    // entry either, which is why the 433 below is refused.
    Add(1, 6, MSN_TEAM_HAS_NAME, L"Second");
    EXPECT_EQ(m_log.Lines().size(), 1u);
    EXPECT_EQ(MsnTeamGetCount(&m_table), 1u);
    EXPECT_EQ(MsnTeamGetEntry(&m_table, 1)->key, 5u);
    EXPECT_FALSE(MsnTeamHasKey(&m_table, 6));

    MsnTeamMsg433 name{433, 1, 5, 6, L"X"};
    MsnTeamOnMsg433(&m_table, &name);   // no flag bit 0
    name.index = 2;
    MsnTeamOnMsg433(&m_table, &name);   // no entry
    Guild(1, 1, 1);                     // no flag bit 1
    Guild(9, 1, 1);                     // no entry
    // One line for the duplicate and one for each of the four refused records.
    EXPECT_EQ(m_log.Lines().size(), 5u);
    EXPECT_FALSE(MsnTeamGetEntry(&m_table, 1)->nameRecord);
    EXPECT_FALSE(MsnTeamGetEntry(&m_table, 1)->guildRecord);
    EXPECT_NE(m_log.Lines()[1].find("433"), std::string::npos) << m_log.Lines()[1];
}

TEST_F(MsnTeamTest, LongNamesAreCut) {
    MsnTeamMsg435 msg{435, 0, {}, 1, 2, {}, {}};
    Add(0, 1, MSN_TEAM_HAS_GUILD);
    for (wchar_t & c : msg.name)
        c = L'g';
    msg.name[MSN_GUILD_NAME_UNITS - 1] = 0;
    for (wchar_t & c : msg.tag)
        c = L't';
    // Leaves five characters in the message's tag, of which the record keeps four.
    msg.tag[5] = 0;
    MsnTeamOnMsg435(&m_table, &msg);
    const MissionClient::TeamGuildRecord * guild = MsnTeamGetEntry(&m_table, 0)->guildRecord;
    EXPECT_EQ(std::wstring(guild->name), std::wstring(31, L'g'));
    EXPECT_EQ(std::wstring(guild->tag), L"tttt");
}

} // namespace
