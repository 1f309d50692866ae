// The scrolling view over a content of a chosen size, driven by raised mouse events and UI
// frames: bars made and removed by layout, paging, the wheel, alignment, pass-through and
// make-visible.
#include "Engine/Controls/CtlScrollSupport.h"
#include "Engine/Controls/Ctl.h"

namespace {

using Lines = std::vector<std::string>;

class CtlView : public CCtlScrollTest {
protected:
    // A view under the host at its origin with the logging skins, laid out once.
    FrameId View(uint32_t style, Vec2 size, Vec2 content) {
        m_content = content;
        if (!m_host)
            Host();
        const CtlViewChildDesc desc{0, CtlTestContentProc, reinterpret_cast<uintptr_t>(&m_content)};
        m_view = FrCreate(m_host, style, 1, CtlViewProc, reinterpret_cast<uintptr_t>(&desc), nullptr);
        FrAttachProc(m_view, CtlTestViewSkinProc, 0);
        FrSetPosition(m_view, {0, 0}, size);
        Frame(16);
        m_bar = VBar();
        return m_view;
    }
    FrameId VBar() const { return FrGetChild(m_view, CTL_VIEW_CHILD_VBAR); }
    FrameId HBar() const { return FrGetChild(m_view, CTL_VIEW_CHILD_HBAR); }
    FrameId Content() const { return CtlViewGetContent(m_view); }
    // The content's new size, as a content tells the framework.
    void Resize(Vec2 size) {
        m_content = size;
        FrContentSizeChanged(Content());
        Frame(16);
    }
    // Where the content's upper edge is on the screen.
    float ContentTop() const {
        Vec2 size;
        FrGetRect(Content(), nullptr, &size, nullptr, nullptr);
        return FrMapPoint(Content(), {0, size.y}, 0).y;
    }
    Vec2 RectOf(FrameId frame, Vec2 * position = nullptr) const {
        Vec2 size;
        FrGetRect(frame, position, &size, nullptr, nullptr);
        return size;
    }

    FrameId m_view = 0;
    Vec2    m_content{};
};

// Room is measured with a tenth of a unit to spare.
TEST_F(CtlView, BarOnlyWhenTheContentIsTallerThanTheRoomByMoreThanATenth) {
    struct Case {
        float height;
        bool  bar;
    };
    for (const Case c : {Case{100.05f, false}, Case{99.8f, true}, Case{100, false}, Case{99.95f, false}}) {
        SCOPED_TRACE(c.height);
        TearDown();
        SetUp();
        m_host = 0;
        View(CTL_VIEW_VBAR_RIGHT, {200, c.height}, {100, 100});
        EXPECT_EQ(VBar() != 0, c.bar);
    }
    // Kept bars exist also when everything fits.
    View(CTL_VIEW_VBAR_RIGHT | CTL_VIEW_KEEP_BARS, {200, 300}, {100, 100});
    EXPECT_NE(VBar(), 0u);
}

// A vertical bar of 12 at the right, 4 units of gap; page 200, range 0-1000; a track click
// below the thumb scrolls by the page less one step over a quarter second.
TEST_F(CtlView, TrackClickPagesSmoothly) {
    View(CTL_VIEW_VBAR_RIGHT, {200, 200}, {100, 1000});
    ASSERT_NE(m_bar, 0u);
    Vec2 position;
    EXPECT_EQ(RectOf(m_bar, &position).x, 12);
    EXPECT_EQ(position.x, 188);
    EXPECT_EQ(RectOf(FrGetChild(m_view, CTL_VIEW_CHILD_VIEWPORT)).x, 184);
    CtlViewScrollInfo info{};
    CtlViewGetVScroll(m_view, &info);
    EXPECT_EQ(info.page, 200u);
    EXPECT_EQ(info.max, 1000);
    EXPECT_EQ(ContentTop(), 300) << "the content's top at the view's top";
    EXPECT_EQ(Steps({"down 0 194 50", "up 0 194 50", "tick 50", "tick 75", "tick 125", "tick 50", "pos"}),
              (Lines{"bar 3 8 0", "bar 3 10 60", "bar 3 10 126", "bar 3 10 168", "pos 168"}));
    EXPECT_EQ(ContentTop(), 468);
    // And back above the thumb.
    EXPECT_EQ(Steps({"down 0 194 180", "up 0 194 180", "tick 300", "pos"}), (Lines{"bar 3 9 0", "bar 3 10 0", "pos 0"}));
    EXPECT_EQ(ContentTop(), 300);
}

TEST_F(CtlView, WheelScrollsByTheStep) {
    View(CTL_VIEW_VBAR_RIGHT, {200, 200}, {100, 1000});
    EXPECT_EQ(Steps({"wheel -120 50 100", "tick 300", "pos", "wheel 240 50 100", "tick 300", "pos"}),
              (Lines{"bar 3 10 32", "pos 32", "bar 3 10 0", "pos 0"}));
    CtlViewSetScrollStep(m_view, 10);
    EXPECT_EQ(Steps({"wheel -1 50 100", "tick 300", "pos"}), (Lines{"bar 3 10 10", "pos 10"}));

    // Only a horizontal bar: the wheel moves it.
    TearDown();
    SetUp();
    m_host = 0;
    View(CTL_VIEW_HBAR_BOTTOM | CTL_VIEW_BOTTOM, {300, 100}, {1000, 50});
    ASSERT_EQ(VBar(), 0u);
    m_bar = HBar();
    ASSERT_NE(m_bar, 0u);
    EXPECT_EQ(Steps({"wheel -120 50 80", "tick 300", "pos"}), (Lines{"bar 2 10 32", "pos 32"}));
    Vec2 position;
    FrGetRect(Content(), &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(FrMapPoint(Content(), {0, 0}, 0).x, 100 - 32);
}

// Without 0x80000 a bar goes when the content fits and comes back afresh at position 0.
TEST_F(CtlView, BarRemovedAndMadeAgainAtZero) {
    View(CTL_VIEW_VBAR_RIGHT, {200, 200}, {100, 1000});
    CtlViewSetScrollPos(m_view, 300);
    EXPECT_EQ(Steps({"pos"}), Lines{"pos 300"});
    Notes().clear();
    Resize({100, 150});
    EXPECT_EQ(VBar(), 0u);
    EXPECT_EQ(RectOf(FrGetChild(m_view, CTL_VIEW_CHILD_VIEWPORT)).x, 200) << "the bar's room is given back";
    EXPECT_EQ(ContentTop(), 300);
    Resize({100, 1000});
    m_bar = VBar();
    ASSERT_NE(m_bar, 0u);
    EXPECT_EQ(Steps({"pos"}), Lines{"pos 0"});
    EXPECT_EQ(ContentTop(), 300);
    // The host heard of both size changes (the width follows the narrower room).
    CtlViewScrollInfo info{};
    CtlViewGetVScroll(m_view, &info);
    EXPECT_EQ(info.max, 1000);
}

TEST_F(CtlView, SizeChangeNotification) {
    View(CTL_VIEW_VBAR_RIGHT, {200, 200}, {100, 1000});
    Notes().clear();
    Resize({100, 150});
    Resize({100, 150});
    Resize({100, 1000});
    EXPECT_EQ(Notes(), (Lines{"size 100 150", "size 100 1000"}));
}

// Content shorter than the room: at the top, or at the bottom with 0x2000.
TEST_F(CtlView, ShortContentAtTheTopOrBottom) {
    for (const uint32_t bottom : {0u, CTL_VIEW_BOTTOM}) {
        TearDown();
        SetUp();
        m_host = 0;
        View(CTL_VIEW_VBAR_RIGHT | bottom, {200, 200}, {100, 30});
        Vec2 position;
        FrGetRect(Content(), &position, nullptr, nullptr, nullptr);
        EXPECT_EQ(position.y, bottom ? 0 : 170);
    }
    // Narrow content at the right with 0x4000.
    View(CTL_VIEW_VBAR_RIGHT | CTL_VIEW_RIGHT, {200, 200}, {100, 30});
    Vec2 position;
    FrGetRect(Content(), &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(position.x, 100);
}

// Commands the view does not know reach the content; the content's notifications reach the
// host, the header's do not.
TEST_F(CtlView, ContentStandsBehindTheView) {
    View(CTL_VIEW_VBAR_RIGHT, {200, 200}, {100, 1000});
    Notes().clear();
    FrSendMessage(m_view, 0x1234, 7, 0);
    FrSendMessage(m_view, 80, 9, 0);
    FrNotifyParent(Content(), 6, 5, 0);
    Vec2 header{100, 20};
    CtlViewSetHeader(m_view, 0, CtlTestContentProc, reinterpret_cast<uintptr_t>(&header));
    const FrameId made = CtlViewGetHeader(m_view);
    ASSERT_NE(made, 0u);
    FrNotifyParent(made, 6, 9, 0);
    EXPECT_EQ(Notes(), (Lines{"cmd 4660 7", "cmd 80 9", "6 5"}));

    // The header takes its height from the top; hidden it takes none.
    Frame(16);
    EXPECT_EQ(RectOf(FrGetChild(m_view, CTL_VIEW_CHILD_VIEWPORT)).y, 180);
    Vec2 position;
    EXPECT_EQ(RectOf(made, &position).x, 184);
    EXPECT_EQ(position.y, 180);
    CtlViewShowHeader(m_view, 0);
    Frame(16);
    EXPECT_EQ(RectOf(FrGetChild(m_view, CTL_VIEW_CHILD_VIEWPORT)).y, 200);
    // A new content replaces the old.
    const FrameId old = Content();
    Vec2 other{50, 50};
    CtlViewSetContent(m_view, 0, CtlTestContentProc, reinterpret_cast<uintptr_t>(&other));
    EXPECT_NE(Content(), old);
    Frame(16);
    EXPECT_EQ(VBar(), 0u);
}

// Hidden bars are still placed and keep their room; the view then takes no wheel.
TEST_F(CtlView, HiddenBarsStillPlaced) {
    View(CTL_VIEW_VBAR_RIGHT, {200, 200}, {100, 1000});
    CtlViewShowBars(m_view, 0);
    Frame(16);
    ASSERT_EQ(VBar(), m_bar);
    EXPECT_FALSE(FrIsVisible(m_bar));
    EXPECT_EQ(RectOf(FrGetChild(m_view, CTL_VIEW_CHILD_VIEWPORT)).x, 184);
    EXPECT_EQ(Steps({"wheel -120 50 100", "tick 300", "pos"}), (Lines{"pos 0"}));
    CtlViewShowBars(m_view, 1);
    Frame(16);
    EXPECT_TRUE(FrIsVisible(m_bar));
    EXPECT_EQ(Steps({"wheel -120 50 100", "tick 300", "pos"}), (Lines{"bar 3 10 32", "pos 32"}));
}

// Content y grows upwards, positions downwards: the top 200 of 1000 show at position 0.
TEST_F(CtlView, MakeVisible) {
    View(CTL_VIEW_VBAR_RIGHT, {200, 200}, {100, 1000});
    Notes().clear();
    const FrRect inView{0, 900, 50, 950}, below{0, 100, 50, 150}, whole{0, 0, 50, 1000};
    CtlViewEnsureVisible(m_view, &inView);
    EXPECT_EQ(Notes(), Lines{}) << "nothing sent for a visible rectangle";
    CtlViewEnsureVisible(m_view, &below);
    EXPECT_EQ(Steps({"pos", "tick 16"}), Lines{"pos 700"}) << "the view scrolls at once";
    EXPECT_EQ(ContentTop(), 1000);
    Notes().clear();
    CtlViewEnsureVisible(m_view, &whole);
    EXPECT_EQ(Notes(), Lines{}) << "larger than the room on both sides";
    CtlViewSetScrollPos(m_view, 0);
    CtlViewEnsureVisible(m_view, &below);
    EXPECT_EQ(Notes(), Lines{"bar 3 10 700"});
}

} // namespace
