// The Root folder: the root frame, UI start-up and the screen keys.
// The frame-rate cap: the caller's request, the "fps" option or the FpsLimit preference, the
// display's refresh rate and vertical sync.
#include "Ui/Ui.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "App/Param.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"

namespace IUiFrameRate {

constexpr uint32_t DEFAULT_RATE = 400;
constexpr uint32_t LOWEST_RATE = 15;
constexpr uint32_t DEFAULT_REFRESH = 60;

enum : int32_t { LIMIT_NONE = 0, LIMIT_30 = 1, LIMIT_60 = 2, LIMIT_REFRESH = 3 };

uint32_t Clamp(uint32_t fps) {
    if (fps == 0 || fps > DEFAULT_RATE)
        return DEFAULT_RATE;
    return fps < LOWEST_RATE ? LOWEST_RATE : fps;
}

} // namespace IUiFrameRate

uint32_t UiFrameRateCap(uint32_t requested, uint32_t fpsOption, int32_t fpsLimit, uint32_t refresh, bool vsync) {
    using namespace IUiFrameRate;
    if (requested == 0)
        requested = DEFAULT_RATE;
    if (refresh == 0)
        refresh = DEFAULT_REFRESH;
    uint32_t cap;
    if (fpsOption) {
        cap = Clamp(requested < fpsOption ? requested : fpsOption);
    } else if (fpsLimit == LIMIT_30 && requested >= 30) {
        cap = 30;
    } else if (fpsLimit == LIMIT_60 && requested >= 60) {
        cap = 60;
    } else if (fpsLimit == LIMIT_REFRESH) {
        cap = Clamp(requested < refresh ? requested : refresh);
    } else {
        cap = Clamp(requested);
    }
    // Vertical sync paces the frames itself.
    return vsync && cap >= refresh ? 0 : cap;
}

void UiLimitFrameRate(uint32_t requested) {
    const bool device = GrDeviceExists();
    const uint32_t refresh = device ? GrDeviceGetOption(nullptr, GR_OPT_DESKTOP_REFRESH) : 0;
    const bool vsync = device && GrDeviceGetOption(nullptr, GR_OPT_VSYNC);
    EvtSetFrameRateLimit(UiFrameRateCap(requested, ParamGetNumber(PARAM_FPS),
                                        UiPrefEnum(PREF_FPS_LIMIT), refresh, vsync));
}
