// Name plates made by the in-game view from the agent views' tag records: one or two lines, the
// colours and backdrops the record asks for, the width limit, the distance fade and updates.
#include "AtTestSupport.h"

#include "App/PrApi.h"
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Text/Text.h"
#include "Ui/Game/Labels/At.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

// The text colours a plate's name line was sent since the last call.
std::vector<uint32_t> g_colours;

// Records the colour and then passes every message on, so the line goes on working as it would
// without the spy.
void ColourSpy(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_TEXT_ML_SET_TEXT_COLOR)
        g_colours.push_back(*reinterpret_cast<const uint32_t *>(data));
    FrDefaultProc(msg, data, result);
}

class AtNameTest : public CAtLabelTest {
protected:
    // Child 0 is the name and child 1 the description.
    FrameId Line(AgentId id, uint32_t child) const { return FrGetChild(Plate(id), child); }
    Vec2 SizeOf(FrameId frame) const {
        Vec2 size = {};
        FrGetRect(frame, nullptr, &size, nullptr, nullptr);
        return size;
    }
    // The broadcast gets the address of the caller's record, which need only live through the
    // call.
    void Update(const AvTagRecord & tag) const { FrBroadcastMessage(UI_MSG_AGENT_TAG_UPDATE, &tag, 0); }
    const uint16_t * Name() { return Text(TextEncodeId(3)); }
    const uint16_t * Description() { return Text(TextEncodeId(4)); }

    AgentId A = 0;
};

// Each row builds its own agents and plates, and the loop at the end takes them down again so that
// no plate is left to push the next row's aside.
TEST_F(AtNameTest, RequestsAndFading) {
    struct Case {
        const char *          name;
        std::function<void()> run;
    };
    const uint16_t empty[] = {0};
    const Case cases[] = {
        {"an empty description: one line, the plain backdrop, hits on the whole plate",
         [&] {
             AddAgent(A, {0, 0, 0});
             AvTagRecord tag = Tag(A, Name(), empty);
             // Both lines ask for emphasis, yet with no description to show the plate must keep
             // the single plain backdrop.
             tag.emphasis[0] = tag.emphasis[1] = 1;
             Show(tag);
             Settle();
             // The second line exists even when unused; it is disabled and adds nothing to the
             // height.
             EXPECT_FALSE(FrIsEnabled(Line(A, 1)));
             EXPECT_FLOAT_EQ(SizeOf(Plate(A)).y, SizeOf(Line(A, 0)).y + 1);
             EXPECT_EQ(CtlReadQuadArgb(Plate(A), 0), 0x40000000u);
             const FrRect r = PlateRect(A);
             // One unit inside the top right corner, far from the text's middle, to show that the
             // whole plate takes the hit.
             Down(0, r.x1 - 1, r.y0 + 1);
             Up(0, r.x1 - 1, r.y0 + 1);
             const std::string agent = std::to_string(A);
             EXPECT_EQ(TakeLabelBroadcasts(), (std::vector<std::string>{"lock " + agent, "select 2 " + agent}));
         }},
        {"a name colour with alpha 0 leaves the control's colour",
         [&] {
             AddAgent(A, {0, 0, 0});
             Show(Tag(A, Name()));
             Settle();
             // Attached only after the plate has settled, so the colours sent while it was made
             // are not recorded.
             FrAttachProc(Line(A, 0), ColourSpy, 0);
             g_colours.clear();
             AvTagRecord tag = Tag(A, Name());
             // Red with alpha 0 must send nothing at all; the same red with alpha 0x80 below must
             // arrive unchanged.
             tag.color = 0x00FF0000;
             Update(tag);
             EXPECT_EQ(g_colours, std::vector<uint32_t>{});
             tag.color = 0x80FF0000;
             Update(tag);
             EXPECT_EQ(g_colours, std::vector<uint32_t>{0x80FF0000});
         }},
        {"order key -2 gives the dark backdrop, -3 the light one",
         [&] {
             AddAgent(A, {0, 0, 0});
             // Set 300 units apart so that the two plates do not stack.
             AddAgent(A + 1, {300, 0, 0});
             for (const AgentId id : {A, A + 1}) {
                 AvTagRecord tag = Tag(id, Name(), empty);
                 tag.emphasis[0] = 1;
                 tag.style = id == A ? -2 : -3;
                 Show(tag);
             }
             Settle();
             EXPECT_EQ(CtlReadQuadArgb(Plate(A), 0), 0x80000000u);
             EXPECT_EQ(CtlReadQuadArgb(Plate(A + 1), 0), 0x40000000u);
         }},
        {"a name wider than 400 units stays within 400",
         [&] {
             AddAgent(A, {0, 0, 0});
             const std::wstring wide(300, L'W');
             Show(Tag(A, Text(TextEncodeIdParams(1276, TEXT_PARAM_STR1, wide.c_str(), TEXT_PARAM_END))));
             Settle();
             EXPECT_LE(SizeOf(Line(A, 0)).x, 400.0f);
             // The lower bound shows that the name was really held at the limit and not shrunk or
             // left empty.
             EXPECT_GT(SizeOf(Line(A, 0)).x, 300.0f);
             EXPECT_LE(SizeOf(Plate(A)).x, 402.0f);
         }},
        {"2000 units from the camera: alpha 0.83125; turning preference 60 on: 1.0 at once",
         [&] {
             // From the view's camera down its line of sight.
             const Vec3 eye = {0, -900, -600};
             // The length is about 1081.7, so the steps are 1664.1 in y and 1109.4 in z, which
             // puts the agent near (0, 764.1, 509.4), exactly 2000 from the eye.
             const float length = std::sqrt(900.0f * 900 + 600.0f * 600);
             AddAgent(A, {eye.x, eye.y + 2000 * 900 / length, eye.z + 2000 * 600 / length});
             Show(Tag(A, Name()));
             Settle();
             EXPECT_NEAR(FrGetAlpha(Plate(A)), 0.83125f, 1e-3f);
             // The alpha is read with no frame between, so the plate has to react to the
             // preference itself. Turning it off again below also keeps it from the later rows.
             PrefSetNumber(60, 1);
             EXPECT_EQ(FrGetAlpha(Plate(A)), 1.0f);
             Settle();
             EXPECT_EQ(FrGetAlpha(Plate(A)), 1.0f);
             PrefSetNumber(60, 0);
             EXPECT_NEAR(FrGetAlpha(Plate(A)), 0.83125f, 1e-3f);
         }},
        {"an update without the description: one line again",
         [&] {
             AddAgent(A, {0, 0, 0});
             Show(Tag(A, Name(), Description()));
             Settle();
             EXPECT_TRUE(FrIsEnabled(Line(A, 1)));
             // Kept from before the update, because the plate shrinks in place and the old height
             // cannot be read afterwards.
             const float twoLines = SizeOf(Plate(A)).y;
             Update(Tag(A, Name()));
             Settle();
             EXPECT_FALSE(FrIsEnabled(Line(A, 1)));
             EXPECT_FLOAT_EQ(SizeOf(Plate(A)).y, SizeOf(Line(A, 0)).y + 1);
             EXPECT_LT(SizeOf(Plate(A)).y, twoLines);
         }},
        {"a view out of reach of any distance: the far alpha",
         [&] {
             CAtTestView * view = AddAgent(A, {0, 0, 0});
             Show(Tag(A, Name()));
             Settle();
             // Comparisons with NaN are false, so a fade that only tested for near and far could
             // fall through; the far value, 0.55, must come out.
             view->position = {NAN, 0, 0};
             Settle();
             EXPECT_FLOAT_EQ(FrGetAlpha(Plate(A)), 0.55f);
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Ids step by 10, which leaves room for a row's second agent: the backdrop row uses 30 and
        // 31.
        A = 10 * uint32_t(&c - cases) + 10;
        c.run();
        // Walks a copy of the list, so removing agents cannot disturb the loop.
        for (CAtTestView * view : std::vector<CAtTestView *>(m_views)) {
            const uint32_t agent = view->agent;
            FrBroadcastMessage(UI_MSG_AGENT_TAG_HIDE, &agent, 0);
            RemoveAgent(agent);
        }
        Frame();
        // Drops what this row's clicks and removals reported, so the next row's comparison starts
        // from nothing.
        TakeLabelBroadcasts();
    }
}

} // namespace
