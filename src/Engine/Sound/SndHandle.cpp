// Sound handles and the play API: a handle reaches its sound object while the sound lives.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndSound.h"

#include <algorithm>

namespace ISnd {

// Turns play calls into requests to the sound cache and forwards later calls to the sound behind a
// handle. The play functions fill a SndPlayParams and meet in SndCreateHandle, which makes the
// handle and passes its object along with the request. Later calls look the sound up through that
// object each time and do nothing, or return a neutral value, once it is gone. The handle itself
// still has to be valid.
constexpr uint32_t HANDLE_KEY = HandleKey("asnd");
// Covers volume, pan, pitch, the 3D flags and range, whose values SndPlay has no arguments for,
// and the four top flags from SND_FLAG_MUSIC_FILE up.
constexpr uint32_t PLAY_FORBIDDEN = 0xF0001F80;
// Volume, pan, pitch and the same four top flags; the 3D and range flags are allowed, since
// SndPlayAt supplies a position and range.
constexpr uint32_t PLAY_AT_FORBIDDEN = 0xF0000380;

CSoundHandle * HandleObject(HSound sound) {
    auto * object = static_cast<CSoundHandle *>(HandleGetObject(sound, HANDLE_KEY));
    ASSERT(object);
    return object;
}

// Null when the handle has no sound at the moment, so callers must test it.
CSoundImp * SoundOf(HSound sound) {
    return HandleObject(sound)->sound;
}

} // namespace ISnd

HSound SndPlay(const wchar_t name[], uint32_t flags) {
    ASSERT(!(flags & ISnd::PLAY_FORBIDDEN));
    SndPlayParams params;
    params.flags = flags;
    return SndCreateHandle(name, &params);
}

HSound SndPlayAt(const wchar_t name[], uint32_t flags, const Vec3 & position, float range) {
    ASSERT(!(flags & ISnd::PLAY_AT_FORBIDDEN));
    SND_TRACE("SndPlayAt(%#x, %#x, %g, %g, %g, %g)", name ? ISnd::NameWord(name) : 0, flags, double(position.x),
              double(position.y), double(position.z), double(range));
    SndPlayParams params;
    params.flags = flags | SND_FLAG_3D | SND_FLAG_RANGE;
    params.position = position;
    params.range = range;
    return SndCreateHandle(name, &params);
}

// Changes the caller's params while settling the flags. Returns null for SND_FLAG_NO_HANDLE, and
// otherwise a handle even if no sound comes of it.
HSound SndCreateHandle(const wchar_t name[], SndPlayParams * params) {
    ASSERT(name);
    ASSERT(params);
    HSound handle = nullptr;
    CSoundHandle * object = nullptr;
    if (params->flags & SND_FLAG_NO_HANDLE) {
        // Without a handle the caller could not stop a looping sound by SndStop.
        ASSERT(!(params->flags & SND_FLAG_LOOP));
        params->flags |= SND_FLAG_INTERNAL_NO_HANDLE;
    } else {
        object = new CSoundHandle;
        handle = HandleCreate(object, "HSound", ISnd::HANDLE_KEY, nullptr, nullptr);
    }
    // Comes after the handle is made, so callers get a usable handle with the null device too.
    if (SndIsNullDevice())
        return handle;
#ifdef OV_DEV
    SndDevReportStart(SND_DEV_START_REQUEST, name);
#endif
    // A range of exactly 0 means no range was given, even through SndPlayAt.
    if (params->range == 0.0f)
        params->flags &= ~SND_FLAG_RANGE;
    // A panned sound is not positioned.
    if ((params->flags & SND_FLAG_PAN) && (params->flags & SND_FLAG_3D))
        params->flags &= ~SND_FLAG_3D;
    // The object is null for a request without a handle.
    SndCacheRequest(name, object, params->flags, params);
    return handle;
}

bool SndIsPlaying(HSound sound) {
    return ISnd::SoundOf(sound) != nullptr;
}

// Returns 1 if a sound was there to move, otherwise 0.
int SndSetPosition(HSound sound, const Vec3 & position) {
    SND_TRACE("SndSetPosition(%g, %g, %g)", double(position.x), double(position.y), double(position.z));
    CSoundImp * object = ISnd::SoundOf(sound);
    if (!object)
        return 0;
    object->SetPosition(position);
    return 1;
}

void SndSetVolume(HSound sound, float volume) {
    ASSERT(volume >= 0.0f && volume <= 1.0f);
    if (CSoundImp * object = ISnd::SoundOf(sound))
        object->SetVolume(volume);
}

// The voice fades out on the decode thread while the sound itself goes at once.
void SndStop(HSound sound, uint32_t fadeMs) {
    if (CSoundImp * object = ISnd::SoundOf(sound)) {
        object->StopScript(fadeMs);
        // The fade takes its voice and starting attenuation from the object, so it must be set up
        // before the deletion below.
        if (fadeMs && object->GetVoice())
            SndDecodeStartFade(object->GetVoice(), fadeMs, object->GetAttenuation());
        SndSoundDelete(object);
    }
}

// Lets go of the sound without asking it to stop, unlike SndStop.
void SndRelease(HSound sound) {
    if (CSoundImp * object = ISnd::SoundOf(sound))
        object->DetachHandle();
}

float SndGetLevel(HSound sound) {
    const CSoundImp * object = ISnd::SoundOf(sound);
    return object ? object->GetLevel() : 0.0f;
}

void SndScriptSend(HSound sound, uint32_t key, uint32_t value) {
    SND_TRACE("SndScriptSend(%#x, %u)", key, value);
    if (CSoundImp * object = ISnd::SoundOf(sound))
        object->SendScript(key, value);
}

void SndStopAllSounds() {
    SndSoundsDeleteAll(false);
    SndMusicFreeAll();
}

// The music fades over its own fade time.
void SndFadeOutAll(uint32_t fadeMs) {
    // Voice fades have to start while the sounds still exist, because SndStopAllSounds deletes
    // them.
    SndSoundsFadeVoices(fadeMs);
    SndMusicStopAll();
    SndStopAllSounds();
}

uint32_t SndGetStatistic(uint32_t type) {
    switch (type) {
    case 0:
        // Voiced sounds that are not streamed. The minimum keeps the unsigned difference from
        // wrapping: 3 voiced and 5 streamed give 0.
        return SndSoundsVoiced() - std::min(SndSoundsStreamed(), SndSoundsVoiced());
    case 1:
        return SndSoundsStreamed();
    case 2:
        return SndSoundsScripted();
    case 4:
        return SndDecodeRunningCount();
    default:
        return 0;
    }
}
