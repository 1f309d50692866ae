// The selectable text driven by raised mouse events and its commands: the press, release and
// hover rules, giving up the selection, the natural compare, measuring, and the draw requests a
// skin above it receives, drawn on the recording device.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlCompareText.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Engine/Gr/GrModel.h"
#include "Support/TestAssert.h"
#include "Text/Text.h"

#include <cstdio>
#include <cwchar>

namespace {

// Checks the selectable text item from outside, through the notifications its parent receives and
// the draw requests a skin above it sees. CtlSelText plays named steps such as "press" or "select"
// on one item and compares the notes ParentProc leaves in g_notes; CtlSelTextDraw steps whole
// frames and reads g_draws or the recorded quads. Both lists are shared by the tests, so the
// fixtures clear them during set-up. The notes show the codes in use: 6 gives the selection up, 7
// asks for it, 8 reports the item chosen and 9 reports decoded text.
std::vector<std::string> g_notes;

// The parent: "<code>" for every notification from 6 up; 8 with the mouse record's button, 9
// with its value.
void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        char note[40];
        // The data pointer is read as a mouse record only for this code; the other branches must
        // not follow it.
        if (notify->code == CTL_SEL_TEXT_CHOSEN)
            std::snprintf(note, sizeof(note), "%u b%d", unsigned(notify->code),
                          int(reinterpret_cast<const FrMouseRecord *>(notify->data)->button));
        else if (notify->code == CTL_SEL_TEXT_DECODED)
            std::snprintf(note, sizeof(note), "%u %u", unsigned(notify->code), unsigned(notify->value));
        else
            std::snprintf(note, sizeof(note), "%u", unsigned(notify->code));
        // Codes below 6 are left out, so the expected lists hold only the item's own
        // notifications.
        if (notify->code >= 6)
            g_notes.push_back(note);
    }
    // The message is passed on in each case, so recording does not change how the parent behaves.
    FrDefaultProc(msg, data, result);
}

// One row of the notification table: an item of the given style is built, the steps run in order,
// and the notes must match exactly. The name is printed when a row fails.
struct CtlSelTextCase {
    const char *             name;
    uint32_t                 style;
    std::vector<std::string> steps;
    std::vector<std::string> notes;
};

// Drives one item, kept under the id 'A', with mouse events and commands. The step words handled
// here come first, and the key test base takes the others.
class CtlSelText : public CCtlKeyTest {
protected:
    // A 100 x 20 item at (10, 10) inside a parent at the screen's lower-left corner.
    void BuildItem(uint32_t style) {
        const FrameId parent = FrCreate(0, 0, 'P', ParentProc, 0, nullptr);
        FrSetPosition(parent, {0, 0}, {800, 300});
        m_ids['P'] = parent;
        m_ids['A'] = FrCreate(parent, style, 'A', CtlTextSelectableProc, 0, nullptr);
        FrSetPosition(m_ids['A'], {10, 10}, {100, 20});
        CtlSendMsg79(m_ids['A'], L"entry");
        // The layout is brought up to date before the mouse is refreshed, so the refresh works
        // with the new positions. The notes are cleared last, which keeps anything raised by
        // building the item out of the results.
        IFrame::LayoutPass();
        IFrame::MouseRefresh();
        g_notes.clear();
    }

    // "press", "release", "rpress", "rrelease" over the item, "out" moves far away and
    // "release-out" releases there, "over" onto
    // it, "select" and "deselect" send 71 and 70, "unselectable" 77 with 0, "disable", "mark"
    // notes "|"; else the key and mouse steps.
    void Run(const std::string & step) override {
        const FrameId item = Id('A');
        // (60, 20) is the item's centre: 10 + 100 / 2 across and 10 + 20 / 2 up. Button 0 is the
        // left one and 1 the right one.
        if (step == "press" || step == "rpress")
            Down(step == "press" ? 0 : 1, 60, 20);
        else if (step == "release" || step == "rrelease")
            Up(step == "release" ? 0 : 1, 60, 20);
        else if (step == "out")
            Move(700, 250);
        else if (step == "release-out")
            Up(0, 700, 250);
        else if (step == "over")
            Move(60, 20);
        else if (step == "select")
            FrSendMessage(item, CTL_SEL_TEXT_SELECT, 0, 0);
        else if (step == "deselect")
            FrSendMessage(item, CTL_SEL_TEXT_DESELECT, 0, 0);
        else if (step == "unselectable")
            CtlSendMsg77(item, 0);
        else if (step == "disable")
            FrEnable(item, 0);
        else if (step == "mark")
            g_notes.push_back("|");
        else
            CCtlKeyTest::Run(step);
    }
};

// The parent only records the request 7 and does not answer it, so a press alone leaves the item
// unselected; rows that need a selected item use "select", which adds no note itself. The "mark"
// step splits the notes: "7", "8 b0", "|" means the item was chosen on the press, while "7", "|",
// "8 b0" means on the release.
TEST_F(CtlSelText, NotificationTable) {
    const CtlSelTextCase cases[] = {
        {"a left press on an unselected item asks for the selection, then it is chosen",
         0,
         {"press", "mark", "release"},
         {"7", "8 b0", "|"}},
        {"on a selected item the press only chooses", 0, {"select", "press", "release"}, {"8 b0"}},
        {"chosen on the release over the item", CTL_SEL_TEXT_CHOOSE_ON_RELEASE,
         {"press", "mark", "release"},
         {"7", "|", "8 b0"}},
        {"released away from the item it is not chosen", CTL_SEL_TEXT_CHOOSE_ON_RELEASE,
         {"press", "out", "release-out"},
         {"7"}},
        {"the right button does nothing", 0, {"rpress", "rrelease"}, {}},
        {"select on hover asks while unselected", CTL_SEL_TEXT_SELECT_ON_HOVER,
         {"over", "out", "select", "over"},
         {"7"}},
        {"without select on hover moving asks nothing", 0, {"over", "out", "over"}, {}},
        {"77 with 0 on the selected item gives the selection up; presses do nothing then", 0,
         {"select", "unselectable", "press", "release"},
         {"6"}},
        {"77 with 0 on an unselected item notifies nothing", 0, {"unselectable", "over"}, {}},
        {"disabling the selected item gives the selection up", 0, {"select", "disable"}, {"6"}},
        {"disabling an unselected item notifies nothing", 0, {"disable"}, {}},
    };
    for (const CtlSelTextCase & c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one test body, so the fixture is torn down and set up again by hand for each.
        // The ids and the held buttons are reset too, or a row could start with frames and button
        // state from the one before.
        TearDown();
        SetUp();
        m_ids.clear();
        m_buttons = 0;
        BuildItem(c.style);
        RunAll(c.steps);
        EXPECT_EQ(g_notes, c.notes);
    }
}

// Query 73 tells whether the item can be selected and query 74 whether it is. The calls must run
// in this order, since each assertion depends on the state left by the one before: deselecting
// needs a selected item, and selecting needs one that is selectable and not yet selected.
TEST_F(CtlSelText, SelectionCommandsAndMisuse) {
    BuildItem(0);
    const FrameId item = Id('A');
    EXPECT_EQ(CtlTextSelectableQuery73(item), 1u);
    EXPECT_EQ(CtlTextSelectableQuery74(item), 0u);
    EXPECT_ASSERTS(FrSendMessage(item, CTL_SEL_TEXT_DESELECT, 0, 0));
    FrSendMessage(item, CTL_SEL_TEXT_SELECT, 0, 0);
    EXPECT_EQ(CtlTextSelectableQuery74(item), 1u);
    EXPECT_ASSERTS(FrSendMessage(item, CTL_SEL_TEXT_SELECT, 0, 0));
    FrSendMessage(item, CTL_SEL_TEXT_DESELECT, 0, 0);
    // The item was deselected just before, so this only makes it unselectable; a later select must
    // assert.
    CtlSendMsg77(item, 0);
    EXPECT_EQ(CtlTextSelectableQuery73(item), 0u);
    EXPECT_ASSERTS(FrSendMessage(item, CTL_SEL_TEXT_SELECT, 0, 0));
    EXPECT_ASSERTS(CtlTextSelectableGetText(item, nullptr));
    EXPECT_ASSERTS(CtlCompareText(nullptr, L"a"));
}

// Digit runs compare by value, so a2 comes before a10, but a difference in the other text decides
// first: Archer sorts before Bowman although 10 is above 9. Case counts, with B before a. "010" is
// octal 8 and so below 9, and "0x1F" is 31 and so above 30. "0xg" reads as 0 with "xg" left over,
// which puts it after "0".
TEST(CtlCompareText, Examples) {
    const struct {
        const wchar_t * a;
        const wchar_t * b;
        int             order;
    } cases[] = {
        {L"a2", L"a10", -1},
        {L"x", L"x", 0},
        {L"b", L"c", -1},
        {L"B", L"a", -1},
        {L"Item 10", L"Item 9", 1},
        // The numbers only count where the rest agrees.
        {L"Level 10 Archer", L"Level 9 Bowman", -1},
        // A leading 0 reads octal: "09" is 0 and then 9.
        {L"010", L"9", -1},
        {L"0x1F", L"30", 1},
        // Past 2^32 - 1 the numbers are equal.
        {L"99999999999", L"88888888888", 0},
        {L"", L"a", -1},
        {L"0xg", L"0", 1},
    };
    for (const auto & c : cases) {
        EXPECT_EQ(CtlCompareText(c.a, c.b), c.order) << std::string(c.a, c.a + wcslen(c.a)) << " | "
                                                      << std::string(c.b, c.b + wcslen(c.b));
        // Swapping the arguments must negate the result, so each row also checks the opposite
        // order; equal rows stay 0.
        EXPECT_EQ(CtlCompareText(c.b, c.a), -c.order);
    }
}

// A skin above the item: logs the draw requests and passes them on.
std::vector<std::string> g_draws;

// Written as left,bottom-right,top. The %g form drops trailing zeros, so whole numbers print as
// "0,0-20,18".
std::string Format(const FrRect & rect) {
    char text[80];
    std::snprintf(text, sizeof(text), "%g,%g-%g,%g", double(rect.x0), double(rect.y0), double(rect.x1),
                  double(rect.y1));
    return text;
}

void SkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Only these two messages carry an FrTextDraw record, so the cast has to stay inside this
    // test.
    if (msg->message == CTL_SEL_TEXT_DRAW_TEXT || msg->message == CTL_SEL_TEXT_DRAW_NUMBER) {
        const auto & record = *reinterpret_cast<const FrTextDraw *>(data);
        std::string text;
        // Units are narrowed one by one, which is enough for the plain ASCII texts used here.
        for (const wchar_t * unit = record.text; *unit; ++unit)
            text.push_back(char(*unit));
        char line[160];
        std::snprintf(line, sizeof(line), "%u %s %s f%u", unsigned(msg->message), text.c_str(),
                      Format(record.rect).c_str(), unsigned(record.layoutFlags));
        g_draws.push_back(line);
    }
    // Passing the request on lets the item below do the real drawing, which the highlight test
    // then reads back.
    FrDefaultProc(msg, data, result);
}

// Gives the draw tests a 400 x 200 parent that records notifications. The notes and draws are
// cleared once the parent is placed, so a test starts with empty lists.
class CtlSelTextDraw : public CFrameDrawTest {
protected:
    CtlSelTextDraw() {
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {400, 200});
        g_notes.clear();
        g_draws.clear();
    }

    FrameId Item(uint32_t style, const wchar_t text[] = nullptr) {
        const FrameId item = FrCreate(m_parent, style, 1, CtlTextSelectableProc, 0, nullptr);
        FrSetPosition(item, {10, 10}, {100, 20});
        if (text)
            CtlSendMsg79(item, text);
        // The skin goes on after the text is set and before the frame step, so it sees the draw
        // requests of that first step. A test that counts later draws has to clear g_draws first.
        FrAttachProc(item, SkinProc, 0);
        Step();
        return item;
    }

    CCtlTextStrings m_strings;
    FrameId         m_parent = 0;
};

TEST_F(CtlSelTextDraw, NumberColumnBeforeTheText) {
    const FrameId item = Item(CTL_SEL_TEXT_ONE_LINE, L"seven");
    // Measured before the number is set, as the base for the last check: the column must add
    // exactly its width of 20.
    const float   plain = FrMeasure(item, {0, 0}).x;
    g_draws.clear();
    CtlTextSelectableSetNumber(item, 7, 20);
    CtlSelTextNumber number{};
    FrSendMessage(item, CTL_SEL_TEXT_GET_NUMBER, 0, reinterpret_cast<uintptr_t>(&number));
    EXPECT_EQ(number.number, 7);
    EXPECT_EQ(number.width, 20);
    Step();
    // The client area is 98 x 18 inside the margins {1, 0, 1, 2}.
    EXPECT_EQ(g_draws, (std::vector<std::string>{"81 7 0,0-20,18 f0", "80 seven 20,0-98,18 f16"}));
    EXPECT_FLOAT_EQ(FrMeasure(item, {0, 0}).x, plain + 20);
}

// An empty item in the one line style keeps the height of a text line, while without that style it
// has no height. Margins are subtracted because the measured size includes them.
TEST_F(CtlSelTextDraw, EmptyOneLineMeasuresOneLine) {
    const FrameId item = Item(CTL_SEL_TEXT_ONE_LINE);
    const FrMargins margins = FrGetMargins(item);
    const Vec2      size = FrMeasure(item, {0, 0});
    EXPECT_FLOAT_EQ(size.x - margins.left - margins.right, 0);
    EXPECT_FLOAT_EQ(size.y - margins.lower - margins.upper, FrGetTextHeight(item));
    const FrameId multi = Item(0);
    // Uses the margins read from the first item, so both styles must have the same ones.
    EXPECT_FLOAT_EQ(FrMeasure(multi, {0, 0}).y - margins.lower - margins.upper, 0);
}

TEST_F(CtlSelTextDraw, DisabledTextIsGreyAndTheHighlightFollowsTheSelection) {
    const FrameId item = Item(0, L"grey");
    CtlTextSelectableSetNumber(item, 3, 10);
    Step();
    CtlDrawnQuad quad{};
    EXPECT_FALSE(CtlReadQuad(item, 0, &quad)) << "no highlight while neither selected nor hovered";

    FrSendMessage(item, CTL_SEL_TEXT_SELECT, 0, 0);
    Step();
    ASSERT_TRUE(CtlReadQuad(item, 0, &quad));
    // The whole frame, margins included.
    EXPECT_EQ(Format(quad.rect), "-1,0-99,20");

    // Disabled, the number and the text are drawn again (in grey).
    g_draws.clear();
    FrEnable(item, 0);
    // Selecting left no note, so the single 6 comes from disabling the selected item.
    EXPECT_EQ(g_notes, std::vector<std::string>{"6"});
    Step();
    // One request for the number and one for the text, which is why the test sets a number at the
    // start.
    EXPECT_EQ(g_draws.size(), 2u);

    CtlSendMsg77(item, 0);
    Step();
    EXPECT_FALSE(CtlReadQuad(item, 0, &quad)) << "an unselectable item has no highlight";
}

TEST_F(CtlSelTextDraw, EncodedTextDecodedAndCompared) {
    const std::wstring encoded = reinterpret_cast<const wchar_t *>(TextEncodeId(3010));
    // With the string files held back, the decode cannot finish while the item is being created,
    // so the test sees the text arrive later.
    CCtlTextStrings::HoldFiles(true);
    const FrameId      a = FrCreate(m_parent, 0, 1, CtlTextSelectableProc, reinterpret_cast<uintptr_t>(encoded.c_str()),
                                    nullptr);
    FrSetPosition(a, {10, 40}, {100, 20});
    CCtlTextStrings::HoldFiles(false);
    const FrameId      b = Item(0, L"#3009");
    std::wstring       text;
    // Steps frames until the decoded text can be read; before that the item returns an empty
    // string.
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
        Step();
        CtlTextSelectableGetText(a, &text);
        return !text.empty();
    }));
    EXPECT_EQ(text, L"#3010");
    // One decode gives one notification with value 0. The plain text of b adds none.
    EXPECT_EQ(g_notes, std::vector<std::string>{"9 0"});
    // The result is 1 when the first item sorts after the second and 0 otherwise, so b against a
    // gives 0 and not -1. Here 3010 is greater than 3009.
    EXPECT_EQ(CtlTextSelectableCompare(a, b), 1);
    EXPECT_EQ(CtlTextSelectableCompare(b, a), 0);
    EXPECT_EQ(CtlTextSelectableCompare(a, a), 0);
    // The same encoded text again changes nothing; null clears.
    FrSendMessage(a, CTL_SEL_TEXT_SET_TEXT, reinterpret_cast<uintptr_t>(encoded.c_str()), 0);
    // Read back without a frame step in between: setting the same text must not blank it while a
    // new decode runs.
    CtlTextSelectableGetText(a, &text);
    EXPECT_EQ(text, L"#3010");
    FrSendMessage(a, CTL_SEL_TEXT_SET_TEXT, 0, 0);
    CtlTextSelectableGetText(a, &text);
    EXPECT_EQ(text, L"");
}

} // namespace
