// Character effects: 10,000 health changes queued through the API on 100 character views, each
// bound to an attack of the view before it, and applied at the attacks' hits frame by frame until
// every queue is empty, in microseconds per effect (the median of five rounds). Informative: no
// reference.
#include "BenchUtil.h"

#include "AgBench.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvTrigger.h"

#include <vector>

int main() {
    constexpr uint32_t VIEWS = 100, EFFECTS = 10000, ROUNDS = 5;
    CAgBenchWorld world(VIEWS, 1, 0);
    AvManagerInit();
    AvTriggersReset();
    AvCharInitialize();
    std::vector<CCharView *> views;
    for (AgentId id = 1; id <= VIEWS; ++id) {
        auto * view = new CCharView(id, 0, 1, 0);
        view->SetAttackTiming(0.8f, 1.0f);
        AvManagerRegisterView(view);
        views.push_back(view);
    }
    auto pending = [&] {
        for (const CCharView * view : views)
            if (!view->effects.Empty())
                return true;
        return false;
    };
    std::vector<double> seconds;
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        const double start = CAgBenchWorld::Now();
        // Each view attacks the next one: the attack, its binder, the target's loss bound to it.
        for (uint32_t n = 0; n < EFFECTS / VIEWS; ++n) {
            for (AgentId id = 1; id <= VIEWS; ++id) {
                const AgentId target = id % VIEWS + 1;
                AvCharAction3(id, target, 0);
                AvCharAction0(id);
                AvCharSetBarValue(target, id, -0.001f, 0, 0);
            }
        }
        while (AvCharGlobalCount() || pending()) {
            AvTriggersUpdate(0.016f);
            AvManagerUpdate(0.016f);
        }
        seconds.push_back(CAgBenchWorld::Now() - start);
        // The next round starts from full health.
        for (AgentId id = 1; id <= VIEWS; ++id)
            AvCharSetBarNow(id, 1, 1.0f);
    }
    BenchReportEnv("av_char_effects_10000_bound_on_100_views", BenchMedian(seconds) / EFFECTS * 1e6, nullptr, "us");
    AvCharShutdown();
    AvManagerShutdown();
    return 0;
}
