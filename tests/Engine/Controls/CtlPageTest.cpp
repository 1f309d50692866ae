// The tab-page control under a host that notes its notifications: the first page current without
// a notification, tab clicks raised as mouse events, the silent switch, single-tab mode, disabled
// tabs, the width-limit search over tabs of chosen widths, wrapped rows and relayed notifications.
#include "CtlScrollSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlPage.h"

#include <map>
#include <string>

namespace {

std::vector<std::string>  g_notes;
// Tabs have the complement of their page number as child id, so page 0 is looked up under ~0.
std::map<uint32_t, float> g_tabWidths;  // by the tab's child id; 60 when not named

void HostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Tested first because a relayed notification carries a record in `data`, with the page
        // and the original code and value, where the others are noted by their plain value.
        if (notify.code == CTL_PAGE_NOTIFY_RELAYED) {
            const auto & r = *reinterpret_cast<const CtlPageNotify *>(notify.data);
            g_notes.push_back("7 " + std::to_string(r.pageId) + " " + std::to_string(r.code) + " " +
                              std::to_string(r.value));
        } else if (notify.code > FR_NOTIFY_MOUSE) {
            g_notes.push_back(std::to_string(notify.code) + " " + std::to_string(int32_t(notify.value)));
        }
    }
    FrDefaultProc(msg, data, result);
}

// Tabs measure to their width of the table and, like the product's tab skin, answer margins of
// their own in place of the engine button's.
void TabSkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Returns without the default handling, which would otherwise give its own margins.
    if (msg->message == FR_MSG_GET_MARGINS) {
        *reinterpret_cast<FrMargins *>(result) = {0, 0, 0, 0};
        return;
    }
    if (msg->message == FR_MSG_MEASURE) {
        // The default answer comes first and is then overwritten; the other way round the chosen
        // width would be lost.
        FrDefaultProc(msg, data, result);
        const auto found = g_tabWidths.find(FrGetChildId(msg->frame));
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = {found == g_tabWidths.end() ? 60 : found->second, 20};
        return;
    }
    FrDefaultProc(msg, data, result);
}

// Above the control: the default metrics with the tab skin.
void MetricsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The default fills in the metrics before the skin alone is replaced, so the order matters.
    FrDefaultProc(msg, data, result);
    if (msg->message == CTL_PAGE_GET_METRICS)
        reinterpret_cast<CtlPageMetrics *>(result)->tabSkin = TabSkinProc;
}

// A page of 100 by 50 that notifies 9 with 5 on command 70.
void PageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_MEASURE) {
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = {100, 50};
        return;
    }
    // Gives a test a way to make a page notify its parent on demand.
    if (msg->message == FR_MSG_USER)
        FrNotifyParent(msg->frame, 9, 5, 0);
    FrDefaultProc(msg, data, result);
}

// Holds one control at a time under the host; the helpers below act on the one Make created last.
// Rectangles are in the parent's coordinates with y pointing up, so the tab row lies at the top,
// at the high y values.
class CtlPage : public CCtlScrollTest {
protected:
    void SetUp() override {
        CCtlScrollTest::SetUp();
        g_notes.clear();
        g_tabWidths.clear();
        m_host = FrCreate(0, 0, 0, HostProc, 0, nullptr);
        FrSetPosition(m_host, {100, 100}, {600, 500});
    }
    // A control of the style 200 by 300 at (10, 10) of the host with pages 0 to count - 1.
    void Make(uint32_t style, int32_t count, float width = 200) {
        if (m_pages)
            FrDestroy(m_pages);
        // Cleared after the old control is destroyed, so that nothing noted during its destruction
        // counts for the new one.
        g_notes.clear();
        m_pages = FrCreate(m_host, style, 1, CtlPageProc, 0, nullptr);
        // Attached before the first page is added, so that the tabs are made with the test's skin.
        FrAttachProc(m_pages, MetricsProc, 0);
        FrSetPosition(m_pages, {10, 10}, {width, 300});
        for (int32_t p = 0; p < count; ++p)
            Add(p);
    }
    FrameId Add(int32_t page) {
        const FrameId frame = CtlPageAddPage(m_pages, nullptr, 0, page, PageProc, 0);
        // A frame step after each page lets the control lay itself out before its rectangles are
        // read.
        Frame(16);
        return frame;
    }
    // The complement keeps the tabs' child ids apart from small page numbers: page 0 has the tab
    // 0xFFFFFFFF, page 1 0xFFFFFFFE.
    FrameId Tab(int32_t page) const { return FrGetChild(m_pages, ~uint32_t(page)); }
    FrameId Page(int32_t page) const { return CtlPageGetPageFrame(m_pages, page); }
    // Returns two corners, so y1 is the upper edge.
    FrRect Rect(FrameId frame) const {
        Vec2 position, size;
        FrGetRect(frame, &position, &size, nullptr, nullptr);
        return {position.x, position.y, position.x + size.x, position.y + size.y};
    }
    void Click(int32_t page) {
        const FrRect r = Rect(Tab(page));
        // The tab's rectangle is relative to the control, while the mouse events take root
        // coordinates, hence the mapping of its centre.
        const Vec2 p = FrMapPoint(m_pages, {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}, 0);
        Down(0, p.x, p.y);
        // Press and release fall in separate frames, as they would with a real mouse.
        Frame(16);
        Up(0, p.x, p.y);
        Frame(16);
    }
    int32_t Current() {
        // Starts at -2, which is no page, so an unanswered query cannot pass for page 0.
        int32_t current = -2;
        FrSendMessage(m_pages, CTL_PAGE_GET_CURRENT, 0, reinterpret_cast<uintptr_t>(&current));
        return current;
    }
    // "0 1 1": which of the pages are visible.
    std::string Shown(int32_t count) {
        std::string shown;
        for (int32_t p = 0; p < count; ++p)
            shown += std::string(p ? " " : "") + (FrIsVisible(Page(p)) ? "1" : "0");
        return shown;
    }

    // Zero until Make has run, which is how Make knows there is nothing to destroy.
    FrameId m_pages = 0;
};

TEST_F(CtlPage, FirstPageCurrentAndTabClicksSwitch) {
    struct Case {
        const char *             name;
        const char *             act;  // "click P", "show P" (77), "disabled click P" (71, then a click)
        int32_t                  current;
        std::string              shown;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"adding pages 0-2 leaves page 0 current, silently", "", 0, "1 0 0", {}},
        {"a click on tab 2 notifies 6 with 2", "click 2", 2, "0 0 1", {"6 2"}},
        {"a click on the current tab does nothing", "click 0", 0, "1 0 0", {}},
        {"77 with the current page does nothing", "show 0", 0, "1 0 0", {}},
        {"77 with another page switches silently", "show 1", 1, "0 1 0", {}},
        {"71 keeps the tab in the row but unclickable", "disabled click 1", 0, "1 0 0", {}},
    };
    // Each case starts from a new control with three pages, page 0 current and the notes empty.
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Make(0, 3);
        const std::string act = c.act;
        // The page is the last character of the action, so "click 2" gives 2; this works for the
        // single digits used here.
        const int32_t page = act.empty() ? 0 : act.back() - '0';
        if (act.rfind("show", 0) == 0)
            FrSendMessage(m_pages, CTL_PAGE_SHOW, uintptr_t(page), 0);
        if (act.rfind("disabled", 0) == 0) {
            FrSendMessage(m_pages, CTL_PAGE_DISABLE_TAB, uintptr_t(page), 0);
            Frame(16);
        }
        // Searches the whole text and not just its start, so that "disabled click 1" both disables
        // the tab and clicks it.
        if (act.find("click") != std::string::npos)
            Click(page);
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(Shown(3), c.shown);
        EXPECT_EQ(g_notes, c.notes);
        EXPECT_EQ(CtlQueryValue72(Tab(c.current)), 1u) << "the current tab is checked";
    }
}

TEST_F(CtlPage, DisabledTabs) {
    Make(0, 3);
    FrSendMessage(m_pages, CTL_PAGE_DISABLE_TAB, 1, 0);
    Frame(16);
    EXPECT_EQ(CtlPageIsTabEnabled(m_pages, 1), 0);
    EXPECT_EQ(CtlPageIsTabEnabled(m_pages, 2), 1);
    EXPECT_TRUE(FrIsVisible(Tab(1)));
    // Tab 2 would move up to tab 0 if the disabled tab gave up its place.
    EXPECT_GT(Rect(Tab(2)).x0, Rect(Tab(1)).x1) << "the disabled tab keeps its place in the row";
    FrSendMessage(m_pages, CTL_PAGE_ENABLE_TAB, 1, 0);
    EXPECT_EQ(CtlPageIsTabEnabled(m_pages, 1), 1);
    // The click after enabling proves that the tab reacts again, beyond what the query reports.
    Click(1);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"6 1"}));
    // The way back from a tab's child id to its page.
    EXPECT_EQ(CtlPageTabToPage(m_pages, FrGetChildId(Tab(2))), 2);
}

TEST_F(CtlPage, SingleTabMode) {
    Make(CTL_PAGE_SINGLE_TAB, 1);
    EXPECT_FALSE(FrIsVisible(Tab(0)));
    // With the only tab hidden, the page reaches the control's full height of 300.
    EXPECT_EQ(Rect(Page(0)).y1, 300.0f) << "the page fills the control";
    Add(1);
    EXPECT_TRUE(FrIsVisible(Tab(0)));
    EXPECT_TRUE(FrIsVisible(Tab(1)));
    // The second page brings the row back. The skin's tabs are 20 high, so the row takes 280 to
    // 300 and the page ends at 280.
    EXPECT_EQ(Rect(Page(0)).y1, 280.0f) << "the tab row takes its height";
    EXPECT_EQ(Rect(Tab(0)).y0, 280.0f);
}

TEST_F(CtlPage, TabWidths) {
    struct Case {
        const char *       name;
        uint32_t           style;
        float              width;
        std::vector<float> widths;
        std::vector<FrRect> tabs;
        float              pageTop;
    };
    // The share of each tab when three do not fit in 200. The gaps of 1 between tabs are not taken
    // off it, so after a cut first tab the second begins at 66.67 + 1 = 67.67. Tabs narrower than
    // the share keep their width.
    const float third = 200.0f / 3;
    // In the wrapping case two tabs end at 90 + 1 + 90 = 181. A third would end at 272, past 200,
    // so it starts a row 20 lower and the page's top drops from 280 to 260.
    const Case cases[] = {
        {"tabs that fit keep their widths", 0, 200, {50, 40, 40}, {{0, 280, 50, 300}, {51, 280, 91, 300}, {92, 280, 132, 300}}, 280},
        {"150, 40, 40 in 200: the widest cut to the share", 0, 200, {150, 40, 40},
         {{0, 280, third, 300}, {third + 1, 280, third + 41, 300}, {third + 42, 280, third + 82, 300}}, 280},
        {"three of 90 in 200 share the row", 0, 200, {90, 90, 90},
         {{0, 280, third, 300}, {third + 1, 280, 2 * third + 1, 300}, {2 * third + 2, 280, 3 * third + 2, 300}}, 280},
        {"wrapping: the third tab starts a second row", CTL_PAGE_WRAP, 200, {90, 90, 90},
         {{0, 280, 90, 300}, {91, 280, 181, 300}, {0, 260, 90, 280}}, 260},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // The widths are set before Make, because the tabs are measured as soon as the pages are
        // added.
        g_tabWidths.clear();
        for (size_t i = 0; i < c.widths.size(); ++i)
            g_tabWidths[~uint32_t(i)] = c.widths[i];
        Make(c.style, int32_t(c.widths.size()), c.width);
        Frame(16);
        for (size_t i = 0; i < c.tabs.size(); ++i) {
            const FrRect r = Rect(Tab(int32_t(i))), e = c.tabs[i];
            // Compared with a tolerance since a third of 200 is not exact in floating point.
            EXPECT_NEAR(r.x0, e.x0, 0.01) << i;
            EXPECT_NEAR(r.x1, e.x1, 0.01) << i;
            EXPECT_NEAR(r.y0, e.y0, 0.01) << i;
            EXPECT_NEAR(r.y1, e.y1, 0.01) << i;
        }
        EXPECT_EQ(Rect(Page(0)).y1, c.pageTop);
        EXPECT_EQ(Rect(Page(0)).x1, c.width);
    }
}

// The width is the page's 100, although the tabs together are wider. The height is the page's 50
// plus 20 for each tab row: 70 for one, 90 for two.
TEST_F(CtlPage, MeasuredSizeCountsTheTabRows) {
    struct Case {
        const char * name;
        uint32_t     style;
        Vec2         size;
    };
    g_tabWidths = {{~0u, 90}, {~1u, 90}, {~2u, 90}};
    const Case cases[] = {
        {"one row", 0, {100, 70}},
        {"two rows", CTL_PAGE_WRAP, {100, 90}},
        {"a single page in single-tab mode", CTL_PAGE_SINGLE_TAB, {100, 50}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Single-tab mode hides the row only while there is one page, so that case gets one and
        // its height stays 50.
        Make(c.style, c.style & CTL_PAGE_SINGLE_TAB ? 1 : 3);
        Frame(16);
        const Vec2 size = FrMeasure(m_pages, {0, 0});
        EXPECT_EQ(size.x, c.size.x);
        EXPECT_EQ(size.y, c.size.y);
    }
}

TEST_F(CtlPage, PageNotificationsAreRelayed) {
    Make(0, 3);
    // The page answers by notifying 9 with 5. The control passes this on under its own code with
    // the page number added, which the host notes as 7, page 1, code 9, value 5.
    FrSendMessage(Page(1), FR_MSG_USER, 0, 0);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"7 1 9 5"}));
}

} // namespace
