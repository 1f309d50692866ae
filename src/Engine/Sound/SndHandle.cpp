// Sound handles and the play API. A handle keeps its sound object while the sound lives; the
// cache starts sounds once it exists, so until then no handle has one.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Sound/SndInternal.h"

namespace ISnd {

constexpr uint32_t HANDLE_KEY = HandleKey("asnd");
constexpr uint32_t PLAY_FORBIDDEN = 0xF0001F80;
constexpr uint32_t PLAY_AT_FORBIDDEN = 0xF0000380;

struct CSoundHandle : CRefCounted {
    void * sound = nullptr;  // the sound object while it plays
};

CSoundHandle * HandleObject(HSound sound) {
    auto * object = static_cast<CSoundHandle *>(HandleGetObject(sound, HANDLE_KEY));
    ASSERT(object);
    return object;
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
    SndPlayParams params;
    params.flags = flags | SND_FLAG_3D | SND_FLAG_RANGE;
    params.position = position;
    params.range = range;
    return SndCreateHandle(name, &params);
}

HSound SndCreateHandle(const wchar_t name[], SndPlayParams * params) {
    ASSERT(name);
    ASSERT(params);
    HSound handle = nullptr;
    if (params->flags & SND_FLAG_NO_HANDLE) {
        ASSERT(!(params->flags & SND_FLAG_LOOP));
        params->flags |= SND_FLAG_INTERNAL_NO_HANDLE;
    } else {
        handle = HandleCreate(new ISnd::CSoundHandle, "HSound", ISnd::HANDLE_KEY, nullptr, nullptr);
    }
    if (SndIsNullDevice())
        return handle;
    if (params->range == 0.0f)
        params->flags &= ~SND_FLAG_RANGE;
    // A panned sound is not positioned.
    if ((params->flags & SND_FLAG_PAN) && (params->flags & SND_FLAG_3D))
        params->flags &= ~SND_FLAG_3D;
    // The request goes to the sound cache here once it exists.
    return handle;
}

bool SndIsPlaying(HSound sound) {
    return ISnd::HandleObject(sound)->sound != nullptr;
}

int SndSetPosition(HSound sound, const Vec3 &) {
    return ISnd::HandleObject(sound)->sound ? 1 : 0;
}

void SndSetVolume(HSound sound, float volume) {
    ASSERT(volume >= 0.0f && volume <= 1.0f);
    ISnd::HandleObject(sound);
}

void SndStop(HSound sound, uint32_t) {
    ISnd::HandleObject(sound)->sound = nullptr;
}

void SndRelease(HSound sound) {
    ISnd::HandleObject(sound)->sound = nullptr;
}

float SndGetLevel(HSound sound) {
    ISnd::HandleObject(sound);
    return 0.0f;
}

void SndScriptSend(HSound sound, uint32_t, uint32_t) {
    ISnd::HandleObject(sound);
}
