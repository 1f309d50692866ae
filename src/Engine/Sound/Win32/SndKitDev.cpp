// The audio kit's sound device: sounds share a holder of the kit's sound with the voices made
// from them; every kit call happens under the device's lock.
#include "Engine/Sound/Win32/SndKitDev.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Kit/SndKit.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Win32/SndKitOut.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace ISndKitDev {

// Implements the sound device over the audio kit. A sound or voice handed to the engine is a
// counted Object that points to a counted Holder of one kit sound; PlaySound gives a voice a kit
// channel. Initialize opens the kit's system, and Shutdown or another Initialize closes it.
// Closing nulls the sound in each listed holder and advances an epoch, so older objects can still
// be released but no longer reach the kit. One mutex guards the system, the holder list and the
// holders' sounds.
constexpr uint32_t ZERO_BYTES = 1411200;
constexpr int32_t  CHANNELS = 128;
constexpr uint32_t BLOCK_FRAMES = 1024;
// Any of these flags creates the kit sound in loop mode. PlaySound sets the endless loop count for
// two of them only, not for a timed loop.
constexpr uint32_t LOOP_FLAGS = SND_FLAG_LOOP | SND_FLAG_TIMED_LOOP | SND_FLAG_STREAMED;
constexpr char     PRIMARY[] = "Primary Sound Driver";
constexpr char     UNKNOWN[] = "Unknown Device";

// The kit's sound, shared by a sound and its voices; null once the system has gone.
struct Holder {
    // Counts Objects, not plays: one for the sound that created the holder and one more for each
    // voice made from it.
    std::atomic<int32_t> refs{1};
    // Read and written under the device's lock, because CloseSystem may null it while sounds and
    // voices are still held.
    SndKitSound *        sound;
};

// Sounds and voices share this layout, which is why AddRef and Release can take either. The engine
// sees it only as an opaque SndSound or SndVoice pointer.
struct Object {
    std::atomic<int32_t> refs{1};
    Holder *             holder;
    // Zero means no channel; Live tests for it before a kit call.
    SndKitChannel        channel = 0;
    uint32_t             epoch = 0;  // of the system the channel belongs to
};

// The cast is unchecked, so the pointer must come from CreateSound or CreateVoice.
Object * AsObject(void * object) {
    ASSERT(object);
    return static_cast<Object *>(object);
}

#ifdef OV_DEV
// Open reads the path, the platform and the no-output switch, so a change takes effect at the next
// Initialize.
std::wstring      s_wavPath;
CSndKitPlatform * s_platform;
bool              s_noOutput;
uint32_t          s_reports;
#endif

class CKitDev final : public CSndDevice {
public:
    void AddRef(void * object) override { AsObject(object)->refs.fetch_add(1); }

    SndSound * CreateSound(uint32_t flags, const SndWaveFormat * format, uint32_t bytes, const void * data) override {
        ASSERT(format);
        // Only 16-bit PCM is accepted; tag 1 is the PCM wave format.
        if (format->formatTag != 1 || format->bitsPerSample != 16)
            return nullptr;
        const bool loop = (flags & LOOP_FLAGS) != 0;
        uint32_t mode = SND_KIT_MODE_SOFTWARE | SND_KIT_MODE_MEMORY | SND_KIT_MODE_RAW;
        mode |= loop ? SND_KIT_MODE_LOOP : SND_KIT_MODE_NO_LOOP;
        mode |= flags & SND_FLAG_3D ? SND_KIT_MODE_3D | SND_KIT_MODE_WORLD_RELATIVE : SND_KIT_MODE_2D;
        // Null data gives a silent sound, whose samples can be written later through LockSound.
        // The kit is handed the shared zero array instead, so the size must not exceed that array.
        if (!data) {
            ASSERT(bytes <= ZERO_BYTES);
            data = s_zero;
        }
        const SndKitSoundInfo info{bytes, format->channels, int32_t(format->samplesPerSec)};
        // Held from the kit call until the holder is listed. If CloseSystem could run in between,
        // it would miss the holder and leave it pointing to a released sound.
        std::lock_guard hold(m_lock);
        SndKitSound * sound = nullptr;
        if (!m_system || SndKitCreateSound(m_system, data, mode, &info, &sound) != SND_KIT_OK)
            return nullptr;
        auto * holder = new Holder{};
        holder->sound = sound;
        m_holders.push_back(holder);
        // The new object takes over the reference the holder was born with, so nothing is added
        // here.
        return reinterpret_cast<SndSound *>(new Object{{1}, holder});
    }

    void Shutdown() override {
        std::lock_guard hold(m_lock);
        CloseSystem();
    }

    // Needs no lock: the count is atomic, and the caller's reference to the sound keeps the holder
    // alive. The voice has no channel until PlaySound.
    SndVoice * CreateVoice(SndSound * sound) override {
        Object * source = AsObject(sound);
        source->holder->refs.fetch_add(1);
        return reinterpret_cast<SndVoice *>(new Object{{1}, source->holder});
    }

    // This device reports no lost state, so ClearDeviceLost has nothing to reset.
    bool IsDeviceLost() override { return false; }
    uint32_t GetHardwareVoicesInUse() override { return 0; }
    const char * GetDeviceName() override { return m_name; }
    uint32_t GetEaxLevel() override { return m_eaxLevel; }
    uint32_t Get2DChannelCount() override { return m_channels2d; }
    uint32_t Get3DChannelCount() override { return m_channels3d; }

    bool GetPlayPosition(SndVoice * voice, uint32_t * position) override {
        Object * object = AsObject(voice);
        std::lock_guard hold(m_lock);
        // Without a live channel the kit is not asked and the position is left unwritten.
        return Live(object) && SndKitChannelGetPosition(m_system, object->channel, position) == SND_KIT_OK;
    }

    uint32_t GetSpeakerMode() override { return m_speaker; }
    const char * GetVendorName() override { return "Unknown Vendor"; }

    bool Initialize() override {
        std::lock_guard hold(m_lock);
        // A repeated call starts from a closed system; voices from the earlier one lose their
        // channels through the epoch.
        CloseSystem();
        if (!Open()) {
            LogPrintA(LOG_LEVEL_ERROR, "Unable to initialize the audio kit.");
            // Open can fail after the system was created, so the half-built one is released here.
            CloseSystem();
            return false;
        }
        return true;
    }

    bool LockSound(SndSound * sound, uint32_t offset, uint32_t bytes, void ** ptr1, uint32_t * bytes1, void ** ptr2,
                   uint32_t * bytes2) override {
        Object * object = AsObject(sound);
        std::lock_guard hold(m_lock);
        return object->holder->sound &&
               SndKitSoundLock(object->holder->sound, offset, bytes, ptr1, ptr2, bytes1, bytes2) == SND_KIT_OK;
    }

    void PlaySound(const SndPlayParams * params, const SndWaveFormat * format, SndVoice * voice) override {
        ASSERT(params && format);
        Object * object = AsObject(voice);
        std::lock_guard hold(m_lock);
        if (!m_system || !object->holder->sound)
            return;
        // A voice owns at most one channel, so a replay stops the old one first.
        if (Live(object))
            SndKitChannelStop(m_system, object->channel);
        // Cleared before the attempt, so that a failed play leaves the voice without a channel
        // rather than with the stopped one.
        object->channel = 0;
        SndKitChannel channel = 0;
        // The channel starts paused, so volume, pan, pitch and position are in place before
        // anything is heard; the last call of this method lets it run.
        if (SndKitPlaySound(m_system, object->holder->sound, true, &channel) != SND_KIT_OK)
            return;  // every channel is busy: the voice stays without one
        object->channel = channel;
        object->epoch = m_epoch;
        SetVolumeLocked(channel, params->attenuation);
        const uint32_t flags = params->flags;
        // A count of -1 repeats until StopLooping sets it to 0.
        if (flags & (SND_FLAG_LOOP | SND_FLAG_STREAMED))
            SndKitChannelSetLoopCount(m_system, channel, -1);
        if (flags & SND_FLAG_PAN)
            SndKitChannelSetPan(m_system, channel, params->pan);
        // Pitch is a ratio of the format's rate: 22050 Hz at 1.5 plays at 33075 Hz. SetFrequency
        // takes an absolute rate instead.
        if (flags & SND_FLAG_PITCH)
            SndKitChannelSetFrequency(m_system, channel, float(format->samplesPerSec) * params->pitch);
        if (flags & SND_FLAG_3D) {
            // The factors are multiplied by the sound's own range, or by the default scale. With
            // the initial values, 0.15 and 15 times 600 give 90 and 9000; a range of 100 gives 15
            // and 1500.
            const float scale = flags & SND_FLAG_RANGE ? params->range : m_defaultScale;
            SndKitChannelSet3DMinMax(m_system, channel, m_minFactor * scale, m_maxFactor * scale);
            SetPositionLocked(channel, params->position);
        }
        SndKitChannelSetPaused(m_system, channel, false);
    }

    bool IsPlaying(SndVoice * voice) override {
        Object * object = AsObject(voice);
        std::lock_guard hold(m_lock);
        bool playing = false;
        // Both the call's result and the flag must be true; a voice without a live channel counts
        // as not playing.
        return Live(object) && SndKitChannelIsPlaying(m_system, object->channel, &playing) == SND_KIT_OK && playing;
    }

    void Release(void * pointer) override {
        Object * object = AsObject(pointer);
        // The value before the subtraction decides: only the caller that sees 1 goes on to destroy
        // the object.
        const int32_t before = object->refs.fetch_sub(1);
        ASSERT(before > 0);
        if (before != 1)
            return;
        Holder * holder = object->holder;
        if (holder->refs.fetch_sub(1) == 1) {
            // CloseSystem walks the holder list under this lock, so the holder must leave the list
            // and be deleted while it is held.
            std::lock_guard hold(m_lock);
            // A null sound was already released together with its system.
            if (holder->sound)
                SndKitSoundRelease(holder->sound);
            std::erase(m_holders, holder);
            delete holder;
        }
        {
            std::lock_guard hold(m_lock);
            // Tested under the lock, since another thread may have closed the system in the
            // meantime.
            if (Live(object))
                SndKitChannelStop(m_system, object->channel);
        }
        delete object;
    }

    void SetMaxEaxLevel(uint32_t level) override {
        m_maxEax = level;
        // The lower of the two wins: a detected level of 4 with a maximum of 3 gives 3. FindDevice
        // applies the same limit, so one set before Initialize holds as well.
        m_eaxLevel = std::min(m_detectedEax, m_maxEax);
    }

    void SetMaxHardwareVoices(uint32_t) override {}
    // Open reads this, so it takes effect at the next Initialize.
    void SetForceStereo(bool force) override { m_forceStereo = force; }

    void SetRolloffFactor(float rolloff, float minFactor, float maxFactor, float defaultScale) override {
        std::lock_guard hold(m_lock);
        m_rolloff = rolloff;
        // PlaySound reads the factors and the scale; channels already playing keep the distances
        // they started with.
        m_minFactor = minFactor;
        m_maxFactor = maxFactor;
        m_defaultScale = defaultScale;
        if (m_system)
            SndKitSet3DSettings(m_system, 1.0f, 0.0254f, rolloff);
    }

    void ClearDeviceLost() override {}

    void StopLooping(SndVoice * voice) override {
        Object * object = AsObject(voice);
        std::lock_guard hold(m_lock);
        // The channel is not stopped here; only its loop count changes.
        if (Live(object))
            SndKitChannelSetLoopCount(m_system, object->channel, 0);
    }

    void Update() override {
        std::lock_guard hold(m_lock);
        // Valid only between a successful Initialize and the closing of the system.
        ASSERT(m_system);
        SndKitUpdate(m_system);
    }

    void SetFrequency(SndVoice * voice, uint32_t hz) override {
        Object * object = AsObject(voice);
        std::lock_guard hold(m_lock);
        if (Live(object))
            SndKitChannelSetFrequency(m_system, object->channel, float(hz));
    }

    void SetListener(const Vec3 & position, const Vec3 & front) override {
        std::lock_guard hold(m_lock);
        if (!m_system)
            return;
        const SndKitVector place{position.x, position.y, position.z};
        // A zero velocity is passed on each update, so the kit is told of no listener movement.
        const SndKitVector still{0, 0, 0};
        const SndKitVector forward{front.x, front.y, front.z};
        // The up vector points along negative z, as in the DirectSound device's listener.
        const SndKitVector up{0, 0, -1};
        SndKitSetListener(m_system, 0, &place, &still, &forward, &up);
    }

    void SetReverb(const SndReverbProps *) override {}

    void SetPan(SndVoice * voice, float pan) override {
        Object * object = AsObject(voice);
        std::lock_guard hold(m_lock);
        if (Live(object))
            SndKitChannelSetPan(m_system, object->channel, pan);
    }

    void SetPosition3D(SndVoice * voice, const Vec3 & position) override {
        Object * object = AsObject(voice);
        std::lock_guard hold(m_lock);
        if (Live(object))
            SetPositionLocked(object->channel, position);
    }

    void SetVoiceReverb(SndVoice *, const SndVoiceEnvProps *) override {}

    void SetVolume(SndVoice * voice, int32_t attenuation) override {
        Object * object = AsObject(voice);
        std::lock_guard hold(m_lock);
        if (Live(object))
            SetVolumeLocked(object->channel, attenuation);
    }

    void UnlockSound(SndSound * sound, void * ptr1, uint32_t bytes1, void * ptr2, uint32_t bytes2) override {
        Object * object = AsObject(sound);
        std::lock_guard hold(m_lock);
        if (object->holder->sound)
            SndKitSoundUnlock(object->holder->sound, ptr1, ptr2, bytes1, bytes2);
    }

#ifdef OV_DEV
    SndKitSystem * System() { return m_system; }
#endif

private:
    // A voice's channel, when it has one on the open system.
    bool Live(const Object * object) const { return m_system && object->channel && object->epoch == m_epoch; }

    // The caller must hold the lock and have checked the channel; the mutex is not recursive, so
    // it cannot be taken again here.
    void SetVolumeLocked(SndKitChannel channel, int32_t attenuation) {
        // Attenuation is in hundredths of a decibel and the kit wants a linear factor: 0 gives
        // 1.0, -2000 gives 0.1 and -10000 gives 0.00001. Values above 0 are clamped to 0, so
        // nothing is amplified.
        const int32_t level = std::clamp(attenuation, -10000, 0);
        SndKitChannelSetVolume(m_system, channel, std::pow(10.0f, float(level) / 2000.0f));
    }

    void SetPositionLocked(SndKitChannel channel, const Vec3 & position) {
        const SndKitVector place{position.x, position.y, position.z};
        const SndKitVector still{0, 0, 0};
        SndKitChannelSet3DAttributes(m_system, channel, &place, &still);
    }

    // The kit's sounds go with the system: holders still alive keep a null sound.
    void CloseSystem() {
        // Does nothing when already closed, so Initialize and Shutdown can call it without
        // checking.
        if (!m_system)
            return;
        // The pointers are cleared before the system goes, so a later Release does not free a kit
        // sound twice.
        for (Holder * holder : m_holders)
            holder->sound = nullptr;
        SndKitSystemRelease(m_system);
        m_system = nullptr;
        // Channels handed out so far now carry an old epoch, and Live rejects them even after a
        // new system opens.
        ++m_epoch;
    }

    static uint32_t EaxFromCaps(uint32_t flags) {
        // Tested from the highest level down, so a driver with several of these flags gets the
        // best one.
        if (flags & SND_KIT_CAPS_REVERB_4)
            return 4;
        if (flags & SND_KIT_CAPS_REVERB_3)
            return 3;
        if (flags & SND_KIT_CAPS_REVERB_2)
            return 2;
        return 0;
    }

    static bool SameCaps(const SndKitDriverCaps & a, const SndKitDriverCaps & b) {
        return a.flags == b.flags && a.minFrequency == b.minFrequency && a.maxFrequency == b.maxFrequency &&
               a.speakerMode == b.speakerMode;
    }

    // The device is the first driver that matches the primary driver's capabilities.
    bool FindDevice(int32_t * count) {
        // Reset first, so that reopening does not keep the name and level of an earlier device
        // when no driver matches.
        std::snprintf(m_name, sizeof(m_name), "%s", UNKNOWN);
        m_detectedEax = 0;
        if (SndKitGetDriverCount(m_system, count) != SND_KIT_OK)
            return false;
        // Drivers listed before the primary one are compared with these empty capabilities, not
        // with the primary's.
        SndKitDriverCaps reference{0, 0, 0, SND_KIT_SPEAKER_STEREO};
        bool found = false;
        for (int32_t i = 0; i < *count; ++i) {
            char name[128];
            SndKitDriverCaps caps;
            if (SndKitGetDriverName(m_system, i, name, sizeof(name)) != SND_KIT_OK ||
                SndKitGetDriverCaps(m_system, i, &caps) != SND_KIT_OK)
                return false;
            if (std::strcmp(name, PRIMARY) == 0) {
                reference = caps;
            } else if (!found && SameCaps(caps, reference)) {
                // The first match wins. For a primary with capabilities A followed by drivers with
                // B, A and A, the third entry gives the name and the reverb level.
                found = true;
                std::snprintf(m_name, sizeof(m_name), "%s", name);
                m_detectedEax = EaxFromCaps(caps.flags);
            }
        }
        m_eaxLevel = std::min(m_detectedEax, m_maxEax);
        return true;
    }

    // Runs under the lock taken by Initialize. The channel count, speaker mode, buffer size and
    // output are set before SndKitInit. A false return may leave a system behind, which Initialize
    // closes.
    bool Open() {
        if (!SndGetWindow())
            return false;
        CSndKitPlatform * platform = ISndKitOut::Platform();
#ifdef OV_DEV
        if (s_platform)
            platform = s_platform;
#endif
        SndKitSetPlatform(platform);
        if (SndKitSystemCreate(&m_system) != SND_KIT_OK)
            return false;
        int32_t drivers = 0;
        if (!FindDevice(&drivers))
            return false;
        // These stereo values stay in use when a development output is set and driver 0 cannot be
        // asked.
        SndKitDriverCaps caps{0, 0, 0, SND_KIT_SPEAKER_STEREO};
        if (SndKitSetSoftwareChannels(m_system, CHANNELS) != SND_KIT_OK)
            return false;
        // A machine without a sound card has no driver to ask; the file output needs none.
        if (SndKitGetDriverCaps(m_system, 0, &caps) != SND_KIT_OK && !DevOutputReplacesDevice())
            return false;
        switch (caps.speakerMode) {
        case SND_KIT_SPEAKER_SURROUND: m_speaker = SND_SPEAKER_SURROUND; break;
        case SND_KIT_SPEAKER_5_1: m_speaker = SND_SPEAKER_5_1; break;
        case SND_KIT_SPEAKER_7_1: m_speaker = SND_SPEAKER_7_1; break;
        default: m_speaker = SND_SPEAKER_STEREO; break;
        }
        // Forcing stereo changes only what the kit mixes to; m_speaker keeps the mode derived from
        // the driver.
        if (SndKitSetSpeakerMode(m_system, m_forceStereo ? SND_KIT_SPEAKER_STEREO : caps.speakerMode) != SND_KIT_OK)
            return false;
        // More blocks mean more delay but more room for a late refill. An emulated driver gets 10
        // and the small buffers setting 4; otherwise quality 1 or lower gives 8, quality 2 gives 6
        // and higher gives 4.
        int32_t blocks;
        if (caps.flags & SND_KIT_CAPS_EMULATED)
            blocks = 10;
        else if (SndVarGet(SND_VAR_SMALL_BUFFERS, 0))
            blocks = 4;
        else
            blocks = SndGetQuality() <= 1 ? 8 : SndGetQuality() == 2 ? 6 : 4;
        if (SndKitSetBufferSize(m_system, BLOCK_FRAMES, blocks) != SND_KIT_OK)
            return false;
        // This setting wins over the low latency one and replaces the block count chosen above
        // with 10.
        if (SndVarGet(SND_VAR_WINMM_OUTPUT, 0)) {
            if (SndKitSetOutput(m_system, SND_KIT_OUTPUT_WAVE_OUT) != SND_KIT_OK ||
                SndKitSetBufferSize(m_system, BLOCK_FRAMES, 10) != SND_KIT_OK)
                return false;
        } else if (SndVarGet(SND_VAR_ASIO_OUTPUT, 0)) {
            if (SndKitSetOutput(m_system, SND_KIT_OUTPUT_LOW_LATENCY) != SND_KIT_OK)
                return false;
        }
#ifdef OV_DEV
        // The development outputs replace what plays, not a choice that must fail.
        const int32_t devOutput = s_noOutput ? SND_KIT_OUTPUT_NONE
                                  : s_wavPath.empty() ? -1
                                                      : SND_KIT_OUTPUT_WAV_FILE;
        // A value of -1 keeps the output chosen above, and so does the low latency setting.
        if (devOutput >= 0 && !SndVarGet(SND_VAR_ASIO_OUTPUT, 0) && SndKitSetOutput(m_system, devOutput) != SND_KIT_OK)
            return false;
#endif
        int32_t channels2d = 0, channels3d = 0;
        if (SndKitInit(m_system, CHANNELS, 0) != SND_KIT_OK ||
            SndKitGetHardwareChannels(m_system, &channels2d, &channels3d) != SND_KIT_OK)
            return false;
        m_channels2d = uint32_t(channels2d);
        m_channels3d = uint32_t(channels3d);
        Report(drivers);
        return true;
    }

    static bool DevOutputReplacesDevice() {
#ifdef OV_DEV
        return s_noOutput || !s_wavPath.empty();
#else
        return false;
#endif
    }

    void Report(int32_t drivers) {
        // Static, so the report is written once per run, however often the device is reopened.
        static bool s_reported;
        if (s_reported)
            return;
        s_reported = true;
        static const char * const EAX[] = {"None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5"};
        char text[160];
        // The level is limited to 5, the last index of the six names.
        std::snprintf(text, sizeof(text),
                      "3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice count = %i\r\n",
                      int(m_channels3d), int(m_channels2d), EAX[std::min<uint32_t>(m_detectedEax, 5)], int(drivers));
        EdWriteSection("DirectSound Device Info", text);
#ifdef OV_DEV
        ++s_reports;
#endif
    }

    static inline const uint8_t s_zero[ZERO_BYTES] = {};

    std::mutex     m_lock;
    SndKitSystem * m_system = nullptr;
    // Starts at 1 while a new object starts at 0, so an object that has not played does not match.
    uint32_t       m_epoch = 1;
    // Lists living holders without owning them; the reference count decides when one is deleted.
    std::vector<Holder *> m_holders;
    char     m_name[48] = "Unknown Device";
    uint32_t m_detectedEax = 0;
    uint32_t m_eaxLevel = 0;
    uint32_t m_maxEax = 3;
    uint32_t m_speaker = SND_SPEAKER_STEREO;
    uint32_t m_channels2d = 0;
    uint32_t m_channels3d = 0;
    bool     m_forceStereo = false;
    float    m_rolloff = 1.0f;
    float    m_minFactor = 0.15f;
    float    m_maxFactor = 15.0f;
    float    m_defaultScale = 600.0f;
};

CKitDev s_device;

} // namespace ISndKitDev

// Returns the one static device and opens nothing; Initialize does that.
CSndDevice * SndKitDevice() {
    return &ISndKitDev::s_device;
}

#ifdef OV_DEV
void SndKitDevSetWavPath(const wchar_t path[]) {
    // The text is copied, and null is stored as an empty path, which means no file output.
    ISndKitDev::s_wavPath = path ? path : L"";
}

const wchar_t * ISndKitOut::WavPath() {
    // The pointer is good only until the path is set again.
    return ISndKitDev::s_wavPath.c_str();
}

void SndKitDevSetPlatform(CSndKitPlatform * platform) {
    // Only the pointer is kept, so the platform must outlive its use by the kit.
    ISndKitDev::s_platform = platform;
}

void SndKitDevSetNoOutput(bool on) {
    ISndKitDev::s_noOutput = on;
}

SndKitSystem * SndKitDevSystem() {
    return ISndKitDev::s_device.System();
}

uint32_t SndKitDevReportCount() {
    return ISndKitDev::s_reports;
}

uint32_t SndKitDevOutputBlocks() {
    return ISndKitOut::s_blocks.load();
}
#endif
