// Floating texts made by the in-game view from the agent views' float text records: the two
// motions with their fades and ends, the sideways steps over each other, and the removals.
#include "AtTestSupport.h"

#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/Labels/AtFloat.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The alpha bytes each floating text's text was last tinted with.
std::map<FrameId, uint32_t> g_alpha;

void TintSpy(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_TEXT_SET_MODEL_COLOR)
        g_alpha[msg->frame] = *reinterpret_cast<const uint32_t *>(data) >> 24;
    FrDefaultProc(msg, data, result);
}

class AtFloatTest : public CAtLabelTest {
protected:
    FrameId Float(AgentId id) const { return FrGetChild(m_view, AT_CHILD_FLOAT + id); }
    FrameId Raise(AgentId id, uint32_t fast) {
        const std::vector<FrameId> before = Floats(id);
        const AvFloatTextRecord record = {id, 7, Text(TextEncodeId(3)), 0xFF40FF40, 0, fast};
        FrBroadcastMessage(UI_MSG_AGENT_FLOAT_TEXT, &record, 0);
        for (const FrameId frame : Floats(id)) {
            if (std::find(before.begin(), before.end(), frame) == before.end()) {
                FrAttachProc(FrGetChild(frame, 2), TintSpy, 0);
                return frame;
            }
        }
        return 0;
    }
    // The view's children of the agent's floating label id.
    std::vector<FrameId> Floats(AgentId id) const {
        std::vector<FrameId> out;
        for (FrameId child = FrGetRelative(m_view, 1, 0); child; child = FrGetRelative(m_view, 5, child))
            if (FrGetChildId(child) == AT_CHILD_FLOAT + id)
                out.push_back(child);
        return out;
    }
    static AtBox BoxOf(FrameId frame) {
        for (const CAtFloating * label : AtFloatList())
            if (label->frame == frame)
                return label->box;
        return {};
    }
};

TEST_F(AtFloatTest, MotionsRiseFadeAndEnd) {
    // Seconds since the start: the alpha then (-1: gone). Frames of a quarter second or more are
    // passed on whole, so the times are exact.
    struct Step {
        float    at;
        int32_t  alpha;
    };
    struct Case {
        const char *      name;
        uint32_t          fast;
        std::vector<Step> steps;
    } const cases[] = {
        {"row 1: opaque from 0.5 to 1.5 s, 2 s long",
         0,
         {{0.375f, 191}, {0.625f, 255}, {1.0f, 255}, {1.375f, 255}, {1.625f, 191}, {1.875f, 64}, {2.125f, -1}}},
        {"row 0: opaque from 0.0625 to 0.625 s, 1.25 s long",
         1,
         {{0.25f, 255}, {0.5f, 255}, {0.75f, 204}, {1.125f, 51}, {1.375f, -1}}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        const AgentId a = 10 * uint32_t(&c - cases) + 10;
        AddAgent(a, {0, 0, 0});
        Frame(0.25f);
        const FrameId text = Raise(a, c.fast);
        ASSERT_NE(text, 0u);
        const FrameId line = FrGetChild(text, 2);
        float now = 0;
        for (const Step & s : c.steps) {
            Frame(s.at - now);
            now = s.at;
            if (s.alpha < 0) {
                EXPECT_FALSE(FrIsValid(text)) << s.at;
            } else {
                ASSERT_TRUE(FrIsValid(text)) << s.at;
                EXPECT_EQ(g_alpha[line], uint32_t(s.alpha)) << s.at;
            }
        }
        EXPECT_TRUE(AtFloatList().empty());
        RemoveAgent(a);
    }
}

TEST_F(AtFloatTest, StepsAsideAndIsRemovedWithTheAgentsFloats) {
    const AgentId a = 5;
    AddAgent(a, {0, 0, 0});
    // Each steps aside once its text has its size: the first stays, the second steps right by
    // its width and 4 more, the third left by its width and 4 more.
    FrameId texts[3] = {};
    for (FrameId & text : texts) {
        text = Raise(a, 0);
        Settle();
    }
    const AtBox one = BoxOf(texts[0]), two = BoxOf(texts[1]), three = BoxOf(texts[2]);
    const float width = one.right - one.left;
    EXPECT_GT(width, 10.0f);
    EXPECT_FLOAT_EQ(two.right - two.left, width);
    Vec2 anchor = {};
    ASSERT_TRUE(Project({0, 0, -(80 + 12)}, &anchor));
    EXPECT_NEAR((one.left + one.right) / 2, anchor.x, 0.6f);
    EXPECT_NEAR(two.left, one.right + 4, 0.01f);
    EXPECT_NEAR(three.right, one.left - 4, 0.01f);
    EXPECT_EQ(AtFloatList().size(), 3u);
    // Any of the three removals takes every floating label of the agent off the view and the list.
    for (const uint32_t removal : {UI_MSG_AGENT_FLOAT_TEXT_REMOVE, UI_MSG_AGENT_FLOAT_VALUE_REMOVE,
                                   UI_MSG_AGENT_FLOAT_MESSAGE_REMOVE}) {
        Raise(a, 1);
        FrBroadcastMessage(removal, &a, 0);
        EXPECT_EQ(Float(a), 0u);
        EXPECT_TRUE(AtFloatList().empty());
    }
    for (const FrameId text : texts)
        EXPECT_FALSE(FrIsValid(text));
}

} // namespace
