// The DirectSound device's sounds and voices: buffers, hardware copies and duplicates, locks,
// playing and the per-voice settings.
#include "Engine/Sound/Win32/DsDevInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Snd.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <windows.h>

namespace IDsDev {
namespace {

// Each sound and each voice is a reference-counted Buffer around one DirectSound 8 buffer, handed
// out as an opaque pointer that Of turns back. CreateSound makes the buffer and fills it if given
// data; CreateVoice then derives a playable buffer from it, either a hardware copy with its own
// data or a duplicate sharing the sound's memory. PlaySound applies the settings to that voice
// before starting it, and Release frees the object with its last reference. The shared State
// supplies the device, the listener and the count of hardware voices, and results run through
// Check can mark the device lost there.
constexpr DWORD LOOP_FLAGS = SND_FLAG_STREAMED | SND_FLAG_TIMED_LOOP | SND_FLAG_LOOP;
// DirectSound's lowest volume, in hundredths of a decibel: -100 dB.
constexpr int32_t SILENT = -10000;

// Failures nobody acts on go to the debug trace, which writes nothing in this program.
void DebugTrace(const char[], HRESULT) {}

Buffer * Of(void * object) {
    ASSERT(object);
    return static_cast<Buffer *>(object);
}

// The buffer's DirectSound 8 interface (the plain one is released) and, with 3-D control and a
// listener, its 3-D interface.
Buffer * Wrap(IDirectSoundBuffer * plain, DWORD flags, const GUID & algorithm, const WAVEFORMATEX & format) {
    // The new interface holds its own reference, so the plain one can go whether or not the query
    // worked; on failure that release destroys the buffer, and the caller has nothing to free.
    IDirectSoundBuffer8 * buffer = nullptr;
    const HRESULT result = Check(plain->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void **>(&buffer)));
    plain->Release();
    if (FAILED(result) || !buffer)
        return nullptr;
    auto * wrapped = new Buffer;
    wrapped->buffer = buffer;
    wrapped->flags = flags;
    wrapped->algorithm = algorithm;
    wrapped->format = format;
    // A missing 3-D interface is not an error: the voice still plays, and PlaySound and
    // SetPosition3D skip the position when buffer3d is null.
    if ((flags & DSBCAPS_CTRL3D) && Dev().listener &&
        FAILED(buffer->QueryInterface(IID_IDirectSound3DBuffer8, reinterpret_cast<void **>(&wrapped->buffer3d))))
        wrapped->buffer3d = nullptr;
    return wrapped;
}

// Copies a sound's data into its hardware copy; false (logged) when either lock fails.
bool CopyInto(IDirectSoundBuffer8 * from, IDirectSoundBuffer8 * to, DWORD bytes) {
    void * source = nullptr;
    DWORD sourceBytes = 0;
    // Locking from offset 0 for the whole length cannot wrap round, so no second pointer is asked
    // for.
    HRESULT result = Check(from->Lock(0, bytes, &source, &sourceBytes, nullptr, nullptr, 0));
    if (FAILED(result)) {
        LogPrintA(0, "DsDev::DsLock() failed %#x", unsigned(result));
        return false;
    }
    void * target = nullptr;
    DWORD targetBytes = 0;
    result = Check(to->Lock(0, bytes, &target, &targetBytes, nullptr, nullptr, 0));
    if (FAILED(result)) {
        LogPrintA(0, "DsDev::DsLock() failed %#x", unsigned(result));
        // The source is already locked here and must be unlocked before leaving.
        from->Unlock(source, sourceBytes, nullptr, 0);
        return false;
    }
    std::memcpy(target, source, std::min(sourceBytes, targetBytes));
    bool copied = true;
    // Both buffers are unlocked even when the first unlock fails; either failure makes the copy
    // count as failed.
    for (auto [buffer, pointer, count] : {std::tuple{from, source, sourceBytes}, std::tuple{to, target, targetBytes}}) {
        result = Check(buffer->Unlock(pointer, count, nullptr, 0));
        if (FAILED(result)) {
            LogPrintA(0, "DsUnlock failed %#x", unsigned(result));
            copied = false;
        }
    }
    return copied;
}

// Creates a second buffer in hardware with the sound's controls, 3-D algorithm and format, then
// copies the data over. Null means no hardware voice was to be had, and CreateVoice decides
// whether to fall back on Duplicate.
Buffer * HardwareCopy(const Buffer & sound, DWORD bytes) {
    State & d = Dev();
    WAVEFORMATEX format = sound.format;
    DSBUFFERDESC desc{};
    // Only the location changes; the control flags must stay, or volume, pitch and pan calls that
    // work on the sound would fail on the copy.
    desc.dwFlags = (sound.flags & ~DSBCAPS_LOCSOFTWARE) | DSBCAPS_LOCHARDWARE;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    desc.guid3DAlgorithm = sound.algorithm;
    IDirectSoundBuffer * plain = nullptr;
    if (FAILED(CreateBuffer(&desc, &plain)))
        return nullptr;
    Buffer * copy = Wrap(plain, desc.dwFlags, sound.algorithm, format);
    if (!copy)
        return nullptr;
    if (!CopyInto(sound.buffer, copy->buffer, bytes)) {
        // The hardware mark is not set yet, so this release leaves hardwareInUse alone; the mark
        // and the count change together below.
        SndDsDevice()->Release(copy);
        return nullptr;
    }
    copy->hardware = true;
    InterlockedIncrement(&d.hardwareInUse);
    return copy;
}

// Makes a voice that shares the sound's sample memory, so nothing is copied. Its hardware mark
// stays false: Release does not lower the hardware count for it, and SetVoiceReverb passes it
// over.
Buffer * Duplicate(const Buffer & sound) {
    State & d = Dev();
    IDirectSoundBuffer * plain = nullptr;
    const HRESULT result = Check(d.dsound->DuplicateSoundBuffer(reinterpret_cast<IDirectSoundBuffer *>(sound.buffer), &plain));
    if (FAILED(result) || !plain) {
        DebugTrace("DsDup() failed %#x", result);
        return nullptr;
    }
    return Wrap(plain, sound.flags, sound.algorithm, sound.format);
}

} // namespace
} // namespace IDsDev

using namespace IDsDev;

void CDsDev::AddRef(void * object) {
    InterlockedIncrement(&Of(object)->references);
}

void CDsDev::Release(void * object) {
    Buffer * buffer = Of(object);
    // The decision rests on the value returned by the interlocked call, so when two threads let go
    // at once only the one reaching zero frees the buffer.
    const LONG left = InterlockedDecrement(&buffer->references);
    ASSERT(left >= 0);
    if (left)
        return;
    if (buffer->hardware)
        InterlockedDecrement(&Dev().hardwareInUse);
    if (buffer->buffer3d)
        buffer->buffer3d->Release();
    buffer->buffer->Release();
    delete buffer;
}

SndSound * CDsDev::CreateSound(uint32_t flags, const SndWaveFormat * format, uint32_t bytes, const void * data) {
    State & d = Dev();
    ASSERT(format);
    if (!d.dsound)
        return nullptr;
    WAVEFORMATEX wave{};
    // The copy relies on SndWaveFormat matching the start of WAVEFORMATEX; fields beyond it keep
    // the zero set above.
    std::memcpy(&wave, format, sizeof(SndWaveFormat));
    DSBUFFERDESC desc{};
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &wave;
    desc.guid3DAlgorithm = DS3DALG_DEFAULT;
    bool algorithmSet = false;
    if (flags & SND_FLAG_STREAMED) {
        desc.dwFlags |= DSBCAPS_GETCURRENTPOSITION2;
        // In voice mode 0 a streamed sound goes straight into hardware and keeps the default 3-D
        // algorithm. Sounds that are not streamed start in software in every mode, and CreateVoice
        // makes their hardware copies.
        if (SndGetVoiceMode() == 0) {
            desc.dwFlags |= DSBCAPS_LOCHARDWARE;
            algorithmSet = true;
        } else {
            desc.dwFlags |= DSBCAPS_LOCSOFTWARE;
        }
    } else {
        desc.dwFlags |= DSBCAPS_LOCSOFTWARE;
    }
    if (flags & SND_FLAG_PITCH)
        desc.dwFlags |= DSBCAPS_CTRLFREQUENCY;
    // 3-D buffers must be mono: a stereo file played at a position plays flat.
    if ((flags & SND_FLAG_3D) && d.listener && format->channels == 1) {
        desc.dwFlags |= DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;
        // Quality 2 or lower picks the cheaper algorithm without virtualization; quality 3 and up
        // leaves the choice to DirectSound.
        if (!algorithmSet)
            desc.guid3DAlgorithm = SndGetQuality() <= 2 ? DS3DALG_NO_VIRTUALIZATION : DS3DALG_DEFAULT;
    } else if (flags & SND_FLAG_PAN) {
        // Reached only without 3-D control, since DirectSound refuses pan and 3-D control on the
        // same buffer. A stereo sound flagged for both therefore gets pan.
        desc.dwFlags |= DSBCAPS_CTRLPAN;
    }
    IDirectSoundBuffer * plain = nullptr;
    const HRESULT result = CreateBuffer(&desc, &plain);
    if (FAILED(result) || !plain) {
        LogPrintA(LOG_LEVEL_ERROR, "DsDevice::CreateSound() failed %#x", unsigned(result));
        return nullptr;
    }
    Buffer * sound = Wrap(plain, desc.dwFlags, desc.guid3DAlgorithm, wave);
    if (!sound)
        return nullptr;
    // Null data is allowed: the buffer is then left unfilled, and LockSound can be used to write
    // it later.
    if (data) {
        void * pointer = nullptr;
        DWORD count = 0;
        HRESULT locked = Check(sound->buffer->Lock(0, bytes, &pointer, &count, nullptr, nullptr, DSBLOCK_ENTIREBUFFER));
        if (FAILED(locked)) {
            LogPrintA(LOG_LEVEL_ERROR, "DsDev::CreateSound() lock failed %#x", unsigned(locked));
            Release(sound);
            return nullptr;
        }
        std::memcpy(pointer, data, std::min<DWORD>(count, bytes));
        const HRESULT unlocked = Check(sound->buffer->Unlock(pointer, count, nullptr, 0));
        if (FAILED(unlocked))
            LogPrintA(0, "DsDev::CreateSound() unlock failed %#x", unsigned(unlocked));
    }
    // A streamed hardware sound takes up a hardware voice itself, so it is counted like a copy.
    // This comes after the last failure return, so the count never includes a sound that was given
    // up.
    if ((desc.dwFlags & DSBCAPS_LOCHARDWARE) && (flags & SND_FLAG_STREAMED)) {
        sound->hardware = true;
        InterlockedIncrement(&d.hardwareInUse);
    }
    return reinterpret_cast<SndSound *>(sound);
}

// Mode 0 uses hardware copies only and returns null when none can be made. Mode 1 tries hardware
// for 3-D sounds and falls back on a duplicate; other modes go straight to the duplicate. With a
// limit of 32 and 32 voices in use, mode 1 duplicates and mode 0 fails.
SndVoice * CDsDev::CreateVoice(SndSound * object) {
    State & d = Dev();
    Buffer * sound = Of(object);
    DSBCAPS caps{};
    // DirectSound rejects the caps record unless its size is filled in first.
    caps.dwSize = sizeof caps;
    if (FAILED(Check(sound->buffer->GetCaps(&caps))))
        return nullptr;
    const uint32_t mode = SndGetVoiceMode();
    Buffer * voice = nullptr;
    if ((mode == 0 || (mode == 1 && (caps.dwFlags & DSBCAPS_CTRL3D))) &&
        uint32_t(d.hardwareInUse) < d.maxHardwareVoices)
        voice = HardwareCopy(*sound, caps.dwBufferBytes);
    if (!voice && mode != 0)
        voice = Duplicate(*sound);
    return reinterpret_cast<SndVoice *>(voice);
}

bool CDsDev::GetPlayPosition(SndVoice * voice, uint32_t * position) {
    DWORD play = 0;
    if (FAILED(Check(Of(voice)->buffer->GetCurrentPosition(&play, nullptr))))
        return false;
    *position = play;
    return true;
}

bool CDsDev::LockSound(SndSound * sound, uint32_t offset, uint32_t bytes, void ** ptr1, uint32_t * bytes1,
                       void ** ptr2, uint32_t * bytes2) {
    IDirectSoundBuffer8 * buffer = Of(sound)->buffer;
    DWORD count1 = 0, count2 = 0;
    // A range running past the end of the buffer comes back in two parts; with a null ptr2 only
    // the part up to the end is locked.
    HRESULT result = Check(buffer->Lock(offset, bytes, ptr1, &count1, ptr2, ptr2 ? &count2 : nullptr, 0));
    if (result == DSERR_BUFFERLOST) {
        // Restoring brings back the memory but not the samples, so the caller has to write the
        // data again. The lock is tried once more, and a second failure is returned.
        buffer->Restore();
        result = Check(buffer->Lock(offset, bytes, ptr1, &count1, ptr2, ptr2 ? &count2 : nullptr, 0));
    }
    if (FAILED(result))
        return false;
    *bytes1 = count1;
    if (bytes2)
        *bytes2 = count2;
    return true;
}

void CDsDev::UnlockSound(SndSound * sound, void * ptr1, uint32_t bytes1, void * ptr2, uint32_t bytes2) {
    Check(Of(sound)->buffer->Unlock(ptr1, bytes1, ptr2, bytes2));
}

void CDsDev::PlaySound(const SndPlayParams * params, const SndWaveFormat * format, SndVoice * object) {
    State & d = Dev();
    Buffer * voice = Of(object);
    SetVolume(object, params->attenuation);
    if (params->flags & SND_FLAG_PAN)
        SetPan(object, params->pan);
    // The pitch multiplies the format's own rate: 22050 Hz at pitch 1.5 plays at 33075 Hz.
    if (params->flags & SND_FLAG_PITCH)
        SetFrequency(object, uint32_t(float(format->samplesPerSec) * params->pitch));
    if (!d.lost && (params->flags & SND_FLAG_3D) && d.listener && voice->buffer3d) {
        // Without a range of its own the sound uses the default scale: with State's initial
        // values, 0.15 * 600 gives a minimum distance of 90 and 15 * 600 a maximum of 9000.
        // Deferred settings take effect when the listener commits them.
        const float scale = (params->flags & SND_FLAG_RANGE) ? params->range : d.defaultScale;
        voice->buffer3d->SetMinDistance(d.minFactor * scale, DS3D_DEFERRED);
        voice->buffer3d->SetMaxDistance(d.maxFactor * scale, DS3D_DEFERRED);
        voice->buffer3d->SetPosition(params->position.x, params->position.y, params->position.z, DS3D_DEFERRED);
    }
    const HRESULT result =
        Check(voice->buffer->Play(0, 0, (params->flags & LOOP_FLAGS) ? DSBPLAY_LOOPING : 0));
    if (FAILED(result))
        DebugTrace("DsPlay() failed %#x", result);
}

bool CDsDev::IsPlaying(SndVoice * voice) {
    DWORD status = 0;
    if (FAILED(Check(Of(voice)->buffer->GetStatus(&status))))
        return false;
    return (status & DSBSTATUS_PLAYING) != 0;
}

void CDsDev::StopLooping(SndVoice * voice) {
    // Playing a buffer that is already playing only replaces its flags, so without the looping
    // flag it runs on to its end and stops there.
    Check(Of(voice)->buffer->Play(0, 0, 0));
}

void CDsDev::SetFrequency(SndVoice * voice, uint32_t hz) {
    Check(Of(voice)->buffer->SetFrequency(hz));
}

void CDsDev::SetPan(SndVoice * voice, float pan) {
    // DirectSound takes hundredths of a decibel from -10000 (left) to 10000 (right), so pan must
    // lie within -1 to 1; 0.25 becomes 2500.
    Check(Of(voice)->buffer->SetPan(LONG(pan * 10000.0f)));
}

void CDsDev::SetVolume(SndVoice * voice, int32_t attenuation) {
    ASSERT(attenuation <= 0);
    // Values below DirectSound's range are raised to silence: -12000 is sent as -10000.
    Check(Of(voice)->buffer->SetVolume(std::max(attenuation, SILENT)));
}

void CDsDev::SetPosition3D(SndVoice * object, const Vec3 & position) {
    Buffer * voice = Of(object);
    if (Dev().listener && voice->buffer3d)
        Check(voice->buffer3d->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED));
}
