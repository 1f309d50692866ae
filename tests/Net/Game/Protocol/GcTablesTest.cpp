/*
 * Compares the message tables, written out as text, with a stored fixture, so that a changed
 * format shows up as a differing line. The later tests work on the live registry instead: they
 * register groups, remove them and look at what the channels still hold. That registry outlives a
 * single test, so each of them takes back what it registered.
 */
#include "Engine/Agent/Agent.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Msg/MsgInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One line per format, as the fixture writes them: channel, direction, code, largest record, words.
void Dump(int32_t channel, const GcProtocolTables & t, std::vector<std::string> * lines) {
    // The loop starts at 0, so the code is written twice: in decimal before the size and in hex as
    // the first word. An outgoing {106, 0x404} on channel 0 gives "0 out 106", its largest size,
    // then "6a 404".
    auto add = [&](const char * direction, const uint32_t * format, uint32_t count, uint32_t limit) {
        char text[32];
        std::snprintf(text, sizeof(text), "%d %s %u %u", channel, direction, format[0],
                      MsgFormatMaxSize(format, count, limit));
        std::string line = text;
        for (uint32_t i = 0; i < count; ++i) {
            std::snprintf(text, sizeof(text), " %x", format[i]);
            line += text;
        }
        lines->push_back(line);
    };
    for (size_t i = 0; i < t.outCount; ++i)
        add("out", t.outgoing[i].format, t.outgoing[i].fieldCount, MsgOutgoingLimit(channel, 0));
    for (size_t i = 0; i < t.inCount; ++i)
        add("in", t.incoming[i].format, t.incoming[i].fieldCount, MsgIncomingLimit(channel, 0));
}

} // namespace

TEST(GcTables, DumpMatchesTheReviewedFixture) {
    std::vector<std::string> dump;
    Dump(GC_AUTH_CHANNEL, GcAuthProtocolTables(), &dump);
    Dump(GC_GAME_CHANNEL, GcGameProtocolTables(), &dump);
    Dump(GC_GAME_CHANNEL, AcctMsgProtocolTables(), &dump);
    Dump(GC_GAME_CHANNEL, CharMsgProtocolTables(), &dump);
    Dump(GC_GAME_CHANNEL, CiMsgProtocolTables(), &dump);
    Dump(GC_GAME_CHANNEL, GdMsgProtocolTables(), &dump);
    Dump(GC_GAME_CHANNEL, GuMsgProtocolTables(), &dump);
    Dump(GC_GAME_CHANNEL, ItMsgProtocolTables(), &dump);
    Dump(GC_GAME_CHANNEL, TrdMsgProtocolTables(), &dump);
    Dump(GC_GAME_CHANNEL, MsMsgProtocolTables(), &dump);
    Dump(GC_GAME_CHANNEL, PyMsgProtocolTables(), &dump);
    // The agent tables come back through four out pointers, so they are gathered in one struct
    // that Dump can take like the others.
    GcProtocolTables agent = {};
    AgDevGetMessageTables(&agent.outgoing, &agent.outCount, &agent.incoming, &agent.inCount);
    Dump(GC_GAME_CHANNEL, agent, &dump);

    std::ifstream file(std::string("Z:") + OV_SOURCE_ROOT + "/tests/Net/Game/Protocol/GcTables.txt");
    ASSERT_TRUE(file.good());
    std::vector<std::string> fixture;
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            fixture.push_back(line);

    // set_difference needs both ranges sorted, which also makes the order of tables and fixture
    // lines irrelevant. Duplicates count: a line found twice in the dump and once in the fixture
    // is reported once.
    std::sort(dump.begin(), dump.end());
    std::sort(fixture.begin(), fixture.end());
    std::vector<std::string> ours, theirs;
    std::set_difference(dump.begin(), dump.end(), fixture.begin(), fixture.end(), std::back_inserter(ours));
    std::set_difference(fixture.begin(), fixture.end(), dump.begin(), dump.end(), std::back_inserter(theirs));
    for (const std::string & line : ours)
        ADD_FAILURE() << "tables only: " << line;
    for (const std::string & line : theirs)
        ADD_FAILURE() << "fixture only: " << line;
    // The fixed total fails even when tables and fixture lose the same line together, which the
    // two differences cannot show.
    EXPECT_EQ(dump.size(), 748u);
}

TEST(GcTables, BothGroupsRegisterAndRegisterAgainAfterRemoval) {
    // The second round registers the same groups after their removal, so state left behind by the
    // first can show up.
    for (int round = 0; round < 2; ++round) {
        GcRegisterAuthProtocol();
        GcRegisterGameProtocol();
        EXPECT_NE(MsgIncomingLimit(GC_AUTH_CHANNEL, 0), 0u);
        GcUnregisterGameProtocol();
        GcUnregisterAuthProtocol();
    }
}

namespace {

int AnyHandler(const void *, void *) {
    return 1;
}

// A group of another module on channel 0, with codes no table of this layer uses.
constexpr uint32_t kOtherOut[] = {106, 0x404};
constexpr uint32_t kOtherIn[] = {265, 0x404};
const MsgOutEntry kOtherOutgoing[] = {{kOtherOut, 2}};
const MsgInEntry kOtherIncoming[] = {{kOtherIn, 2, AnyHandler}};

} // namespace

TEST(GcTables, ShutDownLeavesTheOtherGroupsOfTheGameChannel) {
    // Registered first and kept through both rounds, this group holds the channel open once the
    // game groups are gone.
    MsgRegisterProtocol(GC_GAME_CHANNEL, 0, kOtherOutgoing, 1, kOtherIncoming, 1);
    for (int round = 0; round < 2; ++round) {
        GcRegisterGameProtocol();
        GcUnregisterGameProtocol();
        CMsgChannel * channel = MsgChannelAcquire(GC_GAME_CHANNEL, 0);
        ASSERT_NE(channel, nullptr);
        EXPECT_NE(MsgChannelFindIn(channel, 265), nullptr);
        EXPECT_NE(MsgChannelFindOut(channel, 106), nullptr);
        EXPECT_EQ(MsgChannelFindIn(channel, 10), nullptr);
        EXPECT_EQ(MsgChannelFindOut(channel, 14), nullptr);
        MsgChannelRelease(channel);
    }
    // The channel goes with its last group.
    MsgUnregisterGroup(GC_GAME_CHANNEL, 0, kOtherOutgoing, 1, kOtherIncoming, 1);
    EXPECT_EQ(MsgChannelAcquire(GC_GAME_CHANNEL, 0), nullptr);
}
