// The kit device over the platform's outputs (under Wine: ALSA's null device behind them).
#include "KitDevFixture.h"

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Runs the kit device over the platform's own outputs instead of the scripted platform of the base
// fixture. SetUp undoes the base's platform and silent output and hands the sound code a real
// window before a test calls Start. The tests then judge an output by the kit's call trace, by the
// count of blocks it has played, or by the samples found in a WAV file.
class KitOutputTest : public KitDevTest {
protected:
    void SetUp() override {
        KitDevTest::SetUp();
        // These two calls come after the base SetUp, so that they have the last word on the
        // platform and the output.
        SndKitDevSetPlatform(nullptr);
        SndKitDevSetNoOutput(false);
        m_window = CreateWindowW(L"STATIC", L"kit output test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        SndSetWindow(reinterpret_cast<HWND__ *>(m_window));
    }

    void TearDown() override {
        // The window outlives the base's teardown, because its handle was given to SndSetWindow.
        KitDevTest::TearDown();
        DestroyWindow(m_window);
    }

    // True once the output has played more blocks than it had.
    static bool BlocksComplete(uint32_t more) {
        // Counting from the present value keeps blocks played earlier out of the result. The wait
        // gives up after 200 sleeps of 10 ms, about two seconds, and the count is read once more
        // after the loop.
        const uint32_t start = SndKitDevOutputBlocks();
        for (int i = 0; i < 200 && SndKitDevOutputBlocks() < start + more; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return SndKitDevOutputBlocks() >= start + more;
    }

    HWND m_window = nullptr;
};

TEST_F(KitOutputTest, DefaultKindOpensTheKitOverDirectSound) {
    ASSERT_TRUE(Start(SND_DEVICE_DEFAULT));
    // No SetOutput call at all: the default kind leaves the kit's own choice of output in place.
    EXPECT_EQ(Trace("SetOutput"), std::vector<std::string>{});
    EXPECT_GE(Trace("GetDriverName").size(), 1u);
    std::printf("device \"%s\", speaker code %u\n", SndGetDevice()->GetDeviceName(), SndGetSpeakerMode());
    EXPECT_TRUE(BlocksComplete(8));
}

TEST_F(KitOutputTest, WaveOutBlocksComplete) {
    // Set before Start, since the output is chosen while the device opens.
    SndVarSet(SND_VAR_WINMM_OUTPUT, 1);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Trace("SetOutput"), std::vector<std::string>{"SetOutput 7"});
    EXPECT_TRUE(BlocksComplete(12));
}

TEST_F(KitOutputTest, LowLatencyOutputFallsBackToTheNullDevice) {
    SndVarSet(SND_VAR_ASIO_OUTPUT, 1);
    // Start reports failure, yet a device is still there afterwards: the null one.
    EXPECT_FALSE(Start());
    EXPECT_TRUE(SndIsNullDevice());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"2 Unable to initialize the audio kit.", "2 Sound failed to init"}));
}

// A tone played through the WAV output arrives unchanged (but for its pan's 3 dB).
TEST_F(KitOutputTest, ToneArrivesInTheWavFile) {
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // With 0 as its unique number, GetTempFileNameW creates an empty file under the name it picks,
    // so the path exists before the output writes to it.
    GetTempFileNameW(folder, L"kit", 0, path);
    SndKitDevSetWavPath(path);
    ASSERT_TRUE(Start());
    const SndWaveFormat format = KitFormat(1, 22050);
    // A quarter of a second, 5512 samples. At 441 Hz a period is 50 samples, so the tone holds
    // about 110 periods.
    std::vector<int16_t> tone(22050 / 4);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(std::lrint(12000.0 * std::sin(2 * 3.14159265358979 * 441.0 * double(i) / 22050.0)));
    SndVoice * voice = MakeVoice(0, format, tone);
    ASSERT_NE(voice, nullptr);
    SndPlayParams params;
    SndGetDevice()->PlaySound(&params, &format, voice);
    for (int i = 0; i < 300 && SndGetDevice()->IsPlaying(voice); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(SndGetDevice()->IsPlaying(voice));
    SndGetDevice()->Release(voice);
    // The output is shut down before the file is read, so that nothing is still being written to
    // it.
    SndShutdown();

    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    file.close();
    DeleteFileW(path);
    ASSERT_GT(bytes.size(), 44u);
    std::vector<int16_t> left;
    // Skips the 44 bytes of a plain PCM WAV header, then takes the left sample of each 4-byte
    // stereo frame. The low byte comes first and goes through uint8_t so that its sign does not
    // spill into the high byte: 0x10, 0xFF gives 0xFF10, which is -240.
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
        left.push_back(int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
    // The tone starts where the first non-zero sample is; it plays at twice the file's rate.
    size_t start = 0;
    while (start < left.size() && left[start] == 0)
        ++start;
    ASSERT_GE(left.size(), start + tone.size() * 2);
    double dot = 0, a2 = 0, b2 = 0;
    for (size_t i = 0; i + 1 < tone.size() * 2; ++i) {
        // Linear interpolation of the source at the output's rate, as the mixer does.
        const double t = double(i) / 2.0;
        // Frame 3 has t = 1.5 and k = 1, halfway between tone[1] and tone[2]. The last frame,
        // 11022, has k = 5511, the last sample, so k + 1 must be clamped.
        const size_t k = size_t(t);
        const double expected = tone[k] + (tone[std::min(k + 1, tone.size() - 1)] - tone[k]) * (t - double(k));
        const double got = left[start + i];
        dot += expected * got;
        a2 += expected * expected;
        b2 += got * got;
    }
    // The quotient is 1 for equal shapes at any level, so the constant factor of the pan cancels
    // out. A shift of one output frame is 3.6 degrees of a 100-frame period and lowers it only to
    // about 0.998.
    EXPECT_GE(dot / std::sqrt(a2 * b2), 0.99);
}

} // namespace
