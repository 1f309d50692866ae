// The product skins of views, scroll bars, lists, drop lists, tab pages, links and expand
// buttons on the recording device: the art file and cell each draws in each state of its engine
// control, driven by raised mouse events, the row colours the list draws with, the metrics, and
// the links' captions and pages.
#include "Engine/Controls/CtlListSupport.h"
#include "Base/rtl/Url.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Support/TestAssert.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Buttons/UiCtlBtnExpand.h"
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Ui/Controls/Text/UiCtlUrl.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cstring>
#include <map>

namespace {

// Filled by the draw hook and emptied by Redraw before the update it captures. It keeps the last
// redraw after Redraw has returned a copy.
std::vector<UiArtDrawn>       g_drawn;
std::vector<std::string>      g_opened;
std::map<uint32_t, uint32_t>  g_rowColors;  // message 89-91: the colour the list was handed

// Art only: the rows' texts are seen by RowProbeProc.
void Record(const UiArtDrawn & drawn) {
    if (drawn.kind != 'x')
        g_drawn.push_back(drawn);
}

// Stands for the root frame: keeps the addresses it is asked to open.
void OpenerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The address is copied into a string, so it can be compared after the message and its buffer
    // are gone.
    if (msg->message == UI_MSG_OPEN_URL)
        g_opened.push_back(reinterpret_cast<const char *>(data));
    FrDefaultProc(msg, data, result);
}

// Between the engine list and the skin: what the skin hands the list to draw.
void RowProbeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Relies on the three draw messages having consecutive numbers, with CTL_LIST_DRAW_TEXT first
    // and CTL_LIST_DRAW_SELECTED last.
    if (msg->message >= CTL_LIST_DRAW_TEXT && msg->message <= CTL_LIST_DRAW_SELECTED) {
        const auto & text = *reinterpret_cast<const FrTextDraw *>(data);
        // One colour per message: a later row of the same kind replaces the earlier one.
        g_rowColors[msg->message] = text.color;
        EXPECT_TRUE(text.drawFlags & 0x10);
    }
    // Passed on so the engine list still draws the row. The probe changes nothing.
    FrDefaultProc(msg, data, result);
}

// Row left, tab gap, page gap, tab height, least tab width.
std::vector<float> Sizes(const CtlPageMetrics & m) {
    return {m.rowLeft, m.tabGap, m.pageGap, m.tabHeight, m.minTabWidth};
}

// A test places a control under the host, brings it into a state with Enter, and reads the draws
// that Redraw returns. Enter can leave a button down, so a test that presses has to release before
// it moves on to the next case.
class UiCtlSkins : public CCtlListTest {
protected:
    void SetUp() override {
        CCtlListTest::SetUp();
        g_drawn.clear();
        g_opened.clear();
        g_rowColors.clear();
        UiArtTestSetDrawHook(Record);
    }
    void TearDown() override {
        // Taken off before the base fixture comes down, so draws during the teardown are not
        // recorded.
        UiArtTestSetDrawHook(nullptr);
        CCtlListTest::TearDown();
    }

    // Takes corners, not a size: {10, 10, 210, 110} makes a frame of 200 x 100. It runs one UI
    // frame, so layout is done on return. The default child id 2 leaves 1 to the tests' lists.
    FrameId Place(FrameProc proc, uint32_t style, FrRect place, uintptr_t param = 0, uint32_t childId = 2) {
        const FrameId frame = FrCreate(m_host, style, childId, proc, param, nullptr);
        FrSetPosition(frame, {place.x0, place.y0}, {place.x1 - place.x0, place.y1 - place.y0});
        Frame(16);
        return frame;
    }

    // The draws of one UI frame after the frame and its descendants were invalidated.
    std::vector<UiArtDrawn> Redraw(FrameId frame) {
        // Lets pending changes draw first. Without it their draws would mix with those of the
        // forced redraw.
        Frame(16);
        g_drawn.clear();
        FrInvalidate(frame);
        // Goes through the direct children, from the first to the next in turn, so parts such as a
        // pop-up or a scroll bar are drawn in the same update.
        for (FrameId child = FrGetRelative(frame, 1, 0); child; child = FrGetRelative(frame, 5, child))
            FrInvalidate(child);
        Frame(16);
        return g_drawn;
    }

    // Host coordinates of a point relative to a frame's lower-left corner.
    static Vec2 At(FrameId frame, Vec2 offset) {
        Vec2 position, size;
        FrGetRect(frame, &position, &size, nullptr, nullptr);
        return {position.x + offset.x, position.y + offset.y};
    }
    // Points are in host coordinates, and the raised events lie 100 further along both axes. A
    // host point of (20, 15) is raised at (120, 115).
    void Press(Vec2 p) { Down(0, p.x + 100, p.y + 100); }
    void Release(Vec2 p) { Up(0, p.x + 100, p.y + 100); }
    void Hover(Vec2 p) { Move(p.x + 100, p.y + 100); }
    // Raised without the 100 offset, so it lies outside the host and leaves whatever was hovered.
    void Away() { Move(5, 5); }

    // Puts the frame into a state: disabled, focused, under the pointer at `point`, pressed there.
    void Enter(FrameId frame, Vec2 point, bool hovered, bool pressed, bool disabled, bool focused) {
        // Disabling comes first, so the pointer meets a frame that is already disabled. The order
        // matters for cases that both disable and hover.
        if (disabled)
            FrEnable(frame, 0);
        if (focused)
            FrSetFocus(frame);
        // A press is always preceded by a move to the same point, so a pressed control is hovered
        // too, even where the case says hovered is false.
        if (hovered || pressed)
            Hover(point);
        if (pressed)
            Press(point);
    }

    // Keeps the order of drawing, so an index into the result is still a place in the draw
    // sequence.
    static std::vector<UiArtDrawn> Of(const std::vector<UiArtDrawn> & drawn, char kind) {
        std::vector<UiArtDrawn> out;
        for (const UiArtDrawn & d : drawn) {
            if (d.kind == kind)
                out.push_back(d);
        }
        return out;
    }
    static std::vector<uint32_t> Files(const std::vector<UiArtDrawn> & drawn) {
        std::vector<uint32_t> files;
        for (const UiArtDrawn & d : drawn)
            files.push_back(d.file);
        return files;
    }
};

// Arrow cells by the part held (forward: the lower or right end), tracks and thumbs by direction.
TEST_F(UiCtlSkins, ScrollBarPartsByState) {
    // Hovering and disabling are expected to give the cells of the bar at rest. A held arrow
    // changes its own cell and leaves the other alone.
    const struct {
        const char * name;
        bool         horizontal;
        int          held;  // 0 none, 1 forward, 2 back
        bool         hovered, disabled;
        uint32_t     forward, back;
    } cases[] = {
        {"rest", false, 0, false, false, UI_SCROLL_ARROW_FORWARD, UI_SCROLL_ARROW_BACK},
        {"hovered", false, 0, true, false, UI_SCROLL_ARROW_FORWARD, UI_SCROLL_ARROW_BACK},
        {"forward held", false, 1, false, false, UI_SCROLL_ARROW_FORWARD_HELD, UI_SCROLL_ARROW_BACK},
        {"back held", false, 2, false, false, UI_SCROLL_ARROW_FORWARD, UI_SCROLL_ARROW_BACK_HELD},
        {"disabled", false, 0, false, true, UI_SCROLL_ARROW_FORWARD, UI_SCROLL_ARROW_BACK},
        {"horizontal rest", true, 0, false, false, UI_SCROLL_ARROW_FORWARD, UI_SCROLL_ARROW_BACK},
        {"horizontal forward held", true, 1, false, false, UI_SCROLL_ARROW_FORWARD_HELD, UI_SCROLL_ARROW_BACK},
        {"horizontal back held", true, 2, false, false, UI_SCROLL_ARROW_FORWARD, UI_SCROLL_ARROW_BACK_HELD},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 size = c.horizontal ? Vec2{200, 16} : Vec2{16, 200};
        const FrameId bar = Place(UiCtlScrollProc, c.horizontal ? CTL_SCROLL_HORIZONTAL : 0,
                                  {10, 10, 10 + size.x, 10 + size.y});
        Setup(bar, 0, 100, 10, 50);
        const Vec2 measured = FrMeasure(bar, {0, 0});
        EXPECT_EQ(c.horizontal ? measured.y : measured.x, 16) << "thickness";
        // Centres of the two 16-unit arrow cells. For a bar 200 long, forward is (192, 8) when
        // horizontal and (8, 8) when vertical. Since y grows upwards, the lower end is the one
        // near 0.
        const Vec2 forward = At(bar, c.horizontal ? Vec2{size.x - 8, 8} : Vec2{8, 8});
        const Vec2 back = At(bar, c.horizontal ? Vec2{8, 8} : Vec2{8, size.y - 8});
        Enter(bar, c.held == 2 ? back : forward, c.hovered, c.held != 0, c.disabled, false);
        const std::vector<UiArtDrawn> drawn = Redraw(bar);
        const std::vector<UiArtDrawn> cells = Of(drawn, 'c');
        ASSERT_EQ(cells.size(), 2u);
        for (const UiArtDrawn & cell : cells) {
            EXPECT_EQ(cell.file, c.horizontal ? UI_ART_SCROLL_ARROWS_H : UI_ART_SCROLL_ARROWS_V);
            EXPECT_EQ(cell.layer, uint32_t(CTL_SCROLL_TRACK_LAYER));
            // Tells the two cells apart by where they were drawn, not by draw order. On a bar 200
            // long one cell starts at 0 and the other at 184, so 100 divides them in both
            // directions.
            const bool isForward = c.horizontal ? cell.rect.x0 > 100 : cell.rect.y0 < 100;
            EXPECT_EQ(cell.cell, isForward ? c.forward : c.back) << (isForward ? "forward" : "back");
            EXPECT_EQ(cell.rect.x1 - cell.rect.x0, 16);
            EXPECT_EQ(cell.rect.y1 - cell.rect.y0, 16);
        }
        const std::vector<UiArtDrawn> track = Of(drawn, 't'), thumb = Of(drawn, 'f');
        ASSERT_EQ(track.size(), 1u);
        ASSERT_EQ(thumb.size(), 1u);
        EXPECT_EQ(track[0].file, c.horizontal ? UI_ART_SCROLL_TRACK_H : UI_ART_SCROLL_TRACK_V);
        EXPECT_EQ(track[0].blend, 7u);
        EXPECT_EQ(thumb[0].file, c.horizontal ? UI_ART_SCROLL_THUMB_H : UI_ART_SCROLL_THUMB_V);
        EXPECT_EQ(thumb[0].layer, uint32_t(CTL_SCROLL_THUMB_LAYER));
        // The button must be up before the bar is destroyed, so that the next case starts with
        // nothing held.
        if (c.held)
            Release(c.held == 1 ? forward : back);
        Away();
        FrDestroy(bar);
    }
}

TEST_F(UiCtlSkins, ViewMakesProductBars) {
    // Content 1000 high in a view 300 high, so there is something to scroll. The view gets the
    // address of the description and that in turn holds the address of this size, so both stay
    // alive for the whole test.
    const Vec2 content{100, 1000};
    const CtlViewChildDesc desc{0, CtlTestContentProc, reinterpret_cast<uintptr_t>(&content)};
    const FrameId view = Place(UiCtlViewProc, CTL_VIEW_VBAR_RIGHT, {10, 10, 210, 310}, reinterpret_cast<uintptr_t>(&desc));
    Frame(16);
    const FrameId bar = FrGetChild(view, CTL_VIEW_CHILD_VBAR);
    ASSERT_TRUE(bar);
    // Checks the procedure as well as the art below: the view has to create the product's bar and
    // not the engine's plain one.
    EXPECT_TRUE(FrHasProc(bar, UiCtlScrollProc));
    Vec2 size;
    FrGetRect(bar, nullptr, &size, nullptr, nullptr);
    EXPECT_EQ(size.x, 16);
    const std::vector<UiArtDrawn> drawn = Redraw(bar);
    EXPECT_EQ(Of(drawn, 'c').size(), 2u);
    ASSERT_EQ(Of(drawn, 't').size(), 1u);
    EXPECT_EQ(Of(drawn, 't')[0].file, UI_ART_SCROLL_TRACK_V);
}

TEST_F(UiCtlSkins, ListMetricsAndBar) {
    // Stored in m_list because the base fixture's row helpers take no list argument. It uses child
    // id 1, not the default of Place.
    m_list = Place(UiCtlListProc, 0, {10, 10, 210, 110}, 0, 1);
    CtlListMetrics metrics{};
    FrSendMessage(m_list, CTL_LIST_GET_METRICS, reinterpret_cast<uintptr_t>(&metrics), 0);
    EXPECT_EQ(metrics.barProc, UiCtlScrollProc);
    const std::vector<float> sizes{metrics.left, metrics.bottom, metrics.right, metrics.top, metrics.rowGap,
                                   metrics.columnGap};
    // In the order left, bottom, right, top, then the gaps between rows and between columns.
    EXPECT_EQ(sizes, (std::vector<float>{4, 2, 4, 2, 2, 2}));
    // The bar is child 0 and exists although the list has no rows.
    const FrameId bar = FrGetChild(m_list, 0);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(FrHasProc(bar, UiCtlScrollProc));
}

// The selected row's highlight over the row enlarged by 3, 1, 5 and 1 (the state art adds 2 more);
// hovering or disabling a row draws none.
TEST_F(UiCtlSkins, ListSelectionHighlight) {
    m_list = Place(UiCtlListProc, 0, {10, 10, 210, 210}, 0, 1);
    Row({L"Alder"});
    Row({L"Birch"}, CTL_LIST_CELL_DISABLED);
    Row({L"Cedar"});
    Decode();
    // The selection art is the one 'f' piece expected of a list, so an empty result means that no
    // row is highlighted.
    EXPECT_TRUE(Of(Redraw(m_list), 'f').empty());
    Hover(CellPoint(2, 0));
    EXPECT_TRUE(Of(Redraw(m_list), 'f').empty()) << "hovered";
    // Press and release on one cell select row 2, counted from 0: Cedar, the row just hovered
    // without effect.
    Press(CellPoint(2, 0));
    Release(CellPoint(2, 0));
    ASSERT_EQ(Query(CTL_LIST_GET_SELECTED), 2);
    const std::vector<UiArtDrawn> frames = Of(Redraw(m_list), 'f');
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].file, UI_ART_STATE_SELECTED);
    EXPECT_EQ(frames[0].layer, uint32_t(CTL_LIST_SELECTION_LAYER));
    const Vec2 cell = CellPoint(2, 0);
    Vec2 list;
    FrGetRect(m_list, &list, nullptr, nullptr, nullptr);
    // The row's left edge is the list's left margin: 4 - 3 - 2.
    EXPECT_FLOAT_EQ(frames[0].rect.x0, -1);
    // The upper and lower edges are checked loosely, since the row height depends on the text: the
    // highlight has to enclose the cell's point. That point is in host coordinates, so the list's
    // position is taken off first.
    EXPECT_LT(frames[0].rect.y0, cell.y - list.y);
    EXPECT_GT(frames[0].rect.y1, cell.y - list.y);
    // A disabled row is not selected by a press.
    Press(CellPoint(1, 0));
    Release(CellPoint(1, 0));
    // The press on the disabled Birch neither selects it nor clears the selection of Cedar.
    EXPECT_EQ(Query(CTL_LIST_GET_SELECTED), 2);
}

TEST_F(UiCtlSkins, ListRowColours) {
    // Built by hand because the probe has to sit between two procedures. The one attached last
    // sees a message first and passes it down: skin, then probe, then engine list. Attached after
    // the skin, the probe would see the colours before the skin had set them.
    m_list = FrCreate(m_host, 0, 1, CtlListProc, 0, nullptr);
    FrAttachProc(m_list, RowProbeProc, 0);
    FrAttachProc(m_list, UiCtlListProc, 0);
    FrSetPosition(m_list, {10, 10}, {200, 200});
    Row({L"Alder"});
    Row({L"Birch"}, CTL_LIST_CELL_DISABLED);
    Row({L"Cedar"});
    // Gives the three rows one state each: Alder normal, Birch disabled and Cedar selected, so all
    // three draw messages occur in one redraw.
    FrSendMessage(m_list, CTL_LIST_SELECT, 2, 0);
    Decode();
    Redraw(m_list);
    // A message that never came reads as 0 from the map, which matches none of the expected
    // colours.
    EXPECT_EQ(g_rowColors[CTL_LIST_DRAW_TEXT], UI_LIST_TEXT_ARGB);
    EXPECT_EQ(g_rowColors[CTL_LIST_DRAW_DISABLED], 0xffa0a0a0u);
    EXPECT_EQ(g_rowColors[CTL_LIST_DRAW_SELECTED], 0xffffeab8u);
}

// The field's frame by state, the glow while hovered, the pop-up's frame while open.
TEST_F(UiCtlSkins, DropListByState) {
    // The files are listed in draw order: the field first, then the glow over it, then the
    // pop-up's frame as a child of the list. Focus alone changes nothing.
    const struct {
        const char *          name;
        bool                  hovered, pressed, disabled, focused;
        std::vector<uint32_t> files;
    } cases[] = {
        {"rest", false, false, false, false, {UI_ART_DROP_FIELD}},
        {"hovered", true, false, false, false, {UI_ART_DROP_FIELD, UI_ART_BUTTON_GLOW}},
        {"pressed", false, true, false, false, {UI_ART_DROP_FIELD_OPEN, UI_ART_BUTTON_GLOW, UI_ART_DROP_POPUP}},
        {"disabled", false, false, true, false, {UI_ART_DROP_FIELD_DISABLED}},
        {"focused", false, false, false, true, {UI_ART_DROP_FIELD}},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId list = Place(UiCtlDropListProc, CTL_DROP_LIST_KEYBOARD, {10, 300, 210, 324});
        CtlDropListAddItem(list, CtlListLiteral(L"Apple").c_str(), 0);
        const FrMargins m = FrGetMargins(list);
        EXPECT_EQ(m.left, 14);
        EXPECT_EQ(m.lower, 9);
        EXPECT_EQ(m.right, 36);
        EXPECT_EQ(m.upper, 11);
        // The centre of the field, which is 200 x 24.
        const Vec2 middle = At(list, {100, 12});
        Enter(list, middle, c.hovered, c.pressed, c.disabled, c.focused);
        const FrameId popup = FrGetChild(list, 0);
        // A press opens the pop-up before the button is released, and hovering alone does not.
        EXPECT_EQ(popup != 0, c.pressed);
        std::vector<UiArtDrawn> drawn = Redraw(list);
        std::vector<uint32_t> files;
        // Cells are left out of the comparison, which is about the frame and glow art.
        for (const UiArtDrawn & d : drawn) {
            if (d.kind != 'c')
                files.push_back(d.file);
        }
        EXPECT_EQ(files, c.files);
        const UiArtDrawn & field = drawn[0];
        EXPECT_EQ(field.kind, 'f');
        EXPECT_EQ(field.layer, 0u);
        // The press moves the pointer there first, so the glow is expected in the pressed case
        // too.
        if (c.hovered || c.pressed) {
            ASSERT_GE(drawn.size(), 2u);
            EXPECT_EQ(drawn[1].kind, 't');
            EXPECT_EQ(drawn[1].blend, 14u);
            EXPECT_EQ(drawn[1].flags, 0x100000u);
            // The glow lies 3 units inside the field's drawn rectangle, checked at its left and
            // upper edges.
            EXPECT_FLOAT_EQ(drawn[1].rect.x0, field.rect.x0 + 3);
            EXPECT_FLOAT_EQ(drawn[1].rect.y1, field.rect.y1 - 3);
        }
        if (popup) {
            // The pop-up carries both procedures: its own skin on top of the ordinary list skin,
            // whose margins of 4 and 2 it keeps.
            EXPECT_TRUE(FrHasProc(popup, UiCtlDropListListProc));
            EXPECT_TRUE(FrHasProc(popup, UiCtlListProc));
            const FrMargins pm = FrGetMargins(popup);
            EXPECT_EQ(pm.left, 4);
            EXPECT_EQ(pm.upper, 2);
            // Below the field (-14, -9 in the drop list's client space, inside its margins): 4 in
            // from its left, 4 short of its right, reaching 5 over its lower edge.
            Vec2 position, size;
            FrGetRect(popup, &position, &size, nullptr, nullptr);
            // In numbers: the left edge is at -10, the width is 192 and the upper edge is at -4,
            // which is 5 above the field's lower edge at -9.
            EXPECT_FLOAT_EQ(position.x, -14 + 4);
            EXPECT_FLOAT_EQ(size.x, 200 - 4 - 4);
            EXPECT_FLOAT_EQ(position.y + size.y, -9 + 5);
            // Released and closed before the list is destroyed, so neither the held button nor the
            // open pop-up reaches into the next case.
            Release(middle);
            CtlDropListClose(list);
        }
        Away();
        FrDestroy(list);
        Frame(16);
    }
}

// The tabs (at rest, hovered, pressed, disabled, focused) and the page body; a press on a tab makes
// it the current one at once.
TEST_F(UiCtlSkins, TabsAndPagesByState) {
    // The state is applied to the second tab while the first is current. Hovering, disabling and
    // focusing leave the art as at rest, and the press alone swaps which tab is the current one.
    const struct {
        const char * name;
        bool         hovered, pressed, disabled, focused;
    } cases[] = {
        {"rest", false, false, false, false},  {"hovered", true, false, false, false},
        {"pressed", true, true, false, false}, {"disabled", false, false, true, false},
        {"focused", false, false, false, true},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId pages = Place(UiCtlPageProc, 0, {10, 10, 410, 310});
        const FrameId first = CtlPageAddPage(pages, CtlListLiteral(L"One").c_str(), 0, 0, CtlDefProc, 0);
        const FrameId second = CtlPageAddPage(pages, CtlListLiteral(L"Two").c_str(), 0, 1, CtlDefProc, 0);
        Frame(16);
        // A tab's child id is the complement of its page's number: ~0u for page 0 and ~1u for page
        // 1. That keeps tabs and pages apart under one parent.
        const FrameId tab0 = FrGetChild(pages, ~0u), tab1 = FrGetChild(pages, ~1u);
        EXPECT_TRUE(FrHasProc(first, UiCtlPageBodyProc));
        EXPECT_TRUE(FrHasProc(tab1, UiCtlPageTabProc));
        Vec2 tab, place;
        FrGetRect(tab1, &place, &tab, nullptr, nullptr);
        EXPECT_EQ(tab.y, 26);
        // The tab's place is relative to the page control, which has no margins, so adding the
        // control's own position gives host coordinates 10 units into the tab.
        const Vec2 onTab = At(pages, {place.x + 10, place.y + 10});
        // A tab is disabled through the page control, by its page number, which is why Enter is
        // told false for it.
        if (c.disabled)
            FrSendMessage(pages, CTL_PAGE_DISABLE_TAB, 1, 0);
        Enter(tab1, onTab, c.hovered, c.pressed, false, c.focused);
        // After a press the roles swap, so the later checks name the tabs by role and hold for all
        // cases.
        const FrameId current = c.pressed ? tab1 : tab0, other = c.pressed ? tab0 : tab1;
        const std::vector<UiArtDrawn> otherArt = Redraw(other), currentArt = Redraw(current);
        ASSERT_EQ(otherArt.size(), 1u);
        ASSERT_EQ(currentArt.size(), 1u);
        EXPECT_EQ(otherArt[0].file, UI_ART_PAGE_TAB);
        EXPECT_EQ(currentArt[0].file, UI_ART_PAGE_TAB_CURRENT);
        EXPECT_EQ(currentArt[0].layer, 0u);
        // The body belongs to the page now shown: the second after a press, otherwise the first.
        const std::vector<UiArtDrawn> bodyArt = Redraw(c.pressed ? second : first);
        ASSERT_EQ(bodyArt.size(), 1u);
        EXPECT_EQ(bodyArt[0].file, UI_ART_PAGE_BODY);
        EXPECT_EQ(bodyArt[0].layer, 0u);
        const FrMargins tm = FrGetMargins(other), cm = FrGetMargins(current), bm = FrGetMargins(first);
        EXPECT_EQ(tm.left, 16);
        EXPECT_EQ(tm.lower, 2);
        EXPECT_EQ(tm.upper, 14);
        // The current tab trades 2 units of upper margin for 2 of lower. Both pairs add up to 16,
        // so the caption keeps its height of 10 in a tab of 26 and sits 2 units higher.
        EXPECT_EQ(cm.lower, 4);
        EXPECT_EQ(cm.upper, 12);
        EXPECT_EQ(bm.left, 8);
        EXPECT_EQ(bm.upper, 12);
        if (c.pressed)
            Release(onTab);
        Away();
        FrDestroy(pages);
        Frame(16);
    }
}

TEST_F(UiCtlSkins, PageMetrics) {
    const FrameId pages = Place(UiCtlPageProc, CTL_PAGE_SINGLE_TAB, {10, 10, 410, 310});
    CtlPageMetrics metrics;
    // Filled with a pattern first, so a field the control fails to write shows up instead of
    // passing as a zero.
    std::memset(&metrics, 0x55, sizeof(metrics));
    // Asked with 1, the control gives no skins and no sizes. Asked with 0, it gives the full set
    // below.
    FrSendMessage(pages, CTL_PAGE_GET_METRICS, 1, reinterpret_cast<uintptr_t>(&metrics));
    EXPECT_EQ(metrics.pageSkin, nullptr);
    EXPECT_EQ(metrics.tabSkin, nullptr);
    EXPECT_EQ(Sizes(metrics), (std::vector<float>{0, 0, 0, 0, 0}));
    FrSendMessage(pages, CTL_PAGE_GET_METRICS, 0, reinterpret_cast<uintptr_t>(&metrics));
    EXPECT_EQ(metrics.pageSkin, UiCtlPageBodyProc);
    EXPECT_EQ(metrics.tabSkin, UiCtlPageTabProc);
    // The page gap of -2 makes the page overlap the tab row by 2 units.
    EXPECT_EQ(Sizes(metrics), (std::vector<float>{8, 0, -2, 26, 0}));
    const FrMargins m = FrGetMargins(pages);
    EXPECT_EQ(m.left + m.lower + m.right + m.upper, 0);

    // One page of a single-tab control fills it, bare; a second brings the skins and the tabs.
    const FrameId first = CtlPageAddPage(pages, CtlListLiteral(L"One").c_str(), 0, 0, CtlDefProc, 0);
    Frame(16);
    Vec2 size;
    FrGetRect(first, nullptr, &size, nullptr, nullptr);
    // The page takes the control's whole height, 310 - 10, with no room kept for a tab.
    EXPECT_EQ(size.y, 300);
    EXPECT_FALSE(FrHasProc(first, UiCtlPageBodyProc));
    EXPECT_TRUE(Of(Redraw(pages), 'f').empty());
    CtlPageAddPage(pages, CtlListLiteral(L"Two").c_str(), 0, 1, CtlDefProc, 0);
    Frame(16);
    FrGetRect(first, nullptr, &size, nullptr, nullptr);
    // The tab row takes 26 and the overlap gives 2 back, which leaves 276.
    EXPECT_EQ(size.y, 300 - 26 + 2);
    // The skin is put on the first page afterwards, when the second is added.
    EXPECT_TRUE(FrHasProc(first, UiCtlPageBodyProc));
}

// Collapsed 0, hovered 1; a press expands it (2, hovered 3); disabled and focused show 0.
TEST_F(UiCtlSkins, ExpandButtonByState) {
    const struct {
        const char * name;
        bool         hovered, pressed, disabled, focused;
        uint32_t     cell;
    } cases[] = {
        {"rest", false, false, false, false, UI_EXPAND_COLLAPSED},
        {"hovered", true, false, false, false, UI_EXPAND_COLLAPSED_HOVERED},
        {"pressed", true, true, false, false, UI_EXPAND_EXPANDED_HOVERED},
        {"disabled", true, false, true, false, UI_EXPAND_COLLAPSED},
        {"focused", false, false, false, true, UI_EXPAND_COLLAPSED},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId button = Place(UiCtlBtnExpandProc, 0, {10, 10, 26, 26});
        // The procedure adds both styles itself, since Place passed none. Clicking on press is why
        // the pressed case already shows the expanded cell with the button still down.
        EXPECT_TRUE(FrTestStyle(button, CTL_BTN_CHECK_BOX | CTL_BTN_CLICK_ON_PRESS));
        const FrMargins m = FrGetMargins(button);
        EXPECT_EQ(m.left + m.lower + m.right + m.upper, 0);
        const Vec2 middle = At(button, {8, 8});
        // The disabled case hovers as well, to show that a disabled button does not take the
        // hovered cell.
        Enter(button, middle, c.hovered, c.pressed, c.disabled, c.focused);
        const std::vector<UiArtDrawn> drawn = Redraw(button);
        ASSERT_EQ(drawn.size(), 1u) << "only the cell, no square";
        EXPECT_EQ(drawn[0].kind, 'c');
        EXPECT_EQ(drawn[0].file, UI_ART_EXPAND);
        EXPECT_EQ(drawn[0].cell, c.cell);
        if (c.pressed) {
            Release(middle);
            Away();
            // The release must not toggle the button back, and moving away drops the hovered cell.
            // The check below reads g_drawn, which still holds this redraw.
            ASSERT_EQ(Redraw(button).size(), 1u);
            EXPECT_EQ(g_drawn[0].cell, UI_EXPAND_EXPANDED) << "expanded, no longer hovered";
        }
        Away();
        FrDestroy(button);
    }
}

// The sheet is made once and released once.
TEST_F(UiCtlSkins, ExpandSheetOnce) {
    // Placing a button first makes sure the procedure has had its initialisation, so the one sent
    // by hand is the second.
    Place(UiCtlBtnExpandProc, 0, {10, 10, 26, 26});
    // Sent straight to the procedure, outside the framework, with no frame. The sequence is init
    // (asserts), shutdown (releases), shutdown (asserts), init.
    const FrameMsg init{0, FR_MSG_PROC_INIT, nullptr, 0, 0, 0}, shutdown{0, FR_MSG_PROC_SHUTDOWN, nullptr, 0, 0, 0};
    EXPECT_ASSERTS(UiCtlBtnExpandProc(&init, 0, 0));
    UiCtlBtnExpandProc(&shutdown, 0, 0);
    EXPECT_ASSERTS(UiCtlBtnExpandProc(&shutdown, 0, 0));
    // Made again for the framework's own release at its end.
    UiCtlBtnExpandProc(&init, 0, 0);
}

// The table's ends and a middle row: the caption "#id" of its text, the page's address on a click.
TEST_F(UiCtlSkins, LinksOpenTheirPages) {
    const FrameId opener = FrCreate(0, 0, 0, OpenerProc, 0, nullptr);
    // The link does not know who opens pages. The message reaches the frames subscribed to it, so
    // without this nothing would be recorded.
    FrSubscribeMessage(opener, UI_MSG_OPEN_URL);
    const struct {
        uint32_t        link, page;
        const wchar_t * caption;
    } cases[] = {{0, 26, L"#40153"}, {13, 17, L"#59044"}, {25, 51, L"#87523"}};
    for (const auto & c : cases) {
        SCOPED_TRACE(c.link);
        // The link number is passed as the creation parameter.
        const FrameId link = Place(UiCtlUrlProc, 0, {10, 10, 210, 40}, c.link);
        // The caption is a text that is decoded over time, so UI frames are run until it has a
        // length.
        ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
            Frame(16);
            return CtlTextBtnGetTextLength(link) != 0;
        }));
        wchar_t caption[32];
        CtlTextBtnCopyText(link, caption, 32);
        EXPECT_STREQ(caption, c.caption);
        // Emptied for each link, so the count below is that of this one click.
        g_opened.clear();
        const Vec2 middle = At(link, {20, 15});
        Hover(middle);
        Press(middle);
        Release(middle);
        char expected[URL_OPEN_BYTES];
        // The expected address is looked up by page number, so the test checks which page a link
        // leads to and does not depend on the address itself.
        UrlGet(c.page, sizeof(expected), expected);
        ASSERT_EQ(g_opened.size(), 1u);
        EXPECT_EQ(g_opened[0], expected);
        Away();
        FrDestroy(link);
    }
}

TEST_F(UiCtlSkins, LinkNumberChanges) {
    const FrameId opener = FrCreate(0, 0, 0, OpenerProc, 0, nullptr);
    FrSubscribeMessage(opener, UI_MSG_OPEN_URL);
    const FrameId link = Place(UiCtlUrlProc, 0, {10, 10, 210, 40}, 0);
    FrSendMessage(link, UI_URL_SET_LINK, 12, 0);
    // Waits for the new caption itself. Waiting for any text, as above, could end on the caption
    // of link 0.
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
        Frame(16);
        wchar_t caption[32];
        CtlTextBtnCopyText(link, caption, 32);
        return std::wstring(caption) == L"#31412";
    }));
    // Clicked by message here, without the pointer. Link 12 must now open page 8 and not page 26,
    // which belongs to link 0.
    FrSendMessage(link, CTL_TEXT_BTN_CLICK, 0, 0);
    char expected[URL_OPEN_BYTES];
    UrlGet(8, sizeof(expected), expected);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], expected);
}

TEST_F(UiCtlSkins, LinkNumbersEndAt25) {
    uint32_t style = 0;
    // A creation record made by hand with link number 26, so the limit is tested without making a
    // frame.
    FrPrecreate precreate{0, &style, 26, nullptr, 0, 0};
    const FrameMsg msg{0, FR_MSG_PRECREATE, nullptr, 0, 0, 0};
    // The numbers run from 0 to 25, and the first one past the end has to assert.
    EXPECT_ASSERTS(UiCtlUrlProc(&msg, reinterpret_cast<uintptr_t>(&precreate), 0));
    precreate.param = 25;
    UiCtlUrlProc(&msg, reinterpret_cast<uintptr_t>(&precreate), 0);
    // For a valid number the procedure names the engine's text button as its base and hands it a
    // parameter of its own.
    EXPECT_EQ(precreate.baseProc, CtlTextBtnProc);
    EXPECT_NE(precreate.baseParam, 0u);
}

} // namespace
