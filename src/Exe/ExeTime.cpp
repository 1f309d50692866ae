#include "Exe/ExeTime.h"
#include "Base/rtl/EdError.h"
#include "Os/OsClock.h"
#include "Os/OsTime.h"

#include <atomic>

namespace IExeTime {

std::atomic<uint32_t> s_bias{0};

// Keeps the first choice when threads race; returns the bias in force.
uint32_t ChooseBias() {
    uint32_t bias = ExeTimeBiasFor(OsClockGetMs());
    uint32_t chosen = 0;
    if (!s_bias.compare_exchange_strong(chosen, bias))
        return chosen;
    return bias;
}

// An earlier static initialiser may already have read the clock, choosing the bias.
[[maybe_unused]] const bool s_biasChosen = [] {
    if (!s_bias.load())
        ExeTimeInitBias();
    return true;
}();

} // namespace IExeTime

uint32_t ExeTimeBiasFor(uint32_t systemMs) {
    uint32_t target = ((systemMs << 24) ^ 0xffff0000u) | (systemMs & 0xffffu) | 0x7fff0000u;
    // target and systemMs share their low 16 bits, so the OR adds exactly 1.
    uint32_t bias = (target - systemMs) | 1;
    ASSERT(bias != 0);
    return bias;
}

void ExeTimeInitBias() {
    ASSERT(IExeTime::s_bias.load() == 0);
    IExeTime::ChooseBias();
}

uint32_t ExeTimeGetMs() {
    uint32_t bias = IExeTime::s_bias.load(std::memory_order_relaxed);
    if (!bias)
        bias = IExeTime::ChooseBias();
    return OsClockGetMs() + bias;
}

uint64_t ExeTimeGetFileTime() {
    return OsTimeGetFileTime();
}

void ExeTimeInitClock(ExeTimeClock * clock) {
    ASSERT(clock);
    bool ok = OsClockGetFrequency(&clock->frequency);
    ASSERT(ok);
    ok = OsClockGetCounter(&clock->baseCounter);
    ASSERT(ok);
    clock->baseMs = clock->lastMs = ExeTimeGetMs();
}

uint32_t ExeTimeReadClock(ExeTimeClock * clock) {
    uint64_t counter = 0;
    bool ok = OsClockGetCounter(&counter);
    ASSERT(ok);
    return ExeTimeAdvanceClock(clock, counter, ExeTimeGetMs());
}

uint32_t ExeTimeAdvanceClock(ExeTimeClock * clock, uint64_t counter, uint32_t realMs) {
    uint32_t hr = uint32_t((counter - clock->baseCounter) * 1000 / clock->frequency);
    uint32_t real = realMs - clock->baseMs;
    if (hr - real <= 100 || real - hr <= 100) {
        clock->lastMs = clock->baseMs + hr;
        // Whole seconds move into the base so the counter difference stays small.
        if (hr > 1000 && real > 1000) {
            clock->baseCounter += clock->frequency;
            clock->baseMs += 1000;
        }
        return clock->lastMs;
    }
    // Drifted more than 100 ms: restart from the millisecond clock, unless that
    // would take the reading backwards.
    uint32_t result = clock->lastMs - realMs < 0x7fffffffu ? clock->lastMs : realMs;
    clock->baseCounter = counter;
    clock->baseMs = clock->lastMs = result;
    return result;
}
