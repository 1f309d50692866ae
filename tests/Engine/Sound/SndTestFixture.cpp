/*
 * Brings the engine's global sound state to a known start before each test and clears it
 * afterwards, with the fixture's two devices placed in the kind slots. Log lines gather in a
 * file-wide list that SetUp empties.
 */
#include "SndTestFixture.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/SndCategory.h"

namespace {

std::vector<std::string> s_log;

void Collect(uint32_t level, const wchar_t text[]) {
    std::string line = std::to_string(level) + " ";
    for (const wchar_t * p = text; *p; ++p)
        line += char(*p);
    s_log.push_back(line);
}

} // namespace

void SndTest::SetUp() {
    m_kit.deviceName = "Kit";
    m_dsound.deviceName = "DirectSound";
    SndDevSetKindDevice(SND_DEVICE_AUDIO_KIT, &m_kit);
    SndDevSetKindDevice(SND_DEVICE_DSOUND, &m_dsound);
    SndResetOptions();
    SndSetMasterVolume(1.0f);
    // No categories file: lookups make categories with the built-in limits.
    SndLoadCategories(L"");
    SndDevSetVoiceScale(1.0f);
    s_log.clear();
    LogAddHandler(Collect);
}

void SndTest::TearDown() {
    LogRemoveHandler(Collect);
    SndShutdown();
    SndSetDeviceKind(SND_DEVICE_DEFAULT);
    SndResetOptions();
    // The devices are members of the fixture and die with it, so the slots let go of them once the
    // engine is shut down.
    SndDevSetKindDevice(SND_DEVICE_AUDIO_KIT, nullptr);
    SndDevSetKindDevice(SND_DEVICE_DSOUND, nullptr);
}

void SndTest::Start(uint32_t kind) {
    SndSetDeviceKind(kind);
    SndInitialize(1);
}

void SndTest::LoadCategories(const std::string & text) {
    // FF FE marks UTF-16 little-endian. Each ASCII character becomes itself and a zero byte: "a"
    // gives 61 00.
    std::string bytes = "\xff\xfe";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    m_folder.Put(L"categories.ini", bytes);
    SndLoadCategories(m_folder.Path(L"categories.ini").c_str());
}

std::vector<std::string> SndTest::LogLines() const {
    return s_log;
}
