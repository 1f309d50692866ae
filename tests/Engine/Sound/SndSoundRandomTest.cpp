/*
 * Runs 500 random operations from a fixed seed against the mute device, then stops everything and
 * checks that the engine's counts are zero. Each round picks a name and an action, moves the test
 * clock, calls SndUpdate and inspects the sounds each entry lists. Handles returned by plays go
 * into one list, from which later rounds draw the sound to stop, close or change. The entries must
 * be in the order of the lengths table, because the check finds a sound's length by entry index.
 */
#include "SndTestFixture.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Rand.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/Support/SndTestEntry.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t SEED = 0x5AD1;
constexpr int OPERATIONS = 500;
constexpr uint32_t RUN_MS = 60000;

// The category visitor is a plain function without a context argument, so the sum is kept in a
// static and has to be zeroed before a pass.
struct Checker {
    static void Visit(const CSndCategory & category, int32_t, int32_t) { playing += category.GetPlayingCount(); }
    static inline int32_t playing = 0;
};

} // namespace

// Random plays, stops, releases, volume and listener changes on the mute device: every one-shot
// that started has ended by the first update after its length, and stopping all leaves nothing.
TEST_F(SndTest, RandomUseOnTheMuteDevice) {
    std::printf("seed %#x\n", SEED);
    RandMinStd random;
    RandMinStdSeed(&random, SEED);
    Start(SND_DEVICE_MUTE);
    std::vector<std::unique_ptr<CSndTestEntry>> entries;
    const uint32_t lengths[] = {40, 150, 700, 2500};
    entries.push_back(std::make_unique<CSndTestEntry>(L"a.wav", lengths[0]));
    entries.push_back(std::make_unique<CSndTestEntry>(L"b.wav", lengths[1]));
    entries.push_back(std::make_unique<CSndTestEntry>(L"c.wav", lengths[2], 2, 44100));
    entries.push_back(std::make_unique<CSndTestEntry>(L"d.wav", lengths[3]));
    for (auto & entry : entries)
        entry->soundPerVoice = true;
    const wchar_t * names[] = {L"a.wav", L"b.wav", L"c.wav", L"d.wav", L"missing.wav"};
    std::vector<HSound> handles;
    // Gives 0 to n - 1, so n must be at least 1: for 0 the upper bound would wrap to the largest
    // uint32_t. That is why the cases below test handles for empty before picking an index.
    auto pick = [&](uint32_t n) { return RandMinStdRange(&random, 0, n - 1); };

    for (int op = 0; op < OPERATIONS; ++op) {
        const wchar_t * name = names[pick(5)];
        switch (pick(9)) {
        case 0:
        case 1: {
            SndPlayParams params;
            params.flags = pick(5) | (pick(4) == 0 ? uint32_t(SND_FLAG_LOOP) : 0u) | (pick(3) == 0 ? uint32_t(SND_FLAG_PRIORITY) : 0u);
            if (pick(3) == 0) {
                params.flags |= SND_FLAG_3D | SND_FLAG_3D_MOVABLE;
                params.position = Vec3{float(pick(4000)) - 2000, float(pick(4000)) - 2000, 0};
            }
            if (pick(4) == 0) {
                params.flags |= SND_FLAG_ENV_VOLUME | SND_FLAG_ENV_PAN;
                SndEnvelopeAdd(&params.volumeEnv, SndEnvPoint{{-int32_t(pick(3000))}, 0});
                // The + 1 puts this point at 1 to 2000 ms, so it comes after the first one at 0.
                SndEnvelopeAdd(&params.volumeEnv, SndEnvPoint{{0}, pick(2000) + 1});
                SndEnvPoint pan{};
                pan.value = -1.0f;
                SndEnvelopeAdd(&params.panEnv, pan);
            }
            // Only one-shots go without a handle; a loop does not end by itself and would leave
            // nothing to stop it by.
            if (!(params.flags & SND_FLAG_LOOP) && pick(5) == 0)
                params.flags |= SND_FLAG_NO_HANDLE;
            HSound handle = SndCreateHandle(name, &params);
            if (handle)
                handles.push_back(handle);
            SndEnvelopeFree(&params.volumeEnv);
            SndEnvelopeFree(&params.panEnv);
            break;
        }
        case 2:
            if (!handles.empty()) {
                const size_t i = pick(uint32_t(handles.size()));
                // The handle stays in the list, so later rounds also act on sounds that have
                // already ended.
                SndStop(handles[i], pick(500));
            }
            break;
        case 3:
            if (!handles.empty()) {
                const size_t i = pick(uint32_t(handles.size()));
                if (pick(2))
                    SndRelease(handles[i]);
                HandleClose(handles[i]);
                // Erased at once, so that no later round picks a closed handle.
                handles.erase(handles.begin() + ptrdiff_t(i));
            }
            break;
        case 4:
            if (!handles.empty())
                SndSetVolume(handles[pick(uint32_t(handles.size()))], float(pick(101)) / 100.0f);
            break;
        case 5:
            SndSetListener(Vec3{float(pick(4000)) - 2000, float(pick(4000)) - 2000, 0}, Vec3{0, 1, 0});
            break;
        case 6:
            SndSetCategoryVolume(pick(5), float(pick(101)) / 100.0f);
            if (pick(4) == 0)
                SndFadeCategory(pick(5), pick(1000), float(pick(101)) / 100.0f);
            break;
        case 7:
            SndSetAppActive(pick(3) != 0);
            if (!handles.empty())
                SndSetPosition(handles[pick(uint32_t(handles.size()))], Vec3{float(pick(3000)), 0, 0});
            break;
        default:
            break;
        }
        // 60000 / 500 * 2 is 240, so a round adds 0 or 240 ms, plus 0 to 2 ms. That averages 121
        // ms, about 60,500 ms for the run, well above the half demanded after the loop.
        m_clock.Advance(RUN_MS / OPERATIONS * 2 * pick(2) + pick(3));
        SndUpdate();
        for (size_t e = 0; e < entries.size(); ++e) {
            for (const CSoundImp * sound : entries[e]->Sounds()) {
                const bool oneShot = !(sound->Flags() & SND_FLAG_LOOP) && (sound->Flags() & SND_FLAG_VOICED);
                // The exact end counts: a 40 ms sound started at 1000 must be dead after the
                // update at 1040.
                if (oneShot && SndGetTimeMs() - sound->StartMs() >= lengths[e]) {
                    EXPECT_FALSE(sound->IsAlive()) << "operation " << op << " entry " << e;
                }
            }
        }
        if (HasFailure())
            break;
    }
    EXPECT_GE(m_clock.Now() - 1000, RUN_MS / 2);
    SndStopAllSounds();
    const SndSoundCounts counts = SndDevSoundCounts();
    EXPECT_EQ(counts.all, 0u);
    EXPECT_EQ(counts.voiceQueue, 0u);
    EXPECT_EQ(counts.scriptQueue, 0u);
    EXPECT_EQ(counts.playing, 0u);
    EXPECT_EQ(counts.update, 0u);
    EXPECT_EQ(counts.list3d, 0u);
    EXPECT_EQ(counts.streamed, 0u);
    for (uint32_t type = 0; type < 5; ++type)
        EXPECT_EQ(SndGetStatistic(type), 0u) << type;
    Checker::playing = 0;
    SndDevForEachCategory(Checker::Visit);
    EXPECT_EQ(Checker::playing, 0);
    // Handles outlast their sounds: they can still be asked, and have to be closed here.
    for (HSound handle : handles) {
        EXPECT_FALSE(SndIsPlaying(handle));
        HandleClose(handle);
    }
}
