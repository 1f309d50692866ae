// Tests of the Lists folder: the product's lists, drop lists and drop-down menus.
// The drop-down menu's entry on its own under a parent that records notifications: the row's
// layout and measure with and without an icon, and clicks raised as the event system raises them,
// released over the entry or away from it. The section title bar attached to a frame: its margins
// and the bar's art and caption as the art helpers see them drawn.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrRect.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Lists/UiCtlDropMenu.h"
#include "Ui/Controls/Buttons/UiCtlImagePair.h"
#include "Ui/Controls/Lists/UiCtlRowHighlight.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Frame and draw callbacks take no fixture pointer, so what they see lands in globals. SetUp
// empties both, so nothing carries over from the test before.
std::vector<FrNotify>   g_notes;
std::vector<UiArtDrawn> g_art;

void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const FrNotify & note = *reinterpret_cast<const FrNotify *>(data);
        // Codes up to and including FR_NOTIFY_MOUSE are dropped, so g_notes holds the entry's own
        // notifications and not those of plain pointer traffic.
        if (note.code > FR_NOTIFY_MOUSE)
            g_notes.push_back(note);
    }
    FrDefaultProc(msg, data, result);
}

struct Placed {
    Vec2 position, size;
};

// Position and size as the frame system keeps them after layout. For a child of an entry the
// position is relative to the entry, so a text at the inset reads x = 2, not 102.
Placed PlaceOf(FrameId frame) {
    Placed p{};
    FrGetRect(frame, &p.position, &p.size, nullptr, nullptr);
    return p;
}

class UiCtlDropMenuEntryTest : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        // The string support goes up after the base fixture and comes down before it in TearDown.
        // Keep the two orders mirrored.
        m_strings.emplace();
        g_notes.clear();
        g_art.clear();
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, m_screen);
    }
    void TearDown() override {
        // The hook outlives a test unless it is removed, and would go on filling g_art during the
        // tests that follow.
        UiArtTestSetDrawHook(nullptr);
        m_strings.reset();
        CCtlKeyTest::TearDown();
    }
    // An entry of the look at (100, 300), 200 x 30.
    FrameId Entry(const UiDropMenuEntryLook & look) {
        // Creation gets the address of the look, and callers pass a temporary, so a copy is kept
        // in the fixture. The next call overwrites it: an entry made earlier must not count on its
        // own look still being there.
        m_look = look;
        const FrameId entry = FrCreate(m_parent, 0, 4, UiCtlDropMenuEntryProc, reinterpret_cast<uintptr_t>(&m_look),
                                       nullptr);
        FrSetPosition(entry, {100, 300}, {200, 30});
        // Places the icon and text children now, so callers can read their rectangles at once.
        IFrame::LayoutPass();
        return entry;
    }
    // Counts the click code alone, so another notification above FR_NOTIFY_MOUSE would not disturb
    // the expected numbers.
    static size_t Clicks() {
        return size_t(std::count_if(g_notes.begin(), g_notes.end(),
                                    [](const FrNotify & note) { return note.code == UI_DROP_MENU_ENTRY_CLICKED; }));
    }

    std::optional<CCtlTextStrings> m_strings;
    UiDropMenuEntryLook            m_look{};
    FrameId                        m_parent = 0;
};

// The entry takes its text as an encoded string id. It is decoded later, so a test that needs the
// real text has to wait for it.
const wchar_t * Text1() {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(3));
}

// With the entry 200 wide, the text spans 2 to 198 without an icon and 30 to 198 with one. The
// icon takes space from the text's left side and leaves the right inset alone.
TEST_F(UiCtlDropMenuEntryTest, TextFollowsTheInsetAndTheIcon) {
    struct Case {
        const char * name;
        FrameProc    icon;
        float        textX;  // where the text starts
    };
    // The toggle image measures 24 x 24 here: 2 units of inset, the icon, 4 units of gap.
    const Case cases[] = {{"no icon", nullptr, 2}, {"icon", UiCtlImagePairProc, 2 + 24 + 4}};
    for (const Case & c : cases) {
        const FrameId entry = Entry({nullptr, c.icon, 0, Text1()});
        const FrameId text = FrGetChild(entry, UI_DROP_MENU_ENTRY_TEXT);
        ASSERT_TRUE(text) << c.name;
        const FrMargins margins = FrGetMargins(entry);
        EXPECT_EQ(margins.lower, 2) << c.name;
        EXPECT_EQ(margins.upper, 2) << c.name;
        // The side insets are not frame margins: they come from the entry's layout, which is why
        // the text starts at 2 although the left margin is 0.
        EXPECT_EQ(margins.left + margins.right, 0) << c.name;
        const Placed t = PlaceOf(text);
        // Children are placed inside the margins: 30 - 2 - 2 = 26 units of height. The 24-unit
        // icon is therefore centred at y = 1.
        const float inner = 30 - margins.lower - margins.upper;
        EXPECT_FLOAT_EQ(t.position.x, c.textX) << c.name;
        EXPECT_FLOAT_EQ(t.position.x + t.size.x, 200 - 2) << c.name << ": the text fills up to the right inset";
        EXPECT_FLOAT_EQ(t.size.y, inner) << c.name;
        if (const FrameId icon = FrGetChild(entry, UI_DROP_MENU_ENTRY_ICON)) {
            const Placed i = PlaceOf(icon);
            EXPECT_FLOAT_EQ(i.position.x, 2) << c.name;
            EXPECT_FLOAT_EQ(i.size.x, 24) << c.name;
            EXPECT_FLOAT_EQ(i.position.y, (inner - 24) / 2) << c.name << ": centred vertically";
        }
        FrDestroy(entry);
    }
}

TEST_F(UiCtlDropMenuEntryTest, MeasureAddsTheInsetsTheIconAndTheGap) {
    const FrameId plain = Entry({nullptr, nullptr, 0, Text1()});
    const FrameId iconed = Entry({nullptr, UiCtlImagePairProc, 0, Text1()});
    // A text not yet decoded is still empty and would measure as such, so both entries must show
    // their string before anything is measured.
    for (const FrameId entry : {plain, iconed})
        ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
            std::wstring shown;
            CtlTextGetString(FrGetChild(entry, UI_DROP_MENU_ENTRY_TEXT), &shown);
            return !shown.empty();
        }));
    // Both entries carry the same string, so the plain entry's text size serves for the iconed one
    // too.
    const Vec2 text = FrMeasure(FrGetChild(plain, UI_DROP_MENU_ENTRY_TEXT), {0, 0});
    const Vec2 a = FrMeasure(plain, {0, 0}), b = FrMeasure(iconed, {0, 0});
    ASSERT_GT(text.x, 0);
    // For a text of 50 x 12 the plain entry measures 54 x 16. The iconed one measures 82 x 28,
    // since the icon and gap add 28 to the width and the taller of text and icon sets the height.
    EXPECT_FLOAT_EQ(a.x, 2 + text.x + 2);
    EXPECT_FLOAT_EQ(a.y, text.y + 4) << "the text's height and the margins above and below";
    EXPECT_FLOAT_EQ(b.x - a.x, 24 + 4);
    EXPECT_FLOAT_EQ(b.y, std::max(text.y, 24.0f) + 4);
}

TEST_F(UiCtlDropMenuEntryTest, OnlyAFirstButtonReleaseOverTheEntryNotifies) {
    const FrameId entry = Entry({nullptr, nullptr, 0, Text1()});
    // Both points are mapped to root coordinates, which the raised events use. The outside point
    // is clear of the entry, which covers 100 to 300 by 300 to 330.
    const Vec2 in = FrMapPoint(entry, {20, 10}, 0), out = FrMapPoint(m_parent, {600, 100}, 0);
    struct Step {
        const char * name;
        int32_t      button;
        Vec2         press, release;
        size_t       clicks;
    };
    // The first three steps each break one condition of a click. The full click comes last, so it
    // also shows that the broken ones leave nothing behind that would block it.
    const Step steps[] = {
        {"released outside", 0, in, out, 0},
        {"second button", 1, in, in, 0},
        {"pressed outside, released over it", 0, out, in, 0},
        {"click", 0, in, in, 1},
    };
    for (const Step & s : steps) {
        g_notes.clear();
        // The pointer is moved before each button event, so the frame under it is already the
        // right one when the button changes.
        Move(s.press.x, s.press.y);
        Down(s.button, s.press.x, s.press.y);
        Move(s.release.x, s.release.y);
        Up(s.button, s.release.x, s.release.y);
        EXPECT_EQ(Clicks(), s.clicks) << s.name;
    }
}

TEST_F(UiCtlDropMenuEntryTest, TitleBarArtAndCaptionAroundTheSectionsUpperEdge) {
    const FrameId section = FrCreate(m_parent, 0, 5, CtlDefProc, 0, nullptr);
    FrAttachProc(section, UiRowHighlightProc, 0);
    FrSetCaption(section, TextEncodeId(3));
    FrSetPosition(section, {50, 100}, {300, 200});
    // The caption is an encoded id as well. It can be null or empty until decoded, and the bar's
    // caption could not be checked before then.
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return FrGetCaption(section) && *FrGetCaption(section); }));
    const FrMargins margins = FrGetMargins(section);
    EXPECT_EQ(margins.upper, 20);
    EXPECT_EQ(margins.left + margins.lower + margins.right, 0);

    UiArtTestSetDrawHook([](const UiArtDrawn & drawn) { g_art.push_back(drawn); });
    // The first update uses up draws still pending from creation. They are cleared, and the
    // invalidation then gives one known redraw to search.
    IFrame::LayoutPass();
    IFrame::ContentUpdate(0);
    g_art.clear();
    FrInvalidate(section);
    IFrame::ContentUpdate(0);
    // These point into g_art, so nothing may be drawn between the search and the checks.
    const UiArtDrawn * bar = nullptr, * caption = nullptr;
    for (const UiArtDrawn & d : g_art) {
        if (d.kind == 'f' && d.file == UI_ART_ROW_HIGHLIGHT)
            bar = &d;
        if (d.kind == 'x')
            caption = &d;
    }
    ASSERT_TRUE(bar && caption);
    // The outer rectangle in client units: the margins put the client's upper edge 20 below it.
    const FrRect outer{0, 0, 300, 200};
    EXPECT_EQ(bar->layer, 0u);
    // With an outer rectangle of 300 x 200 the bar runs from x = 5 to 295 and y = 180 to 212. It
    // rises 12 above the section and ends exactly at the client's upper edge, 200 - 20.
    EXPECT_FLOAT_EQ(bar->rect.x0, outer.x0 - 3 + 8);
    EXPECT_FLOAT_EQ(bar->rect.x1, outer.x1 + 3 - 8);
    EXPECT_FLOAT_EQ(bar->rect.y1, outer.y1 + 12);
    EXPECT_FLOAT_EQ(bar->rect.y0, outer.y1 + 12 - 32);
    EXPECT_EQ(caption->layer, 1u);
    // The caption fills the 20-unit margin strip, y = 180 to 200, and keeps 32 clear at both
    // sides: x = 32 to 268.
    EXPECT_FLOAT_EQ(caption->rect.x0, outer.x0 + 32);
    EXPECT_FLOAT_EQ(caption->rect.x1, outer.x1 - 32);
    EXPECT_FLOAT_EQ(caption->rect.y0, outer.y1 - 20);
    EXPECT_FLOAT_EQ(caption->rect.y1, outer.y1);
    EXPECT_EQ(caption->argb, 0xFFDCDCDCu);
    EXPECT_EQ(caption->flags & 3u, 3u);
}

} // namespace
