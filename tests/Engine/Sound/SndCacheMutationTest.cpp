// Damaged MP3 data through the decode tasks and the cache: nothing crashes or asserts, and a
// random run of plays, stops, releases and fades leaves no task, byte or handle behind.
#include "Base/rtl/Handle.h"
#include "Base/rtl/Rand.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndSound.h"
#include "SndTestFixture.h"
#include "Support/TestCaseFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Each set-up seeds the generator afresh with this, so a test draws the same sequence whatever ran
// before it. Adding, removing or reordering a Random call changes the draws after it.
constexpr uint32_t SEED = 0x5EED86;

class SndCacheMutation : public SndTest {
protected:
    void SetUp() override {
        // GoogleTest calls TearDown even after a skip here, so TearDown must cope with a base
        // SetUp that never ran.
        m_files = TestCaseFilePath("OV_SND_CACHE_FILES");
        if (!m_files)
            GTEST_SKIP() << "runs as Engine_Sound_cache";
        SndTest::SetUp();
        SndDevDecodeSetManual(true);
        SndDevCacheSetCompleteCheck([](HandleRec *) { return true; });
        std::printf("seed %#x\n", SEED);
        RandMinStdSeed(&m_random, SEED);
    }
    void TearDown() override {
        SndTest::TearDown();
        SndDevDecodeSetManual(false);
        SndDevCacheSetCompleteCheck(nullptr);
    }

    // A file that can't be opened gives an empty string, which the tests' Readable check turns
    // into a failed assertion before Damage sees it.
    std::string Bytes(const std::string & name) const {
        std::ifstream in(std::string(m_files) + "\\" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    uint32_t Random(uint32_t below) { return RandMinStdUnsigned(&m_random) % below; }
    // A fixture file another program holds reads as nothing, which no damage can be made of.
    static bool Readable(const std::string (&sources)[3]) {
        return std::none_of(std::begin(sources), std::end(sources), [](const std::string & s) { return s.empty(); });
    }

    // Flipped bits in the first kilobyte (headers and side information), a cut, and
    // sometimes trims of 0, the data's size or 0xFFFFFFFF in front.
    std::string Damage(const std::string & data) {
        // The data must not be empty, or the flips would ask for Random(0), a division by zero.
        // One to eight flips are drawn, and two may hit the same bit and cancel out.
        std::string out = data;
        for (uint32_t flips = 1 + Random(8); flips; --flips)
            out[Random(uint32_t(std::min<size_t>(out.size(), 1024)))] ^= char(1u << Random(8));
        // One time in three the data is cut to between 0 and size - 1 bytes, so the result is
        // empty when the cut is to 0 and no header follows.
        if (Random(3) == 0)
            out.resize(Random(uint32_t(out.size())));
        if (Random(2)) {
            // The size is the one after the cut, and the two fields are drawn independently, so
            // together they can pass the data's length or the 32-bit range.
            const uint32_t choices[] = {0, uint32_t(out.size()), 0xFFFFFFFF};
            SndAmpHeader header{{'A', 'M', 'P'}, choices[Random(3)], choices[Random(3)]};
            out.insert(0, reinterpret_cast<const char *>(&header), sizeof(header));
        }
        return out;
    }

    // Decode passes while a whole-file task runs.
    static void Passes() {
        // The cap ends the loop when a task keeps asking for another pass, so the test goes on to
        // its checks instead of hanging.
        for (int i = 0; i < 20000 && SndDevDecodeRunPass() == 1; ++i) {
        }
    }

    const char * m_files = nullptr;
    RandMinStd   m_random{};
};

TEST_F(SndCacheMutation, DamagedDataDecodesWholeAndStreamedOrGivesNoSound) {
    Start(SND_DEVICE_MUTE);
    const std::string sources[] = {Bytes("tone1s_mono.mp3"), Bytes("tone1s_stereo.mp3"), Bytes("cut40001.mp3")};
    ASSERT_TRUE(Readable(sources));
    CSndDevice * device = SndGetDevice();
    for (uint32_t i = 0; i < 2000; ++i) {
        // Sources go round by threes and streams by tens, so rounds 9, 19 and 29 stream sources 0,
        // 1 and 2 in turn.
        const std::string damaged = Damage(sources[i % 3]);
        if (damaged.empty())
            continue;
        // Every tenth as a stream (the long file's tasks each decode four seconds).
        const bool stream = i % 10 == 9;
        auto data = std::shared_ptr<const uint8_t>(new uint8_t[damaged.size()], std::default_delete<uint8_t[]>());
        std::memcpy(const_cast<uint8_t *>(data.get()), damaged.data(), damaged.size());
        HDecodeTask task = SndDecodeStartFile(data, uint32_t(damaged.size()), stream ? uint32_t(SND_FLAG_STREAMED) : 0u, L"damaged");
        // The test gives up its reference before the first pass, so the bytes live on only through
        // references the decode side holds.
        data.reset();
        Passes();
        SndDevDecodeRunPass();
        SndSound * sound = nullptr;
        uint32_t bytes = 0;
        SndWaveFormat format{};
        // The task must count as done whatever the damage was: a null sound is a valid result, a
        // false return is not.
        ASSERT_TRUE(SndDecodeFinish(&task, &sound, &bytes, &format)) << i;
        if (sound && stream) {
            // Refills over the play position the mute device moves.
            device->PlaySound(nullptr, &format, reinterpret_cast<SndVoice *>(sound));
            for (int step = 0; step < 4; ++step) {
                m_clock.Advance(1000);
                SndUpdate();
                SndDevDecodeRunPass();
            }
        }
        if (sound)
            device->Release(sound);
        HandleCloseSafe(task);
        // With sound and handle given up, two updates 200 ms apart must collect the task, a
        // stream's included. Checking in each round names the round that left one.
        m_clock.Advance(200);
        SndUpdate();
        SndDevDecodeRunPass();
        m_clock.Advance(200);
        SndUpdate();
        ASSERT_EQ(SndDevDecodeTaskCount(), 0u) << i;
    }
    EXPECT_EQ(SndDecodeRunningCount(), 0u);
}

TEST_F(SndCacheMutation, RandomRunLeavesNothingBehind) {
    // Taken before Start, so that handles opened by the start count as left behind if the shutdown
    // at the end does not close them.
    const uint32_t handlesBefore = HandleTestOpenCount();
    Start(SND_DEVICE_MUTE);
    const std::string sources[] = {Bytes("tone1s_mono.mp3"), Bytes("tone1s_stereo.mp3"), Bytes("cut40001.mp3")};
    ASSERT_TRUE(Readable(sources));
    std::vector<std::wstring> names;
    for (uint32_t i = 0; i < 20; ++i) {
        names.push_back(m_folder.Path(L"damaged" + std::to_wstring(i) + L".mp3"));
        // Files 0 to 3 are whole and the other 16 damaged. A damaged one may be empty, which the
        // first test skips but the cache here has to take.
        m_folder.Put(L"damaged" + std::to_wstring(i) + L".mp3", i < 4 ? sources[i % 3] : Damage(sources[i % 3]));
    }
    std::vector<HSound> handles;
    const uint32_t flagChoices[] = {0, SND_FLAG_LOOP, SND_FLAG_UNIQUE, SND_FLAG_NO_HANDLE, SND_FLAG_TIMED_LOOP};
    for (uint32_t step = 0; step < 500; ++step) {
        // Of eight equal draws three play, one stops, one releases, one may fade all and two run
        // up to three decode passes, so sounds can be stopped or released while their data is
        // still being decoded.
        switch (Random(8)) {
        case 0:
        case 1:
        case 2: {
            SndPlayParams params;
            params.flags = flagChoices[Random(5)] | Random(3);
            params.loopMs = 500;
            HSound sound = SndCreateHandle(names[Random(20)].c_str(), &params);
            if (sound)
                handles.push_back(sound);
            break;
        }
        case 3:
            if (!handles.empty())
                SndStop(handles[Random(uint32_t(handles.size()))], Random(2) ? 0 : 300);
            break;
        case 4:
            if (!handles.empty()) {
                const uint32_t at = Random(uint32_t(handles.size()));
                SndRelease(handles[at]);
                HandleClose(handles[at]);
                // Erased once closed, so that neither a later step nor the final loop uses the
                // handle again. A stopped handle stays in the list and may be stopped twice.
                handles.erase(handles.begin() + at);
            }
            break;
        case 5:
            if (Random(10) == 0)
                SndFadeOutAll(200);
            break;
        default:
            for (uint32_t passes = Random(4); passes; --passes)
                SndDevDecodeRunPass();
            break;
        }
        m_clock.Advance(Random(120));
        SndUpdate();
    }
    for (HSound sound : handles)
        HandleClose(sound);
    SndStopAllSounds();
    // 40 rounds of 100 ms give four seconds, well past the longest fade asked for above, 300 ms,
    // with a decode pass in each.
    for (int i = 0; i < 40; ++i) {
        SndDevDecodeRunPass();
        m_clock.Advance(100);
        SndUpdate();
    }
    EXPECT_EQ(SndDevDecodeTaskCount(), 0u);
    EXPECT_EQ(SndDecodeRunningCount(), 0u);
    const SndSoundCounts sounds = SndDevSoundCounts();
    EXPECT_EQ(sounds.all + sounds.voiceQueue + sounds.playing + sounds.update + sounds.streamed, 0u);
    const SndCacheCounts cache = SndDevCacheCounts();
    EXPECT_EQ(cache.pending, 0u);
    // Entries may outlive their sounds, but each must be idle by now. They and their bytes go with
    // the shutdown below.
    EXPECT_EQ(cache.idle, cache.entries);
    SndShutdown();
    EXPECT_EQ(SndDevCacheCounts().entries, 0u);
    EXPECT_EQ(SndDevCacheCounts().bytes, 0u);
    EXPECT_EQ(HandleTestOpenCount(), handlesBefore);
}

} // namespace
