// The DirectSound device on the system's own DirectSound (Wine's, over ALSA): it opens with a
// listener, names the device and plays a one-second tone 2-D and 3-D to its end.
// tools/dsound_check.py runs it with ALSA writing to a file and checks what was heard: ALSA's
// null output has no clock of its own, so the length heard is measured there, not here.
#include "DsDevFixture.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

constexpr uint32_t RATE = 44100;

// The tone tools/dsound_check.py decoded (raw 16-bit mono), else a sine of 440 Hz.
std::vector<uint8_t> Tone() {
    if (const char * path = std::getenv("OV_DSDEV_TONE")) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    std::vector<uint8_t> bytes(RATE * 2);
    for (uint32_t i = 0; i < RATE; ++i) {
        const auto sample = int16_t(std::lround(12000.0 * std::sin(2 * 3.14159265358979 * 440.0 * i / RATE)));
        bytes[2 * i] = uint8_t(sample);
        bytes[2 * i + 1] = uint8_t(uint16_t(sample) >> 8);
    }
    return bytes;
}

HWND MakeWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OvDsDevTest";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"DirectSound test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                           nullptr, wc.hInstance, nullptr);
}

// Plays the tone once and answers how long it played, in seconds.
double PlayOnce(const std::vector<uint8_t> & tone, uint32_t flags, float distance) {
    CSndDevice * device = SndGetDevice();
    const SndWaveFormat format = {WAVE_FORMAT_PCM, 1, RATE, RATE * 2, 2, 16, 0};
    SndSound * sound = device->CreateSound(flags, &format, uint32_t(tone.size()), tone.data());
    EXPECT_TRUE(sound);
    if (!sound)
        return 0;
    SndVoice * voice = device->CreateVoice(sound);
    EXPECT_TRUE(voice);
    SndPlayParams params;
    params.flags = flags;
    params.range = 100.0f;  // minimum distance 30, maximum 10,000
    params.position = {0, distance, 0};
    const auto start = std::chrono::steady_clock::now();
    device->PlaySound(&params, &format, voice);
    device->SetListener({0, 0, 0}, {0, 1, 0});  // commits the deferred position
    while (device->IsPlaying(voice) && std::chrono::steady_clock::now() - start < std::chrono::seconds(4))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Let the mixer write the end of the tone out.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    device->Release(voice);
    device->Release(sound);
    return seconds;
}

} // namespace

class DsDevWine : public ::testing::Test {
protected:
    void TearDown() override {
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndSetWindow(nullptr);
        if (m_window)
            DestroyWindow(m_window);
    }
    HWND m_window = nullptr;
};

TEST_F(DsDevWine, OpensOnTheSystemsDirectSoundAndPlaysTheTone) {
    m_window = MakeWindow();
    ASSERT_TRUE(m_window);
    SndSetWindow(reinterpret_cast<HWND__ *>(m_window));
    SndSetDeviceKind(SND_DEVICE_DSOUND);
    SndInitialize(1);
    ASSERT_FALSE(SndIsNullDevice());
    EXPECT_TRUE(DsDevHasListener());
    EXPECT_EQ(SndGetDevice()->GetEaxLevel(), 0u);
    const std::string info = DsDevGetInfoText();
    EXPECT_NE(info.find("Description  = "), std::string::npos) << info;
    EXPECT_STRNE(SndGetDevice()->GetDeviceName(), "Unknown Device");
    std::printf("%s", info.c_str());

    const std::vector<uint8_t> tone = Tone();
    ASSERT_GE(tone.size(), RATE * 2u);
    // OV_DSDEV_PLAY picks one play for a recording: "2d", "3d-near" or "3d-far".
    const char * only = std::getenv("OV_DSDEV_PLAY");
    const struct {
        const char * name;
        uint32_t flags;
        float distance;
    } plays[] = {
        {"2d", 0, 0},
        {"3d-near", SND_FLAG_3D | SND_FLAG_RANGE, 30.0f},
        {"3d-far", SND_FLAG_3D | SND_FLAG_RANGE, 120.0f},
    };
    for (const auto & play : plays) {
        if (only && std::string(only) != play.name)
            continue;
        SCOPED_TRACE(play.name);
        const double seconds = PlayOnce(tone, play.flags, play.distance);
        std::printf("%s: ended after %.3f s\n", play.name, seconds);
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 3.0);
    }
}
