// The sound engine of the agent view's loopback tests: the generator's sounds in the test's
// archive and the engine over the recording device, with the sounds asked for.
#pragma once
#include "AvTestSupport.h"
#include "AgentView/Av.h"
#include "AgentView/AvTrigger.h"
#include "Client/ClientLoopback.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/SndRecDevice.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The generator's sounds, as the program's archive holds them.
inline void AvTestPutGeneratedSounds() {
    const std::filesystem::path folder = std::string("Z:") + OV_CONTENT_ROOT + "/sounds";
    for (const auto & entry : std::filesystem::directory_iterator(folder)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() == ".mp3" && stem.find_first_not_of("0123456789") == std::string::npos)
            AvTestPutFile(uint32_t(std::stoul(stem)), TestReadFile(entry.path()));
    }
}

// The sound engine over the recording device, as the program starts it, for the test's span;
// the sounds asked for, with the agent view's clock at the time.
struct CRecordedSound {
    static inline std::vector<std::pair<std::wstring, double>> s_requests;
    CSndTestClock clock;
    CSndRecDevice device;
    CRecordedSound() {
        s_requests.clear();
        SndDevSetKindDevice(SND_DEVICE_DSOUND, &device);
        SndSetDeviceKind(SND_DEVICE_DSOUND);
        SndResetOptions();
        SndLoadCategories(L"");
        SndInitialize(1);
        SndDevSetStartHook(Hear);
        SndDevSetCallTrace(true);
    }
    ~CRecordedSound() {
        SndDevSetCallTrace(false);
        SndDevSetStartHook(nullptr);
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndResetOptions();
        SndDevSetKindDevice(SND_DEVICE_DSOUND, nullptr);
    }
    CRecordedSound(const CRecordedSound &) = delete;
    CRecordedSound & operator=(const CRecordedSound &) = delete;

private:
    static void Hear(SndDevStart what, const wchar_t name[]) {
        if (what == SND_DEV_START_REQUEST)
            s_requests.emplace_back(name, AvTriggersClock());
    }
};

// The frames of a loopback test with sound: each pumps the connection, moves the sound clock,
// the agent view and the sound engine on, and keeps the windows' lines of the bench.
class CAvSoundedFrames {
public:
    CAvSoundedFrames(CGameModelBench & bench, CRecordedSound & sound, float seconds)
        : m_bench(bench), m_sound(sound), m_seconds(seconds) {}
    void Step() {
        GcTestPump(0);
        m_sound.clock.Advance(uint32_t(m_seconds * 1000.0f));
        AvUpdate(m_seconds);
        SndUpdate();
        Keep();
    }
    void Keep() {
        for (std::string & line : m_bench.Take())
            seen.push_back(std::move(line));
    }
    bool Has(const std::string & line) const { return std::find(seen.begin(), seen.end(), line) != seen.end(); }

    std::vector<std::string> seen;

private:
    CGameModelBench & m_bench;
    CRecordedSound &  m_sound;
    float             m_seconds;
};
