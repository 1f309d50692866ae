// The music stand-in: handles that remember nothing but their own life.
#include "Engine/Sound/SndMusic.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"

#include <atomic>

namespace ISndMusic {

constexpr uint32_t HANDLE_KEY = HandleKey("amus");

std::atomic<uint32_t> s_alive;
uint32_t              s_starts;

class CMusic final : public CRefCounted {
public:
    CMusic() { ++s_alive; }
    ~CMusic() override { --s_alive; }
};

CMusic * Get(HMusic music) {
    auto * object = static_cast<CMusic *>(HandleGetObject(music, HANDLE_KEY));
    ASSERT(object);
    return object;
}

} // namespace ISndMusic

HMusic SndMusicStart(const wchar_t name[], const SndPlayParams &) {
    ASSERT(name);
    ++ISndMusic::s_starts;
    return HandleCreate(new ISndMusic::CMusic, "HMusic", ISndMusic::HANDLE_KEY, nullptr, nullptr);
}

bool SndMusicHasStream(HMusic music) {
    ISndMusic::Get(music);
    return false;
}

void SndMusicSetVolume(HMusic music, float) {
    ISndMusic::Get(music);
}

void SndMusicStopAll() {}

void SndMusicFadeOutAll(uint32_t) {}

#ifdef OV_DEV
uint32_t SndDevMusicAlive() {
    return ISndMusic::s_alive;
}

uint32_t SndDevMusicStarts() {
    return ISndMusic::s_starts;
}
#endif
