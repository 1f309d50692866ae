// The agent sounds and the combat music on the sound engine with the recording device: the edge
// cases of footsteps, the hit window, combat, bosses and regions; the region message of the
// mission client; the sounds a generated model names under the sound keys; what each call asks of
// the engine; random calls with broken values.
#include "AvSoundFixture.h"
#include "Base/rtl/Rand.h"
#include "Const/ConstView.h"
#include "Engine/Sound/Support/SndTestEntry.h"

#include "AgentView/Composite/CompositeFixture.h"
#include "Support/TestLog.h"

#include <functional>
#include <limits>
#include <set>

namespace {

// This lies 100 units east of EYE, where the listener stands too.
constexpr Vec3 NEAR_POINT = {4100.0f, 4000.0f, 0.0f};

} // namespace

class AvSoundTest : public CAvSoundFixture {
protected:
    // The agent view started afresh, as between two maps.
    static void Restart() {
        // The camera is set again after the start because the agent view has just lost the one it
        // had. The explorable flag is not sent again: the fixture set it once, and AvInitialize
        // reads it from the mission client. Views, combat state and the hit window are thereby
        // fresh for each case, but s_requests is left as it was, so counting has to allow for
        // older entries.
        AvShutdown();
        AvInitialize();
        LookFromEye();
    }
    // Hits of kind 2 at the same moment until the crowd sound is asked for; its count of hits.
    static uint32_t HitsUntilCrowd(uint32_t most) {
        // No frame runs between the hits, so the agent view's clock stands still and they all fall
        // into one window. Requests are compared with the count from before the loop, because
        // s_requests may still hold a crowd request of an earlier run. A result of 0 means that
        // `most` hits passed without the crowd.
        const wchar_t * crowd = AvSoundCrowdName(2);
        const size_t before = Requests(crowd);
        for (uint32_t n = 1; n <= most; ++n) {
            AvSoundPlayHit(nullptr, 2, 0x7, NEAR_POINT, 0.0f, false, false, false);
            if (Requests(crowd) > before)
                return n;
        }
        return 0;
    }
};

// Each case is a lambda run by the loop at the end, after a restart and with the music state at
// (0, 0). Cases can therefore assume no views and an empty hit window.
TEST_F(AvSoundTest, TheEdgeCasesOfSoundsAndMusic) {
    const struct {
        const char *          name;
        std::function<void()> run;
    } cases[] = {
        {"quality 1 silences a footstep of others, the own one plays with 0x2041",
         [&] {
             // The entry collects the sounds played under this name over the whole case, so the
             // expected size grows from 0 to 1 to 2 and the newest sound is the last index. The
             // mask 0xF0FF leaves bits 8 to 11 out of the comparison. The own footstep differs
             // from that of others by 0x2000, and at quality 0 even the own one adds no sound.
             const wchar_t * name = AvSoundFootstepName(0, 0x2);
             CSndTestEntry entry(name, 400);
             SndSetQuality(1);
             AvSoundPlayFootstep(0, 0x2, NEAR_POINT, false);
             EXPECT_TRUE(entry.Sounds().empty());
             AvSoundPlayFootstep(0, 0x2, NEAR_POINT, true);
             ASSERT_EQ(entry.Sounds().size(), 1u);
             EXPECT_EQ(entry.Sounds()[0]->Flags() & 0xF0FF, 0x2041u);
             SndSetQuality(2);
             AvSoundPlayFootstep(0, 0x2, NEAR_POINT, false);
             ASSERT_EQ(entry.Sounds().size(), 2u);
             EXPECT_EQ(entry.Sounds()[1]->Flags() & 0xF0FF, 0x41u);
             SndSetQuality(0);
             AvSoundPlayFootstep(0, 0x2, NEAR_POINT, true);
             EXPECT_EQ(entry.Sounds().size(), 2u);
         }},
        {"the 16th hit within 6 s can add the crowd, 12 s of silence start the window anew",
         [&] {
             // The crowd is a random draw, so the seed makes the hit at which it comes repeatable.
             // At least 16 hits are needed, and 200 gives the draw ample room. The window's total
             // then equals the number of calls: a hit counts once, although its mask 0x7 names
             // three variants.
             RandSeed(0x1905, 0x16);
             const uint32_t hits = HitsUntilCrowd(200);
             EXPECT_GE(hits, 16u);
             EXPECT_EQ(AvSoundDevWindowTotal(), hits);
             // 24 frames of 0.5 s make the 12 s of silence. The 15 hits that follow stay one below
             // the threshold, so no draw can add the crowd, and a total of 15 shows that the
             // earlier hits are gone.
             Frames(24, 0.5f);
             EXPECT_EQ(HitsUntilCrowd(15), 0u);
             EXPECT_EQ(AvSoundDevWindowTotal(), 15u);
         }},
        {"ratio 0.5 with an engaged ally 10 s after an exchange enters combat; 0.1 leaves after 5 s",
         [&] {
             // The ratio is enemy strength over friendly strength. With an ally of level 10, an
             // enemy of level 4 gives 0.4 and stays below the threshold, level 5 gives 0.5 and
             // reaches it, and level 1 gives 0.1.
             Fighter(10, 1, 10, 100.0f, AV_CHAR_ALLY);
             CAvFighter * enemy = Fighter(20, 3, 4, 500.0f);
             AvManagerAddEngaged();
             AvMusicResetCombatTimer();
             // 40 frames of 0.25 s are 10 s. The timer is reset before each stretch, so the time
             // since the last exchange is known exactly when the state is checked.
             Frames(40, 0.25f);
             EXPECT_FALSE(AvMusicDevInCombat()) << "ratio 0.4";
             enemy->data.type = 5;
             AvMusicResetCombatTimer();
             Frames(40, 0.25f);
             EXPECT_TRUE(AvMusicDevInCombat());
             EXPECT_EQ(SndGetMusicState(), 2u);
             EXPECT_EQ(SndVarGet(AV_MUSIC_VAR_COMBAT, 9), 1u);
             EXPECT_EQ(SndVarGet(AV_MUSIC_VAR_BOSS, 9), 0u);
             EXPECT_EQ(SndVarGet(AV_MUSIC_VAR_OUTNUMBERED, 9), 0u);
             enemy->data.type = 1;
             AvMusicResetCombatTimer();
             // Leaving is checked on both sides of 5 s: 18 frames reach 4.5 s after the reset, and
             // 3 more reach 5.25 s.
             Frames(18, 0.25f);
             EXPECT_TRUE(AvMusicDevInCombat()) << "4.5 s";
             Frames(3, 0.25f);
             EXPECT_FALSE(AvMusicDevInCombat()) << "5.25 s";
             EXPECT_EQ(SndGetMusicState(), 0u);
             EXPECT_EQ(SndVarGet(AV_MUSIC_VAR_COMBAT, 9), 0u);
             // The engagement is taken back so that this case leaves none behind for the cases
             // after it.
             AvManagerRemoveEngaged();
         }},
        {"a boss at 1500 units adds 4 x level / 3, at 2400 nothing",
         [&] {
             // The boss has level 9, so at 1500 units its strength is 4 x 9 / 3 = 12. Against the
             // ally's 30 that makes the ratio 12 / 30 = 0.4, which is read only after some frames
             // because the update works it out.
             Fighter(10, 1, 30, 100.0f, AV_CHAR_ALLY);
             CAvFighter * boss = Fighter(20, 3, 9, 1500.0f, AV_CHAR_GLOW_FIXED);
             bool isBoss = false;
             EXPECT_EQ(AvMusicEnemyStrength(&isBoss), 12u);
             EXPECT_TRUE(isBoss);
             Frames(5, 0.25f);
             EXPECT_FLOAT_EQ(AvMusicDevRatio(), 0.4f);
             // The strength functions are called straight after the move with no frame between, so
             // they work from the views' present positions. The strength falls in steps: 4 x 9 =
             // 36 at 1200 units, a third of that at 1500, and 0 at 2400, where the boss is no
             // longer reported either.
             boss->position.x = EYE.x + 2400.0f;
             EXPECT_EQ(AvMusicEnemyStrength(&isBoss), 0u);
             EXPECT_FALSE(isBoss);
             boss->position.x = EYE.x + 1200.0f;
             EXPECT_EQ(AvMusicEnemyStrength(&isBoss), 36u);
             EXPECT_EQ(AvMusicFriendlyStrength(), 30u);
         }},
        {"region 23 does nothing, region 22 sets its pair",
         [&] {
             // The pair (7, 8) is put in first so that a region without music can be seen to leave
             // both values alone. Region 22 is the last one with a pair, which makes 23 the first
             // index to be ignored.
             SndSetMusicState(7, 8);
             AvSetRegionMusic(23);
             EXPECT_EQ(SndGetMusicState(), 7u);
             EXPECT_EQ(SndGetMusicState2(99), 8u);
             AvSetRegionMusic(22);
             const ConstRegionMusic * pair = ConstGetRegionMusicState(22);
             EXPECT_EQ(SndGetMusicState(), pair->variable);
             EXPECT_EQ(SndGetMusicState2(99), pair->value);
         }},
    };
    // The trace names the case in a failure message, since all cases share this one test.
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        SndSetMusicState(0, 0);
        c.run();
    }
}

// The mission client's region message reaches the sound engine's music state.
TEST_F(AvSoundTest, TheRegionMessageSetsTheMusicState) {
    // Both values start one above the pair of region 6, so the check passes only if the message
    // changes both. The record's second word is the region.
    const ConstRegionMusic * pair = ConstGetRegionMusicState(6);
    SndSetMusicState(pair->variable + 1, pair->value + 1);
    const uint32_t record[2] = {416, 6};
    EXPECT_EQ(MsCliOnRegionMusic(record, nullptr), 1);
    EXPECT_EQ(SndGetMusicState(), pair->variable);
    EXPECT_EQ(SndGetMusicState2(99), pair->value);
    // A region beyond the table is still answered with 1, as a handled message, and the state of
    // region 6 stays.
    const uint32_t beyond[2] = {416, 0xFFFFFFFF};
    EXPECT_EQ(MsCliOnRegionMusic(beyond, nullptr), 1);
    EXPECT_EQ(SndGetMusicState(), pair->variable);
}

// Random sound calls and combat events from a fixed seed, with points that are not numbers, huge
// levels and values, and views that come and go: no assertion, no crash, and the event pool whole
// again after the shut-down.
TEST_F(AvSoundTest, RandomCallsWithBrokenValues) {
    // pick(n) gives a number below n, so the arguments below have to match the array sizes: 9 for
    // coords and hashes. A new entry in either array needs its picks raised too, or it is never
    // drawn.
    CMutationPicks pick("agent sounds", 0x190B, 100000);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float coords[] = {nan, inf, -inf, 0.0f, 1.0e30f, 4000.0f, 4500.0f, 5900.0f, 3000.0f};
    // x can be any of the nine coordinates, y comes from the last four and is always an ordinary
    // number, and z is 0 three times out of four. That way many points are still near enough for
    // the calls to get past their first checks.
    auto point = [&] { return Vec3{coords[pick(9)], coords[5 + pick(4)], pick(4) ? 0.0f : coords[pick(9)]}; };
    // Two of three words are below 40, where the tables have their entries. The rest spread over
    // nearly the whole 32-bit range, up to 0xFFFFFFFD.
    auto word = [&] { return pick(3) ? pick(40) : pick(0x7FFFFFFF) * 2 + pick(2); };
    const uint32_t hashes[] = {0x363540B9, 0x303BDCAA, 0x31939CBB, 0x43394F1D, 0x36B83630,
                               0x31D95054, 0xBD7C136B, 0x9D210D0E, 0x12345678};
    for (uint32_t step = 0; step < 100000; ++step) {
        const AgentId agent = 1 + pick(12);
        switch (pick(14)) {
        case 0: AvSoundPlayFootstep(pick(3), word(), point(), pick(2)); break;
        case 1:
            AvSoundPlayHit(nullptr, pick(18), pick(4) ? pick(0x400) : word(), point(), coords[pick(9)], pick(2),
                           pick(2), pick(2));
            break;
        case 2: AvSoundPlayWhoosh(point(), point(), coords[pick(9)], pick(2)); break;
        case 3: AvSoundPlayKey(nullptr, word(), point(), pick(2)); break;
        case 4: AvSoundPlayTableKey(nullptr, word(), word(), word(), point(), pick(2)); break;
        case 5: AvSoundPlayFixed(pick(2) ? 0 : word(), point(), pick(2)); break;
        case 6: AvSoundPlayWithParams(word(), word(), word(), point(), pick(2)); break;
        case 7:
            // Twelve agent ids are shared by all steps, so a pick often meets a view that exists
            // and destroys it, possibly while it still has a combat event.
            if (CCharView * view = AvCharFindView(agent)) {
                AvManagerDestroyView(view);
            } else {
                // Class 7 lies outside the fighter's table of seven entries, and class 0 has no
                // bits there, so neither answers any selection mask. The position is replaced
                // after the registration, so a registered view can move to a point that is not a
                // number.
                CAvFighter * f = Fighter(agent, pick(8), uint8_t(pick(256)), coords[pick(9)],
                                         pick(2) ? AV_CHAR_ALLY : AV_CHAR_GLOW_FIXED);
                f->position = point();
            }
            break;
        case 8: AvMusicOnCombatSound(agent, point(), hashes[pick(9)]); break;
        case 9: AvMusicRemoveEventsOf(agent); break;
        case 10: SndSetMusicState(pick(5), pick(2)); break;
        case 11: pick(2) ? AvSetRegionMusic(word()) : SndScriptTableCall(AV_MUSIC_SCRIPT_KEY); break;
        // Engagements are removed only while there is one, which keeps adds and removes in
        // balance.
        case 12:
            if (pick(2))
                AvManagerAddEngaged();
            else if (AvManagerAnyEngaged())
                AvManagerRemoveEngaged();
            AvMusicResetCombatTimer();
            break;
        // A frame lasts from 0.05 s to 2 s, so events expire and combat is entered and left
        // between the calls.
        default: Frames(1, 0.05f * float(1 + pick(40))); break;
        }
        // More free events than the pool holds would mean that one was given back twice.
        ASSERT_LE(AvMusicEventsFree(), AV_MUSIC_EVENTS);
    }
    // The engagements are emptied before the shut-down, and the pool is counted after it, when no
    // view or event may hold an entry. The agent view is then started again because the fixture's
    // destructor shuts it down once more.
    while (AvManagerAnyEngaged())
        AvManagerRemoveEngaged();
    AvShutdown();
    EXPECT_EQ(AvMusicEventsFree(), AV_MUSIC_EVENTS);
    AvInitialize();
}

// The generator's character model that names sounds under the agent sound keys: hits of kind 0
// take its variant keys before the common key, and the impact and action keys find theirs.
TEST_F(AvSoundTest, SoundsNamedByTheModelUnderItsKeys) {
    CCatalogueModel armed("char_anim_armed");
    ASSERT_TRUE(armed.model);
    // The expected names are read from the generated model description, so they follow the file
    // ids that the generator assigned.
    const std::string json = TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/models/" +
                                          std::to_string(armed.Id()) + ".json");
    auto file = [&](const std::string & sound) {
        // The search starts at "sound_files", so the same word earlier in the description is
        // passed over. `at` is the opening quote, and the number follows the name's length plus 4
        // characters: two quotes, a colon and a space. For "Hum" that is 3 + 4 = 7 characters on.
        const size_t at = json.find("\"" + sound + "\": ", json.find("\"sound_files\""));
        EXPECT_NE(at, std::string::npos) << sound;
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(uint32_t(std::stoul(json.substr(at + sound.size() + 4))), name);
        return std::wstring(name);
    };
    const std::wstring creak = file("Creak"), rattle = file("Rattle"), hum = file("Hum"), ping = file("Ping");
    const std::wstring table3 = AvSoundTableName(3, 0x2);
    // `heard` must match exactly, in order and number, and an empty list means that nothing was
    // asked for. In the labels of the table keys, a and b are the last two numbers: (1, 0, 1)
    // gives the same sound as (1, 2, 1).
    const struct {
        const char *            what;
        std::function<void()>   play;
        std::vector<std::wstring> heard;
    } cases[] = {
        {"variant 0x1 by its first key", [&] { AvSoundPlayHit(armed.model, 0, 0x1, NEAR_POINT, 0, 0, 0, 0); }, {creak}},
        {"variant 0x4 by its second key", [&] { AvSoundPlayHit(armed.model, 0, 0x4, NEAR_POINT, 0, 0, 0, 0); },
         {rattle}},
        {"no model: the table's kind 3", [&] { AvSoundPlayHit(nullptr, 0, 0x2, NEAR_POINT, 0, 0, 0, 0); }, {table3}},
        // Bits past the ten variant rows have no keys: not the impact keys that follow the rows.
        {"variant 0x400: no row", [&] { AvSoundPlayHit(armed.model, 0, 0x400, NEAR_POINT, 0, 0, 0, 0); }, {}},
        {"variant 0x401: row 0 only", [&] { AvSoundPlayHit(armed.model, 0, 0x401, NEAR_POINT, 0, 0, 0, 0); },
         {creak}},
        {"impact key 0", [&] { AvSoundPlayKey(armed.model, 0, NEAR_POINT, false); }, {ping}},
        {"impact key 1: none", [&] { AvSoundPlayKey(armed.model, 1, NEAR_POINT, false); }, {}},
        {"action entry 3", [&] { AvSoundPlayTableKey(armed.model, 1, 2, 1, NEAR_POINT, true); }, {rattle}},
        {"a = 0 counts as 2", [&] { AvSoundPlayTableKey(armed.model, 1, 0, 1, NEAR_POINT, true); }, {rattle}},
        {"b = 0 is refused", [&] { AvSoundPlayTableKey(armed.model, 3, 1, 0, NEAR_POINT, true); }, {}},
        {"beyond the table", [&] { AvSoundPlayTableKey(armed.model, 0, 1, 13, NEAR_POINT, true); }, {}},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        s_requests.clear();
        c.play();
        EXPECT_EQ(s_requests, c.heard);
    }
    // Variant 0x2 has no key of its own in the model: the two sounds of the common key, at random.
    std::set<std::wstring> common;
    // The choice is random, so the hit is repeated until both sounds have almost surely come up.
    // Every round must ask for exactly one sound, and the set then shows that there are these two
    // and no third.
    for (uint32_t i = 0; i < 64; ++i) {
        s_requests.clear();
        AvSoundPlayHit(armed.model, 0, 0x2, NEAR_POINT, 0, 0, 0, 0);
        ASSERT_EQ(s_requests.size(), 1u);
        common.insert(s_requests[0]);
    }
    EXPECT_EQ(common, (std::set<std::wstring>{hum, ping}));
}

// What each sound call asks of the sound engine, as its call trace writes it: the name, flags,
// point and range of the play and the script values sent with it; and the refusals of values
// that arrive from server effects and model content.
TEST_F(AvSoundTest, PlaysAndScriptValuesAsTheEngineHearsThem) {
    // The swing's sound is placed at 0.9 of the way between these points: (90, 180, -9). Its
    // script value is the length less 0.22 s in milliseconds, so 0.5 s sends 280, while 0.3 s
    // would give 80 and is raised to 100.
    const Vec3 from = {0.0f, 0.0f, 0.0f}, to = {100.0f, 200.0f, -10.0f}, at = {10.0f, 20.0f, 5.0f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // `heard` lists the engine calls in order, and `refusal` is text that the log must contain, or
    // null where the log is not checked for one. For the parameters, b = 0x50 has bit 6 as its
    // highest, so 6 is sent.
    const struct {
        const char *             what;
        std::function<void()>    play;
        std::vector<std::string> heard;
        const char *             refusal;
    } cases[] = {
        {"a swing at 0.9 of the way, its length less 0.22 s", [&] { AvSoundPlayWhoosh(from, to, 0.5f, true); },
         {"SndPlayAt(0x1049d39, 0x2001, 90, 180, -9, 0)", "SndScriptSend(0xf604410c, 280)"}, nullptr},
        {"a short swing sends 100", [&] { AvSoundPlayWhoosh(from, to, 0.3f, false); },
         {"SndPlayAt(0x1049d39, 0x1, 90, 180, -9, 0)", "SndScriptSend(0xf604410c, 100)"}, nullptr},
        {"a swing of no length sends 100", [&] { AvSoundPlayWhoosh(from, to, nan, false); },
         {"SndPlayAt(0x1049d39, 0x1, 90, 180, -9, 0)", "SndScriptSend(0xf604410c, 100)"}, nullptr},
        {"a swing of a huge length sends the most", [&] { AvSoundPlayWhoosh(from, to, 1.0e30f, false); },
         {"SndPlayAt(0x1049d39, 0x1, 90, 180, -9, 0)", "SndScriptSend(0xf604410c, 4294967295)"}, nullptr},
        {"parameters: a, c and the highest bit of b", [&] { AvSoundPlayWithParams(7, 0x50, 9, at, false); },
         {"SndPlayAt(0x1043e45, 0x1, 10, 20, 5, 0)", "SndScriptSend(0x590ba63d, 7)", "SndScriptSend(0x590bc47e, 9)",
          "SndScriptSend(0x590bc668, 6)"},
         nullptr},
        {"a critical and fatal hit", [&] { AvSoundPlayHit(nullptr, 1, 0x1, at, 250.0f, true, true, true); },
         {"SndPlayAt(0x10139c6, 0x2001, 10, 20, 5, 250)", "SndScriptSend(0xd2064289, 1)",
          "SndScriptSend(0xd204d98e, 1)"},
         nullptr},
        {"a plain hit of a kind with a fallback only", [&] { AvSoundPlayHit(nullptr, 11, 0x8, at, 0, 0, 0, 0); },
         {"SndPlayAt(0x101a6d9, 0x1, 10, 20, 5, 0)"}, nullptr},
        {"the fixed sound", [&] { AvSoundPlayFixed(0, at, true); }, {"SndPlayAt(0x1038731, 0x2041, 10, 20, 5, 0)"},
         nullptr},
        {"another fixed sound is refused", [&] { AvSoundPlayFixed(1, at, true); }, {}, "AvSoundPlayFixed: index 1"},
        {"a hit kind above 14 is refused", [&] { AvSoundPlayHit(nullptr, 15, 0x1, at, 0, 0, 0, 0); }, {},
         "AvSoundPlayHit: kind 15"},
        {"a hit without variants plays nothing", [&] { AvSoundPlayHit(nullptr, 1, 0, at, 0, 0, 0, 0); }, {}, nullptr},
        {"a hit at no point plays nothing", [&] { AvSoundPlayHit(nullptr, 1, 1, {nan, 0, 0}, 0, 0, 0, 0); }, {},
         nullptr},
        {"a named sound keeps its handle",
         [&] {
             // The trace writes a name as one number with the second unit in the high half: 0x1234
             // and 0x0105 become 0x1051234. The handle belongs to the caller, who closes it here.
             const wchar_t name[] = {0x1234, 0x0105, 0};
             HSound sound = AvSoundPlayNamed(name, at, false);
             EXPECT_TRUE(sound);
             HandleClose(sound);
         },
         {"SndPlayAt(0x1051234, 0x1, 10, 20, 5, 0)"}, nullptr},
    };
    SndDevSetCallTrace(true);
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        // A log of its own for each case, opened before the call, keeps the lines of earlier cases
        // out of the comparison.
        CTestLogLines log(true);
        c.play();
        std::vector<std::string> heard;
        // Other lines of the trace are ignored. The leading "0 " of a matching line is cut off, so
        // the expected strings start with the call's name.
        for (const std::string & line : log.Lines()) {
            if (line.rfind("0 SndPlayAt", 0) == 0 || line.rfind("0 SndScriptSend", 0) == 0)
                heard.push_back(line.substr(2));
        }
        EXPECT_EQ(heard, c.heard);
        if (c.refusal) {
            EXPECT_TRUE(log.Has(c.refusal));
        }
    }
    SndDevSetCallTrace(false);
    // The index is the type and the entry is its hit kind: type 3 gives kind 9, and type 4 gives
    // kind 12.
    const uint32_t kinds[] = {3, 3, 3, 9, 12, 13, 8, 10, 14, 3, 3, 11, 3, 10, 3, 3};
    for (uint32_t type = 0; type < std::size(kinds); ++type)
        EXPECT_EQ(AvSoundKindOfType(type), kinds[type]) << type;
}

// Combat sound events while a combat music state plays: a category by the animation's name hash,
// four at most in each, one per agent, 12 seconds on the event clock, none beyond 1800 units;
// outside those states the events of categories 2-6 clear them all.
TEST_F(AvSoundTest, CombatSoundEventsKeepTheirCategoriesAndExpire) {
    auto near = [](float d) { return Vec3{EYE.x + d, EYE.y, EYE.z}; };
    auto counts = [] {
        std::vector<uint32_t> out;
        for (uint32_t c = 0; c < AV_MUSIC_EVENT_CATEGORIES; ++c)
            out.push_back(AvMusicEventsCount(c));
        return out;
    };
    using Counts = std::vector<uint32_t>;
    // The music state is still 0 here, so even a near sound with a known hash leaves no event.
    AvMusicOnCombatSound(1, near(100), 0x363540B9);
    EXPECT_EQ(counts(), (Counts{0, 0, 0, 0, 0, 0, 0})) << "no combat music";
    SndSetMusicState(1, 0);
    // Of these four, two are kept: 1800 units is still inside the range and 1801 is not, and the
    // last hash belongs to no category.
    AvMusicOnCombatSound(1, near(100), 0x363540B9);
    AvMusicOnCombatSound(2, near(1800), 0x43394F1D);
    AvMusicOnCombatSound(3, near(1801), 0x43394F1D);
    AvMusicOnCombatSound(4, near(100), 0x12345678);
    EXPECT_EQ(counts(), (Counts{1, 0, 1, 0, 0, 0, 0}));
    // The second sound of agent 1 moves it from category 0 to category 2, where agent 2 already
    // has one, rather than adding to the total.
    AvMusicOnCombatSound(1, near(100), 0x31939CBB);
    EXPECT_EQ(counts(), (Counts{0, 0, 2, 0, 0, 0, 0})) << "one event per agent";
    // Six agents compete for four places and the newest win, so 12 to 15 remain. The pool is then
    // short by these four and the two of category 2.
    for (AgentId agent = 10; agent < 16; ++agent)
        AvMusicOnCombatSound(agent, near(100), 0x9D210D0E);
    EXPECT_EQ(counts(), (Counts{0, 0, 2, 0, 0, 0, 4})) << "four per category";
    EXPECT_EQ(AvMusicEventsFree(), AV_MUSIC_EVENTS - 6);
    AvMusicRemoveEventsOf(15);
    AvMusicRemoveEventsOf(10);  // already pushed out
    EXPECT_EQ(counts(), (Counts{0, 0, 2, 0, 0, 0, 3}));
    // The character view takes its event along.
    CAvFighter * fighter = Fighter(20, 3, 5, 100.0f);
    AvMusicOnCombatSound(20, near(100), 0x303BDCAA);
    EXPECT_EQ(AvMusicEventsCount(1), 1u);
    AvManagerDestroyView(fighter);
    EXPECT_EQ(AvMusicEventsCount(1), 0u);

    // 23 frames bring the event clock to 11.5 s, just before the first events run out, so the new
    // event can be told from them when the next frame reaches 12 s.
    Frames(23, 0.5f);
    AvMusicOnCombatSound(30, near(100), 0x363540B9);  // expires at 23.5 s
    EXPECT_EQ(counts(), (Counts{1, 0, 2, 0, 0, 0, 3}));
    Frames(1, 0.5f);
    EXPECT_EQ(counts(), (Counts{1, 0, 0, 0, 0, 0, 0})) << "12 s after the first ones";
    // Without an event of categories 2 to 6, leaving the combat state does not clear anything.
    SndSetMusicState(0, 0);
    Frames(1, 0.5f);
    EXPECT_EQ(counts(), (Counts{1, 0, 0, 0, 0, 0, 0})) << "category 0 alone stays";
    SndSetMusicState(3, 0);
    AvMusicOnCombatSound(31, near(100), 0x36B83630);
    // State 3 accepts events and state 4 does not. The clock is at 13 s after this frame, so the
    // category 0 event had time left until 23.5 s: it goes because the new event clears the whole
    // list.
    SndSetMusicState(4, 0);
    Frames(1, 0.5f);
    EXPECT_EQ(counts(), (Counts{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(AvMusicEventsFree(), AV_MUSIC_EVENTS);
}

// A player's emote (animation-state bit 0x2) is a combat music event of its sequence while it
// plays, from the one emote slot to the other, and none once another slot takes over; an NPC's
// emote is none.
TEST_F(AvSoundTest, APlayersEmoteIsAMusicEventWhileItPlays) {
    constexpr uint32_t EMOTE_ONCE = 12, EMOTE_LOOPING = 13, STANCE = 2;
    constexpr uint32_t CHEER = 0x31939CBB;  // category 2
    constexpr float    NATURAL = std::numeric_limits<float>::infinity();
    // Events are only kept while a combat music state plays, so one has to be set before the first
    // emote.
    SndSetMusicState(1, 0);
    // The last argument is what sets the two apart: 7 for the player and 0 for the NPC. CAvFighter
    // passes 0 there, so plain character views are used.
    auto * player = new CCharView(40, 0, 1, 7);
    auto * npc = new CCharView(41, 0, 1, 0);
    for (CCharView * view : {player, npc}) {
        view->position = {EYE.x + 100.0f, EYE.y, EYE.z};
        ASSERT_TRUE(AvManagerRegisterView(view));
    }
    // The NPC goes first, while the count is still 0, so an event of its own could not hide behind
    // the player's.
    npc->PlayAnimation(EMOTE_ONCE, CHEER, AV_SEQ_NONE, NATURAL);
    EXPECT_EQ(AvMusicEventsCount(2), 0u);
    player->PlayAnimation(EMOTE_ONCE, CHEER, AV_SEQ_NONE, NATURAL);
    EXPECT_EQ(AvMusicEventsCount(2), 1u);
    // The count stays at 1 when the emote moves to the other slot, because the agent's event is
    // neither lost nor doubled.
    player->PlayAnimation(EMOTE_LOOPING, CHEER, AV_SEQ_NONE, NATURAL);
    EXPECT_EQ(AvMusicEventsCount(2), 1u);
    // This hash has no category, so the stance cannot bring an event of its own and the count
    // shows only the emote's end.
    player->PlayAnimation(STANCE, 0x12345678, AV_SEQ_NONE, NATURAL);
    EXPECT_EQ(AvMusicEventsCount(2), 0u);
    EXPECT_EQ(AvMusicEventsFree(), AV_MUSIC_EVENTS);
    // Its view goes while it plays: the event goes too.
    player->PlayAnimation(EMOTE_ONCE, CHEER, AV_SEQ_NONE, NATURAL);
    EXPECT_EQ(AvMusicEventsCount(2), 1u);
    AvManagerDestroyView(player);
    AvManagerDestroyView(npc);
    EXPECT_EQ(AvMusicEventsFree(), AV_MUSIC_EVENTS);
}
