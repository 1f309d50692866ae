// Linear volumes and attenuations in hundredths of a decibel, and file names for the log.
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Engine/Sound/SndInternal.h"

#include <cmath>
#include <cwchar>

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

std::wstring ISnd::FileNameText(const wchar_t name[]) {
    const uint32_t id = FileNameToId(name);
    if (!id)
        return name;
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%#08x", id);
    return text;
}
