/*
 * Answers time queries from the real clock or from a thread's substitute clock, as a program-wide
 * mode decides. A substitute is started once with TimeSetThreadClock and then moved by
 * TimeAdvanceThreadClock; queries use it only while thread clocks are switched on.
 */
#include "Base/rtl/Time.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Exe/ExeTime.h"

#include <atomic>

namespace ITime {

constexpr unsigned PROP_SLOT = 1;
constexpr uint64_t FILETIME_PER_MS = 10000;

// A thread's substitute clock; started once its file time is not 0.
struct SubstituteClock {
    uint64_t fileTime;
    uint32_t ms;
};

enum ClockMode : uint32_t {
    // Reads the real clock, just as MODE_REAL does.
    MODE_INITIAL = 0,
    MODE_THREAD_CLOCKS = 1,
    MODE_REAL = 2,
};

std::atomic<uint32_t> s_mode{MODE_INITIAL};

void * CreateSlot() {
    // Zeroed memory matters: a file time of 0 marks a clock that has not been started.
    return ALLOC(sizeof(SubstituteClock), MEM_FLAG_ZERO);
}

void DestroySlot(void * value) {
    FREE(value);
}

// The initializer runs for its side effect, registering the slot callbacks during static
// initialization.
const bool s_registered = [] {
    PropRegisterSlotCreate(PROP_SLOT, CreateSlot);
    PropRegisterSlotDestroy(PROP_SLOT, DestroySlot);
    return true;
}();

SubstituteClock * ThreadClock() {
    return static_cast<SubstituteClock *>(PropGetSlot(PROP_SLOT));
}

// The calling thread's clock when substitute clocks are honoured, else null.
SubstituteClock * HonouredClock() {
    if (s_mode.load(std::memory_order_relaxed) != MODE_THREAD_CLOCKS)
        return nullptr;
    SubstituteClock * clock = ThreadClock();
    if (clock)
        ASSERT(clock->fileTime);
    return clock;
}

} // namespace ITime

uint32_t TimeGetMs() {
    if (ITime::SubstituteClock * clock = ITime::HonouredClock())
        return clock->ms;
    return ExeTimeGetMs();
}

// Ignores the mode and the substitute clock.
uint32_t TimeGetRealMs() {
    return ExeTimeGetMs();
}

uint64_t TimeGetFileTime() {
    if (ITime::SubstituteClock * clock = ITime::HonouredClock())
        return clock->fileTime;
    return ExeTimeGetFileTime();
}

void TimeSetThreadClock(uint32_t ms, uint64_t fileTime) {
    ITime::SubstituteClock * clock = ITime::ThreadClock();
    ASSERT(clock);
    ASSERT(fileTime);
    // A clock can be started only once; later changes go through TimeAdvanceThreadClock.
    ASSERT(!clock->fileTime);
    clock->fileTime = fileTime;
    clock->ms = ms;
}

uint32_t TimeAdvanceThreadClock(uint32_t ms) {
    ITime::SubstituteClock * clock = ITime::ThreadClock();
    ASSERT(clock && clock->fileTime);
    // 250 ms adds 2,500,000 units. Widening before the multiplication avoids a 32-bit overflow
    // from 429,497 ms on.
    clock->fileTime += uint64_t(ms) * ITime::FILETIME_PER_MS;
    clock->ms += ms;
    return clock->ms;
}

void TimeUseThreadClocks() {
    ITime::s_mode.store(ITime::MODE_THREAD_CLOCKS);
}

void TimeUseRealClock() {
    ITime::s_mode.store(ITime::MODE_REAL);
}

// Follows the substitute clock too, since it goes through TimeGetFileTime.
uint32_t TimeGetSeconds() {
    return TimeFileTimeToSeconds(TimeGetFileTime());
}

uint32_t TimeGetMinutes() {
    return TimeFileTimeToMinutes(TimeGetFileTime());
}
