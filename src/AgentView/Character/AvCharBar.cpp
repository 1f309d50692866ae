// Status bars: no component passes 1.0, and one that is already negative never sinks further.
#include "AgentView/Character/AvCharBar.h"

#include <algorithm>

namespace IAvCharBar {

float Clamp(float x, float old) {
    return std::min(1.0f, std::max(x, std::min(old, 0.0f)));
}

// A component and its rate moved from the old maximum to the new one.
void Rescale(float * x, float * rate, uint32_t oldMax, uint32_t newMax) {
    const double o = oldMax, m = newMax, v = *x;
    const double gained = m > o ? std::min(m - o, m - o * v) : m - o;
    *x = float((o * v + gained) / m);
    *rate = float(double(*rate) * o / m);
}

} // namespace IAvCharBar

float CharBarShown(const CharBar & bar) {
    return std::clamp(std::min(bar.value, bar.cap), 0.0f, 1.0f);
}

void CharBarReset(CharBar * bar) {
    *bar = CharBar();
}

void CharBarAdvance(CharBar * bar, float elapsed) {
    if (bar->valueRate != 0.0f)
        bar->value = IAvCharBar::Clamp(bar->value + bar->valueRate * elapsed, bar->value);
    if (bar->capRate != 0.0f)
        bar->cap = IAvCharBar::Clamp(bar->cap + bar->capRate * elapsed, bar->cap);
}

float CharBarAdd(CharBar * bar, float delta) {
    const float shown = std::min(bar->value, bar->cap);
    bar->value = IAvCharBar::Clamp(shown + delta, shown);
    return bar->value - shown;
}

void CharBarSetMax(CharBar * bar, uint32_t max) {
    if (max == 0) {
        CharBarReset(bar);
        return;
    }
    if (bar->max != 0) {
        IAvCharBar::Rescale(&bar->value, &bar->valueRate, bar->max, max);
        IAvCharBar::Rescale(&bar->cap, &bar->capRate, bar->max, max);
    }
    bar->max = max;
}
