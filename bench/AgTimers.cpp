// The authoritative agent clock: 100,000 timers with random due times scheduled and run,
// against std::priority_queue firing the same objects in the same order.
#include "BenchUtil.h"

#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgTimer.h"
#include "Exe/ExeTls.h"

#include <cstdint>
#include <deque>
#include <queue>
#include <random>
#include <vector>

namespace {

uint64_t g_fired;

class CBenchTimer : public CAgTimerObject {
public:
    explicit CBenchTimer(uint32_t key) : CAgTimerObject(key) {}
    // The firing order goes into the value, so both runs must fire alike.
    void OnTimer() override { g_fired = g_fired * 31 + Key(); }
};

struct RefEntry {
    uint32_t      due;
    uint32_t      key;
    CBenchTimer * timer;
};

// priority_queue keeps the greatest on top: "later" puts the earliest (wrap-safe due, then key) there.
struct RefLater {
    bool operator()(const RefEntry & a, const RefEntry & b) const {
        const int32_t byDue = int32_t(a.due - b.due);
        return byDue != 0 ? byDue > 0 : a.key > b.key;
    }
};

} // namespace

int main() {
    PropContext * context = PropContextCreate(0);
    PropSetContext(context);
    constexpr uint32_t kCount = 100000;
    constexpr uint32_t kSpan = 100000;   // ms of due times: many share a ms
    std::mt19937 random(57);
    std::deque<CBenchTimer> timers;   // timer objects never move
    std::vector<uint32_t> delays(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        timers.emplace_back(random());
        delays[i] = 1 + random() % kSpan;
    }
    uint64_t oursOrder = 0, refOrder = 0;
    auto runOurs = [&] {
        g_fired = 0;
        const uint32_t now = AgGetTime();
        for (uint32_t i = 0; i < kCount; ++i)
            AgTimerSchedule(&timers[i], now + delays[i]);
        AgTimerRun(AG_CLOCK_AUTH, kSpan);
        oursOrder = g_fired;
    };
    auto runRef = [&] {
        g_fired = 0;
        std::priority_queue<RefEntry, std::vector<RefEntry>, RefLater> queue;
        for (uint32_t i = 0; i < kCount; ++i)
            queue.push({delays[i], timers[i].Key(), &timers[i]});
        while (!queue.empty()) {
            const RefEntry entry = queue.top();
            queue.pop();
            entry.timer->OnTimer();
        }
        refOrder = g_fired;
    };
    // Taken in turns, so that both see the same load of the machine.
    const std::vector<BenchSide> sides = BenchInterleaved({runOurs, runRef});
    if (oursOrder != refOrder)
        std::printf("agent_timers: the firing orders differ (%llu, %llu)\n", (unsigned long long)oursOrder,
                    (unsigned long long)refOrder);
    BenchPrintBestTimes("agent_timers", sides[0], sides[1]);
    PropSetContext(nullptr);
    PropContextDestroy(context);
    return 0;
}
