// The kit's platform on Windows: DirectSound's output devices are its drivers, every one
// mixed in software; the outputs play the kit's blocks.
#include "Engine/Sound/Win32/SndDsLib.h"
#include "Engine/Sound/Win32/SndKitOut.h"

#include <string>
#include <vector>

namespace ISndKitOut {

// Lists the DirectSound devices as the kit's drivers, opens the output of the wanted type, and
// holds the thread and mixing code that the outputs share. DriverCount rebuilds the driver list
// and DriverInfo reads it by index, so the count has to be asked for first. An output calls Start
// once its device is ready; its Loop then runs on the new thread until Stop sets the flag and
// joins it. The counter here rises by one for each block mixed, whichever output asked for it.
std::atomic<uint32_t> s_blocks;

struct Driver {
    std::string      name;
    SndKitDriverCaps caps;
};

int32_t SpeakerMode(DWORD config) {
    // The macro drops the speaker geometry packed into the upper bits, which would otherwise keep
    // the cases from matching.
    switch (DSSPEAKER_CONFIG(config)) {
    case DSSPEAKER_MONO: return SND_KIT_SPEAKER_MONO;
    case DSSPEAKER_QUAD: return SND_KIT_SPEAKER_QUAD;
    case DSSPEAKER_SURROUND: return SND_KIT_SPEAKER_SURROUND;
    case DSSPEAKER_5POINT1: return SND_KIT_SPEAKER_5_1;
    case DSSPEAKER_7POINT1: return SND_KIT_SPEAKER_7_1;
    default: return SND_KIT_SPEAKER_STEREO;
    }
}

// What DirectSound says of one output device. No reverb and no hardware channels: the kit
// mixes everything itself.
bool ReadCaps(GUID * guid, SndKitDriverCaps * caps) {
    IDirectSound8 * sound = nullptr;
    if (FAILED(SndDsLibCreate8(guid, &sound, nullptr)))
        return false;
    DSCAPS dsCaps{};
    dsCaps.dwSize = sizeof(dsCaps);
    // Stereo stands if the speaker query fails; unlike the caps query, that failure does not
    // reject the device.
    DWORD config = DSSPEAKER_STEREO;
    const bool read = SUCCEEDED(sound->GetCaps(&dsCaps));
    sound->GetSpeakerConfig(&config);
    sound->Release();
    if (!read)
        return false;
    caps->flags = dsCaps.dwFlags & DSCAPS_EMULDRIVER ? uint32_t(SND_KIT_CAPS_EMULATED) : 0u;
    caps->minFrequency = int32_t(dsCaps.dwMinSecondarySampleRate);
    caps->maxFrequency = int32_t(dsCaps.dwMaxSecondarySampleRate);
    caps->speakerMode = SpeakerMode(config);
    return true;
}

BOOL CALLBACK Collect(GUID * guid, const char description[], const char *, void * context) {
    auto & drivers = *static_cast<std::vector<Driver> *>(context);
    Driver driver{description ? description : "", {}};
    // A device whose caps cannot be read is left out, so a driver number is a place in this list,
    // not in DirectSound's enumeration. Returning TRUE keeps the enumeration going after such a
    // device.
    if (ReadCaps(guid, &driver.caps))
        drivers.push_back(driver);
    return TRUE;
}

class CPlatform final : public CSndKitPlatform {
public:
    int32_t DriverCount() override {
        m_drivers.clear();
        if (SndDsLibLoad())
            SndDsLibEnumerate(Collect, &m_drivers);
        return int32_t(m_drivers.size());
    }

    void DriverInfo(int32_t driver, char name[], size_t size, SndKitDriverCaps * caps) override {
        // A number out of range or a zero size leaves both name and caps untouched.
        if (driver < 0 || size_t(driver) >= m_drivers.size() || size == 0)
            return;
        // The copy is cut to size - 1 characters and a terminating null: with size 8, "Speakers"
        // becomes "Speaker".
        lstrcpynA(name, m_drivers[size_t(driver)].name.c_str(), int(size));
        *caps = m_drivers[size_t(driver)].caps;
    }

    CSndKitOutput * OpenOutput(int32_t type, int32_t, uint32_t blockFrames, int32_t blocks,
                               SndKitSystem * system) override {
        switch (type) {
        case SND_KIT_OUTPUT_DEFAULT:
            return OpenDsOutput(blockFrames, blocks, system);
        case SND_KIT_OUTPUT_WAVE_OUT:
            return OpenWaveOutOutput(blockFrames, blocks, system);
#ifdef OV_DEV
        case SND_KIT_OUTPUT_WAV_FILE:
            return *WavPath() ? OpenWavOutput(WavPath(), blockFrames, system) : nullptr;
#endif
        default:
            return nullptr;
        }
    }

private:
    std::vector<Driver> m_drivers;
};

// The caller may pass an uninitialised structure: it is zeroed first, which also leaves cbSize at
// 0.
void KitFormat(WAVEFORMATEX * format) {
    *format = {};
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = 2;
    format->nSamplesPerSec = SND_KIT_RATE;
    format->wBitsPerSample = 16;
    format->nBlockAlign = FRAME_BYTES;
    format->nAvgBytesPerSec = SND_KIT_RATE * FRAME_BYTES;
}

// One object serves every caller, so they share one driver list; a new DriverCount replaces what
// DriverInfo returns to all of them.
CSndKitPlatform * Platform() {
    static CPlatform s_platform;
    return &s_platform;
}

COutputThread::~COutputThread() {
    Stop();
}

// Can be called again after the thread has ended, as a derived destructor and then the base one
// do: the second call finds nothing to join. Start does not clear m_stop.
void COutputThread::Stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void COutputThread::Start() {
    m_thread = std::thread([this] { Loop(); });
}

// The buffer must hold frames * 2 samples of 16 bits.
void COutputThread::Mix(SndKitSystem * system, void * out, uint32_t frames) {
    SndKitMix(system, static_cast<int16_t *>(out), frames);
    s_blocks.fetch_add(1);
}

} // namespace ISndKitOut
