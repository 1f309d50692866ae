// The character messages that post their fields, keep a value or a small record, ask for a file or
// play a sound: what each notification carries and what the queries answer.
#include "CharCliTestSupport.h"
#include "Client/Character/CharCli.h"
#include "Client/CliRecord.h"
#include "Support/GameMsgDriver.h"

#include <cmath>

namespace {

using CharCliMessages = CharCliTest;

TEST_F(CharCliMessages, ThePendingRecordIsCreatedOnceAndThenChanged) {
    // Changes that arrive before a record exists are dropped: the query stays null, and the
    // expected list further down starts with the creation, so neither call posts anything.
    CharCliOnPendingRecordSetText(L"early");
    CharCliOnPendingRecordSetValues(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(CharCliGetPendingRecord(), nullptr);
    CharCliOnPendingRecordCreate(L"Ask", 1, 2, 3, 4, 5, 6);
    const CharCliPendingRecord * record = CharCliGetPendingRecord();
    ASSERT_NE(record, nullptr);
    CharCliOnPendingRecordSetText(L"Asked");
    CharCliOnPendingRecordSetValues(7, 8, 9, 10, 11, 12);
    // A second 49 replaces the record.
    CharCliOnPendingRecordCreate(nullptr, 0, 0, 0, 0, 0, 1);
    // Each change posts the whole record as it stands after the change: the text notification
    // already says "Asked" but still carries 1 to 6, and the values follow in the next one. A null
    // text is posted as an empty one.
    EXPECT_EQ(Take(), (Lines{"PENDING_CREATED \"Ask\" [1 2 3 4 5 6 0]", "PENDING_TEXT \"Asked\" [1 2 3 4 5 6 0]",
                             "PENDING_VALUES \"Asked\" [7 8 9 10 11 12 0]", "PENDING_CREATED \"\" [0 0 0 0 0 1 0]"}));
    // The record is fetched again because the second creation replaced the one that the earlier
    // pointer named.
    EXPECT_EQ(CharCliGetPendingRecord()->values[5], 1u);
    CharCliContextReset();
    EXPECT_EQ(CharCliGetPendingRecord(), nullptr);
}

TEST_F(CharCliMessages, NoticesCarryTheirFields) {
    const AgPosition point = {{1.5f, -2.0f, 3, 0}};
    // Signed on purpose: the compass notifications show the same bits as unsigned words, so -1 is
    // expected as 4294967295 and -4 as 4294967292.
    const int32_t pairs[4] = {-1, 2, 3, -4};
    // The second word picks the notification and with it the fields that go along. With 0 the last
    // word 3 comes out as 1 and 2, with 1 only the 9 is kept, with 2 both outer words are, and
    // with 5 nothing is carried. 6 and 0xFFFFFFFF post nothing.
    const uint32_t event0[3] = {9, 0, 3}, event1[3] = {9, 1, 3}, event2[3] = {9, 2, 3}, event5[3] = {9, 5, 3};
    const uint32_t event6[3] = {9, 6, 3}, eventHuge[3] = {9, 0xFFFFFFFF, 3};
    CharCliOnMsg52(L"fifty");
    // An empty text is posted as null, not as an empty string.
    CharCliOnMsg61(L"", L"two", 5, 6);
    CharCliOnMsg69(1, 2);
    // The first argument is posted last: 3, 1, 2 becomes [1 2 3]. Distinct numbers in these calls
    // make a swapped field show up.
    CharCliOnMsg70(3, 1, 2);
    CharCliOnMsg71(&point, 7, 8);
    // The posted float is the second number over the first, 20 / 10 = 2.0, followed by the 10
    // itself.
    CharCliOnMsg107(10, 20);
    // With all fields zero the notification carries null in place of the four-word record that the
    // next call produces.
    CharCliOnMsg108(0, 0, 0);
    CharCliOnMsg108(1, 2, 3);
    CharCliOnFormationValue(4);
    CharCliOnMsg122(0x20, L"t", 2, 3, 4);
    // Differs from the call before it only in the first field, and posts nothing; the expected
    // list has a single TIMED122 line.
    CharCliOnMsg122(0x10000000, L"t", 2, 3, 4);
    CharCliOnMsg123(5);
    // This value and the next are taken without a notification, so the expected list has no line
    // for either; the first is read back through its query below.
    CharCliOnValue124(6);
    CharCliOnValue125(7);
    CharCliOnMsg130(1, 0);
    CharCliOnMsg130(1, 0xFFFFFFFF);
    for (const uint32_t * event : {event0, event1, event2, event5, event6, eventHuge})
        CharCliOnMsg131(event);
    CharCliOnCompassMsg146(1, 2, 2, pairs);
    CharCliOnCompassMsg147(pairs, 6);
    CharCliOnMsg159(1, L"b", L"data", 3);
    CharCliOnMsg166(2, L"block");
    CharCliOnMsg185();
    CharCliOnMsg193(1, L"x", 2, L"y", 3);
    CharCliOnVendorMsg207(1, 2);
    CharCliOnMsg214();
    CharCliOnTraderMsg248(3, 4);
    CharCliOnEffectValues253(5, 6);
    CharCliOnMsg254(L"sixty-four", 7);
    EXPECT_EQ(Take(), (Lines{
                          "VALUE52 \"fifty\"",
                          "TEXTS61 null \"two\" 5 " + CharTestFloat(-1.0f) + " 6",
                          "VALUES69 [1 2]",
                          "VALUES70 [1 2 3]",
                          "RECORD71 [7 8 " + CharTestFloat(1.5f) + " " + CharTestFloat(-2.0f) + " 3 0]",
                          "VALUE107 [20 " + CharTestFloat(2.0f) + " 10 0]",
                          "VALUES108 0 0 null",
                          "VALUES108 0 1 [4 1 3 2]",
                          "VALUE112 [4]",
                          "TIMED122 32 \"t\" 3 2500 4",
                          "VALUE123 [5]",
                          "BIT130 [1 0 0]",
                          "BIT130 [1 4294967295 0]",
                          "EVENT131_0 [9 1 2]",
                          "EVENT131_1 [9]",
                          "EVENT131_2 [9 3]",
                          "EVENT131_5",
                          "COMPASS146 1 2 2 [4294967295 2 3 4294967292]",
                          "COMPASS147 [4294967295 2 6]",
                          "VALUES159 1 \"b\" \"data\" 0 3",
                          "VALUES166 2 \"block\"",
                          "NOTICE185 [0 0 1]",
                          "VALUES193 1 \"x\" 2 \"y\" 3",
                          "UNLOCK207 [15 1 2]",
                          "CAPTURE214",
                          "TRADER248 [3 4]",
                          "EFFECT253 [5 6]",
                          "VALUES254 7 \"sixty-four\"",
                      }));
    // The formation value and the two effect values are posted and also kept, so a later query
    // must still find them.
    EXPECT_EQ(CharCliGetFormationValue(), 4u);
    EXPECT_EQ(CharCliGetValue124(), 6u);
    EXPECT_EQ(CharCliGetEffectValue1(), 5u);
    EXPECT_EQ(CharCliGetEffectValue2(), 6u);
}

TEST_F(CharCliMessages, AFileIsAskedForOnce) {
    CharCliOnDownloadRequest(700);
    CharCliOnDownloadRequest(700);
    CharCliOnDownloadRequest(5);
    EXPECT_EQ(Take(), (Lines{"DnRequestFiles(20, [700])", "DnRequestFiles(20, [5])"}));
    // The requests went out for 700 and then 5, yet the list holds 5 first: it is kept sorted, not
    // in order of arrival.
    EXPECT_EQ(CharCliGetContext()->downloads, (std::vector<uint32_t>{5, 700}));
}

TEST_F(CharCliMessages, PositionSoundsAreKeptUpToTheirLimit) {
    const AgPosition point = {{10.0f, 20.0f, 0, 0}};
    // A sound id of 0 is ignored, even with a valid position.
    CharCliOnPositionSound(&point, 0);
    EXPECT_TRUE(CharCliGetContext()->sounds.empty());
    // Three more than fit; the surplus must not grow the list, and nothing may assert.
    for (uint32_t i = 0; i < CHARCLI_SOUND_LIMIT + 3; ++i)
        CharCliOnPositionSound(&point, 100 + i);
    EXPECT_EQ(CharCliGetContext()->sounds.size(), CHARCLI_SOUND_LIMIT);
    CharCliContextReset();
    EXPECT_TRUE(CharCliGetContext()->sounds.empty());
}

TEST_F(CharCliMessages, RefreshesAndAgentSoundsReachTheView) {
    MakeOwn(1, 10);
    // Drops the lines that creating the own character posted, so that the list below holds only
    // the refreshes and sounds.
    Take();
    // Agent 0 does nothing. Agent 11 only has its model refreshed, while 10, the own character, is
    // also announced to the interface.
    CharCliOnCharacterRefresh(0);
    CharCliOnCharacterRefresh(11);
    CharCliOnCharacterRefresh(10);
    CharCliOnAgentSound(11, 1);
    // Sound 0 is silent, which is why only one play line is expected for the two calls.
    CharCliOnAgentSound(11, 0);
    EXPECT_EQ(Take(), (Lines{"AvCharRefreshModelFor(11)", "AvCharRefreshModelFor(10)", "CHARACTER_REFRESH 10",
                             "AvCharPlaySound(11, 0100.0100, 4)"}));
}

TEST_F(CharCliMessages, SkillPreferencesAndTheCharacterBlobGoToThePreferences) {
    Peers().recordPrefs = true;
    const uint8_t blob[3] = {1, 2, 3};
    CharCliOnSkillPrefs(8, 3);
    CharCliOnMsg182(3, blob);
    EXPECT_EQ(Take(), (Lines{"PrefSkillPrefs(3)", "SKILL_PREFS 3", "SKILLBAR_CHANGED [8]",
                             "PrefImportCharacterData(3)"}));
    // Without loaded preferences the changes are dropped; the notifications still go.
    Peers().recordPrefs = false;
    // The value is passed on unchanged, so 0xFFFFFFFF appears as 4294967295, but no PrefSkillPrefs
    // line may come before it.
    CharCliOnSkillPrefs(8, 0xFFFFFFFF);
    EXPECT_EQ(Take(), (Lines{"SKILL_PREFS 4294967295", "SKILLBAR_CHANGED [8]"}));
}

TEST_F(CharCliMessages, TheDamageMonitorListsUntilCleared) {
    CharCliOnDamageMonitorAdd(L"Ann", 5);
    CharCliOnDamageMonitorAdd(nullptr, 6);
    // The iterator starts at 0 and is advanced by each successful call. The call that finds no
    // more entries returns false and clears the entry, so its name is null afterwards.
    uint32_t iterator = 0;
    CharCliDamageNotice entry;
    ASSERT_TRUE(CharCliDamageMonitorEnum(&iterator, &entry));
    EXPECT_EQ(std::wstring(entry.name), L"Ann");
    ASSERT_TRUE(CharCliDamageMonitorEnum(&iterator, &entry));
    EXPECT_EQ(entry.value, 6u);
    EXPECT_FALSE(CharCliDamageMonitorEnum(&iterator, &entry));
    EXPECT_EQ(entry.name, nullptr);
    CharCliOnDamageMonitorClear();
    CharCliOnDamageMonitorAdd(L"Bo", 1);
    // This empties the list as well, but posts only its own line and no DAMAGE_CLEAR.
    CharCliOnAgentInitReporting();
    EXPECT_TRUE(CharCliGetContext()->damage.empty());
    EXPECT_EQ(Take(), (Lines{"DAMAGE_ADD \"Ann\" 5", "DAMAGE_ADD null 6", "DAMAGE_CLEAR", "DAMAGE_ADD \"Bo\" 1",
                             "INIT_REPORTING"}));
    // The loop runs to the limit inclusive, one entry more than the list may hold.
    for (uint32_t i = 0; i <= CHARCLI_DAMAGE_LIMIT; ++i)
        CharCliOnDamageMonitorAdd(L"x", i);
    EXPECT_EQ(CharCliGetContext()->damage.size(), CHARCLI_DAMAGE_LIMIT);
}

TEST_F(CharCliMessages, TheScoreBufferStopsAtItsCapUntilTheTableComes) {
    // Two blocks of this size fill the buffer exactly, so the single word sent after them is the
    // first that finds no room.
    std::vector<uint32_t> words(CHARCLI_SCORE_BUFFER_LIMIT / 2, 1);
    CharCliOnMsg192(uint32_t(words.size()), words.data());
    CharCliOnMsg192(uint32_t(words.size()), words.data());
    CharCliOnMsg192(1, words.data());
    EXPECT_EQ(CharCliGetContext()->scoreBuffer.size(), CHARCLI_SCORE_BUFFER_LIMIT);
    // Setting the scores empties the buffer. The next three words therefore stand alone instead of
    // being refused for lack of room.
    CharCliOnScoresSet(1, 1);
    CharCliOnMsg192(3, words.data());
    EXPECT_EQ(CharCliGetContext()->scoreBuffer.size(), 3u);
}

// Through the connection's table: message 124 and 253 keep their values, 185 posts.
TEST_F(CharCliMessages, RawMessagesReachTheirHandlers) {
    CGameMsgDriver driver;
    // Each message is a 16-bit id followed by its 32-bit fields, and 185 has none. A handler that
    // read too many or too few fields would shift the messages after it, so three in one feed also
    // check their lengths.
    EXPECT_EQ(driver.Feed(GmdCat({GmdU16(124), GmdU32(77), GmdU16(253), GmdU32(1), GmdU32(2), GmdU16(185)})), 1);
    EXPECT_EQ(CharCliGetValue124(), 77u);
    EXPECT_EQ(Take(), (Lines{"EFFECT253 [1 2]", "NOTICE185 [0 0 1]"}));
}

} // namespace
