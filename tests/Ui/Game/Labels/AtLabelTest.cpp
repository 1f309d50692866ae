// The label base over name plates of test agent views, under the camera the in-game view draws
// with: hiding off the view, stacking, the horizontal clamp, and where clicks go.
#include "AtTestSupport.h"

#include "Base/rtl/Log.h"
#include "Text/Text.h"
#include "Ui/Game/Labels/At.h"

#include <functional>

namespace {

class AtLabelTest : public CAtLabelTest {
protected:
    void SetUp() override {
        CAtLabelTest::SetUp();
        m_capture = LogCaptureOpen(false);
    }
    void TearDown() override {
        LogCaptureClose(m_capture);
        CAtLabelTest::TearDown();
    }
    // The plate's name line's height (child 0 as laid out).
    float LineHeight(AgentId id) const {
        Vec2 size = {};
        FrGetRect(FrGetChild(Plate(id), 0), nullptr, &size, nullptr, nullptr);
        return size.y;
    }
    // Whether the view took a click on the world since the last call.
    bool WorldClicked() {
        bool clicked = false;
        uint32_t level = 0;
        while (const wchar_t * line = LogCaptureNext(m_capture, &level))
            clicked |= level == 0 && std::wstring(line).rfind(L"Game view click", 0) == 0;
        return clicked;
    }
    void Click(float x, float y) {
        Down(0, x, y);
        Up(0, x, y);
        Frame();
    }
    // World x (on the line y = 0, z = 0) of the point whose anchor x is `x`.
    float WorldX(float x) const {
        Vec2 a = {}, b = {};
        EXPECT_TRUE(Project({0, 0, 2}, &a));
        EXPECT_TRUE(Project({100, 0, 2}, &b));
        return 100 * (x - a.x) / (b.x - a.x);
    }
    const uint16_t * Name() { return Text(TextEncodeId(3)); }

    LogCapture * m_capture = nullptr;
    // Each case's agents: the agent model keeps a removed agent's id for a while.
    AgentId A = 0, B = 0, C = 0;
};

TEST_F(AtLabelTest, PlacementStackingAndClicks) {
    struct Case {
        const char *                        name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"behind the camera: disabled at once, enabled at the new place when back in view",
         [this] {
             CAtTestView * view = AddAgent(A, {0, 0, 0});
             Show(Tag(A, Name()));
             Settle();
             EXPECT_TRUE(FrIsEnabled(Plate(A)));
             view->position = {0, -2000, 0};
             Frame();
             EXPECT_FALSE(FrIsEnabled(Plate(A)));
             view->position = {150, 0, 0};
             Frame();
             EXPECT_TRUE(FrIsEnabled(Plate(A)));
             Frame();
             Vec2 anchor = {};
             ASSERT_TRUE(Project({150, 0, 2}, &anchor));
             const FrRect r = PlateRect(A);
             // One line: the box is the line plus 3, the frame the line plus 2 across and 1 down.
             EXPECT_NEAR((r.x0 + r.x1) / 2, anchor.x - 0.5f, 0.05f);
             EXPECT_NEAR((r.y0 + r.y1) / 2, anchor.y - 2.0f, 0.05f);
         }},
        {"two plates on one spot: the later sits exactly on top of the earlier",
         [this] {
             AddAgent(A, {0, 0, 0});
             AddAgent(B, {0, 0, 0});
             Show(Tag(A, Name()));
             Show(Tag(B, Name()));
             Settle();
             const FrRect a = PlateRect(A), b = PlateRect(B);
             EXPECT_EQ(b.x0, a.x0);
             EXPECT_FLOAT_EQ(b.y0, a.y0 + LineHeight(A) + 3);
         }},
        {"three on one spot: stacked without gaps, the third pushed again past the second",
         [this] {
             for (AgentId id : {C, A, B})
                 AddAgent(id, {0, 0, 0});
             for (AgentId id : {C, A, B})
                 Show(Tag(id, Name()));
             Settle();
             const float step = LineHeight(A) + 3;
             EXPECT_FLOAT_EQ(PlateRect(A).y0, PlateRect(C).y0 + step);
             EXPECT_FLOAT_EQ(PlateRect(B).y0, PlateRect(C).y0 + 2 * step);
         }},
        {"the right edge ends 1 inside the view, the left starts at 1",
         [this] {
             AddAgent(A, {WorldX(1022), 0, 0});
             AddAgent(B, {WorldX(2), 0, 0});
             Show(Tag(A, Name()));
             Show(Tag(B, Name()));
             Settle();
             const FrRect right = PlateRect(A), left = PlateRect(B);
             // The box is one wider than the frame.
             EXPECT_FLOAT_EQ(right.x1 + 1, 1023.0f);
             EXPECT_FLOAT_EQ(left.x0, 1.0f);
         }},
        {"no vertical clamp at the top of the view",
         [this] {
             // Straight above the target on the screen: up the view's up direction.
             Vec3 at = {0, 0, 0};
             Vec2 anchor = {};
             for (float k = 0; k < 2000 && Project({at.x, at.y, at.z + 2}, &anchor) && anchor.y < 766; k += 1)
                 at = {0, k * 0.5547f, -k * 0.83205f};
             ASSERT_TRUE(Project({at.x, at.y, at.z + 2}, &anchor));
             AddAgent(A, at);
             Show(Tag(A, Name()));
             Settle();
             const FrRect r = PlateRect(A);
             EXPECT_GT(r.y1, 768.0f);
             EXPECT_NEAR((r.y0 + r.y1) / 2, anchor.y - 2.0f, 0.05f);
         }},
        {"without the clickable flag a click goes through to the world",
         [this] {
             AddAgent(A, {0, 0, 0});
             Show(Tag(A, Name()));
             Settle();
             WorldClicked();
             const FrRect r = PlateRect(A);
             Click((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
             EXPECT_TRUE(WorldClicked());
             // The world's pick of the agent under the click selects it, as a world click does.
             EXPECT_EQ(TakeLabelBroadcasts(), std::vector<std::string>{"select 2 " + std::to_string(A)});
         }},
        {"with a description only the name's band selects",
         [this] {
             AddAgent(A, {0, 0, 0});
             AvTagRecord tag = Tag(A, Name(), Text(TextEncodeId(4)));
             tag.emphasis[1] = 1;
             Show(tag);
             Settle();
             WorldClicked();
             TakeLabelBroadcasts();
             const FrRect r = PlateRect(A);
             // The description takes no hits: the click is the world's.
             Click((r.x0 + r.x1) / 2, r.y0 + 2);
             EXPECT_EQ(TakeLabelBroadcasts(), std::vector<std::string>{});
             EXPECT_TRUE(WorldClicked());
             // The name's band: the pointer entering reports the agent, the press selects it.
             Click(r.x0 + 3, r.y1 - 3);
             const std::string agent = std::to_string(A);
             EXPECT_EQ(TakeLabelBroadcasts(), (std::vector<std::string>{"lock " + agent, "select 2 " + agent}));
             EXPECT_FALSE(WorldClicked());
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        A = 10 * uint32_t(&c - cases) + 10;
        B = A + 1;
        C = A + 2;
        c.run();
        for (CAtTestView * view : std::vector<CAtTestView *>(m_views)) {
            const uint32_t agent = view->agent;
            FrBroadcastMessage(UI_MSG_AGENT_TAG_HIDE, &agent, 0);
            RemoveAgent(agent);
        }
        Frame();
        TakeLabelBroadcasts();
    }
}

} // namespace
