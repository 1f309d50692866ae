// Tests of the Text folder: the product's texts, links, tooltips and hints.
// The tooltip and hint frames inside an event context: the close square's hit test, its cells
// under a pointer moved and pressed as the event system raises it, the close on release, the tint
// and the borders by flags.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Text/UiCtlTip.h"

#include <cstdio>

namespace {

std::vector<UiArtDrawn> g_art;

void Record(const UiArtDrawn & drawn) {
    g_art.push_back(drawn);
}

// Frames at (100, 100) of 200 x 100.
constexpr float X = 100, Y = 100, W = 200, H = 100;

class UiCtlTipTest : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        g_art.clear();
        UiArtTestSetDrawHook(Record);
    }
    void TearDown() override {
        UiArtTestSetDrawHook(nullptr);
        CCtlKeyTest::TearDown();
    }

    FrameId Framed(char name, FrameProc proc, uint32_t flags) {
        const FrameId frame = Make({name, 0, X, Y, W, H});
        FrAttachProc(frame, proc, flags);
        IFrame::LayoutPass();
        return frame;
    }

    static uint32_t HitAt(FrameId frame, float x, float y) {
        uint32_t code = FR_HIT_CLIENT;
        const FrHitRecord record{x, y, W, H, &code};
        FrMsgSendInternal(FrMsgGetFrame(frame), FR_MSG_HIT_TEST, reinterpret_cast<uintptr_t>(&record), 0);
        return code;
    }

    // The art of one content update after the frame was invalidated.
    static std::vector<UiArtDrawn> Redraw(FrameId frame) {
        IFrame::ContentUpdate(0);
        g_art.clear();
        FrInvalidate(frame);
        IFrame::ContentUpdate(0);
        return g_art;
    }

    // The art files and cells drawn, as "kFILE" or "cFILE:CELL".
    static std::vector<std::string> Names(const std::vector<UiArtDrawn> & art) {
        std::vector<std::string> names;
        for (const UiArtDrawn & d : art) {
            char name[32];
            if (d.kind == 'c')
                std::snprintf(name, sizeof(name), "c%u:%u", unsigned(d.file), unsigned(d.cell));
            else
                std::snprintf(name, sizeof(name), "%c%u", d.kind, unsigned(d.file));
            names.emplace_back(name);
        }
        return names;
    }

    static size_t Models(FrameId frame, uint32_t layer) {
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(frame), layer, &models);
        return models.size();
    }

    static std::vector<float> Margins(FrameId frame) {
        const FrMargins m = FrGetMargins(frame);
        return {m.left, m.lower, m.right, m.upper};
    }
};

// The square {w - 20, h - 20, w - 4, h - 4} of a tip and {w - 18, h - 26, w - 2, h - 10} of a
// hint, and a unit outside each edge.
TEST_F(UiCtlTipTest, CloseSquareHitTest) {
    const struct {
        FrameProc proc;
        uint32_t  flags;
        FrRect    square;
    } frames[] = {{UiCtlTipProc, UI_TIP_CLOSE_BUTTON, {W - 20, H - 20, W - 4, H - 4}},
                  {UiCtlHintProc, UI_HINT_CLOSE_BUTTON, {W - 18, H - 26, W - 2, H - 10}},
                  {UiCtlHintProc, UI_HINT_CLOSE_BUTTON | UI_HINT_VARIANT_B, {W - 18, H - 26, W - 2, H - 10}}};
    char name = 'a';
    for (const auto & f : frames) {
        const FrameId frame = Framed(name++, f.proc, f.flags);
        const FrRect & s = f.square;
        const float mx = (s.x0 + s.x1) / 2, my = (s.y0 + s.y1) / 2;
        const struct {
            float    x, y;
            uint32_t code;
        } points[] = {{s.x0, s.y0, FR_HIT_CLOSE},           {s.x1 - 0.5f, s.y1 - 0.5f, FR_HIT_CLOSE},
                      {mx, my, FR_HIT_CLOSE},               {s.x0 - 1, my, FR_HIT_CLIENT},
                      {s.x1, my, FR_HIT_CLIENT},            {mx, s.y0 - 1, FR_HIT_CLIENT},
                      {mx, s.y1, FR_HIT_CLIENT}};
        for (const auto & p : points)
            EXPECT_EQ(HitAt(frame, p.x, p.y), p.code) << name << " at " << p.x << ", " << p.y;
    }
    // Without a close button no part answers: the point stays in the client area.
    EXPECT_EQ(HitAt(Framed('x', UiCtlTipProc, 0), W - 12, H - 12), FR_HIT_CLIENT);
    EXPECT_EQ(HitAt(Framed('y', UiCtlHintProc, UI_HINT_VARIANT_A), W - 10, H - 18), FR_HIT_CLIENT);
}

// Cells 0 at rest, 1 under the pointer, 2 pressed; the release closes the tip.
TEST_F(UiCtlTipTest, CloseCellsByHoverAndPress) {
    const FrameId tip = Framed('t', UiCtlTipProc, UI_TIP_CLOSE_BUTTON);
    auto cell = [&](const std::string & step) {
        if (!step.empty())
            Run(step);
        IFrame::ContentUpdate(0);
        std::vector<UiArtDrawn> cells;
        for (const UiArtDrawn & d : Redraw(tip)) {
            if (d.kind == 'c')
                cells.push_back(d);
        }
        for (const UiArtDrawn & d : cells) {
            EXPECT_EQ(d.layer, 2u);
            EXPECT_FLOAT_EQ(d.rect.x1 - d.rect.x0, 16);
        }
        return Names(cells);
    };
    static_assert(UI_ART_DLG_CLOSE == 134733);
    EXPECT_EQ(cell("move 150 150"), std::vector<std::string>{"c134733:0"});
    EXPECT_EQ(cell("move 288 188"), std::vector<std::string>{"c134733:1"});
    EXPECT_EQ(cell("down 0 288 188"), std::vector<std::string>{"c134733:2"});
    Run("up 0 288 188");
    EXPECT_FALSE(FrIsValid(tip) && !FrIsDestroying(tip));
}

// Alpha 0: no fill and the plain border; a tint: the fill and the tinted border.
TEST_F(UiCtlTipTest, TintFillAndBorder) {
    const FrameId tip = Framed('t', UiCtlTipProc, 0);
    const struct {
        uint32_t tint;
        size_t   fills;
        const char * border;
    } steps[] = {{0, 0, "f143005"}, {0x00ff0000, 0, "f143005"}, {0x80204060, 1, "f284000"}, {0, 0, "f143005"}};
    for (const auto & s : steps) {
        FrSendMessage(tip, UI_TIP_SET_TINT, reinterpret_cast<uintptr_t>(&s.tint), 0);
        EXPECT_EQ(Names(Redraw(tip)), std::vector<std::string>{s.border}) << std::hex << s.tint;
        EXPECT_EQ(Models(tip, 0), s.fills) << std::hex << s.tint;
    }
    EXPECT_EQ(Margins(tip), (std::vector<float>{7, 9, 7, 9}));
    EXPECT_EQ(Margins(Framed('c', UiCtlTipProc, UI_TIP_CLOSE_BUTTON)), (std::vector<float>{7, 9, 7, 20}));
}

TEST_F(UiCtlTipTest, HintBordersAndCloseListsByVariant) {
    const struct {
        uint32_t                 flags;
        std::vector<std::string> art;
        std::vector<float>       margins;
    } cases[] = {
        {0, {"f151817"}, {10, 12, 10, 12}},
        {UI_HINT_CLOSE_BUTTON, {"f151817", "c151818:0"}, {10, 12, 10, 26}},
        {UI_HINT_CLOSE_BUTTON | UI_HINT_VARIANT_A, {"f151819", "c151820:0"}, {10, 12, 10, 26}},
        {UI_HINT_CLOSE_BUTTON | UI_HINT_VARIANT_B, {"f344369", "c151820:0"}, {10, 12, 10, 26}},
    };
    char name = 'a';
    for (const auto & c : cases) {
        const FrameId hint = Framed(name++, UiCtlHintProc, c.flags);
        EXPECT_EQ(Names(Redraw(hint)), c.art) << c.flags;
        EXPECT_EQ(Margins(hint), c.margins) << c.flags;
        FrDestroy(hint);
    }
    // Lit while the pointer is over the close button or presses it.
    const FrameId hint = Framed('h', UiCtlHintProc, UI_HINT_CLOSE_BUTTON);
    RunAll({"move 290 180"});
    EXPECT_EQ(Names(Redraw(hint)), (std::vector<std::string>{"f151817", "c151818:1"}));
    RunAll({"down 0 290 180"});
    EXPECT_EQ(Names(Redraw(hint)), (std::vector<std::string>{"f151817", "c151818:1"}));
}

} // namespace
