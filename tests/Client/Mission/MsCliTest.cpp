// The mission client's context and messages, fed as raw server messages through the game
// connection's tables on the game-model bench.
#include "Client/MsCliTestSupport.h"
#include "Base/rtl/Time.h"
#include "Client/CliPending.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstView.h"
#include "Support/GameMsgDriver.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <string>

namespace {

// Packs the fields that open both 414 and 425 in wire order. Widths differ by field (the map takes
// two bytes, kind, region and explorable one each), so reordering the list would shift every later
// field.
std::vector<uint8_t> Instance(uint32_t code, uint32_t player, uint32_t map, uint32_t kind, uint32_t district,
                              uint32_t region, uint32_t explorable) {
    return GmdMsg(code, {GmdU32(player), GmdU16(map), GmdU8(kind), GmdU32(district), GmdU8(region), GmdU8(explorable)});
}

// Player 3, district 12 and region 4 are fixed here; a test varies only the map, kind, explorable
// byte and name. The numbers in the tail come back in the LOAD line: 9001, 1.5 and -2.0 as they
// stand, the byte 255 as 6.2832 (a full turn in radians), then 7.
std::vector<uint8_t> Msg425(uint32_t map, uint32_t kind, uint32_t explorable, const std::wstring & name) {
    std::vector<uint8_t> m = Instance(425, 3, map, kind, 12, 4, explorable);
    const std::vector<uint8_t> rest = GmdCat({GmdU32(9001), GmdF32(1.5f), GmdF32(-2.0f), GmdU16(0), GmdU8(255),
                                              GmdU8(7), GmdStr(name), std::vector<uint8_t>(8, 0)});
    // The tail is appended as bare fields, because the head built by Instance already carries the
    // message code.
    m.insert(m.end(), rest.begin(), rest.end());
    return m;
}

// The last two words, 5 and 6, are the same for each bar, so a test can recognise them in the
// entry's pair.
std::vector<uint8_t> Bar421(uint32_t index, const std::wstring & caption, const std::wstring & text, uint32_t value,
                            float rate, float fraction) {
    return GmdMsg(421, {GmdU8(index), GmdStr(caption), GmdStr(text), GmdU8(value), GmdF32(rate), GmdF32(fraction),
                        GmdU32(5), GmdU32(6)});
}

class MsCliMessages : public MsCliTest {
protected:
    // Feed takes one message or several joined by GmdCat and returns 1 for both here, so the
    // result is no count of messages.
    CGameMsgDriver m_driver;
};

TEST_F(MsCliMessages, BeforeAnyInstanceTheContextKnowsNothing) {
    EXPECT_EQ(MsCliGetMapId(), 877u);
    EXPECT_EQ(MsCliGetInstanceKind(), 2u);
    EXPECT_EQ(MsCliGetDistrict(), -1);
    EXPECT_EQ(MsCliGetDistrictRegion(), 18u);
    EXPECT_EQ(MsCliGetLastOutpostMapId(), 877u);
    EXPECT_EQ(MsCliGetMapType(), 0u);
    EXPECT_FALSE(MsCliIsMapChapter5());
    // Starts at 7 so that the zero below proves the refused call still writes its output.
    uint32_t remaining = 7;
    EXPECT_FALSE(MsCliGetTimerRemaining(&remaining));
    EXPECT_EQ(remaining, 0u);
}

TEST_F(MsCliMessages, AnExplorableInstanceKeepsTheLastOutpost) {
    // Map 100 arrives with explorable 0 and so becomes the last outpost. Map 200 follows with
    // explorable 1 and must replace the current map only.
    ASSERT_EQ(m_driver.Feed(Instance(414, 5, 100, 0, 7, 3, 0)), 1);
    EXPECT_EQ(Take(), (Lines{}));
    ASSERT_EQ(m_driver.Feed(Msg425(200, 1, 1, L"Harbour")), 1);
    EXPECT_EQ(Take(), (Lines{"LOAD 9001 map 200 kind 1 1.50 -2.00 6.2832 7"}));
    EXPECT_EQ(MsCliGetMapId(), 200u);
    EXPECT_TRUE(MsCliIsExplorable());
    EXPECT_EQ(MsCliGetLastOutpostMapId(), 100u);
    EXPECT_EQ(MsCliGetLastOutpostKind(), 0u);
    // The 414 said player 5 and the 425 said 3: the later instance message wins.
    EXPECT_EQ(MsCliGetPlayerNumber(), 3u);
    EXPECT_EQ(std::wstring(MsCliGetInstanceName()), L"Harbour");
    // 414 marks the instance in the game flags, 425 leaves them.
    EXPECT_EQ(MsCliGetGameFlags(), 0x80u);
    // A reset keeps the last outpost.
    MsCliReset();
    EXPECT_EQ(MsCliGetMapId(), 877u);
    EXPECT_FALSE(MsCliIsExplorable());
    EXPECT_EQ(MsCliGetLastOutpostMapId(), 100u);
    EXPECT_EQ(std::wstring(MsCliGetInstanceName()), L"");
}

TEST_F(MsCliMessages, MapIdsBeyondTheTableAreStoredButNotLookedUp) {
    // 65535 is the largest id the two-byte field can carry. It is kept as the current map, while
    // each lookup by map answers 0 or false instead of reading past the table.
    ASSERT_EQ(m_driver.Feed(Instance(414, 1, 65535, 1, 0, 0, 0)), 1);
    EXPECT_EQ(MsCliGetMapId(), 65535u);
    EXPECT_EQ(MsCliGetMapType(), 0u);
    EXPECT_EQ(MsCliGetMapField4(), 0u);
    EXPECT_EQ(MsCliGetMapRecordFlags(), 0u);
    EXPECT_FALSE(MsCliIsMapChapter5());
    EXPECT_EQ(MsCliMapToRegionSlot(877, 0), 17u);
}

TEST_F(MsCliMessages, ServerFlagsComeAndGoAndLeaveTheOthers) {
    MsCliSetSessionRunning(true);
    ASSERT_EQ(m_driver.Feed(Instance(414, 1, 10, 0, 0, 0, 1)), 1);
    ASSERT_EQ(m_driver.Feed(GmdMsg(371, {GmdU8(7)})), 1);
    // The server's 7 switches three bits, 0x1f - 0x12 = 0x0d, so its bits are not stored at their
    // own positions. The 0x12 that survives the later 0 belongs to the client's other flags.
    EXPECT_EQ(MsCliGetMapFlags(), 0x1fu);
    EXPECT_TRUE(MsCliIsMapFlag2());
    EXPECT_TRUE(MsCliIsMapFlag3());
    ASSERT_EQ(m_driver.Feed(GmdMsg(371, {GmdU8(0)})), 1);
    EXPECT_EQ(MsCliGetMapFlags(), 0x12u);
    EXPECT_EQ(Take(), (Lines{"MAP_FLAGS", "MAP_FLAGS"}));
    // Without path data the warnings of position synchronisation go quiet.
    MapDevSetPathData(false);
    ASSERT_EQ(m_driver.Feed(GmdMsg(371, {GmdU8(1)})), 1);
    MapDevSetPathData(true);
    EXPECT_EQ(Take(), (Lines{"MAP_FLAGS"}));
}

TEST_F(MsCliMessages, FragmentsMakeOneTextUntilItIsClosed) {
    // The two 436 texts gather silently until 383 sends them as "abcd". That empties the buffer,
    // so the 384 right behind it closes an empty text. The byte in 383 picks the colour: ff00ff00
    // for 1, ffff0000 for 0.
    ASSERT_EQ(m_driver.Feed(GmdCat({GmdMsg(436, {GmdStr(L"ab")}), GmdMsg(436, {GmdStr(L"cd")}),
                                    GmdMsg(383, {GmdU8(1)}), GmdMsg(384, {})})),
              1);
    EXPECT_EQ(Take(), (Lines{"TEXTS61 \"abcd\" null 0 -1 ff00ff00", "S384 \"\""}));
    ASSERT_EQ(m_driver.Feed(GmdCat({GmdMsg(436, {GmdStr(L"no")}), GmdMsg(383, {GmdU8(0)})})), 1);
    EXPECT_EQ(Take(), (Lines{"TEXTS61 \"no\" null 0 -1 ffff0000"}));
}

TEST_F(MsCliMessages, AFloodOfFragmentsStopsAtOneLongText) {
    const std::wstring fragment(121, L'x');
    // 600 fragments of 121 characters make 72,600, more than the limit of 65,536. After 541
    // fragments 65,461 are held, so the next one is cut to its first 75 characters; dropping it
    // whole would end short of the length expected below.
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(m_driver.Feed(GmdMsg(436, {GmdStr(fragment)})), 1);
    ASSERT_EQ(m_driver.Feed(GmdMsg(384, {})), 1);
    const Lines lines = Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), std::string("S384 \"\"").size() + 65536);
}

TEST_F(MsCliMessages, ForwardedValuesAndTheDistrictWord) {
    ASSERT_EQ(m_driver.Feed(GmdCat({GmdMsg(437, {GmdU32(42)}), GmdMsg(409, {GmdU8(2)}), GmdMsg(409, {GmdU8(1)}),
                                    GmdMsg(400, {GmdU32(77)}), GmdMsg(401, {GmdU8(9)}),
                                    GmdMsg(438, {GmdU16(1), GmdU8(2), GmdU32(3)}), GmdMsg(396, {GmdU32(55)}),
                                    GmdMsg(402, {GmdU16(4)}), GmdMsg(415, {GmdU32(66)})})),
              1);
    // Nine messages give six lines. 396, 402 and 415 notify nobody, and the value of 396 shows
    // only through the announcement number below.
    EXPECT_EQ(Take(), (Lines{"DISTRICT 42", "S409 [0 1]", "S409 [0 0]", "S400 [77]", "S401 [9]", "S438 [1 2 3]"}));
    EXPECT_EQ(MsCliGetDistrict(), 42);
    EXPECT_EQ(MsCliGetAnnouncementNumber(), 55u);
}

TEST_F(MsCliMessages, SkyFadeMusicAndTheInstanceName) {
    ASSERT_EQ(m_driver.Feed(GmdCat({GmdMsg(431, {GmdU8(3)}), GmdMsg(431, {GmdU8(1)}), GmdMsg(431, {GmdU8(2)}),
                                    GmdMsg(404, {GmdU16(1), GmdU16(2), GmdU32(1500)}), GmdMsg(416, {GmdU16(6)}),
                                    GmdMsg(386, {GmdStr(L"Nineteen characters")}), GmdMsg(398, {})})),
              1);
    // The region's music state, as the sound engine holds it afterwards.
    const ConstRegionMusic * music = ConstGetRegionMusicState(6);
    // The expected line is built from the live state, read after the feed because the 416 is what
    // changes it.
    const std::string state =
        "music state (" + std::to_string(music->variable) + ", " + std::to_string(music->value) + ")";
    EXPECT_EQ(Take(), (Lines{"MapEnvSetSky(6d89.0102, 3f75.0104, 82f0.0100, 3f75.0104, 3f75.0104, 6d95.0102, 1)",
                             "MapEnvRefresh()", "AvSetRegionMusic(6)", state}));
    EXPECT_EQ(std::wstring(MsCliGetInstanceName()), L"Nineteen characters");
    EXPECT_EQ(MsCliGetGameFlags(), 0x81u);
}

TEST_F(MsCliMessages, TeamsAndScoresReachTheirTables) {
    // Kind 1 has to come first: the team queries assert in any instance that is not of the team
    // kind, as the end of the test shows.
    ASSERT_EQ(m_driver.Feed(Instance(414, 1, 10, 1, 0, 0, 0)), 1);
    ASSERT_EQ(m_driver.Feed(GmdCat({GmdMsg(434, {GmdU16(0), GmdU32(77), GmdU8(1), GmdU8(4), GmdU8(2), GmdStr(L"Red")}),
                                    GmdMsg(434, {GmdU16(3), GmdU32(77), GmdU8(0), GmdU8(5), GmdU8(1), GmdStr(L"Blue")}),
                                    GmdMsg(433, {GmdU16(0), GmdU32(12), GmdU32(34), GmdStr(L"Reds")})})),
              1);
    // Counts the teams present, not the highest index: teams 0 and 3 make 2.
    EXPECT_EQ(MsCliGetTeamCount(), 2u);
    // Both teams share the key 77, so the second argument decides. It matches the byte after the
    // colour, which is 1 for team 3 and 2 for team 0.
    EXPECT_EQ(MsCliFindTeamOfAgent(77, 1), 3u);
    EXPECT_EQ(MsCliTeamGetStanding(0), 12u);
    EXPECT_EQ(MsCliTeamGetColorIndex(3), 5u);
    EXPECT_TRUE(MsCliHasTeamKey(77));
    ASSERT_EQ(m_driver.Feed(GmdMsg(427, {GmdU8(2), GmdU8(0), GmdU32(0), GmdStr(L"a"), GmdU32(1), GmdStr(L"b"),
                                         GmdU32(0), GmdU8(0), GmdU8(0)})),
              1);
    EXPECT_EQ(MsCliScoreLookup(2), 0u);
    // The team queries are the UI's: another kind is a programming error.
    MsCliReset();
    EXPECT_ASSERTS(MsCliGetTeamCount());
    // Unlike the count above, this query may be asked without a team instance and simply answers
    // false.
    EXPECT_FALSE(MsCliHasTeamKey(77));
}

TEST_F(MsCliMessages, ObservingStartsWithRequest144) {
    ASSERT_EQ(m_driver.Feed(GmdMsg(399, {})), 1);
    EXPECT_EQ(Take(), (Lines{"S399"}));
}

// The clock on the substitute millisecond clock, which wraps 65.5 s in.
class MsCliClockTest : public MsCliMessages {
protected:
    MsCliClockTest() = default;

    // Fails the test when no clock exists, so use it only while one is shown; the refusal itself
    // is tested with a direct call.
    uint32_t Remaining() {
        uint32_t value = 0;
        EXPECT_TRUE(MsCliGetTimerRemaining(&value));
        return value;
    }

    // A limit of 0 makes the clock count up, any other makes it count down from the limit. The
    // flags come out as the two digits of CLOCK_B: 1 gives "1 0", 2 gives "0 1" and 0 gives "0 0".
    std::vector<uint8_t> Clock390(uint32_t elapsed, uint32_t limit, uint32_t flags = 1) {
        return GmdMsg(390, {GmdStr(L"Run"), GmdU8(flags), GmdU32(elapsed), GmdU32(limit)});
    }
};

TEST_F(MsCliClockTest, ACountDownReachesZeroAcrossTheWrap) {
    ASSERT_EQ(m_driver.Feed(Clock390(5000, 60000)), 1);
    EXPECT_EQ(Take(), (Lines{"CLOCK_B 1 0 \"Run\""}));
    EXPECT_EQ(Remaining(), 55000u);
    TimeAdvanceThreadClock(30000);
    EXPECT_EQ(Remaining(), 25000u);
    // 95,000 ms have now passed since the 390, beyond both the limit and the wrap. The rest stays
    // at 0 instead of running below it into a huge unsigned value.
    TimeAdvanceThreadClock(60000);
    EXPECT_EQ(Remaining(), 0u);
}

TEST_F(MsCliClockTest, ACountUpKeepsGrowing) {
    ASSERT_EQ(m_driver.Feed(Clock390(100, 0)), 1);
    TimeAdvanceThreadClock(70000);
    // 100 + 70,000: without a limit the elapsed time itself is reported, and the wrap at 65.5 s
    // must not take 65,536 off it.
    EXPECT_EQ(Remaining(), 70100u);
}

TEST_F(MsCliClockTest, AStoppedClockStaysWhereItStopped) {
    // 391 stops the clock at the elapsed time it carries, so the 100 s that follow do not count.
    ASSERT_EQ(m_driver.Feed(GmdCat({Clock390(0, 60000), GmdMsg(391, {GmdU32(12345)})})), 1);
    TimeAdvanceThreadClock(100000);
    EXPECT_EQ(Remaining(), 60000u - 12345u);
    // Stopped: 389 sets the time when it differs.
    ASSERT_EQ(m_driver.Feed(GmdCat({GmdMsg(389, {GmdU32(12345)}), GmdMsg(389, {GmdU32(20000)})})), 1);
    // One line is from the 390 and one from the 389 with 20000. The 389 that repeats 12345 changes
    // nothing and stays silent.
    EXPECT_EQ(Take(), (Lines{"CLOCK_B 1 0 \"Run\"", "CLOCK_B 1 0 \"Run\""}));
    EXPECT_EQ(Remaining(), 40000u);
}

TEST_F(MsCliClockTest, ARunningClockOnlyMovesItsZeroLater) {
    ASSERT_EQ(m_driver.Feed(Clock390(10000, 60000)), 1);
    Take();
    // Elapsed is 10,000 (the zero lies before the wrap): a larger value changes nothing.
    ASSERT_EQ(m_driver.Feed(GmdMsg(389, {GmdU32(20000)})), 1);
    EXPECT_EQ(Take(), Lines{});
    EXPECT_EQ(Remaining(), 50000u);
    TimeAdvanceThreadClock(0x10000);   // now past the wrap
    // By now 75,536 ms have elapsed, so 1000 is smaller and moves the zero later: 60,000 - 1,000
    // leaves 59,000.
    ASSERT_EQ(m_driver.Feed(GmdMsg(389, {GmdU32(1000)})), 1);
    EXPECT_EQ(Take(), (Lines{"CLOCK_B 1 0 \"Run\""}));
    EXPECT_EQ(Remaining(), 59000u);
}

TEST_F(MsCliClockTest, CaptionsFlagsAndTheEnd) {
    // A 390 over a clock already shown ends that one first, hence CLOCK_A before the third
    // CLOCK_B. 392 changes the caption and the first digit but keeps the second. After the first
    // 388 there is no clock, and the second 388 and the 392, 391 and 389 behind it are ignored.
    ASSERT_EQ(m_driver.Feed(GmdCat({Clock390(0, 0, 2), GmdMsg(392, {GmdStr(L"Go"), GmdU8(1)}), Clock390(0, 0, 0),
                                    GmdMsg(388, {}), GmdMsg(388, {}), GmdMsg(392, {GmdStr(L"x"), GmdU8(1)}),
                                    GmdMsg(391, {GmdU32(1)}), GmdMsg(389, {GmdU32(1)})})),
              1);
    EXPECT_EQ(Take(), (Lines{"CLOCK_B 0 1 \"Run\"", "CLOCK_B 1 1 \"Go\"", "CLOCK_A", "CLOCK_B 0 0 \"Run\"",
                             "CLOCK_A"}));
    uint32_t value = 5;
    EXPECT_FALSE(MsCliGetTimerRemaining(&value));
}

TEST_F(MsCliMessages, BarsFillOnTheirOwnAndRefuseWhatIsNotThere) {
    // Only two of the four are taken: index 4 is already in use when "Again" arrives, and 32 is
    // out of range.
    ASSERT_EQ(m_driver.Feed(GmdCat({Bar421(4, L"Gate", L"", 0xFF, 0.5f, 0.9f), Bar421(4, L"Again", L"", 1, 0, 0),
                                    Bar421(32, L"Out", L"", 1, 0, 0), Bar421(1, L"", L"second", 3, -1.0f, 0.5f)})),
              1);
    EXPECT_EQ(Take(), (Lines{"PROGRESS_A [4]", "PROGRESS_A [1]"}));
    MsCliProgressEntry entry{};
    ASSERT_TRUE(MsCliProgressGetEntry(4, &entry));
    EXPECT_EQ(std::wstring(entry.caption), L"Gate");
    // An empty string from the server reads back as null, so check the pointer before using the
    // text.
    EXPECT_EQ(entry.text, nullptr);
    // The byte 0xFF stands for no value and is widened to -1, not 255.
    EXPECT_EQ(entry.value, -1);
    EXPECT_EQ(entry.pair[0], 5u);
    // Each step adds rate times the argument and clamps to 0..1. Bar 4 goes 0.9, 1.0 and would
    // pass 1.0; bar 1, with rate -1, falls from 0.5 to 0.1 and reaches 0 with the next step.
    MsCliAdvanceProgress(0.2f);
    MsCliAdvanceProgress(0.2f);
    ASSERT_TRUE(MsCliProgressGetEntry(4, &entry));
    EXPECT_EQ(entry.fraction, 1.0f);
    ASSERT_TRUE(MsCliProgressGetEntry(1, &entry));
    EXPECT_FLOAT_EQ(entry.fraction, 0.1f);
    MsCliAdvanceProgress(1.0f);
    ASSERT_TRUE(MsCliProgressGetEntry(1, &entry));
    EXPECT_EQ(entry.fraction, 0.0f);
    // Index 4 is changed twice and removed once. The second 422, the 423 for the unused 9 and the
    // 424 for 200 find no entry and send no notice.
    ASSERT_EQ(m_driver.Feed(GmdCat({GmdMsg(423, {GmdU8(4), GmdU8(2), GmdF32(0), GmdF32(0.25f), GmdU32(8), GmdU32(9)}),
                                    GmdMsg(424, {GmdU8(4), GmdStr(L"New"), GmdStr(L"Text")}), GmdMsg(422, {GmdU8(4)}),
                                    GmdMsg(422, {GmdU8(4)}), GmdMsg(423, {GmdU8(9), GmdU8(0), GmdU32(0), GmdU32(0),
                                                                          GmdU32(0), GmdU32(0)}),
                                    GmdMsg(424, {GmdU8(200), GmdStr(L""), GmdStr(L"")})})),
              1);
    EXPECT_EQ(Take(), (Lines{"PROGRESS_C [4]", "PROGRESS_C [4]", "PROGRESS_B [4]"}));
    EXPECT_FALSE(MsCliProgressGetEntry(4, &entry));
    EXPECT_EQ(entry.caption, nullptr);
    // A non-number from the server reads as empty.
    ASSERT_EQ(m_driver.Feed(Bar421(7, L"n", L"", 0, 1.0f, std::nanf(""))), 1);
    ASSERT_TRUE(MsCliProgressGetEntry(7, &entry));
    // A NaN fails every ordered comparison, so a clamp made of comparisons alone could let it
    // through.
    EXPECT_EQ(entry.fraction, 0.0f);
}

} // namespace
