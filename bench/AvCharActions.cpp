// Character actions: 10,000 actions queued through the API on 100 character views (attacks with
// their binders, casts, equips and emotes in turn) and run frame by frame until every queue is
// empty, in microseconds per action. Informative: no reference.
#include "BenchUtil.h"

#include "AgBench.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvTrigger.h"

#include <memory>

int main() {
    constexpr uint32_t VIEWS = 100, ACTIONS = 10000, ROUNDS = 5;
    CAgBenchWorld world(VIEWS, 1, 0);
    AvManagerInit();
    AvTriggersReset();
    AvCharInitialize();
    for (AgentId id = 1; id <= VIEWS; ++id) {
        auto * view = new CCharView(id, 0, 1, 0);
        view->SetAttackTiming(0.8f, 1.0f);
        AvManagerRegisterView(view);
    }
    double total = 0;
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        const double start = CAgBenchWorld::Now();
        // Ten actions a turn for each view: an attack and its two binders, a cast, equips, an emote.
        for (uint32_t n = 0; n < ACTIONS / (10 * VIEWS); ++n) {
            for (AgentId id = 1; id <= VIEWS; ++id) {
                AvCharAction3(id, id % VIEWS + 1, 0);
                AvCharAction0(id);
                AvCharAction1(id);
                AvCharAction24(id, 0.3f);
                AvCharAction25(id, 0, 1);
                AvCharAction22(id);
                AvCharAction9(id, 0, n + 1);
                AvCharAction27(id, 0);
                AvCharAction5(id, 0x1234, 0, 0);
                AvCharAction2(id);
            }
        }
        while (AvCharGlobalCount()) {
            AvTriggersUpdate(0.016f);
            AvManagerUpdate(0.016f);
        }
        total += CAgBenchWorld::Now() - start;
    }
    BenchReportEnv("av_char_actions_10000_on_100_views", total / ROUNDS / ACTIONS * 1e6, nullptr, "us");
    AvCharShutdown();
    AvManagerShutdown();
    return 0;
}
