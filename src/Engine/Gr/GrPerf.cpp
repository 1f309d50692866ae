/*
 * Keeps running totals and answers questions about them by subtracting snapshots. AddCounter
 * raises the totals, and GrPerfFrame, called once per present, steps the frame counter and appends
 * a copy of them all with the time. GrPerfGetCounter then compares the newest copy with the
 * oldest, with the one before it or with the live totals. The differences are unsigned, so they
 * stay right when a total wraps round.
 */
#include "Engine/Gr/GrPerfInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Time.h"

#include <algorithm>
#include <deque>

namespace IGrPerf {

struct Snapshot {
    uint32_t counters[GR_PERF_COUNTER_COUNT];
    uint32_t ms;
};

constexpr uint32_t HISTORY_MS = 1000;
constexpr uint32_t BACK_END_COUNTERS = (1u << 2) | (1u << 6) | (1u << 7) | (1u << 14) | (1u << 15) | (1u << 16) |
                                       (1u << 17);

uint32_t             s_counters[GR_PERF_COUNTER_COUNT];
std::deque<Snapshot> s_history;  // oldest first

} // namespace IGrPerf

void IGrPerf::AddCounter(uint32_t counter, uint32_t value) {
    ASSERT(counter < GR_PERF_COUNTER_COUNT);
    s_counters[counter] += value;
}

void GrPerfAddCounter(uint32_t counter, uint32_t value) {
    ASSERT(counter < GR_PERF_COUNTER_COUNT && (IGrPerf::BACK_END_COUNTERS >> counter & 1));
    IGrPerf::AddCounter(counter, value);
}

uint32_t GrPerfGetCounter(uint32_t counter, uint32_t kind) {
    ASSERT(counter < GR_PERF_COUNTER_COUNT);
    ASSERT(kind < GR_PERF_KIND_COUNT);
    const auto & history = IGrPerf::s_history;
    if (history.empty())
        return 0;
    const uint32_t newest = history.back().counters[counter];
    const uint32_t oldest = history.front().counters[counter];
    switch (kind) {
    case GR_PERF_AVERAGE: {
        // Adding half the frame count rounds to nearest: a rise of 10 over 4 frames gives (10 + 2)
        // / 4 = 3.
        uint32_t frames = history.back().counters[GR_PERF_FRAMES] - history.front().counters[GR_PERF_FRAMES];
        return frames ? (newest - oldest + frames / 2) / frames : 0;
    }
    case GR_PERF_PENDING:
        return IGrPerf::s_counters[counter] - newest;
    case GR_PERF_LAST_FRAME:
        return history.size() > 1 ? newest - history[history.size() - 2].counters[counter] : 0;
    case GR_PERF_LAST_SECOND:
        return newest - oldest;
    default:
        return newest;
    }
}

void GrPerfFrame() {
    auto & history = IGrPerf::s_history;
    ++IGrPerf::s_counters[GR_PERF_FRAMES];
    IGrPerf::Snapshot snapshot;
    std::copy(std::begin(IGrPerf::s_counters), std::end(IGrPerf::s_counters), snapshot.counters);
    snapshot.ms = TimeGetMs();
    if (!history.empty())
        ASSERT(snapshot.counters[GR_PERF_FRAMES] == history.back().counters[GR_PERF_FRAMES] + 1);
    history.push_back(snapshot);
    // The newest snapshot always stays, so the history is never empty after a frame. The unsigned
    // time difference also holds across a wrap of the millisecond clock.
    while (history.size() > 1 && snapshot.ms - history.front().ms >= IGrPerf::HISTORY_MS)
        history.pop_front();
}

#ifdef OV_DEV
void GrPerfTestReset() {
    std::fill(std::begin(IGrPerf::s_counters), std::end(IGrPerf::s_counters), 0u);
    IGrPerf::s_history.clear();
}
#endif
