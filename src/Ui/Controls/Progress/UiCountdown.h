// Countdowns: seconds in a float, negative while counting up towards zero, read in whole
// seconds (rounded down) and shown as minutes and seconds.
#pragma once
#include <cstdint>

struct UiCountdown {
    float seconds;
};
static_assert(sizeof(UiCountdown) == 4);

void    UiCountdownSet(UiCountdown * countdown, int32_t seconds);
int32_t UiCountdownSeconds(const UiCountdown * countdown);
// The whole seconds after adding; `changed` says whether they differ from those before.
int32_t UiCountdownAdd(UiCountdown * countdown, float seconds, uint32_t * changed);
// Text 1130 with the minutes and seconds of the magnitude, two digits at least each (a
// per-thread encoded text).
const uint16_t * UiCountdownFormat(const UiCountdown * countdown);
