// The game session on the game-model bench with an archive of its own: travel and redirect with
// the connection layer's calls recorded, the resume record and the manifest cache in the archive,
// the configuration values, the language step, the load notice and the announcements.
#include "Client/MsCliTestSupport.h"
#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Const/ConstColor.h"
#include "Const/ConstMission.h"
#include "Const/ConstSkill.h"
#include "Engine/Agent/Agent.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Protocol/CiGdMsgRecv.h"
#include "Net/Game/Download/DnTrack.h"
#include "Net/Game/Session/GcGame.h"
#include "Text/Text.h"
#include "Net/Game/GcTestSupport.h"
#include "Support/GameMsgDriver.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace {

// File times count in steps of 100 ns, so 600,000,000 of them make one minute.
constexpr uint64_t MINUTE = 600000000ull;
constexpr uint64_t HOUR = 60 * MINUTE;

// Shared by the tests through OnSend. The fixture empties it before a test begins and Sent()
// empties it with every read, so an expectation sees what went out since the previous read.
Lines g_sent;
// The names OnReset is called with, in call order. Tests take them with std::exchange, since a
// second session end would otherwise append to the first one's list.
Lines g_resets;

// Turns a sent message into one comparable line: its number, then its fields. 151 is left as the
// bare number, so a test that sees "151" says nothing about its contents.
void OnSend(const std::vector<uint32_t> & words) {
    std::string line = std::to_string(words[0]);
    if (words[0] == 153) {
        // The mask's bytes as the bits set in them.
        const auto * mask = reinterpret_cast<const uint8_t *>(words.data() + 2);
        // words[1] is the mask's length in bytes and the mask starts at words[2]. The lowest bit
        // of a byte comes first: map 876 is byte 109, bit 4, and a mask with bits 5 and 6 set
        // prints as "153 5 6".
        for (uint32_t bit = 0; bit < 8 * words[1]; ++bit)
            if (mask[bit / 8] >> bit % 8 & 1)
                line.append(1, ' ').append(std::to_string(bit));
    } else if (words[0] != 151) {
        for (size_t i = 1; i < words.size(); ++i)
            line.append(1, ' ').append(std::to_string(words[i]));
    }
    g_sent.push_back(line);
}

// Records the order in which the clients are reset at a session's end, which
// TheSessionEndResetsEveryClientInOrder compares.
void OnReset(const char * name) {
    g_resets.push_back(name);
}

// One run of the program: a fresh property context with the mission client's state.
struct CRun {
    // bench and driver are built before this body runs, so the set time holds for the calls made
    // after construction, not for the construction itself. The first clock starts 0x10000 short of
    // the 32-bit wrap.
    CRun(uint64_t fileTime) {
        TimeSetThreadClock(0xFFFF0000u, fileTime);
        TimeUseThreadClocks();
    }
    // The destructor's body runs before the members are destroyed, so the real clock is back by
    // the time bench and driver go.
    ~CRun() { TimeUseRealClock(); }
    Lines Take() { return bench.Take(); }
    // A failed ASSERT leaves Feed but not the test that called it; the steps after a refused
    // message still run.
    void Feed(const std::vector<uint8_t> & bytes) { ASSERT_EQ(driver.Feed(bytes), 1); }

    // Declared before driver, so it is built first and outlives it.
    CGameModelBench bench{MsCliTestFormat};
    CGameMsgDriver  driver;
};

// Message 414 with the three fields the tests vary; the other fields are fixed. An explorable
// value of 1 marks the instance as explorable.
std::vector<uint8_t> Instance(uint32_t map, uint32_t kind, uint32_t explorable) {
    return GmdMsg(414, {GmdU32(3), GmdU16(map), GmdU8(kind), GmdU32(0), GmdU8(0), GmdU8(explorable)});
}

// Message 420: a count byte, then for each pair a 16-bit map and a 32-bit version. The pairs are
// appended to the finished message, so {{5, 77}, {6, 78}} gives the count 2 followed by 12 bytes.
std::vector<uint8_t> Versions(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
    std::vector<uint8_t> out = GmdMsg(420, {GmdU8(uint32_t(pairs.size()))});
    for (const auto & [map, version] : pairs) {
        const std::vector<uint8_t> pair = GmdCat({GmdU16(map), GmdU32(version)});
        out.insert(out.end(), pair.begin(), pair.end());
    }
    return out;
}

// A phase's id list sent as one message 411.
std::vector<uint8_t> Phase(uint32_t phase, const std::vector<uint8_t> & list) {
    // The 16-bit prefix is the list's length in bytes, not its number of ids.
    std::vector<uint8_t> data = GmdCat({GmdU16(uint32_t(list.size())), list});
    return GmdCat({GmdMsg(413, {GmdU8(phase)}), GmdMsg(411, {data})});
}

// The id list {count, first id, codes}.
std::vector<uint8_t> Ids(uint32_t count, uint32_t first, std::initializer_list<uint8_t> codes) {
    // A code tells the step from one id to the next: 0 steps by 1 and 253 by 254, while 254 and
    // 255 announce a wider step in the bytes behind them. In the lists here that decode, the ids
    // number one more than the codes, whatever the count says: count 3 with three codes gives four
    // ids, count 1 with no codes gives one.
    return GmdCat({GmdU16(count), GmdU32(first), std::vector<uint8_t>(codes)});
}

// A whole manifest in the order the client accepts: phase 0 with the composites, phase 1 with the
// files, then 412, which closes it and names class, map and version. An empty phase is GmdU16(0),
// a count of zero with no first id behind it.
std::vector<uint8_t> Manifest(uint32_t cls, uint32_t map, uint32_t version, const std::vector<uint8_t> & files,
                              const std::vector<uint8_t> & composites) {
    const auto phase = [](uint32_t p, const std::vector<uint8_t> & bytes) {
        return GmdCat({GmdMsg(413, {GmdU8(p)}), GmdMsg(411, {GmdU16(uint32_t(bytes.size())), bytes})});
    };
    return GmdCat({phase(0, composites), phase(1, files), GmdMsg(412, {GmdU8(cls), GmdU16(map), GmdU32(version)})});
}

// The payload of message 30 as Answer30 passes it. The 24 descriptor bytes start at offset 12 and
// end at 36, so the words behind them stay aligned.
struct TravelAnswer {
    uint32_t result, value, map;
    uint8_t  descriptor[24];
    uint32_t valueE, guild, valueF;
};
// 12 + 24 + 12 bytes: the struct has no padding, which matters because its size goes along as the
// message's size.
static_assert(sizeof(TravelAnswer) == 48);

// Answers a travel with the values Enter travelled with: 11, a descriptor of 7 and then zeros, 44
// and 66. Result 0 starts the session; another result, such as 5 in
// ADeferredTravelWaitsForTheAnswer, comes out as an ANSWER line carrying it.
void Answer30(uint32_t result, uint32_t map) {
    TravelAnswer a{result, 11, map, {7}, 44, 0, 66};
    MsCliOnAppMessage(30, sizeof a, &a);
}

// Ends the session with a reason. The reason decides what becomes of the resume record: after 7 it
// stays in the archive, after 5 it is deleted.
void Closed31(uint32_t reason) {
    MsCliOnAppMessage(31, 4, &reason);
}

// Gives the lowest map of the type, or MSCLI_MAP_NONE when the mission table has none. Callers
// must check for that before using the result as a map.
uint32_t FindMapOfType(uint32_t type) {
    for (uint32_t map = 0; map < MSCLI_MAP_NONE; ++map)
        if (ConstGetMission(map)->type == type)
            return map;
    return MSCLI_MAP_NONE;
}

// Sets the global hooks for one test and takes them out again. The archive belongs to the fixture
// and not to a CRun, so several CRun objects in one test act as restarts of the program on the
// same files.
class MsCliSession : public testing::Test {
protected:
    MsCliSession() {
        g_sent.clear();
        g_resets.clear();
        GcGameTestSetSendHook(OnSend);
        MsCliDevRecordConnection(true);
        MsCliDevSetResetTrace(OnReset);
    }
    ~MsCliSession() override {
        // The hooks point at functions that write the global lists; they come out here, before the
        // archive member is destroyed.
        MsCliDevSetResetTrace(nullptr);
        MsCliDevRecordConnection(false);
        GcGameTestSetSendHook(nullptr);
    }
    // Hands over the lines and leaves the list empty, so two calls in a row give the lines and
    // then nothing.
    static Lines Sent() { return std::exchange(g_sent, {}); }
    // A session on map `map` of instance kind `kind` whose travel is resumable, its answer in.
    static void Enter(CRun & run, uint32_t map, uint32_t kind, uint32_t explorable = 0) {
        const uint8_t descriptor[24] = {7};
        // These values are what the resume record later gives back: TheResumeRecordLastsTenMinutes
        // expects 11, the map, the descriptor, 44 and 66 in the travel that resumes.
        MsCliTravel(11, map, 1, descriptor, 44, 66, 0);
        Answer30(0, map);
        // The instance and the positive answer together make the client send its languages. That
        // 152 and the travel's own lines are thrown away below, so a test starts with both lists
        // empty.
        run.Feed(Instance(map, kind, explorable));
        run.Take();
        Sent();
    }

    // Minute 1000 of the program's epoch.
    const uint64_t m_start = TIME_EPOCH_FILETIME + 1000 * MINUTE;
    // The 1000 minutes in m_start leave room to go back: the cases one hour and one minute before
    // it still lie after the epoch.
    CGcTestArchive m_archive{"mscli_session"};
};

// A valid list must decode to exactly its ids, and a list that ends inside its header or inside a
// wide code must be refused.
TEST_F(MsCliSession, IdListsDecodeAndBreakOffCleanly) {
    struct Case {
        std::vector<uint8_t>  bytes;
        bool                  ok;
        std::vector<uint32_t> ids;
    };
    // First row traced: 1000, then code 0 gives 1001, code 253 gives 1255, and 254 with the bytes
    // 1, 0 steps by 256 to 1511. In the second row 255 takes four bytes, here 1, and steps from 7
    // to 8. The last two rows lack one of the two bytes after 254 and one or more of the four
    // after 255.
    const Case cases[] = {
        {Ids(3, 1000, {0, 253, 254, 1, 0}), true, {1000, 1001, 1255, 1511}},
        {Ids(1, 7, {255, 1, 0, 0, 0}), true, {7, 8}},
        {GmdU16(0), true, {}},
        {{5}, false, {}},
        {GmdCat({GmdU16(1), GmdU16(9)}), false, {}},
        {Ids(2, 5, {254, 1}), false, {5}},
        {Ids(2, 5, {255, 1, 0}), false, {5}},
    };
    for (const Case & c : cases) {
        std::vector<uint32_t> ids;
        EXPECT_EQ(MsCliManDecodeIds(c.bytes.data(), c.bytes.size(), &ids), c.ok) << c.bytes.size();
        // For a refused list the return value alone is compared; what the output then holds is not
        // part of the contract checked here.
        if (c.ok) {
            EXPECT_EQ(ids, c.ids);
        }
    }
}

TEST_F(MsCliSession, TheCacheKeepsItsMaskForADay) {
    {
        CRun run(m_start);
        MsCliManReset();   // a fresh cache is stale until stamped
        MsCliManSetVersion(5, 77);
        MsCliManSetVersion(876, 3);
        // The runs below have a property context of their own, so the archive is the way the
        // versions and the mask reach them.
        MsCliManSave();
    }
    struct Case {
        int64_t age;
        bool    kept;
    };
    // 23 hours keeps the mask, 25 hours or a stamp in the future clears it; versions stay.
    for (const Case & c : {Case{23, true}, Case{25, false}, Case{-1, false}}) {
        // Signed arithmetic, because an age of -1 puts the clock before the stamp.
        CRun run(uint64_t(int64_t(m_start) + c.age * int64_t(HOUR)));
        MsCliManRequestNext();
        // A cleared mask still goes out, as a 153 without bits, which tells the server that no map
        // is known to be current. The version check below shows that just the mask was dropped.
        EXPECT_EQ(Sent(), Lines{c.kept ? "153 5 876" : "153"}) << c.age;
        EXPECT_TRUE(MsCliManIsCurrent(5, 77));
    }
}

// The images range from an empty file over a cut header to one that is longer but inconsistent.
// After each the client must behave as with no cache.
TEST_F(MsCliSession, ADamagedCacheIsReplacedByAnEmptyOne) {
    const std::vector<std::vector<uint8_t>> images = {
        {}, {1, 2, 3}, GmdCat({GmdU32(0x77766b7a), GmdU8(3)}),
        GmdCat({GmdU32(0x77766b7a), GmdU8(4), GmdU32(0), GmdU32(12), GmdU32(1), GmdU32(2), GmdU32(877)}),
    };
    for (const std::vector<uint8_t> & image : images) {
        uint32_t error = 0;
        // Id 5 is the manifest cache's place in the archive.
        HFile file = FileOpenId(5, FILE_OPEN_WRITE, &error);
        ASSERT_NE(file, nullptr);
        FileWrite(file, image.data(), uint32_t(image.size()));
        // The file has to be complete and closed before the CRun below starts to read it.
        HandleClose(file);
        CRun run(m_start);
        // A map with no recorded version compares as version 0, so this shows that nothing of the
        // image was taken over.
        EXPECT_TRUE(MsCliManIsCurrent(5, 0)) << image.size();
        MsCliManRequestNext();
        EXPECT_EQ(Sent(), Lines{"153"});
    }
}

TEST_F(MsCliSession, VersionsQueueTheChangedMapsAndAManifestFetchesItsFiles) {
    {
        CRun run(m_start);
        MsCliManSetVersion(5, 77);
        MsCliManSetVersion(6, 12);
        // The versions reach the next run but the mask does not: the first 153 below has no bits,
        // although map 5 is known at version 77.
        MsCliManReset();
    }
    CRun run(m_start);
    Enter(run, 5, 0);
    run.Feed(GmdMsg(403, {}));
    EXPECT_EQ(Sent(), Lines{"153"});
    // Map 5 matches its recorded 77 and is marked current. Map 6 is recorded at 12 against 78, so
    // it alone is asked for with 154.
    run.Feed(Versions({{5, 77}, {6, 78}}));
    EXPECT_EQ(Sent(), Lines{"154 6"});
    run.Feed(Manifest(3, 6, 78, Ids(3, 1000, {0, 253, 254, 1, 0}), GmdU16(0)));
    EXPECT_EQ(run.Take(), (Lines{"DnRequestFiles(9, [1000 1001 1255 1511])", "DnAddCompletionCallback(0)"}));
    run.bench.CompleteDownloads();
    // The version is recorded once the downloads are complete. The next 153 then carries both
    // maps, 5 from the match above and 6 from the download.
    EXPECT_TRUE(MsCliManIsCurrent(6, 78));
    EXPECT_EQ(Sent(), Lines{"153 5 6"});
}

TEST_F(MsCliSession, PrecedenceDecidesBetweenTwoManifests) {
    CRun run(m_start);
    Enter(run, 5, 0);
    const std::vector<uint8_t> one = Ids(1, 40, {});
    run.Feed(Manifest(3, 6, 1, one, GmdU16(0)));
    run.Take();
    // A class-1 manifest outranks the pending class 3: its downloads are cancelled.
    run.Feed(Manifest(1, 7, 2, one, GmdU16(0)));
    // The order counts: the old completion callback is gone before the new request is made, so the
    // end of the class-3 files cannot be taken for the end of class 1.
    EXPECT_EQ(run.Take(), (Lines{"DnRemoveCompletionCallback", "DnRequestFiles(17, [40])", "DnAddCompletionCallback(1)"}));
    // A class-3 manifest behind the pending class 1 is dropped, as is one with class 4.
    run.Feed(Manifest(3, 8, 3, one, GmdU16(0)));
    run.Feed(Manifest(4, 8, 3, one, GmdU16(0)));
    // An empty list shows more than the two drops: the pending class-1 request was not cancelled
    // or asked for again either.
    EXPECT_EQ(run.Take(), Lines{});
    run.bench.CompleteDownloads();
    // The end of a class-1 manifest sends nothing and, as the next line shows, records no version,
    // unlike the end of a class-3 one.
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_FALSE(MsCliManIsCurrent(7, 2));
}

// A class-2 manifest has no end to wait for: the manifests after it are fetched.
TEST_F(MsCliSession, AClassTwoManifestHoldsNothingBack) {
    CRun run(m_start);
    Enter(run, 5, 0);
    const std::vector<uint8_t> one = Ids(1, 40, {});
    run.Feed(Manifest(2, 6, 1, one, GmdU16(0)));
    // The missing DnAddCompletionCallback line is the point: nobody waits for these files.
    EXPECT_EQ(run.Take(), (Lines{"DnRequestFiles(1, [40])"}));
    run.Feed(Manifest(3, 7, 2, one, GmdU16(0)));
    // There is no DnRemoveCompletionCallback before the request, since class 2 left nothing
    // pending to cancel.
    EXPECT_EQ(run.Take(), (Lines{"DnRequestFiles(9, [40])", "DnAddCompletionCallback(0)"}));
    run.bench.CompleteDownloads();
    EXPECT_TRUE(MsCliManIsCurrent(7, 2));
}

// Maps queued behind a request are the session's: the next session's server is not asked for them.
TEST_F(MsCliSession, TheSessionEndEmptiesTheMapQueue) {
    CRun run(m_start);
    Enter(run, 5, 0);
    run.Feed(GmdMsg(403, {}));
    run.Feed(Versions({{6, 78}, {7, 79}, {8, 80}}));
    // Three maps changed but one is asked for at a time; 7 and 8 stay queued behind 6 when the
    // session closes.
    EXPECT_EQ(Sent(), (Lines{"153", "154 6"}));
    Closed31(1);
    Enter(run, 5, 0);
    run.Feed(GmdMsg(403, {}));
    const Lines sent = Sent();
    // A queue that survived would show up as a further 154 here. The mask's bits are of no
    // interest, so the message number is compared alone.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 3), "153");
}

TEST_F(MsCliSession, ABackgroundManifestDuringForegroundTrackingIsDropped) {
    CRun run(m_start);
    Enter(run, 5, 0);
    // Between this and DnTrackEnd the tracking counts as foreground, and the class-3 manifest
    // arrives inside that span.
    DnTrackBegin(false, true, FcStats{});
    run.Feed(Manifest(3, 6, 1, Ids(1, 40, {}), GmdU16(0)));
    DnTrackEnd();
    // Read after tracking has ended, so the manifest was dropped and not merely held back until
    // then.
    EXPECT_EQ(run.Take(), Lines{});
    EXPECT_FALSE(MsCliManIsCurrent(6, 1));
}

TEST_F(MsCliSession, ATeamBattleManifestPostsItsSkillFilesAndAsksToGoOn) {
    uint32_t icon = 0;
    // Stops at the first skill that has an icon, since the loop also ends once icon is non-zero.
    for (uint32_t skill = 0; skill < 3422 && !icon; ++skill)
        icon = ConstGetSkill(skill)->icon;
    // The test uses icon - 1 as a file id, which would wrap round to the largest 32-bit number if
    // no icon were found.
    ASSERT_NE(icon, 0u);
    CRun run(m_start);
    Enter(run, 9, 1);
    // Two neighbouring files, one of them a skill's icon. Both are downloaded, but the SKILL_FILES
    // notice must name just the icon.
    run.Feed(Manifest(0, 9, 5, GmdCat({GmdU16(2), GmdU32(icon - 1), GmdU8(0)}), GmdU16(0)));
    EXPECT_EQ(run.Take(), (Lines{"DnRequestFiles(3, [" + std::to_string(icon - 1) + " " + std::to_string(icon) + "])",
                                 "DnAddCompletionCallback(1)"}));
    run.bench.CompleteDownloads();
    EXPECT_EQ(run.Take(), (Lines{"SKILL_FILES [" + std::to_string(icon) + "]"}));
    EXPECT_EQ(Sent(), Lines{"142"});
    // In a team battle the class-0 version is recorded; the next test shows the opposite for an
    // ordinary instance.
    EXPECT_TRUE(MsCliManIsCurrent(9, 5));
}

// Outside a team battle a class-0 manifest also fetches the player composites' files; the version
// stays unrecorded and the end only asks to go on.
TEST_F(MsCliSession, AClassZeroManifestOfAnInstanceAddsThePlayerComposites) {
    CRun run(m_start);
    Enter(run, 5, 0);
    // Composite 1 names a geometry file and a texture, whose low-resolution companion is asked for.
    const uint8_t composites[] = {0, 0, 0, 0, 0, 0x03, 0, 0xC0, 0x03, 0xF4, 0x01, 0, 0, 0x58, 0x02, 0, 0};
    // The composites must be in place before the manifest is fed, because the request for the
    // files is made while its last message is handled.
    ASSERT_TRUE(CpsDataParse(composites, sizeof(composites)));
    run.Feed(Manifest(0, 5, 4, Ids(1, 40, {}), GmdU16(0)));
    CpsDataParse(nullptr, 0);
    // 40 comes from the manifest; 500 and 601 come from the composite data and are merged into the
    // same request.
    EXPECT_EQ(run.Take(), (Lines{"DnRequestFiles(3, [40 500 601])",
                                 "DnAddCompletionCallback(1)"}));
    run.bench.CompleteDownloads();
    EXPECT_EQ(run.Take(), Lines{});
    EXPECT_EQ(Sent(), Lines{"142"});
    EXPECT_FALSE(MsCliManIsCurrent(5, 4));
}

TEST_F(MsCliSession, ManifestDataOutsideTheProtocolIsDropped) {
    CRun run(m_start);
    const std::vector<uint8_t> list = Ids(1, 40, {});
    // No instance yet, no phase, a phase above 1, a class above 3, a map above 876.
    run.Feed(Manifest(0, 5, 1, list, GmdU16(0)));
    Enter(run, 5, 0);
    // A 411 without a 413 before it has no phase to belong to.
    run.Feed(GmdMsg(411, {GmdU16(2), GmdU16(1)}));
    run.Feed(GmdCat({GmdMsg(413, {GmdU8(2)}), GmdMsg(411, {GmdU16(2), GmdU16(1)})}));
    run.Feed(Manifest(5, 5, 1, list, GmdU16(0)));
    run.Feed(Manifest(3, 877, 1, list, GmdU16(0)));
    // A list whose code runs past its end, and a missing phase.
    run.Feed(Manifest(3, 5, 1, Ids(2, 40, {254}), GmdU16(0)));
    // Phase 1 alone is not enough: the closing 412 finds no phase 0 and the manifest is dropped.
    run.Feed(GmdCat({Phase(1, list), GmdMsg(412, {GmdU8(3), GmdU16(5), GmdU32(1)})}));
    run.Feed(Versions({{900, 1}}));
    EXPECT_EQ(run.Take(), Lines{});
    // No 154 for map 900 and no 142: the refused data caused no request for a map and no wish to
    // go on.
    EXPECT_EQ(Sent(), Lines{"153"});
    EXPECT_TRUE(MsCliManIsCurrent(5, 0));
}

// The slot of each map type, as the travel code's table gives it.
uint32_t ExpectedSlot(uint32_t type, uint32_t flag) {
    constexpr uint32_t NONE = 17;
    // The row is the map type, the first column the slot without the flag and the second the slot
    // with it. Type 2 has no slot without the flag and slot 1 with it.
    static const uint32_t table[21][2] = {
        {5, 6},  {5, 6},     {NONE, 1}, {NONE, 10}, {2, NONE}, {3, 4},    {5, 6},
        {5, 6},  {3, 4},     {3, 4},    {3, NONE},  {3, 4},    {7, 8},    {0, NONE},
        {NONE, 1}, {5, NONE}, {NONE, 6}, {NONE, NONE}, {NONE, 1}, {15, NONE}, {NONE, 16},
    };
    // Types beyond the table have no slot, whatever the flag.
    return type < 21 ? table[type][flag ? 1 : 0] : NONE;
}

TEST_F(MsCliSession, RegionSlotsFollowTheMapTypes) {
    CRun run(m_start);
    for (uint32_t map = 0; map < MSCLI_MAP_NONE; ++map)
        for (uint32_t flag : {0u, 1u})
            ASSERT_EQ(MsCliMapToRegionSlot(map, flag), ExpectedSlot(ConstGetMission(map)->type, flag))
                << "map " << map << " flag " << flag;
    const uint32_t map13 = FindMapOfType(13);
    if (map13 != MSCLI_MAP_NONE) {
        // Written out as numbers apart from the table, because slot 0 is a real slot and must not
        // be confused with 17, which means none.
        EXPECT_EQ(MsCliMapToRegionSlot(map13, 0), 0u);
        EXPECT_EQ(MsCliMapToRegionSlot(map13, 1), 17u);
    }
}

TEST_F(MsCliSession, RedirectsAndTheirAnswers) {
    CRun run(m_start);
    MsCliGameEnter();
    const uint8_t district[16] = {9};
    MsCliRedirectToDistrict(4, district);
    EXPECT_TRUE(MsCliIsGameFlag220());
    // Result 20 after a district redirect: a map redirect to slot 1 instead.
    GcRedirectPayload answer{};
    // The stored district redirect to slot 4 is replaced by one to slot 1, which is the second
    // line expected below.
    answer.result = 20;
    MsCliOnAppMessage(29, sizeof answer, &answer);
    // A slot whose low bits pass 16 sends nothing; retry repeats the stored redirect.
    MsCliRedirect(0x31, 5, -3, 1, 2);
    // This gives the third line, again slot 1: the refused slot 0x31 was not stored, so the retry
    // still finds the earlier redirect.
    MsCliRetryRedirect();
    MsCliRedirectDefault(1);
    answer.result = 0;
    answer.value = 13;
    answer.map = 40;
    answer.valueE = 55;
    answer.address[0] = 9;
    // Result 0 turns into a travel built from the answer: value 13, map 40, the address starting
    // with 9 and valueE 55.
    MsCliOnAppMessage(29, sizeof answer, &answer);
    answer.result = 3;
    MsCliOnAppMessage(29, sizeof answer, &answer);
    answer.result = 1;
    MsCliOnAppMessage(29, sizeof answer, &answer);
    // Ten bytes are less than the payload's size, so the message is ignored. Results 3 and 1
    // before it differ: 3 is reported as "ANSWER 3 9 13" and 1 leaves no line.
    MsCliOnAppMessage(29, 10, &answer);
    EXPECT_EQ(run.Take(), (Lines{"GcRedirectMission(4, 0, 4294967295, -3, 9, -1)",
                                 "GcRedirectMission(1, 0, 4294967295, -3, 0, -1)",
                                 "GcRedirectMission(1, 0, 4294967295, -3, 0, -1)", "GcRedirectDefault()",
                                 "S426 [40 0 1]", "GcRequestMapTravel(13, 40, [9..0], 55, 0, 1)", "ANSWER 3 9 13"}));
    // The pending travel's cancel goes once, whichever call sends it.
    MsCliFlushPendingGameEvent16();
    MsCliFlushPendingGameEvent16();
    EXPECT_EQ(run.Take(), (Lines{"GcCancelAccountRequests(16)"}));
    MsCliCancelPendingRequests();
    MsCliCancelPendingRequests();
    MsCliCancelTravelAndLeave();
    // Both cancels in between leave no line, as the flush above already sent the one that was due.
    EXPECT_EQ(run.Take(), (Lines{"GcGameDisconnect()"}));
    MsCliGameLeave();
}

// The answer of a new map that ends the running session still starts the travel stored meanwhile
// and keeps the redirect pending.
TEST_F(MsCliSession, ANewSessionsAnswerKeepsTheDeferredTravelAndTheRedirect) {
    CRun run(m_start);
    Enter(run, 5, 0);
    const uint8_t descriptor[24] = {7};
    MsCliTravel(1, 20, 0, descriptor, 2, 3, 0);
    MsCliRedirectDefault(0);
    const std::vector<uint8_t> blob(24, 8);
    // The travel to map 20 has no answer yet, so this travel to map 32 is stored and not sent.
    run.Feed(GmdMsg(426, {blob, GmdU32(31), GmdU8(0xFE), GmdU16(32), GmdU8(1), GmdU32(33)}));
    run.Take();
    Answer30(0, 20);
    const Lines lines = run.Take();
    // back() on an empty list is undefined, hence a check that ends the test.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "GcRequestMapTravel(31, 32, [8..8], 33, 0, 0)");
    // Bit 0x10 is clear because the stored travel has gone out, 0x20 is set because that travel
    // now waits for its answer, and 0x200 is the redirect's.
    EXPECT_EQ(MsCliGetGameFlags() & 0x230, 0x220u);
}

TEST_F(MsCliSession, ErrorRedirectsNeedASlot) {
    CRun run(m_start);
    // By the slot table type 2 has a slot with the flag alone (1), type 12 has 7 without it and
    // type 17 has none. That gives the slots 1 and 7 in the expected lines; map 900 and the map
    // without a slot give none.
    const uint32_t flagged = FindMapOfType(2), plain = FindMapOfType(12), none = FindMapOfType(17);
    ASSERT_NE(flagged, MSCLI_MAP_NONE);
    ASSERT_NE(plain, MSCLI_MAP_NONE);
    run.Feed(GmdMsg(406, {GmdU16(flagged)}));
    run.Feed(GmdMsg(406, {GmdU16(plain)}));
    run.Feed(GmdMsg(406, {GmdU16(900)}));
    // Types 2 and 12 must exist for the test to mean anything, but a map of type 17 is optional.
    if (none != MSCLI_MAP_NONE)
        run.Feed(GmdMsg(406, {GmdU16(none)}));
    EXPECT_EQ(run.Take(), (Lines{"GcRedirectMission(1, " + std::to_string(flagged) + ", 4294967295, -3, 0, -1)",
                                 "GcRedirectMission(7, " + std::to_string(plain) + ", 4294967295, -3, 0, -1)"}));
}

TEST_F(MsCliSession, ADeferredTravelWaitsForTheAnswer) {
    CRun run(m_start);
    const uint8_t descriptor[24] = {7};
    MsCliTravel(1, 20, 0, descriptor, 2, 3, 0);
    const std::vector<uint8_t> blob(24, 8);
    run.Feed(GmdMsg(426, {blob, GmdU32(31), GmdU8(0xFE), GmdU16(32), GmdU8(1), GmdU32(33)}));
    EXPECT_EQ(run.Take(), (Lines{"S426 [20 0 0]", "GcRequestMapTravel(1, 20, [7..0], 2, 0, 3)"}));
    // 0x20 is the travel under way and 0x10 the one stored behind it. After the answer 0x10 is
    // clear and 0x20 stands for the second travel.
    EXPECT_EQ(MsCliGetGameFlags() & 0x30, 0x30u);
    Answer30(5, 20);
    // A refused travel still releases the stored one, which uses the values of its own message:
    // 31, map 32, the bytes 8 and 33.
    EXPECT_EQ(run.Take(), (Lines{"ANSWER 5 7 0", "S426 [32 0 1]", "GcRequestMapTravel(31, 32, [8..8], 33, 0, 0)"}));
    EXPECT_EQ(MsCliGetGameFlags() & 0x70, 0x20u);
    uint8_t out[24];
    MsCliGetTravelDescriptor(out);
    // The last byte tells whether the whole descriptor was copied; the first travel's has a 0
    // there.
    EXPECT_EQ(out[23], 8);
}

TEST_F(MsCliSession, TheSessionEndResetsEveryClientInOrder) {
    CRun run(m_start);
    Enter(run, 5, 0);
    EXPECT_TRUE(MsCliIsMapFlag1());
    // A second start before the first session's close ends that session first.
    Answer30(0, 6);
    EXPECT_TRUE(MsCliIsMapFlag1());
    // The order itself is compared, so a client added to the session's end has to be added here at
    // its place.
    const Lines order = {"AcctCliReset", "CiCliReset", "CommCliClearHistory", "PyCliReset",
                         "CharCliContextReset", "ItCliReset", "GuCliReset", "TrdCliSessionReset"};
    EXPECT_EQ(std::exchange(g_resets, {}), order);
    Closed31(1);
    EXPECT_EQ(std::exchange(g_resets, {}), order);
    EXPECT_FALSE(MsCliIsMapFlag1());
    EXPECT_EQ(MsCliGetMapId(), MSCLI_MAP_NONE);
    Closed31(1);
    // Closing without a session resets nobody, yet the close is still reported, which is why
    // CLOSED stands twice below.
    EXPECT_EQ(g_resets, Lines{});
    EXPECT_EQ(run.Take(), (Lines{"ANSWER 0 7 0", "CLOSED [1]", "CLOSED [1]"}));
}

TEST_F(MsCliSession, TheResumeRecordLastsTenMinutes) {
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    {
        CRun run(m_start);
        Enter(run, 5, 0);
        // The key goes into the record, so it is set before the session closes with reason 7.
        MsCliSetInstanceKey(key);
        run.Feed(GmdMsg(403, {}));
        Closed31(7);
    }
    // 69 bytes of data and a 4-byte checksum.
    EXPECT_EQ(GcTestReadStream(11, 0).size(), 73u);
    struct Case {
        int64_t minutes;
        bool    valid;
    };
    // Ten minutes still count and eleven do not; a stamp one minute in the future counts as
    // invalid.
    for (const Case & c : {Case{0, true}, Case{10, true}, Case{11, false}, Case{-1, false}}) {
        CRun run(uint64_t(int64_t(m_start) + c.minutes * int64_t(MINUTE)));
        EXPECT_EQ(MsCliIsResumeInstance(key), c.valid) << c.minutes;
        // Starts as 1, so the 0 expected for an invalid record proves that the call clears the
        // buffer.
        uint8_t info[24] = {1};
        MsCliGetResumeMapInfo(info);
        EXPECT_EQ(info[0], c.valid ? 7 : 0);
    }
    // A client restarted five minutes later travels back with the record's values.
    CRun run(m_start + 5 * MINUTE);
    // Works although the runs above found the record expired or ahead of time: they ignored it but
    // left it in the archive.
    EXPECT_TRUE(MsCliResumeGame());
    EXPECT_EQ(run.Take(), (Lines{"S426 [5 0 0]", "GcRequestMapTravel(11, 5, [7..0], 44, 0, 66)"}));
    // Another reason deletes the record.
    Answer30(0, 5);
    run.Feed(Instance(5, 0, 0));
    run.Feed(GmdMsg(403, {}));
    Closed31(5);
    // Starts as true, so a false below must come from the read.
    bool exists = true;
    GcTestReadStream(11, 0, &exists);
    EXPECT_FALSE(exists);
    EXPECT_FALSE(MsCliResumeGame());
}

TEST_F(MsCliSession, ARecordOfAnotherBuildOrDamagedIsIgnored) {
    {
        CRun run(m_start);
        Enter(run, 5, 0);
        run.Feed(GmdMsg(403, {}));
        Closed31(7);
    }
    const std::vector<uint8_t> good = GcTestReadStream(11, 0);
    ASSERT_EQ(good.size(), 73u);
    // Writes the bytes as the resume record, id 11, and closes the file before the next CRun reads
    // it.
    const auto store = [](const std::vector<uint8_t> & bytes) {
        uint32_t error = 0;
        HFile file = FileOpenId(11, FILE_OPEN_WRITE, &error);
        ASSERT_NE(file, nullptr);
        FileWrite(file, bytes.data(), uint32_t(bytes.size()));
        HandleClose(file);
    };
    std::vector<uint8_t> other = good;
    other[1] ^= 1;   // the build, its checksum made whole again
    // The checksum covers the first 69 bytes and lies in the last four. With it renewed, the
    // changed build is what must get the record refused.
    const uint32_t crc = CrcUpdate(0, other.data(), 69);
    std::memcpy(other.data() + 69, &crc, 4);
    std::vector<uint8_t> flipped = good;
    // Here the checksum stays as it was, so the damage has to be noticed through it.
    flipped[30] ^= 0x40;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    for (const std::vector<uint8_t> & bytes : {other, flipped, longer}) {
        store(bytes);
        CRun run(m_start);
        EXPECT_FALSE(MsCliResumeGame());
    }
    // The counter-check: the untouched record resumes, so the three refusals come from the changes
    // made to it.
    store(good);
    CRun run(m_start);
    EXPECT_TRUE(MsCliResumeGame());
}

TEST_F(MsCliSession, ConfigurationNumbersByName) {
    CRun run(m_start);
    EXPECT_EQ(MsCliGetServerValue("MsgQueueFlushMs", 16), 16u);
    // 393, 395 and 394 use the same name, but their values are kept apart: the 44 and the text do
    // not replace the 33.
    run.Feed(GmdMsg(393, {GmdStr(L"MsgQueueFlushMs"), GmdU32(33)}));
    run.Feed(GmdMsg(395, {GmdStr(L"MsgQueueFlushMs"), GmdU32(44)}));
    run.Feed(GmdMsg(394, {GmdStr(L"MsgQueueFlushMs"), GmdStr(L"text")}));
    EXPECT_EQ(MsCliGetServerValue("MsgQueueFlushMs", 16), 33u);
    // A second 393 for a known name overwrites its value and adds no entry, as the size of 1 below
    // shows.
    run.Feed(GmdMsg(393, {GmdStr(L"MsgQueueFlushMs"), GmdU32(34)}));
    EXPECT_EQ(MsCliGetServerValue("MsgQueueFlushMs", 16), 34u);
    // Names are compared with their case; a name that differs just in case falls back to the
    // default.
    EXPECT_EQ(MsCliGetServerValue("msgqueueflushms", 16), 16u);
    EXPECT_EQ(MsCliGetContext()->numbersA.size(), 1u);
    MsCliReset();
    EXPECT_EQ(MsCliGetServerValue("CostumeRefreshFix", 1), 1u);
    // The server's values outlive MsCliReset.
    EXPECT_EQ(MsCliGetServerValue("MsgQueueFlushMs", 16), 34u);
}

TEST_F(MsCliSession, LanguagesGoOutOnceTheInstanceIsKnownAndTheConnectionAnswered) {
    CRun run(m_start);
    const uint8_t descriptor[24] = {};
    MsCliTravel(1, 5, 0, descriptor, 0, 0, 0);
    run.Feed(Instance(5, 0, 0));
    // The instance alone is not enough, since the connection's answer is still missing.
    EXPECT_EQ(Sent(), Lines{});
    Answer30(0, 5);
    EXPECT_EQ(Sent(), Lines{"152 0 0"});
    run.Feed(GmdMsg(398, {}));
    EXPECT_EQ(Sent(), Lines{"143"});
    struct Case {
        uint32_t language, audio, sentLanguage, sentAudio;
    };
    // Values the client does not send as they are become 0: 7 and 11 as language, 6 and 8 as
    // audio. Audio 7 passes where language 7 does not, so the two are checked against different
    // sets.
    for (const Case & c : {Case{7, 6, 0, 0}, Case{3, 7, 3, 7}, Case{10, 5, 10, 5}, Case{11, 8, 0, 0}}) {
        MsCliSendLanguageChoice(c.language, c.audio);
        EXPECT_EQ(Sent(), Lines{"152 " + std::to_string(c.sentLanguage) + " " + std::to_string(c.sentAudio)});
    }
    // A language option during the session: the server hears of it and the cache forgets its maps.
    MsCliManSetVersion(3, 1);
    MsCliSetLanguageA(4);
    EXPECT_EQ(Sent(), Lines{"155 4"});
    MsCliManRequestNext();
    // Without the forgetting this would be "153 3" for the version recorded above.
    EXPECT_EQ(Sent(), Lines{"153"});
}

TEST_F(MsCliSession, LoadNoticesAndTheOwnRecords) {
    CRun run(m_start);
    const std::vector<uint8_t> point = GmdCat({GmdF32(1.5f), GmdF32(-2.0f)});
    // Builds the load notice for a file id. The angle is one byte with 255 as the full turn, hence
    // the 6.2832 in the expected line. Map 877 and kind 2 are what the notice shows before any
    // instance is known.
    const auto msg410 = [&](uint32_t file) {
        return GmdMsg(410, {GmdU32(file), point, GmdU16(0), GmdU8(255), GmdU8(3), std::vector<uint8_t>(8, 0)});
    };
    run.Feed(msg410(9001));
    EXPECT_EQ(run.Take(), (Lines{"LOAD 9001 map 877 kind 2 1.50 -2.00 6.2832 3"}));
    EXPECT_EQ(Sent(), Lines{"151"});
    // A file the listener cannot use is deleted; the program's own records never are.
    const std::vector<uint8_t> bytes = {1, 2, 3};
    // The files must exist beforehand, or the checks at the end could not tell a deleted file from
    // one that was never there.
    for (uint32_t id : {9001u, 5u, 11u}) {
        uint32_t error = 0;
        HFile file = FileOpenId(id, FILE_OPEN_WRITE, &error);
        ASSERT_NE(file, nullptr);
        FileWrite(file, bytes.data(), 3);
        HandleClose(file);
    }
    MsCliTestRejectLoads(true);
    // Id 0 is included to show that a notice without a usable file is also answered with 146.
    for (uint32_t id : {9001u, 5u, 11u, 0u})
        run.Feed(msg410(id));
    MsCliTestRejectLoads(false);
    run.Take();
    EXPECT_EQ(Sent(), (Lines{"146", "146", "146", "146"}));
    EXPECT_FALSE(FileArchiveExists(nullptr, 9001, 0));
    EXPECT_TRUE(FileArchiveExists(nullptr, 5, 0));
    EXPECT_TRUE(FileArchiveExists(nullptr, 11, 0));
}

// The session's map load sets the world bounds the agents live in (no map rectangle is known yet:
// the widest the agent grid holds); the session's end removes its agents.
TEST_F(MsCliSession, TheMapLoadSetsTheWorldBoundsAndTheEndRemovesTheAgents) {
    CRun run(m_start);
    Enter(run, 5, 0);
    const std::vector<uint8_t> gadget = GmdAgentCreate(5, 0, 3, 150000, -230000);
    run.Feed(gadget);
    // Before the map load there are no world bounds to hold the position, so the same message that
    // works below creates nothing here.
    EXPECT_FALSE(AgIsAgentPresent(5));
    run.Feed(GmdMsg(410, {GmdU32(9001), GmdF32(0), GmdF32(0), GmdU16(0), GmdU8(0), GmdU8(0),
                          std::vector<uint8_t>(8, 0)}));
    run.Feed(gadget);
    EXPECT_TRUE(AgIsAgentPresent(5));
    // A gadget dialog text whose last piece never came goes with the session too.
    run.Feed(GmdMsg(270, {GmdStr(L"half a dialog")}));
    // Makes sure a text is really pending; otherwise the 0 after the close would prove nothing.
    EXPECT_NE(GdMsgTestTextCount(), 0u);
    Closed31(1);
    EXPECT_FALSE(AgIsAgentPresent(5));
    EXPECT_EQ(GdMsgTestTextCount(), 0u);
    run.Take();
}

// The announcements' teams: the own one (key 70 at the own party's index 0 before any party,
// colour 0) and another (key 80, colour 2).
void AddAnnouncementTeams() {
    // The struct is reused for the second team, so a field not set again keeps its value from the
    // first.
    MsnTeamMsg434 team{};
    team.code = 434;
    team.index = 0;
    team.key = 70;
    team.colorIndex = 0;
    MsCliOnMsg434(&team, nullptr);
    team.index = 2;
    team.key = 80;
    team.colorIndex = 2;
    MsCliOnMsg434(&team, nullptr);
}

TEST_F(MsCliSession, AnnouncementsAsACaseTable) {
    CRun run(m_start);
    AddAnnouncementTeams();
    struct Case {
        uint32_t    event, key, explorable;
        const char *line;   // its colour and whether a second text came; empty: nothing posted
    };
    // Key 99 belongs to no team, which event 7 does not accept, while key 0 stands for no team at
    // all. An empty line means that the event posts nothing for that key and kind of map.
    const Case cases[] = {
        {7, 0, 0, "null ffffffff"},   {7, 99, 0, ""},            {0, 70, 0, "null ffff0000"},
        {0, 70, 1, ""},               {0, 80, 0, ""},            {2, 80, 0, "null ffff0000"},
        {2, 70, 0, "null ff00ff00"},  {14, 0, 0, "second ffffffff"}, {13, 0, 0, ""},
        {18, 0, 0, ""},               {11, 70, 0, "null ffff0000"},  {11, 80, 1, "null ffffffff"},
        {11, 80, 0, "null ff00ff00"}, {6, 70, 0, "null ffff0000"},   {6, 80, 0, ""},
        {16, 70, 0, "null ff00ff00"},
    };
    for (const Case & c : cases) {
        // Sets the flag straight in the context, so no new instance message is needed between the
        // cases.
        MsCliGetContext()->mapFlags = c.explorable ? MSCLI_MAP_FLAG_EXPLORABLE : 0;
        run.Feed(GmdMsg(405, {GmdU8(c.event), GmdU32(c.key)}));
        const Lines lines = run.Take();
        if (!*c.line) {
            EXPECT_EQ(lines, Lines{}) << c.event << " " << c.key;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.event << " " << c.key;
        // "null ffffffff" stands for the notice's tail " null 0 -1 ffffffff".
        std::string needle(1, ' ');
        // Splits the case's line at its space and puts the two fixed fields in between.
        needle.append(c.line, 0, std::strchr(c.line, ' ') - c.line).append(" 0 -1").append(std::strchr(c.line, ' '));
        EXPECT_NE(lines[0].find(needle), std::string::npos) << lines[0];
    }
    // Event 2 in an explorable instance takes the team's colour.
    MsCliGetContext()->mapFlags = MSCLI_MAP_FLAG_EXPLORABLE;
    run.Feed(GmdMsg(405, {GmdU8(2), GmdU32(80)}));
    char colour[16];
    // A space, eight digits and the end mark take 10 of the 16 characters.
    std::snprintf(colour, sizeof colour, " %08x", ConstGetTeamColor2(2));
    const Lines lines = run.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(colour), std::string::npos) << lines[0];
}

// Every event's text, parameter and colour: the own team (key 70, colour 0), another team (key
// 80, colour 2) and no team, in and outside explorable maps.
TEST_F(MsCliSession, EveryAnnouncementsTextAsATable) {
    CRun run(m_start);
    AddAnnouncementTeams();
    // NONE doubles as the mark for "nothing posted", so 0 cannot be used as an expected colour in
    // this table.
    constexpr uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, WHITE = 0xFFFFFFFF, NONE = 0;
    const uint32_t teamColour = ConstGetTeamColor2(2);
    struct Case {
        uint32_t event, key, explorable, text;
        bool     withTeam, second;
        uint32_t colour;  // NONE: nothing is posted
    };
    // The same event can change text, parameter and colour with the map: event 2 for key 80 is
    // 2632 with the team's name in the team's colour in an explorable map, and 2631 without a name
    // in red elsewhere.
    const Case cases[] = {
        {0, 70, 0, 2628, false, false, RED},         {0, 80, 0, 0, false, false, NONE},
        {1, 70, 0, 2629, false, false, RED},         {1, 70, 1, 0, false, false, NONE},
        {2, 80, 1, 2632, true, false, teamColour},   {2, 70, 0, 2630, false, false, GREEN},
        {2, 80, 0, 2631, false, false, RED},         {3, 80, 1, 54520, true, false, teamColour},
        {3, 70, 0, 37712, false, false, GREEN},      {3, 80, 0, 54519, false, false, RED},
        {4, 70, 0, 2636, false, false, GREEN},       {4, 80, 0, 2638, true, false, RED},
        {5, 80, 1, 2635, true, false, teamColour},   {5, 70, 0, 2633, false, false, GREEN},
        {5, 80, 0, 2634, false, false, RED},         {6, 80, 1, 2640, true, false, teamColour},
        {6, 70, 0, 2639, false, false, RED},         {7, 0, 0, 2641, false, false, WHITE},
        {8, 0, 1, 2642, false, false, WHITE},        {9, 80, 1, 2645, true, false, teamColour},
        {9, 70, 0, 2643, false, false, GREEN},       {9, 80, 0, 2644, false, false, RED},
        {10, 80, 0, 28139, false, false, RED},       {11, 80, 1, 54747, true, false, WHITE},
        {11, 70, 0, 54746, false, false, RED},       {11, 80, 0, 54745, false, false, GREEN},
        {12, 70, 0, 58608, false, false, RED},       {12, 80, 1, 58608, false, false, WHITE},
        {13, 70, 0, 0, false, false, NONE},          {14, 0, 0, 2646, false, true, WHITE},
        {15, 0, 0, 2647, false, false, WHITE},       {16, 80, 1, 2649, true, false, teamColour},
        {16, 70, 0, 2648, false, false, GREEN},      {16, 80, 0, 0, false, false, NONE},
        {17, 80, 1, 2651, true, false, teamColour},  {17, 70, 0, 2650, false, false, GREEN},
        {18, 0, 0, 0, false, false, NONE},
    };
    const uint16_t * otherTeam = TextEncodeId(ConstGetTeamColorText(2));
    for (const Case & c : cases) {
        MsCliGetContext()->mapFlags = c.explorable ? MSCLI_MAP_FLAG_EXPLORABLE : 0;
        run.Feed(GmdMsg(405, {GmdU8(c.event), GmdU32(c.key)}));
        const Lines lines = run.Take();
        if (c.colour == NONE) {
            EXPECT_EQ(lines, Lines{}) << c.event << " " << c.key << " " << c.explorable;
            continue;
        }
        const uint16_t * text = c.withTeam ? TextEncodeIdParams(c.text, TEXT_PARAM_TEXT1, otherTeam, TEXT_PARAM_END)
                                           : TextEncodeId(c.text);
        // A single end mark: event 14 carries a second text that is present but empty, which the
        // notice tells apart from a null pointer.
        const uint16_t second = 0;
        const MsCliTextNotice expected{reinterpret_cast<const wchar_t *>(text), c.second ? &second : nullptr, 0, -1.0f,
                                       c.colour};
        // The expected notice goes through the same formatter as the posted one, so the whole line
        // is compared, not just its tail as in the table before.
        EXPECT_EQ(lines, Lines{MsCliTestFormat(UI_MSG_CHAR_TEXTS61, &expected)})
            << c.event << " " << c.key << " " << c.explorable;
    }
}

// Fixed, so that a failing round comes again in the next run. Adding or removing a draw changes
// the data of the rounds after it.
constexpr uint32_t SEED = 69119;

std::vector<uint8_t> RandomBytes(std::mt19937 & rng, size_t count) {
    std::vector<uint8_t> out(count);
    for (uint8_t & b : out)
        b = uint8_t(rng());
    return out;
}

void Store(uint32_t id, const std::vector<uint8_t> & bytes) {
    uint32_t error = 0;
    HFile file = FileOpenId(id, FILE_OPEN_WRITE, &error);
    ASSERT_NE(file, nullptr);
    FileWrite(file, bytes.data(), uint32_t(bytes.size()));
    HandleClose(file);
}

TEST_F(MsCliSession, DamagedFilesManifestsAndAnswersNeitherCrashNorAssert) {
    std::printf("seed %u\n", SEED);
    std::mt19937 rng(SEED);
    {
        // Makes a real cache and a real resume record first, as damage to valid files reaches
        // further into the readers than pure noise.
        CRun run(m_start);
        Enter(run, 5, 0);
        MsCliManSetVersion(4, 9);
        run.Feed(GmdMsg(403, {}));
        Closed31(7);
    }
    const std::vector<uint8_t> cache = GcTestReadStream(5, 0), record = GcTestReadStream(11, 0);
    ASSERT_EQ(record.size(), 73u);
    // Damaged archive files: flipped bytes, cut or lengthened.
    for (int round = 0; round < 40; ++round) {
        for (auto [id, good] : {std::pair{5u, &cache}, std::pair{11u, &record}}) {
            std::vector<uint8_t> bytes = *good;
            // None to three bytes are changed; XOR with 1 to 255 makes sure that a hit byte really
            // differs from before.
            for (uint32_t k = rng() % 4; k; --k)
                bytes[rng() % bytes.size()] ^= uint8_t(1 + rng() % 255);
            // One file in three gets a new length from 0 up to seven bytes more than it had; added
            // bytes are zero.
            if (rng() % 3 == 0)
                bytes.resize(rng() % (bytes.size() + 8));
            Store(id, bytes);
        }
        // A new run per round, so the damaged files are read again from the archive.
        CRun run(m_start);
        MsCliManRequestNext();
        MsCliManIsCurrent(uint32_t(rng() % MSCLI_MAP_NONE), rng());
        uint8_t info[24];
        MsCliGetResumeMapInfo(info);
        MsCliResumeGame();
    }
    // Damaged manifest messages and answers 29-31, cut short and out of order.
    CRun run(m_start);
    Enter(run, 5, 0);
    for (int round = 0; round < 1500; ++round) {
        switch (rng() % 9) {
        // Phases 0 and 1 are valid, 2 and 3 are not, so lists arrive both with and without a
        // usable phase.
        case 0: run.Feed(GmdMsg(413, {GmdU8(rng() % 4)})); break;
        case 1: {
            const std::vector<uint8_t> data = RandomBytes(rng, rng() % 1025);
            run.Feed(GmdMsg(411, {GmdU16(uint32_t(data.size())), data}));
            break;
        }
        // Classes go up to 5 and maps up to 999, past the limits of 3 and 876, so some manifests
        // are valid and others have to be dropped.
        case 2: run.Feed(GmdMsg(412, {GmdU8(rng() % 6), GmdU16(rng() % 1000), GmdU32(rng())})); break;
        case 3: {
            std::vector<uint8_t> msg = GmdMsg(420, {GmdU8(rng() % 17)});
            // The count byte is the message's last byte at this point; it is read once, before the
            // pairs are appended, so the number of pairs matches it.
            for (uint32_t k = msg.back(); k; --k) {
                const std::vector<uint8_t> pair = GmdCat({GmdU16(rng() % 1000), GmdU32(rng() % 4)});
                msg.insert(msg.end(), pair.begin(), pair.end());
            }
            run.Feed(msg);
            break;
        }
        case 4: run.Feed(GmdMsg(rng() % 2 ? 403 : 398, {})); break;
        case 5: run.Feed(GmdMsg(406, {GmdU16(rng() % 1000)})); break;
        case 6:
            run.Feed(GmdMsg(426, {RandomBytes(rng, 24), GmdU32(rng()), GmdU8(rng()), GmdU16(rng() % 1000),
                                  GmdU8(rng() % 3), GmdU32(rng())}));
            break;
        case 7: {
            std::vector<uint8_t> payload = RandomBytes(rng, rng() % 100);
            // Half of the payloads that are not empty begin with zero bytes, which makes the
            // result 0. Random words would almost never reach the handling of a positive answer.
            if (!payload.empty() && rng() % 2)
                std::memset(payload.data(), 0, payload.size() < 4 ? payload.size() : 4);
            // Sizes run from 0 to 99, so the payloads come both shorter and longer than the 48
            // bytes of message 30.
            MsCliOnAppMessage(29 + rng() % 3, uint32_t(payload.size()), payload.data());
            break;
        }
        default:
            if (rng() % 2)
                run.bench.CompleteDownloads();
            else
                MsCliRetryRedirect();
            break;
        }
        // No content is compared here; the lists are emptied so that they do not grow over 1500
        // rounds.
        run.Take();
        Sent();
    }
    // Ends whatever session the random messages left behind, so the reset at the end runs on that
    // state too.
    Closed31(1);
}

} // namespace
