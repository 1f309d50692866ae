/*
 * Runs the sound engine on the audio kit device with a scripted driver list and no output,
 * collecting the kit's trace and the log as text. The two collectors are plain callbacks, so their
 * lines go to file-level lists shared by all tests, and SetUp empties these before connecting
 * them. Tests call Start, then make voices and read copies of the lists.
 */
#include "KitDevFixture.h"
#include "Base/rtl/Log.h"

#include <cstring>
#include <mutex>

namespace {

// Guards both lists below; every access to them holds it.
std::mutex               s_lock;
std::vector<std::string> s_trace;
std::vector<std::string> s_log;

void CollectTrace(const char line[]) {
    std::lock_guard hold(s_lock);
    s_trace.emplace_back(line);
}

void CollectLog(uint32_t level, const wchar_t text[]) {
    std::string line = std::to_string(level) + " ";
    // Each character is cut to its low byte, so only plain ASCII text comes through unchanged.
    // Level 2 with the text "x" is stored as "2 x".
    for (const wchar_t * p = text; *p; ++p)
        line += char(*p);
    std::lock_guard hold(s_lock);
    s_log.push_back(line);
}

} // namespace

void CKitScriptedPlatform::DriverInfo(int32_t driver, char name[], size_t size, SndKitDriverCaps * caps) {
    std::strncpy(name, drivers[size_t(driver)].name.c_str(), size - 1);
    *caps = drivers[size_t(driver)].caps;
}

SndWaveFormat KitFormat(uint16_t channels, uint32_t rate) {
    // For 2 channels at 48000 this gives 48000 * 2 * 2 = 192000 bytes per second and 4-byte
    // frames.
    return {1, channels, rate, rate * channels * 2u, uint16_t(channels * 2), 16, 0};
}

void KitDevTest::SetUp() {
    const SndKitDriverCaps caps{SND_KIT_CAPS_EMULATED, 100, 200000, SND_KIT_SPEAKER_STEREO};
    m_platform.drivers = {{"Primary Sound Driver", caps}, {"Test Card", caps}};
    SndKitDevSetPlatform(&m_platform);
    SndKitDevSetNoOutput(true);
    // Just a non-null value, not a real window handle.
    SndSetWindow(reinterpret_cast<HWND__ *>(1));
    SndResetOptions();
    {
        std::lock_guard hold(s_lock);
        s_trace.clear();
        s_log.clear();
    }
    SndKitSetTrace(CollectTrace);
    LogAddHandler(CollectLog);
}

void KitDevTest::TearDown() {
    // Shut down first, while the platform is still installed; the platform is a member of this
    // fixture, so its pointer must be withdrawn before the fixture is destroyed.
    SndShutdown();
    LogRemoveHandler(CollectLog);
    SndKitSetTrace(nullptr);
    SndKitDevSetPlatform(nullptr);
    SndKitDevSetNoOutput(false);
    SndKitDevSetWavPath(nullptr);
    SndSetWindow(nullptr);
    SndSetDeviceKind(SND_DEVICE_DEFAULT);
    SndVarSet(SND_VAR_ASIO_OUTPUT, 0);
    SndVarSet(SND_VAR_WINMM_OUTPUT, 0);
    SndVarSet(SND_VAR_SMALL_BUFFERS, 0);
    SndResetOptions();
}

bool KitDevTest::Start(uint32_t kind) {
    SndSetDeviceKind(kind);
    SndInitialize(1);
    return SndGetDevice() == SndKitDevice();
}

std::vector<std::string> KitDevTest::Trace(const std::string & start) const {
    std::lock_guard hold(s_lock);
    std::vector<std::string> lines;
    for (const std::string & line : s_trace)
        if (line.compare(0, start.size(), start) == 0)
            lines.push_back(line);
    return lines;
}

void KitDevTest::ClearTrace() {
    std::lock_guard hold(s_lock);
    s_trace.clear();
}

std::vector<std::string> KitDevTest::LogLines() const {
    std::lock_guard hold(s_lock);
    return s_log;
}

SndVoice * KitDevTest::MakeVoice(uint32_t flags, const SndWaveFormat & format, const std::vector<int16_t> & data) {
    CSndDevice * device = SndGetDevice();
    SndSound * sound = device->CreateSound(flags, &format, uint32_t(data.size() * 2), data.data());
    if (!sound)
        return nullptr;
    SndVoice * voice = device->CreateVoice(sound);
    // Runs even when no voice was made, so the caller has only the voice to release.
    device->Release(sound);
    return voice;
}
