/*
 * Checks how sounds are started, ranked, given voices, attenuated and ended, on a test DirectSound
 * device that logs its calls and with a clock moved by hand. A test creates an entry under a file
 * name, plays that name, and then looks at the handle, the entry's list of sounds, the statistics
 * or the logged device calls. Update moves the clock before it calls SndUpdate, so timed changes
 * and the choice of 3D voices show up after it. Handles put in m_handles are closed in TearDown,
 * or earlier through CloseAll.
 */
#include "SndTestFixture.h"
#include "Base/rtl/Handle.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/Support/SndTestEntry.h"
#include "Engine/Sound/Support/SndTestScript.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A request for a named category with the given flags.
SndPlayParams Request(const wchar_t category[], uint32_t flags) {
    SndPlayParams params;
    params.flags = flags | SND_FLAG_CATEGORY_KEY;
    // A name that matches no loaded category is no error: the sound then plays in the default
    // category.
    params.categoryKey = SndNameKey(category);
    return params;
}

// A refused start shows when SndIsPlaying is asked about the result. The caller has to close the
// handle, for example by adding it to m_handles.
HSound Play(const wchar_t name[], const wchar_t category[], uint32_t flags) {
    SndPlayParams params = Request(category, flags);
    return SndCreateHandle(name, &params);
}

size_t Playing(const std::vector<HSound> & handles) {
    return size_t(std::count_if(handles.begin(), handles.end(), SndIsPlaying));
}

// Empties the list as well, so that TearDown does not close a handle again after a test has called
// this itself.
void CloseAll(std::vector<HSound> & handles) {
    for (HSound handle : handles)
        HandleClose(handle);
    handles.clear();
}

class SndSoundTest : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        // 1000 s, while the longest test here runs 44 s, so voices do not end on their own; a test
        // about endings sets a short time itself.
        m_dsound.playMs = 1000000;
        Start(SND_DEVICE_DSOUND);
        // Drops what starting the device logged, so that tests count only later calls.
        m_dsound.lines.clear();
    }

    // The entries are locals of the test body and already destroyed here, so the handles outlive
    // them.
    void TearDown() override {
        CloseAll(m_handles);
        SndTest::TearDown();
    }

    // Makes one step and one update: Update(500) is a single SndUpdate 500 ms later, not a series
    // of small ones.
    void Update(uint32_t ms) {
        m_clock.Advance(ms);
        SndUpdate();
    }

    std::vector<HSound> m_handles;
};

} // namespace

TEST_F(SndSoundTest, AFullVoiceQueueTakesOnlyAHigherRank) {
    // The limit of 300 lies above the 256 of the voice queue, so it is the queue that refuses and
    // not the category.
    LoadCategories("[crowd]\nMinSounds=300\nMaxSounds=300\n");
    CSndTestEntry entry(L"step.wav", 500);
    // A new sound joins the queue before it starts: 255 playing and it make 256.
    for (int i = 0; i < 256; ++i)
        m_handles.push_back(Play(L"step.wav", L"crowd", 0));
    // The last of the 256 requests was refused, as its rank was no higher than the lowest one
    // playing.
    EXPECT_EQ(Playing(m_handles), 255u);
    EXPECT_EQ(SndGetStatistic(0), 255u);
    // Rank 0 against a lowest rank of 0: refused.
    HSound refused = Play(L"step.wav", L"crowd", 0);
    EXPECT_FALSE(SndIsPlaying(refused));
    EXPECT_EQ(Playing(m_handles), 255u);
    // A loop (rank 6) takes the place of the lowest.
    HSound loop = Play(L"STEP.wav", L"crowd", SND_FLAG_LOOP);
    // The upper-case name still finds the entry step.wav.
    EXPECT_TRUE(SndIsPlaying(loop));
    // The loop is not in the list yet, hence 254; the statistic and the category count below
    // include it.
    EXPECT_EQ(Playing(m_handles), 254u);
    EXPECT_FALSE(SndIsPlaying(m_handles[0]));  // the oldest of the lowest rank
    EXPECT_EQ(SndGetStatistic(0), 255u);
    EXPECT_EQ(SndCategoryGet(SndNameKey(L"crowd"))->GetPlayingCount(), 255);
    m_handles.push_back(refused);
    m_handles.push_back(loop);
}

TEST_F(SndSoundTest, RanksOrderLoopsOverCategoriesOverPriority) {
    // The low bits hold the volume category, 0 to 4. A loop gets 6 even in category 1, above the 5
    // of category 4. Priority lifts category 1 from 1 to 2, and category 2 with priority gets 3,
    // still below the 4 of category 3.
    const struct {
        uint32_t flags;
        uint32_t rank;
    } cases[] = {
        {SND_FLAG_LOOP | 1, 6}, {4, 5}, {3, 4}, {2 | SND_FLAG_PRIORITY, 3}, {SND_FLAG_PRIORITY | 1, 2}, {1, 1}, {0, 0},
    };
    for (const auto & c : cases)
        EXPECT_EQ(SndSoundRank(c.flags), c.rank) << c.flags;
}

TEST_F(SndSoundTest, AStereoFilePlayedAtAPlacePlaysFlat) {
    CSndTestEntry entry(L"stereo.wav", 500, 2);
    CSndTestEntry mono(L"mono.wav", 500, 1);
    SndSetListener(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    m_handles.push_back(SndPlayAt(L"stereo.wav", 0, Vec3{10, 0, 0}, 1.0f));
    m_handles.push_back(SndPlayAt(L"mono.wav", 0, Vec3{10, 0, 0}, 1.0f));
    EXPECT_EQ(Playing(m_handles), 2u);
    // SndPlayAt was given no flags and adds the 3D flag itself, as the mono sound shows; the
    // two-channel sound ends up without it but still plays.
    EXPECT_EQ(entry.Sounds()[0]->Flags() & (SND_FLAG_3D | SND_FLAG_3D_MOVABLE), 0u);
    EXPECT_EQ(mono.Sounds()[0]->Flags() & SND_FLAG_3D, SND_FLAG_3D);
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0 CSoundImp: 3d sound not mono (stereo.wav)"), lines.end());
}

TEST_F(SndSoundTest, ClosingAHandleLetsAOneShotFinishButStopsALoop) {
    // Replaces the long time from SetUp, so that the one-shot's voice can end within the test.
    m_dsound.playMs = 300;
    CSndTestEntry entry(L"bell.wav", 300);
    HSound once = Play(L"bell.wav", L"default", 0);
    HSound loop = Play(L"bell.wav", L"default", SND_FLAG_LOOP);
    EXPECT_EQ(entry.Sounds().size(), 2u);
    // The loop is gone as soon as its handle is closed, without an update.
    HandleClose(loop);
    EXPECT_EQ(entry.Sounds().size(), 1u);
    HandleClose(once);
    EXPECT_EQ(entry.Sounds().size(), 1u);
    Update(100);
    EXPECT_EQ(entry.Sounds().size(), 1u);
    // 100 + 250 is 350 ms, past the length of 300.
    Update(250);
    EXPECT_TRUE(entry.Sounds().empty());
    EXPECT_EQ(SndCategoryGet(SndCategoryDefaultKey())->GetPlayingCount(), 0);
    // A released one-shot plays on without its handle; a stopped one ends at once.
    HSound released = Play(L"bell.wav", L"default", 0);
    HSound stopped = Play(L"bell.wav", L"default", 0);
    SndRelease(released);
    SndStop(stopped, 0);
    // False although the sound goes on: a released handle no longer stands for its sound. The one
    // sound counted below is this one.
    EXPECT_FALSE(SndIsPlaying(released));
    EXPECT_FALSE(SndIsPlaying(stopped));
    EXPECT_EQ(entry.Sounds().size(), 1u);
    HandleClose(released);
    HandleClose(stopped);
}

TEST_F(SndSoundTest, AFarLoopGetsNoVoiceUntilTheListenerComesNear) {
    CSndTestEntry entry(L"river.wav", 2000);
    // Audible within 1080 units: the range factor 0.01 of 108,000.
    HSound river = SndPlayAt(L"river.wav", SND_FLAG_LOOP, Vec3{5000, 0, 0}, 0.01f);
    m_handles.push_back(river);
    // A loop out of range counts as playing although it is virtual, that is, without a voice.
    ASSERT_TRUE(SndIsPlaying(river));
    EXPECT_TRUE(entry.Sounds()[0]->IsVirtual());
    SndSetListener(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    Update(100);
    EXPECT_TRUE(m_dsound.Lines("CreateVoice").empty());
    EXPECT_EQ(SndGetStatistic(0), 0u);
    // The distance falls from 5000 to 500, inside the 1080 units.
    SndSetListener(Vec3{4500, 0, 0}, Vec3{0, 1, 0});
    Update(100);
    EXPECT_EQ(m_dsound.Lines("CreateVoice").size(), 1u);
    EXPECT_EQ(m_dsound.Lines("PlaySound").size(), 1u);
    EXPECT_FALSE(entry.Sounds()[0]->IsVirtual());
    EXPECT_EQ(SndGetStatistic(0), 1u);
    // Away again: the voice goes back.
    SndSetListener(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    Update(100);
    EXPECT_TRUE(entry.Sounds()[0]->IsVirtual());
    EXPECT_EQ(m_dsound.Lines("Release").size(), 1u);
}

TEST_F(SndSoundTest, AVolumeEnvelopeIsFollowedAtTheUpdateInterval) {
    CSndTestEntry entry(L"swell.wav", 2000);
    SndPlayParams params = Request(L"default", SND_FLAG_ENV_VOLUME);
    SndEnvelopeAdd(&params.volumeEnv, SndEnvPoint{{0}, 0});
    SndEnvelopeAdd(&params.volumeEnv, SndEnvPoint{{-1000}, 1000});
    m_handles.push_back(SndCreateHandle(L"swell.wav", &params));
    SndEnvelopeFree(&params.volumeEnv);
    // The open handle and the long playMs keep this sound alive, so the pointer stays valid
    // through the updates below.
    const CSoundImp * sound = entry.Sounds()[0];
    EXPECT_EQ(sound->Params().volume, 0);
    Update(500);
    // Linear between the points: 500 of 1000 ms gives half of -1000.
    EXPECT_EQ(sound->Params().volume, -500);
    Update(20);  // within the update interval of 40 ms
    EXPECT_EQ(sound->Params().volume, -500);
    // Now 550 ms in and 50 ms after the last evaluation, so the envelope is read again.
    Update(30);
    EXPECT_EQ(sound->Params().volume, -550);
    Update(1000);
    EXPECT_EQ(sound->Params().volume, -1000);
    // Past the last point its value stays, the envelope flag is cleared and the sound leaves the
    // update list.
    EXPECT_EQ(sound->Flags() & SND_FLAG_ENV_VOLUME, 0u);
    EXPECT_EQ(SndDevSoundCounts().update, 0u);
    EXPECT_EQ(sound->GetAttenuation(), std::max(SndGetCategoryAttenuation(0) - 1000, -10000));
}

TEST_F(SndSoundTest, AttenuationAddsItsPartsAndClamps) {
    LoadCategories("[quiet]\nVolume=-300\n[loud]\nVolume=500\n[silent]\nVolume=-20000\n");
    CSndTestEntry entry(L"tone.wav", 2000);
    const int32_t music = SndGetCategoryAttenuation(3);
    // Values are hundredths of a decibel. The third row adds the category's -300, the sound's -200
    // and the handle's 0.5, since 2000 * log10(0.5) is about -602. Sums are held between -10000
    // and 0, which gives the silent and loud rows.
    const struct {
        const wchar_t * category;
        uint32_t        flags;
        int32_t         volume;
        float           handleVolume;
        int32_t         expected;
    } cases[] = {
        {L"quiet", 3, 0, 1.0f, music - 300},
        {L"quiet", 3 | SND_FLAG_VOLUME, -200, 1.0f, music - 500},
        {L"quiet", 3 | SND_FLAG_VOLUME, -200, 0.5f, music - 500 - 602},
        {L"quiet", 3, -200, 1.0f, music - 300},  // the volume only counts with its flag
        {L"loud", 3, 0, 1.0f, 0},
        {L"silent", 3, 0, 1.0f, -10000},
    };
    for (const auto & c : cases) {
        SndPlayParams params = Request(c.category, c.flags);
        params.volume = c.volume;
        HSound handle = SndCreateHandle(L"tone.wav", &params);
        SndSetVolume(handle, c.handleVolume);
        // The sound just started is the last in the entry's list.
        EXPECT_EQ(entry.Sounds().back()->GetAttenuation(), c.expected) << c.volume << " " << c.handleVolume;
        m_handles.push_back(handle);
    }
    // Inactive without background sound: silent; the voice hears of it.
    m_dsound.lines.clear();
    SndSetAppActive(0);
    for (const CSoundImp * sound : entry.Sounds())
        EXPECT_EQ(sound->GetAttenuation(), -10000);
    EXPECT_EQ(m_dsound.Lines("SetVolume").size(), 5u);  // the silent one was silent already
    // With this option an inactive application keeps its sound, so the same call with 0 now gives
    // the normal attenuation.
    SndSetOptionFlag(1);
    SndSetAppActive(0);
    EXPECT_EQ(entry.Sounds()[0]->GetAttenuation(), music - 300);
    SndSetAppActive(1);
    // A volume category change reaches its sounds only.
    SndSetCategoryVolume(3, 0.5f);
    // The category's attenuation is read afresh, because music still holds the value from before
    // the change.
    EXPECT_EQ(entry.Sounds()[0]->GetAttenuation(), SndGetCategoryAttenuation(3) - 300);
}

TEST_F(SndSoundTest, AFullCategoryRefusesAStart) {
    LoadCategories("[tight]\nMinSounds=2\nMaxSounds=2\n[default]\nMinSounds=1\nMaxSounds=1\n");
    CSndTestEntry entry(L"hit.wav", 500);
    for (int i = 0; i < 3; ++i)
        m_handles.push_back(Play(L"hit.wav", L"tight", 0));
    EXPECT_EQ(Playing(m_handles), 2u);
    EXPECT_EQ(SndCategoryGet(SndNameKey(L"tight"))->GetPlayingCount(), 2);
    // A stop with 0 frees the place at once, so the next start needs no update in between.
    SndStop(m_handles[0], 0);
    m_handles.push_back(Play(L"hit.wav", L"tight", 0));
    EXPECT_TRUE(SndIsPlaying(m_handles.back()));
    // A key without a category plays in the default one, which is full after one.
    m_handles.push_back(Play(L"hit.wav", L"nosuch", 0));
    EXPECT_TRUE(SndIsPlaying(m_handles.back()));
    EXPECT_EQ(entry.Sounds().back()->Category(), SndCategoryFind(SndCategoryDefaultKey()));
    m_handles.push_back(Play(L"hit.wav", L"nosuch", 0));
    EXPECT_FALSE(SndIsPlaying(m_handles.back()));
}

TEST_F(SndSoundTest, ThreeDSelectionVoicesTheNearestPerCategory) {
    LoadCategories("[birds]\nMinSounds=2\nMaxSounds=2\n[wind]\nMinSounds=1\nMaxSounds=1\n");
    CSndTestEntry entry(L"loop.wav", 1000);
    // Not sorted by distance, so the expected result cannot come from the order of starting.
    const float birds[] = {400, 100, 500, 300, 200};
    for (float x : birds) {
        SndPlayParams params = Request(L"birds", SND_FLAG_LOOP | SND_FLAG_3D);
        params.position = Vec3{x, 0, 0};
        m_handles.push_back(SndCreateHandle(L"loop.wav", &params));
    }
    for (float x : {700.0f, 600.0f}) {
        SndPlayParams params = Request(L"wind", SND_FLAG_LOOP | SND_FLAG_3D);
        params.position = Vec3{x, 0, 0};
        m_handles.push_back(SndCreateHandle(L"loop.wav", &params));
    }
    SndSetListener(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    Update(100);
    std::vector<float> voiced;
    for (const CSoundImp * sound : entry.Sounds()) {
        if (!sound->IsVirtual())
            voiced.push_back(sound->Params().position.x);
    }
    std::sort(voiced.begin(), voiced.end());
    // The wind at 600 gets a voice although birds at 300 to 500 are nearer, because each category
    // fills its own limit: two birds, one wind.
    EXPECT_EQ(voiced, (std::vector<float>{100, 200, 600}));
    // The four sounds without a voice stay in the 3D list.
    EXPECT_EQ(SndDevSoundCounts().list3d, 7u);
}

TEST_F(SndSoundTest, BusyVoicesShrinkTheCategoryLimits) {
    LoadCategories("[busy]\nMinSounds=0\nMaxSounds=40\n");
    CSndTestEntry entry(L"hum.wav", 500);
    for (int i = 0; i < 40; ++i)
        m_handles.push_back(Play(L"hum.wav", L"busy", 0));
    const CSndCategory * busy = SndCategoryGet(SndNameKey(L"busy"));
    EXPECT_EQ(busy->GetVoiceLimit(), 40);
    // 40 of 44 voices busy: the scale falls towards 0.09, by at most half a unit a second.
    for (int i = 0; i < 20; ++i)
        Update(200);
    // 20 updates of 200 ms make 4 s, and falling from 1 to 0.09 at half a unit a second takes
    // about 1.8 s. The long playMs keeps the voices busy beyond the entry's 500 ms.
    EXPECT_LT(SndDevGetVoiceScale(), 0.2f);
    // At a scale of 0.2 the limit would be 40 * 0.2 = 8.
    EXPECT_LE(busy->GetVoiceLimit(), 8);
    HSound more = Play(L"hum.wav", L"busy", 0);
    EXPECT_FALSE(SndIsPlaying(more));
    m_handles.push_back(more);
    // Once they are gone the scale rises again, slowly, to within 0.1 of full.
    SndStopAllSounds();
    for (int i = 0; i < 200; ++i)
        Update(200);
    // 200 updates make 40 s. Within 0.1 of full means 0.9, and 0.9 * 40 is 36.
    EXPECT_GE(busy->GetVoiceLimit(), 36);
}

TEST_F(SndSoundTest, StopAllEmptiesEverything) {
    CSndTestEntry entry(L"mix.wav", 1000);
    m_handles.push_back(Play(L"mix.wav", L"default", 0));
    m_handles.push_back(Play(L"mix.wav", L"default", SND_FLAG_LOOP));
    m_handles.push_back(SndPlayAt(L"mix.wav", SND_FLAG_LOOP, Vec3{1, 0, 0}, 1.0f));
    SndPlay(L"mix.wav", SND_FLAG_NO_HANDLE);
    // Four sounds were started but three have a voice: the placed loop has to wait for an update
    // to choose it.
    EXPECT_EQ(SndGetStatistic(0), 3u);
    EXPECT_EQ(SndGetStatistic(1), 0u);
    EXPECT_EQ(SndGetStatistic(2), 0u);
    EXPECT_EQ(SndGetStatistic(3), 0u);
    EXPECT_EQ(SndGetStatistic(9), 0u);
    // The clock does not move and no update follows, so everything must be gone when this call
    // returns, despite the 500.
    SndFadeOutAll(500);
    const SndSoundCounts counts = SndDevSoundCounts();
    EXPECT_EQ(counts.all + counts.voiceQueue + counts.scriptQueue + counts.playing + counts.update + counts.list3d +
                  counts.streamed,
              0u);
    EXPECT_EQ(Playing(m_handles), 0u);
    EXPECT_EQ(SndCategoryGet(SndCategoryDefaultKey())->GetPlayingCount(), 0);
    // Equal counts mean that no voice was left behind, whichever way its sound was started.
    EXPECT_EQ(m_dsound.Lines("CreateVoice").size(), m_dsound.Lines("Release").size());
}

// Deleting a script deletes its looping child, which the whole-engine operations may have saved as
// the next sound to visit: each still reaches every sound after it.
TEST_F(SndSoundTest, EveryDeleteAllReachesTheSoundsAfterAScriptsLoopingChild) {
    using namespace SndTestScript;
    const struct {
        const char * name;
        void (*run)();
        uint32_t left;  // sounds alive and playing afterwards
    } cases[] = {
        {"stop all", [] { SndStopAllSounds(); }, 0},
        {"fade out all", [] { SndFadeOutAll(500); }, 0},
        // The script stays, reset: its child goes with the reset.
        {"re-initialisation", [] { SndSetForceStereo(1); }, 1},
        {"quit", [] { SndShutdown(); }, 0},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        // Shuts down the engine of SetUp or of the previous case and undoes the forced stereo that
        // the re-initialisation case turns on, so that the cases start alike.
        SndShutdown();
        SndSetForceStereo(0);
        Start(SND_DEVICE_DSOUND);
        CSndTestEntry entry(L"C:\\snd\\x.wav", 1000);
        // loop; play x.wav; wait 100 s
        CScriptEntry script(L"C:\\snd\\s.snd", Program({PUSH, 0, 19, PUSH, 0, 13, PUSH, 100000, 11}), Units({"x.wav"}));
        m_handles.push_back(SndPlay(L"C:\\snd\\s.snd", 0));
        // Lets the script run and start its child now, so that the two sounds played next come
        // after the child.
        Update(20);
        m_handles.push_back(Play(L"C:\\snd\\x.wav", L"default", SND_FLAG_LOOP));
        m_handles.push_back(Play(L"C:\\snd\\x.wav", L"default", 0));
        // The script, its child, the loop and the one-shot; with fewer, the counts after the run
        // would prove little.
        ASSERT_EQ(SndDevSoundCounts().all, 4u);
        c.run();
        EXPECT_EQ(SndDevSoundCounts().all, c.left);
        EXPECT_EQ(Playing(m_handles), c.left);
        CloseAll(m_handles);
        // Closing a handle lets a one-shot play on, so the rest is stopped here, before the script
        // and the entry go out of scope.
        SndStopAllSounds();
    }
}

namespace {
// The hook is a plain function without a context argument, so its records go into a static list.
std::vector<std::pair<SndDevStart, std::wstring>> s_starts;

void RecordStart(SndDevStart what, const wchar_t name[]) {
    // A std::wstring must not be built from a null pointer, so a null name is stored as an empty
    // one.
    s_starts.emplace_back(what, name ? name : L"");
}
} // namespace

TEST_F(SndSoundTest, TheStartTraceHearsOfEachRequestAndOfEachVoiceWhenItStarts) {
    // The list outlives the test, so a repeated run would otherwise begin with old records.
    s_starts.clear();
    SndDevSetStartHook(RecordStart);
    CSndTestEntry bell(L"bell.wav", 300);
    CSndTestEntry river(L"river.wav", 2000);
    m_handles.push_back(Play(L"bell.wav", L"default", 0));
    // Out of its range the loop is asked for but gets no voice until the listener comes near.
    SndSetListener(Vec3{0, 0, 0}, Vec3{0, 1, 0});
    m_handles.push_back(SndPlayAt(L"river.wav", SND_FLAG_LOOP, Vec3{5000, 0, 0}, 0.01f));
    Update(100);
    // The bell gets its voice with the request, so its two records come first; the river adds only
    // a request, even after an update.
    const std::vector<std::pair<SndDevStart, std::wstring>> asked = {
        {SND_DEV_START_REQUEST, L"bell.wav"}, {SND_DEV_START_VOICE, L"bell.wav"}, {SND_DEV_START_REQUEST, L"river.wav"}};
    EXPECT_EQ(s_starts, asked);
    SndSetListener(Vec3{4500, 0, 0}, Vec3{0, 1, 0});
    Update(100);
    // Ends the test on a wrong count, since the next line reads the fourth record.
    ASSERT_EQ(s_starts.size(), 4u);
    EXPECT_EQ(s_starts[3], std::make_pair(SND_DEV_START_VOICE, std::wstring(L"river.wav")));
    // Without the hook the play below leaves the list at four records.
    SndDevSetStartHook(nullptr);
    m_handles.push_back(Play(L"bell.wav", L"default", 0));
    EXPECT_EQ(s_starts.size(), 4u);
}
