// Listener environments and voice occlusion on the recording device: the blend of the sources'
// environments, the sight tests of the voices against a scripted map, the environment level,
// and the generator's files (layout and damaged copies, with tools/content/sounds.py).
#include "SndTestFixture.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Rand.h"
#include "Engine/Map/Map.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndReverb.h"
#include "Engine/Sound/Support/SndTestEntry.h"
#include "Engine/Sound/Support/SndTestScript.h"
#include "Support/TestCaseFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SndTestScript;

namespace {

// Checks what the sound engine sends to the recording device m_kit while scripts name environments
// and voices play in the world. A sound made by Source names its environment when the next Step
// moves the clock and updates the engine; the tests then read m_kit.reverbs for the blend and
// m_kit.voiceEnvs for the voices. Sight stands in for the map and logs its calls in s_sightCalls,
// which SetUp empties. The last fixture takes the same path with files listed in a case file and
// writes the received records as hexadecimal text.
constexpr uint8_t OP_WAIT = 11, OP_RAND = 12, OP_ENV = 29, OP_ENV_FADE = 42;
const wchar_t TONE[] = L"C:\\snd\\tone.wav";

struct SightCall {
    Vec3     from, to;
    uint32_t flags;
};
// Sight has no parameter that leads to a fixture, so its calls are kept at file scope; the size of
// this list is the number of sight tests made since SetUp.
std::vector<SightCall> s_sightCalls;

// The map blocks every line at half way, except lines towards positive y, hit only at 0.8.
bool Sight(const Vec3 & from, const Vec3 & to, uint32_t flags, float * fraction) {
    s_sightCalls.push_back({from, to, flags});
    *fraction = to.y > 0 ? 0.8f : 0.5f;
    return true;
}

// Two digits a byte in memory order, so equal texts mean records equal bit for bit. The buffer
// `pair` holds the two digits and the terminator.
std::string Hex(const void * data, size_t bytes) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < bytes; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<const uint8_t *>(data)[i]);
        text += pair;
    }
    return text;
}

// Brings the engine into a state where environments and occlusion both work. Several tests call
// TearDown and SetUp by hand between cases, so the pair must be repeatable and leave no sounds or
// sources behind.
class SndReverbTest : public SndTest {
protected:
    // The base class goes first and the play length is set before the device starts. The option
    // on, quality 3 and a map are the three conditions for sight tests; full volumes and an
    // environment level of 1.0 keep other factors out of the expected numbers.
    void SetUp() override {
        SndTest::SetUp();
        m_kit.playMs = 100000000;
        Start(SND_DEVICE_AUDIO_KIT);
        SndSetEax(1);
        SndSetQuality(3);
        for (uint32_t i = 0; i < SND_VOLUME_CATEGORIES; ++i)
            SndSetCategoryVolume(i, 1.0f);
        SndEnvFade(1.0f, 0);
        s_sightCalls.clear();
        MapDevSetSight(Sight);
        m_tone = std::make_unique<CSndTestEntry>(TONE, 1000);
    }

    // Handles are closed before the entries behind them are destroyed, and the base class goes
    // last. Emptying m_sources also restarts the numbering of script names in Script.
    void TearDown() override {
        for (HSound sound : m_sounds)
            HandleClose(sound);
        m_sounds.clear();
        m_sources.clear();
        m_tone.reset();
        MapDevSetSight(nullptr);
        SndTest::TearDown();
    }

    // Writes the text as UTF-16 with a byte order mark, low byte first: "[a" becomes ff fe 5b 00
    // 61 00. Adding a zero byte to each character is right for ASCII only.
    void LoadReverbs(const std::string & text) {
        std::string bytes = "\xff\xfe";
        for (char c : text) {
            bytes += c;
            bytes += '\0';
        }
        m_folder.Put(L"reverbs.ini", bytes);
        EXPECT_TRUE(SndLoadReverbs(m_folder.Path(L"reverbs.ini").c_str()));
    }

    // A scripted sound that runs `code` at a volume in mB.
    HSound Script(const std::vector<uint8_t> & code, int32_t volume = 0) {
        // The number of sources so far makes the name unique: env0.snd, env1.snd and so on.
        // Entries stay until TearDown, so a name is not used again after its sound is closed.
        const std::wstring name = L"C:\\snd\\env" + std::to_wstring(m_sources.size()) + L".snd";
        m_sources.push_back(std::make_unique<CScriptEntry>(name.c_str(), code, Units({"x"})));
        SndPlayParams params;
        params.flags = SND_FLAG_VOLUME;
        params.volume = volume;
        HSound sound = SndCreateHandle(name.c_str(), &params);
        m_sounds.push_back(sound);
        return sound;
    }

    // A source that names environment `index` and then waits.
    HSound Source(int32_t index, int32_t volume = 0) {
        // The wait of 100 seconds outlasts the tests, so the script does not end and drop out of
        // the blend by itself.
        return Script(Program({PUSH, index, OP_ENV, PUSH, 100000, OP_WAIT}), volume);
    }

    // The ears are at z -120, so a position with that z lies level with them. For a voice far
    // enough away the first sight test is made inside this call, before any Step.
    HSound Voice(const Vec3 & position) {
        HSound sound = SndPlayAt(TONE, 0, position, 0);
        m_sounds.push_back(sound);
        return sound;
    }

    void Step(uint32_t ms) {
        m_clock.Advance(ms);
        SndUpdate();
    }

    // The voices in the order of their first send record, with their latest records.
    std::vector<uint32_t> VoiceIds() const {
        // The device logs a record at each send, so a voice can appear many times; keeping the
        // first appearance gives the tests a stable index for each voice.
        std::vector<uint32_t> ids;
        for (const auto & env : m_kit.voiceEnvs)
            if (std::find(ids.begin(), ids.end(), env.voice) == ids.end())
                ids.push_back(env.voice);
        return ids;
    }

    // Searches from the newest record back. A voice without a record fails the test but gives
    // zeroed properties, so the caller can go on.
    SndVoiceEnvProps Latest(uint32_t voice) const {
        for (auto it = m_kit.voiceEnvs.rbegin(); it != m_kit.voiceEnvs.rend(); ++it)
            if (it->voice == voice)
                return it->props;
        ADD_FAILURE() << "no record of voice " << voice;
        return {};
    }

    // Turns occlusion from mB into a linear level: 0 gives 1.0, -602 gives about 0.5 and -1398
    // about 0.2.
    double Level(uint32_t voice) const { return std::pow(10.0, Latest(voice).occlusion / 2000.0); }

    std::unique_ptr<CSndTestEntry>             m_tone;
    std::vector<std::unique_ptr<CScriptEntry>> m_sources;
    std::vector<HSound>                        m_sounds;
};

} // namespace

// The blend starts at each property's minimum and adds each source's distance from it, scaled by
// the source's volume. Two full sources with decays 1.49 and 2.0 give 0.1 + 1.39 + 1.9 = 3.39. At
// -2000 mB the factor is 0.1, so a room of -1000 gives -10000 + 0.1 * 9000 = -9100.
TEST_F(SndReverbTest, BlendsTheSourcesEnvironments) {
    struct Named {
        int32_t index;
        int32_t volume;  // mB
    };
    struct Case {
        const char *                                 name;
        const char *                                 file;
        std::vector<Named>                           sources;
        std::function<void(const SndReverbProps &)> check;
    };
    const Case cases[] = {
        {"two loud sources add their distances from the minimum", "[a]\nDecayTime=1.49\n[b]\nDecayTime=2.0\n",
         {{0, 0}, {1, 0}}, [](const SndReverbProps & r) { EXPECT_NEAR(r.decayTime, 3.39f, 1e-5f); }},
        {"a source at -2000 mB pulls towards the minimum", "[a]\nRoomEffect=-1000\n", {{0, -2000}},
         [](const SndReverbProps & r) { EXPECT_EQ(r.room, -9100); }},
        {"sections are environments in the file's order", "[A]\nReverb=100\n[B]\nReverb=300\n[C]\nReverb=700\n",
         {{1, 0}}, [](const SndReverbProps & r) { EXPECT_EQ(r.reverb, 300); }},
        {"a section without keys gives the defaults", "[plain]\n", {{0, 0}},
         [](const SndReverbProps & r) {
             const SndReverbProps defaults = {-1000, -100,  0,      0.0f, 1.49f, 0.83f, 1.0f, -2602, 0.007f,
                                              {0, 0, 0},    0.25f, 0.0f, 0.25f, 0.0f, 200,  0.011f,
                                              {1, 0, 0},    0.0f,  -5.0f};
             // Comparing bytes covers every field at once, and a mismatch prints both records.
             EXPECT_EQ(Hex(&r, sizeof r), Hex(&defaults, sizeof defaults));
         }},
        {"pans: one value sets x only, three set all", "[p]\nReverbPan=-0.5\nReflectionsPan=0.25,0.5,0.75\n",
         {{0, 0}},
         [](const SndReverbProps & r) {
             EXPECT_FLOAT_EQ(r.reverbPan[0], -0.5f);
             EXPECT_EQ(r.reverbPan[1], 0.0f);
             EXPECT_EQ(r.reverbPan[2], 0.0f);
             EXPECT_FLOAT_EQ(r.reflectionsPan[2], 0.75f);
         }},
        {"values are clamped at the blend; no number counts as missing",
         "[x]\nReverb=5000\nDecayTime=99\nEchoTime=1e999\nAirAbsorptionHF=abc\nRoomEffect=-20000\n", {{0, 0}},
         [](const SndReverbProps & r) {
             // 5000 stops at the upper limit and the room of -20000 at the lower one. 1e999 is too
             // large for a double and abc is no number, so echo time and air absorption keep the
             // defaults 0.25 and -5.0.
             EXPECT_EQ(r.reverb, 2000);
             EXPECT_FLOAT_EQ(r.decayTime, 20.1f);
             EXPECT_FLOAT_EQ(r.echoTime, 0.25f);
             EXPECT_FLOAT_EQ(r.airAbsorptionHF, -5.0f);
             EXPECT_EQ(r.room, -10000);
         }},
        {"an index outside the environments adds nothing", "[a]\nDecayTime=1.0\n",
         {{-1, 0}, {1, 0}, {0, 0}}, [](const SndReverbProps & r) { EXPECT_FLOAT_EQ(r.decayTime, 1.0f); }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the environments loaded before, so that index 0 is the first section of this
        // case's file.
        SndReverbFree();
        LoadReverbs(c.file);
        for (const Named & named : c.sources)
            Source(named.index, named.volume);
        // Counted after the sources are made, because their scripts first run in the Step below;
        // that one frame must send exactly one record, however many sources there are.
        const size_t before = m_kit.reverbs.size();
        Step(10);
        ASSERT_EQ(m_kit.reverbs.size(), before + 1);
        c.check(m_kit.reverbs.back());
        // An unchanged blend stays off the device.
        Step(10);
        Step(10);
        EXPECT_EQ(m_kit.reverbs.size(), before + 1);
        // A fresh start removes the sources of this case, which would otherwise join the next
        // blend. After the last case it leaves a running fixture for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

// Each distance is twice the one before, so every choice of sources has its own sum and the decay
// time tells which ones took part.
TEST_F(SndReverbTest, TheFirstFourSourcesBlendAndANamingMovesASourceToTheEnd) {
    // Distances from the minimum decay (0.1): 0.1, 0.2, 0.4, 0.8, 1.6.
    LoadReverbs("[a]\nDecayTime=0.2\n[b]\nDecayTime=0.3\n[c]\nDecayTime=0.5\n[d]\nDecayTime=0.9\n[e]\n"
                "DecayTime=1.7\n");
    Script(Program({PUSH, 0, OP_ENV, PUSH, 500, OP_WAIT, PUSH, 0, OP_ENV, PUSH, 100000, OP_WAIT}));
    for (int32_t i = 1; i < 5; ++i)
        Source(i);
    Step(10);
    // Sources 0 to 3 count and the fifth waits: 0.1 + 0.1 + 0.2 + 0.4 + 0.8 = 1.6.
    EXPECT_NEAR(m_kit.reverbs.back().decayTime, 1.6f, 1e-5f);
    Step(600);
    // The first script has named its environment again after 500 ms and now stands last, so
    // sources 1 to 4 count: 0.1 + 0.2 + 0.4 + 0.8 + 1.6 = 3.1.
    EXPECT_NEAR(m_kit.reverbs.back().decayTime, 3.1f, 1e-5f);
    // A deleted sound leaves the sources: the first one comes back.
    HandleClose(m_sounds[1]);
    // Without this TearDown would close the same handle a second time.
    m_sounds.erase(m_sounds.begin() + 1);
    Step(10);
    // With source 1 gone the four are 2, 3, 4 and 0: 0.1 + 0.4 + 0.8 + 1.6 + 0.1 = 3.0.
    EXPECT_NEAR(m_kit.reverbs.back().decayTime, 3.0f, 1e-5f);
}

TEST_F(SndReverbTest, WithTheOptionOffTheDeviceHearsOnlyTheSilentEnvironment) {
    LoadReverbs("[a]\nRoomEffect=-500\n");
    SndSetEax(0);
    // Turning the option off sends the silent environment at once, without a Step. The count must
    // stay at one below, although a source names a loaded environment.
    ASSERT_EQ(m_kit.reverbs.size(), 1u);
    EXPECT_EQ(m_kit.reverbs[0].room, -10000);
    EXPECT_EQ(m_kit.reverbs[0].roomHF, 0);
    EXPECT_FLOAT_EQ(m_kit.reverbs[0].decayTime, 1.49f);
    Source(0);
    Voice({6000, 0, -120});
    Step(10);
    Step(10);
    EXPECT_EQ(m_kit.reverbs.size(), 1u);
    const SndVoiceEnvProps env = Latest(VoiceIds().at(0));
    EXPECT_EQ(env.room, -10000);
    EXPECT_EQ(env.roomHF, -10000);
    EXPECT_EQ(env.occlusion, 0);
    EXPECT_TRUE(s_sightCalls.empty());
}

TEST_F(SndReverbTest, OcclusionTargetsByDistanceAndSight) {
    LoadCategories("[default]\nEffects=-700\n");
    Voice({100, 100, -120});   // within 240 units of the ears
    Voice({6000, 0, -120});    // blocked far away
    Voice({0, -3000, -120});   // blocked half as far
    Voice({0, 6000, -120});    // hit beyond three quarters of the way: not blocked
    Step(10);
    const std::vector<uint32_t> ids = VoiceIds();
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(Latest(ids[0]).occlusion, 0);
    // The target is reached after a single 10 ms frame, so the first test sets the level directly;
    // at 0.5 a second it would have moved by just 0.005.
    EXPECT_NEAR(Level(ids[1]), 0.2, 0.001);
    EXPECT_NEAR(Level(ids[2]), 0.35, 0.002);
    EXPECT_EQ(Latest(ids[3]).occlusion, 0);
    EXPECT_EQ(Latest(ids[1]).room, -700);
    EXPECT_EQ(Latest(ids[1]).occlusionRoomRatio, 1.5f);
    // The near voice is never tested; the ears stand 120 above the listener (z points down).
    ASSERT_EQ(s_sightCalls.size(), 3u);
    for (const SightCall & call : s_sightCalls) {
        EXPECT_EQ(call.flags, 0x1Cu);
        EXPECT_EQ(call.from.z, -120.0f);
    }

    // Without a map, below quality 3 or with the option off nothing is tested and all aim at 1.0.
    const std::function<void()> offs[] = {
        [] { MapDevSetSight(nullptr); }, [] { SndSetQuality(2); }, [] { SndSetEax(0); }};
    for (const auto & off : offs) {
        // Each switch is tried alone: SetUp turns the other two conditions back on.
        TearDown();
        SetUp();
        // Must come before Voice, which makes the first sight test while it starts the sound.
        off();
        Voice({6000, 0, -120});
        Step(10);
        EXPECT_TRUE(s_sightCalls.empty());
        EXPECT_EQ(Latest(VoiceIds().at(0)).occlusion, 0);
    }
}

TEST_F(SndReverbTest, VoicesAreRetestedEvery1_5To2SecondsAndThreeRepeatsAFrame) {
    Voice({6000, 0, -120});
    // The first test happened during Voice, so the list starts with the present time. The 160
    // frames below cover 8 seconds, room for at least three repeats of 2050 ms or less.
    std::vector<uint32_t> testedAt = {m_clock.Now()};
    for (int i = 0; i < 160; ++i) {
        const size_t before = s_sightCalls.size();
        Step(50);
        if (s_sightCalls.size() != before)
            testedAt.push_back(m_clock.Now());
    }
    ASSERT_GE(testedAt.size(), 4u);
    for (size_t i = 1; i < testedAt.size(); ++i) {
        EXPECT_GE(testedAt[i] - testedAt[i - 1], 1500u);
        // The interval itself ends at 2000 ms; up to one 50 ms frame is added because a test can
        // only happen in an update.
        EXPECT_LE(testedAt[i] - testedAt[i - 1], 2050u);
    }

    TearDown();
    SetUp();
    // First tests are never held back.
    for (const Vec3 & at : {Vec3{6000, 0, -120}, Vec3{-6000, 0, -120}, Vec3{0, -6000, -120}, Vec3{-5000, -5000, -120}})
        Voice(at);
    // Four tests before any update: the limit of three applies to repeats. None of these lines
    // goes towards positive y, so all four voices are blocked and start at 0.2.
    EXPECT_EQ(s_sightCalls.size(), 4u);
    Step(10);
    // All four are due in one frame (of 200 ms at most): three are tested, the fourth moves
    // towards 1.0 by 0.5 per second, and is tested in the next frame.
    Step(2100);
    EXPECT_EQ(s_sightCalls.size(), 7u);
    // Which voice has to wait is left open; exactly one must stand at 0.2 + 0.5 * 0.2 s = 0.3.
    const std::vector<uint32_t> ids = VoiceIds();
    int waited = 0;
    for (uint32_t id : ids) {
        if (std::abs(Level(id) - 0.3) < 0.002)
            ++waited;
        else
            EXPECT_NEAR(Level(id), 0.2, 0.002);
    }
    EXPECT_EQ(waited, 1);
    Step(100);
    EXPECT_EQ(s_sightCalls.size(), 8u);
}

// The environment level is an upper limit, not a factor. At 50 percent the near voice ends at 2000
// * log10(0.5), about -602 mB, while the blocked far voice is already lower and may stay there.
TEST_F(SndReverbTest, ScriptsFadeTheEnvironmentLevelThatCapsEveryVoice) {
    Voice({100, 0, -120});
    Voice({6000, 0, -120});
    // Opcode 42 pops the level in percent, then the time.
    Script(Program({PUSH, 1000, PUSH, 50, OP_ENV_FADE, PUSH, 100000, OP_WAIT}));
    Step(10);
    for (int i = 0; i < 5; ++i)
        Step(100);
    // About half of the 1000 ms fade has passed, so the level must lie strictly between 1.0 and
    // 0.5. The near voice shows it undisturbed, as nothing blocks it.
    const int32_t half = Latest(VoiceIds().at(0)).occlusion;
    EXPECT_LT(half, 0);
    EXPECT_GT(half, -602);
    for (int i = 0; i < 7; ++i)
        Step(100);
    for (uint32_t id : VoiceIds())
        EXPECT_LE(Latest(id).occlusion, -602) << id;
    EXPECT_EQ(Latest(VoiceIds().at(0)).occlusion, -602);
}

TEST_F(SndReverbTest, AMissingFileLoadsNothingAndIsLogged) {
    EXPECT_FALSE(SndLoadReverbs(m_folder.Path(L"none.ini").c_str()));
    EXPECT_FALSE(SndLoadReverbs(nullptr));
    // Two loads fail above, yet just one line is logged.
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("2 Sound: Failed to load eax init file"), std::string::npos);
    Source(0);
    Step(10);
    EXPECT_TRUE(m_kit.reverbs.empty());
}

namespace {

// The generator's files: what the device receives goes to a file that sounds.py checks.
class SndContentReverbs : public SndReverbTest {
protected:
    // The skip returns before the base class has started anything, and m_cases stays empty as a
    // sign of that.
    void SetUp() override {
        const char * path = TestCaseFilePath("OV_SND_CASES");
        if (!path)
            GTEST_SKIP() << "run by tools/content/sounds.py --run";
        SndReverbTest::SetUp();
        m_cases = TestReadCases(path, {"file", "reverbs", "voice", "damaged-reverbs", "reverb-out"});
    }

    // The framework calls TearDown after a skip too, when there is nothing to take down.
    void TearDown() override {
        if (!m_cases.empty())
            SndReverbTest::TearDown();
    }

    // Gives the first argument of the first line of this kind, or an empty string if the case file
    // has none.
    std::string Case(const char kind[]) const {
        for (const TestCase & c : m_cases)
            if (c[0] == kind)
                return c[1];
        return {};
    }

    std::vector<TestCase> m_cases;
};

std::wstring Wide(const std::string & text) {
    return std::wstring(text.begin(), text.end());
}

} // namespace

TEST_F(SndContentReverbs, RecordsForTheGeneratorsEnvironmentsAndVoices) {
    // Opening here empties the output; the test for damaged files appends to it and so has to run
    // after this one.
    std::ofstream out(Case("reverb-out"));
    ASSERT_TRUE(out);
    for (const TestCase & c : m_cases)
        if (c[0] == "file" && c[1] == "categories")
            SndLoadCategories(Wide(c[2]).c_str());
    for (const TestCase & c : m_cases) {
        if (c[0] != "reverbs")
            continue;
        ASSERT_TRUE(SndLoadReverbs(Wide(c[1]).c_str()));
        // One full-volume source at a time.
        for (int32_t i = 0; i < std::stoi(c[2]); ++i) {
            SndReverbReset();
            HSound source = Source(i);
            Step(10);
            out << "env " << i << " " << Hex(&m_kit.reverbs.back(), sizeof(SndReverbProps)) << "\n";
            HandleClose(source);
            // Takes out the handle that Source added and that was closed just above.
            m_sounds.pop_back();
        }
    }
    // voice CATEGORY LEVEL X Y: a voice of the category at (X, Y, -120), the environment level.
    for (const TestCase & c : m_cases) {
        if (c[0] != "voice")
            continue;
        // A fade of 0 ms sets the level at once, before the voice gets its first record.
        SndEnvFade(std::stof(c[2]), 0);
        SndPlayParams params;
        params.flags = SND_FLAG_3D | SND_FLAG_CATEGORY_KEY;
        params.categoryKey = SndNameKeyA(c[1].c_str());
        params.position = {std::stof(c[3]), std::stof(c[4]), -120};
        HSound sound = SndCreateHandle(TONE, &params);
        Step(10);
        out << "voice " << c[1] << " " << Hex(&m_kit.voiceEnvs.back().props, sizeof(SndVoiceEnvProps)) << "\n";
        // The voice is removed before the next round, so that the last record there belongs to the
        // new voice.
        SndStop(sound, 0);
        HandleClose(sound);
    }
}

TEST_F(SndContentReverbs, DamagedFilesNeverAssert) {
    std::ofstream out(Case("reverb-out"), std::ios::app);
    ASSERT_TRUE(out);
    RandMinStd random;
    // Both generators get fixed seeds, one for the volumes here and one for the random instruction
    // in the scripts, so a failing file fails again in the next run.
    RandMinStdSeed(&random, 0x5EED);
    SndScriptSeedRandom(0x5EED);
    // Four sources that name a random environment (some not loaded) every few milliseconds.
    std::vector<int64_t> items;
    for (int i = 0; i < 4; ++i)
        items.insert(items.end(), {PUSH, -2, PUSH, 12, OP_RAND, OP_ENV, PUSH, 2, OP_WAIT});
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> code;
        // In the list PUSH announces an operand, which is taken by the extra step of `at` and
        // encoded with it; other items are opcodes of one byte.
        for (size_t at = 0; at < items.size(); ++at)
            if (items[at] == PUSH)
                Push(&code, int32_t(items[++at]));
            else
                code.push_back(uint8_t(items[at]));
        // After its four namings, 2 ms apart, a script stays alive, and its last environment
        // remains in the blend.
        Push(&code, 100000);
        code.push_back(OP_WAIT);
        Script(code);
    }
    size_t files = 0;
    for (const TestCase & c : m_cases) {
        if (c[0] != "damaged-reverbs")
            continue;
        ++files;
        SndReverbFree();
        // The result is ignored, since a damaged file may load or be refused; what counts is that
        // the blend goes on.
        SndLoadReverbs(Wide(c[1]).c_str());
        // Only blends made with this file belong in its output.
        m_kit.reverbs.clear();
        for (int step = 0; step < 4; ++step) {
            for (HSound sound : m_sounds)
                SndSetVolume(sound, float(RandMinStdRange(&random, 0, 1000)) / 1000.0f);
            Step(2);
        }
        for (const SndReverbProps & mixed : m_kit.reverbs)
            out << "mix " << Hex(&mixed, sizeof mixed) << "\n";
        // The sources run their programs again for the next file.
        for (HSound sound : m_sounds)
            HandleClose(sound);
        m_sounds.clear();
        for (auto & entry : m_sources)
            m_sounds.push_back(SndPlay(entry->GetName(), 0));
        if (HasFailure())
            break;
    }
    // Guards against a short case list and against the early exit above.
    EXPECT_EQ(files, 2000u);
}
