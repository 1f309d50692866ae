// The in-game view's ground flags: a point with x or y finite, or a plane, shows its
// flag there; any other point removes it.
#include "Ui/Game/View/GmViewFlags.h"
#include "AgentView/Av.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharCliProgressModel.h"

#include <bit>
#include <cmath>

namespace IGmViewFlags {
namespace {

constexpr uint32_t PARTY_FLAG = 0;

// Words x, y (float bits) and plane.
void Show(uint32_t flag, const uint32_t words[3]) {
    const float x = std::bit_cast<float>(words[0]), y = std::bit_cast<float>(words[1]);
    if (std::isfinite(x) || std::isfinite(y) || words[2])
        AvSetFlag(flag, x, y, words[2]);
    else
        AvClearFlag(flag);
}

// The flag of the active hero with the agent (1 for the first), 0 for none.
uint32_t HeroFlag(uint32_t agent) {
    uint32_t iterator = 0, flag = 0;
    while (const CharCliHeroEntry * hero = CharCliHeroEnumActive(&iterator)) {
        ++flag;
        if (hero->agent == agent)
            return flag;
    }
    return 0;
}

} // namespace
} // namespace IGmViewFlags

void GmViewFlagsSubscribe(FrameId view) {
    FrSubscribeMessage(view, UI_MSG_MAP_POINT_SET);
    FrSubscribeMessage(view, UI_MSG_HERO_MOVE_TO_POINT);
}

bool GmViewFlagsMessage(uint32_t message, uintptr_t data) {
    using namespace IGmViewFlags;
    const auto * words = reinterpret_cast<const uint32_t *>(data);
    switch (message) {
    case UI_MSG_MAP_POINT_SET: Show(PARTY_FLAG, words); return true;
    case UI_MSG_HERO_MOVE_TO_POINT:
        // An agent that is no active hero has no flag.
        if (const uint32_t flag = HeroFlag(words[0]))
            Show(flag, words + 1);
        return true;
    default: return false;
    }
}
