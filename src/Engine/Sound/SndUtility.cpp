// Linear volumes and attenuations in hundredths of a decibel.
#include "Base/rtl/EdError.h"
#include "Engine/Sound/Snd.h"

#include <cmath>

int32_t SndMilliBelFromVolume(float volume) {
    ASSERT(volume >= 0.0f && volume <= 1.0f);
    if (volume < 0.01f)
        return -10000;
    const auto level = int32_t(2000.0 * std::log10(double(volume)));
    ASSERT(level <= 0);
    return level;
}

float SndVolumeFromMilliBel(int32_t level) {
    return float(std::pow(10.0, double(level) * 0.0005));
}
