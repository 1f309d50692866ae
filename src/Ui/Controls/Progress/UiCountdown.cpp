// The Progress folder: progress bars and countdowns.
// Countdown helpers shared by the dialogs and controls that count seconds.
#include "Ui/Controls/Progress/UiCountdown.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"
#include "Text/Text.h"

#include <cstdio>
#include <cstdlib>

namespace IUiCountdown {
namespace {

constexpr TextId TEXT_MINUTES_SECONDS = 1130;

// "%02i" into a buffer of `size` units, through a narrow buffer that snprintf cuts safely.
template <size_t N> void TwoDigits(wchar_t (&out)[N], int32_t value) {
    char narrow[N];
    std::snprintf(narrow, N, "%02i", int(value));
    for (size_t i = 0; i < N; ++i)
        out[i] = wchar_t(narrow[i]);
}

} // namespace
} // namespace IUiCountdown

void UiCountdownSet(UiCountdown * countdown, int32_t seconds) {
    ASSERT(countdown);
    countdown->seconds = float(seconds);
}

int32_t UiCountdownSeconds(const UiCountdown * countdown) {
    ASSERT(countdown);
    return MathFloorToInt(countdown->seconds);
}

int32_t UiCountdownAdd(UiCountdown * countdown, float seconds, uint32_t * changed) {
    ASSERT(countdown && changed);
    const int32_t before = UiCountdownSeconds(countdown);
    countdown->seconds += seconds;
    const int32_t after = UiCountdownSeconds(countdown);
    *changed = before != after ? 1 : 0;
    return after;
}

const uint16_t * UiCountdownFormat(const UiCountdown * countdown) {
    const int32_t whole = std::abs(UiCountdownSeconds(countdown));
    wchar_t minutes[6], seconds[3];
    IUiCountdown::TwoDigits(minutes, whole / 60);
    IUiCountdown::TwoDigits(seconds, whole % 60);
    return TextEncodeIdParams(IUiCountdown::TEXT_MINUTES_SECONDS, TEXT_PARAM_STR1, minutes, TEXT_PARAM_STR1 + 1,
                              seconds, TEXT_PARAM_END);
}
