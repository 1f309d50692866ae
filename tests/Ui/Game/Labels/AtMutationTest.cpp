// Random tag notifications from the agent views (and server ids beyond the label range) against
// the in-game view's plates, frames drawn between: no assertion, and nothing left once the view
// goes.
#include "AtTestSupport.h"

#include "AgentView/Character/AvCharData.h"
#include "Text/Text.h"
#include "Ui/Game/Labels/AtLabel.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace {

class AtMutationTest : public CAtLabelTest {};

TEST_F(AtMutationTest, RandomTagRecordsAndRemovals) {
    constexpr uint32_t SEED = 265, STEPS = 20000;
    std::printf("seed %u\n", SEED);
    std::mt19937 random(SEED);
    const auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    for (AgentId id = 1; id <= 6; ++id)
        AddAgent(id, {float(below(600)) - 300, float(below(600)) - 300, 0});
    const uint16_t empty[] = {0};
    const std::wstring marks[] = {L"<c=@warning>x</c>", L"<b>", L"</a><a=1>y", L"<img=0>", L"%str1%", L"\x2028<<"};
    std::vector<const uint16_t *> texts = {empty, Text(TextEncodeId(3)), Text(TextEncodeId(4))};
    for (const std::wstring & mark : marks)
        texts.push_back(Text(TextEncodeIdParams(1276, TEXT_PARAM_STR1, mark.c_str(), TEXT_PARAM_END)));
    texts.push_back(Text(TextEncodeIdParams(1276, TEXT_PARAM_STR1, std::wstring(700, L'M').c_str(), TEXT_PARAM_END)));
    const auto text = [&] { return texts[below(uint32_t(texts.size()))]; };
    const uint32_t ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 99, 0xFFFFFF, 0x1000000, 0x3000005, 0xFFFFFFFF};
    size_t peak = 0;
    for (uint32_t step = 0; step < STEPS; ++step) {
        const uint32_t agent = ids[below(sizeof ids / sizeof ids[0])];
        AvTagRecord tag = {agent, {below(2), below(2)}, text(), int32_t(random()), uint32_t(random()), below(20),
                           below(2) ? 0x100u : 0u, below(3) ? text() : nullptr, uint32_t(random()), below(20)};
        if (below(4) == 0)
            tag.style = -2 - int32_t(below(5));
        switch (below(5)) {
        case 0: FrBroadcastMessage(UI_MSG_AGENT_TAG_SHOW, &tag, 0); break;
        case 1: FrBroadcastMessage(UI_MSG_AGENT_TAG_UPDATE, &tag, 0); break;
        case 2: FrBroadcastMessage(UI_MSG_AGENT_TAG_HIDE, &agent, 0); break;
        case 3: {
            const AvCharStateFlagsRecord record = {agent, uint32_t(random()), uint32_t(random())};
            FrBroadcastMessage(UI_MSG_AGENT_STATE_FLAGS, &record, 0);
            break;
        }
        default:
            if (below(2))
                m_views[below(uint32_t(m_views.size()))]->position = {float(below(6000)) - 3000,
                                                                       float(below(6000)) - 3000, 0};
            break;
        }
        if (step % 400 == 0)
            Frame();
        peak = std::max(peak, AtAvoidRegistry().size());
    }
    EXPECT_GT(peak, 3u);
    Frame();
    FrDestroy(m_view);
    EXPECT_TRUE(AtAvoidRegistry().empty());
    EXPECT_EQ(FrGetRelative(m_host, 1, 0), 0u);
}

} // namespace
