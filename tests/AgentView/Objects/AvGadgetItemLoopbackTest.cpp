// Run by tools/av_gadget_item_check.py: the game server announces a gadget and two items, says the
// gadget holds both, creates the player's character, the gadget and the two item agents; then, one
// step per request 94 of the test, it opens the gadget, and has the player pick one item up (the
// item client's pick-up and the character's pick-up value). The gadget, item and character
// clients drive the running agent view; each frame's view states, sounds and notices are kept as
// lines and compared with the order the views must go through.
#include "AvGadgetItemFixture.h"
#include "Client/ClientLoopback.h"
#include "Client/Character/CharCli.h"
#include "Exe/ExeTestSupport.h"

#include <cstdlib>
#include <map>

namespace {

constexpr AgentId PLAYER = 10, GADGET_AGENT = 30, ITEMS[] = {20, 21};
constexpr uint32_t TYPE = 2;  // both items' type
constexpr uint32_t TITLE = 0x10000064;
constexpr uint32_t STEPS = 3;

// The bench takes the windows' notices: the step markers and the pick-up notice.
std::string Notice(uint32_t message, const void * record) {
    const auto * w = static_cast<const uint32_t *>(record);
    if (message == TITLE)
        return "TITLE " + std::to_string(w[0]) + " " + std::to_string(w[1]);
    if (message == UI_MSG_ITEM_PICKED_UP)
        return "picked up " + std::to_string(w[0]) + " by " + std::to_string(w[1]);
    return {};
}

// An item view's state as a word.
std::string State(AgentId agent) {
    const auto * view = static_cast<const CItemView *>(AvManagerFindItemView(agent));
    if (!view)
        return "gone";
    if (!(view->flags & AV_ITEM_SHOWN))
        return "hidden";
    if (view->flags & AV_ITEM_PICKED_UP)
        return "picked up";
    return view->carrier ? "dropping" : "resting";
}

} // namespace

class AvGadgetItemLoopback : public CAvGadgetItemFixture {};

TEST_F(AvGadgetItemLoopback, GadgetReleasesItemsAndThePlayerPicksOneUp) {
    const char * port = std::getenv("OV_GAME_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/av_gadget_item_check.py";
    CGameModelBench bench(Notice);
    AgSetWorldBounds(0, 0, 10000, 10000);
    std::vector<std::string> lines, seen;
    std::map<AgentId, std::string> states;
    size_t sounds = 0;
    // One frame: every change of an item view's state, then each sound and notice, as a line.
    auto frame = [&] {
        GcTestPump(0);
        Frames(1, 0.05f);
        for (AgentId agent : ITEMS) {
            const std::string now = State(agent);
            if (states[agent] != now && !(states[agent].empty() && now == "gone"))
                lines.push_back("item " + std::to_string(agent) + " " + now);
            states[agent] = now;
        }
        for (; sounds < s_sounds.size(); ++sounds) {
            const uint32_t files[] = {AvItemDropSound(TYPE), AvItemPickUpSound(TYPE)};
            const char * names[] = {"drop sound", "pick-up sound"};
            for (uint32_t i = 0; i < 2; ++i)
                if (s_sounds[sounds] == FileName(files[i]))
                    lines.push_back(names[i]);
        }
        for (std::string & line : bench.Take()) {
            if (line.rfind("picked up", 0) == 0)
                lines.push_back(line);
            seen.push_back(std::move(line));
        }
    };
    {
        CClientLoopback loopback(uint16_t(std::atoi(port)));
        for (uint32_t step = 1; step <= STEPS; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const std::string marker = "TITLE 7 " + std::to_string(step);
            ASSERT_TRUE(ExeTestWaitFor([&] {
                frame();
                return std::find(seen.begin(), seen.end(), marker) != seen.end();
            }));
            if (step == 1) {
                AvSetPlayerAgent(PLAYER);
                // The gadget client names the gadget: its tag.
                CAgentView * gadget = AvManagerFindGadgetView(GADGET_AGENT);
                ASSERT_NE(gadget, nullptr);
                AvNameTag tag;
                gadget->GetNameTag(&tag, nullptr);
                EXPECT_NE(tag.name, nullptr);
                EXPECT_EQ(tag.color, 0xFFFFFF00u);
                EXPECT_EQ(AvGadgetGetFlags(GADGET_AGENT), 0x4u);
                EXPECT_EQ(AvItemGetItemId(ITEMS[0]), 5u);
            }
            // The step's work plays out on the agent-view clock.
            for (uint32_t n = 0; n < 40; ++n)
                frame();
            lines.push_back("step " + std::to_string(step));
            CharCliSendTitleRequest94(step);
        }
    }
    // Hidden until the gadget opens, one drop each with its sound at its end; the player's pick-up
    // keeps the view until the character's pick-up event, which sounds and tells the windows once.
    const std::vector<std::string> expected = {
        "item 20 hidden", "item 21 hidden", "step 1",
        "item 20 dropping", "item 21 dropping", "item 20 resting", "item 21 resting", "drop sound", "drop sound",
        "step 2",
        "item 20 picked up", "item 20 gone", "pick-up sound", "picked up 5 by 10", "step 3",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(AvGadgetHeldItems().Size(), 0u);
    EXPECT_EQ(AvItemPickedUpPairs().Size(), 0u);
}
