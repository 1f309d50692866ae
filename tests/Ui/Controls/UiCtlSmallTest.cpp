// The small product controls: the group header's children by style and its open state, the
// statistic's value texts, the divider's margins and sizes, the shy text's fades under a mouse
// moved as the event system raises it, the auto-complete popup's art and margins by its place in
// the parent, the labelled edit's layout and forwarding, and the selection ring's geometry and
// motion.
#include "../../Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Edit/CtlEditAutoComplete.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Events/Evt.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Edit/UiCtlEditAutoComplete.h"
#include "Ui/Controls/UiCtlSmall.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace {

// The draw hook and the frame procedure below take no context pointer, so what they see is
// collected in these two globals. g_art is emptied in SetUp and again inside Redraw. g_notes is
// emptied just by the test that reads it, so a new test that uses it must clear it first.
std::vector<UiArtDrawn> g_art;
std::vector<FrNotify>   g_notes;

void Record(const UiArtDrawn & drawn) {
    g_art.push_back(drawn);
}

// Stands in for a control's parent. It copies each child notification and still hands every
// message on to the default procedure, so the frame otherwise behaves like a plain one.
void NotesProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY)
        g_notes.push_back(*reinterpret_cast<const FrNotify *>(data));
    FrDefaultProc(msg, data, result);
}

// The models a frame's layer holds after a redraw.
std::vector<HandleRec *> LayerModels(FrameId frame, uint32_t layer) {
    // Pending drawing is done first, since the collection reads what the layer holds at that
    // moment. The frame is not invalidated here: a caller that needs fresh content has to do that
    // itself.
    IFrame::ContentUpdate(0);
    std::vector<HandleRec *> models;
    IFrame::ContentCollect(FrMsgGetFrame(frame), layer, &models);
    return models;
}

// The fourth column of each row is the constant term, so a row {0, 1, 0, 0.5} means y + 0.5. A
// failure prints the row and column that differ.
void ExpectRows(const GrMatrix4x3 & m, const float rows[3][4]) {
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(m.m[r][c], rows[r][c]) << r << "," << c;
    }
}

// Each test hangs its control under one 800 x 600 parent at the origin. Positions count upwards
// from the lower left, and for direct children of the parent they are also the coordinates the
// mouse tests move to.
class UiCtlSmallTest : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        // Built after the base fixture is up and destroyed before it goes down. As a plain member
        // it would be constructed before SetUp and outlive TearDown, hence the optional.
        m_strings.emplace();
        g_art.clear();
        UiArtTestSetDrawHook(Record);
        m_parent = FrCreate(0, 0, 0, FrDefaultProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {800, 600});
    }
    void TearDown() override {
        // Unhooked first, so that nothing drawn during the rest of the teardown is added to g_art.
        UiArtTestSetDrawHook(nullptr);
        m_strings.reset();
        CCtlKeyTest::TearDown();
    }
    // The layout pass makes the new rectangle and the children's places current before a test
    // reads them. Returning the frame lets the creation be nested in the call.
    FrameId Place(FrameId frame, Vec2 position, Vec2 size) {
        FrSetPosition(frame, position, size);
        IFrame::LayoutPass();
        return frame;
    }
    static std::vector<UiArtDrawn> Redraw(FrameId frame) {
        // This first update uses up drawing still pending from creation or layout. Without it that
        // art would land in g_art after the clear, and the tests that expect exactly one piece
        // could count more.
        IFrame::ContentUpdate(0);
        g_art.clear();
        FrInvalidate(frame);
        IFrame::ContentUpdate(0);
        return g_art;
    }
    // Builds the text expected of a control in encoded form, not as resolved words. The result is
    // copied into a string of its own, so a later encoding cannot change it.
    static std::wstring Encoded(TextId id, uint32_t number) {
        return reinterpret_cast<const wchar_t *>(TextEncodeIdParams(id, TEXT_PARAM_NUM1, number, TEXT_PARAM_END));
    }
    std::optional<CCtlTextStrings> m_strings;
    FrameId m_parent = 0;
};

TEST_F(UiCtlSmallTest, GroupHeaderByStyle) {
    const wchar_t * text = reinterpret_cast<const wchar_t *>(TextEncodeId(3));
    const FrameId open = Place(FrCreate(m_parent, 0, 1, UiCtlGroupHeaderProc, reinterpret_cast<uintptr_t>(text),
                                        nullptr), {10, 300}, {200, 20});
    const FrameId fixed = Place(FrCreate(m_parent, UI_GROUP_HEADER_FIXED, 2, UiCtlGroupHeaderProc,
                                         reinterpret_cast<uintptr_t>(text), nullptr), {10, 200}, {200, 20});
    // The same text is given to both headers, so the differences in the button's visibility and
    // the text's enabled state come from the fixed style alone.
    EXPECT_TRUE(FrIsVisible(FrGetChild(open, UI_GROUP_HEADER_BUTTON)));
    EXPECT_TRUE(FrIsEnabled(FrGetChild(open, UI_GROUP_HEADER_TEXT)));
    EXPECT_FALSE(FrIsVisible(FrGetChild(fixed, UI_GROUP_HEADER_BUTTON)));
    EXPECT_FALSE(FrIsEnabled(FrGetChild(fixed, UI_GROUP_HEADER_TEXT)));

    // Starts at a value that is neither open nor closed, so a header that ignored the query would
    // fail the check for 0.
    uint32_t state = 9;
    FrSendMessage(open, UI_GROUP_HEADER_GET_OPEN, 0, reinterpret_cast<uintptr_t>(&state));
    EXPECT_EQ(state, 0u);
    FrSendMessage(open, UI_GROUP_HEADER_SET_OPEN, 1, 0);
    FrSendMessage(open, UI_GROUP_HEADER_GET_OPEN, 0, reinterpret_cast<uintptr_t>(&state));
    EXPECT_EQ(state, 1u);
    std::wstring held;
    FrSendMessage(open, UI_GROUP_HEADER_GET_TEXT, 0, reinterpret_cast<uintptr_t>(&held));
    // The header hands back the encoded text it was created with, so the comparison is with the
    // encoded form.
    EXPECT_EQ(held, text);
}

TEST_F(UiCtlSmallTest, StatisticNumbers) {
    const FrameId stat = Place(FrCreate(m_parent, 0, 1, UiCtlStatProc, 0, nullptr), {10, 10}, {200, 24});
    const FrameId value = FrGetChild(stat, UI_STAT_VALUE);
    struct Case {
        int32_t  number;
        TextId   text;
        uint32_t shown;
    };
    // The sign picks the text and the magnitude is shown: -5 gives the negative text with 5, while
    // 0 counts as a plain number. INT32_MIN is the edge case, as its magnitude 2147483648 does not
    // fit an int32_t and must be formed unsigned.
    const Case cases[] = {{-5, UI_STAT_TEXT_NEGATIVE, 5}, {0, UI_STAT_TEXT_NUMBER, 0}, {7, UI_STAT_TEXT_NUMBER, 7},
                          {INT32_MIN, UI_STAT_TEXT_NEGATIVE, 0x80000000u}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.number);
        // Widened through intptr_t so that the sign is kept in the full message word; -5 arrives
        // as -5 whether the word has 32 or 64 bits.
        FrSendMessage(stat, UI_STAT_SET_NUMBER, uintptr_t(intptr_t(c.number)), 0);
        std::wstring text;
        CtlTextGet(value, &text);
        EXPECT_EQ(text, Encoded(c.text, c.shown));
    }
    // No mouse flags on the value, so it does not take the mouse for itself.
    EXPECT_FALSE(FrMsgGetFrame(value)->mouse.flags);
}

TEST_F(UiCtlSmallTest, DividerMarginsAndSizes) {
    const float s = FrGetUiScale();
    struct Case {
        uint32_t  style;
        FrMargins margins;
        float     width, height;  // measured in 100 x 100 with the margins; 0: as offered
        uint32_t  file;
    };
    // The unbordered sizes are the margins plus one scaled unit: lying 3 + 4 + 1 = 8, upright 3 +
    // 3 + 1 = 7. The bordered divider has no margins and is 12 high by itself. The vertical style
    // alone keeps the plain art file.
    const Case cases[] = {
        {0, {0, 3 * s, 0, 4 * s}, 0, 8 * s, UI_ART_DIVIDER_PLAIN},
        {UI_DIVIDER_PLAIN_B, {0, 3 * s, 0, 4 * s}, 0, 8 * s, UI_ART_DIVIDER_PLAIN_B},
        {UI_DIVIDER_BORDERED, {0, 0, 0, 0}, 0, 12 * s, UI_ART_DIVIDER_BORDERED},
        {UI_DIVIDER_VERTICAL, {3 * s, 0, 3 * s, 0}, 7 * s, 0, UI_ART_DIVIDER_PLAIN},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.style);
        const FrameId divider = Place(FrCreate(m_parent, c.style, 1, UiCtlDividerProc, 0, nullptr), {10, 10},
                                      {200, 20});
        const FrMargins margins = FrGetMargins(divider);
        EXPECT_FLOAT_EQ(margins.left, c.margins.left);
        EXPECT_FLOAT_EQ(margins.lower, c.margins.lower);
        EXPECT_FLOAT_EQ(margins.right, c.margins.right);
        EXPECT_FLOAT_EQ(margins.upper, c.margins.upper);
        const Vec2 size = FrMeasure(divider, {100, 100});
        // A 0 in the table means that this direction is not checked, here and for the height.
        if (c.width) {
            EXPECT_FLOAT_EQ(size.x, c.width);
        }
        if (c.height) {
            EXPECT_FLOAT_EQ(size.y, c.height);
        }
        const std::vector<UiArtDrawn> art = Redraw(divider);
        ASSERT_EQ(art.size(), 1u);
        EXPECT_EQ(art[0].file, c.file);
        EXPECT_EQ(art[0].layer, 0u);
        // The border art is wider than the frame: 215 units drawn on a frame 200 wide.
        if (c.style & UI_DIVIDER_BORDERED) {
            EXPECT_FLOAT_EQ(art[0].rect.x1 - art[0].rect.x0, 200 + 15);
        }
        FrDestroy(divider);
    }
}

// Upright dividers, plain or bordered, are drawn lying with the width and height exchanged and
// the model mirrored across the diagonal; lying ones keep the identity.
TEST_F(UiCtlSmallTest, UprightDividerIsTurned) {
    // Read by rows, x becomes y + 0.5 and y becomes x + 0.5, so the point (10, 2) goes to (2.5,
    // 10.5).
    const float turned[3][4] = {{0, 1, 0, 0.5f}, {1, 0, 0, 0.5f}, {0, 0, 1, 0}};
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (const uint32_t style : {0u, UI_DIVIDER_VERTICAL, UI_DIVIDER_VERTICAL | UI_DIVIDER_BORDERED}) {
        SCOPED_TRACE(style);
        const FrameId divider = Place(FrCreate(m_parent, style, 1, UiCtlDividerProc, 0, nullptr), {10, 10},
                                      {20, 200});
        const bool upright = style & UI_DIVIDER_VERTICAL;
        // Dividers of earlier rounds still exist under the parent. One piece of art is expected
        // all the same, because Redraw invalidates just this divider.
        const std::vector<UiArtDrawn> art = Redraw(divider);
        ASSERT_EQ(art.size(), 1u);
        const FrMargins margins = FrGetMargins(divider);
        // At a scale of 1 the upright plain divider leaves 20 - 3 - 3 = 14 across and 200 along.
        const float across = 20 - margins.left - margins.right, along = 200 - margins.lower - margins.upper;
        // The rectangle is given before the turn, so its x extent is the frame's length. The
        // bordered style is left out because its art does not match the client area, and its
        // matrix is still checked below.
        if (upright && !(style & UI_DIVIDER_BORDERED)) {
            EXPECT_FLOAT_EQ(art[0].rect.x1 - art[0].rect.x0, along);
            EXPECT_FLOAT_EQ(art[0].rect.y1 - art[0].rect.y0, across);
        }
        const std::vector<HandleRec *> models = LayerModels(divider, 0);
        ASSERT_EQ(models.size(), 1u);
        const GrMatrix4x3 * matrix = GrModelObjectGetSlotMatrix(models[0], 0);
        ASSERT_NE(matrix, nullptr);
        ExpectRows(*matrix, upright ? turned : identity);
    }
}

// The watched sibling is named by its child id, 2. It covers 200 to 400 by 200 to 300, and its two
// children split it at x = 300, so the points (250, 250) and (350, 250) lie in different children.
// The mouse does not touch the shy text itself in this test.
TEST_F(UiCtlSmallTest, ShyTextFadesOnlyAcrossTheWatchedSibling) {
    const FrameId shy = Place(FrCreate(m_parent, 0, 1, UiCtlTextShyProc, 0, nullptr), {10, 10}, {100, 20});
    const FrameId watched = Place(FrCreate(m_parent, 0, 2, FrDefaultProc, 0, nullptr), {200, 200}, {200, 100});
    Place(FrCreate(watched, 0, 1, FrDefaultProc, 0, nullptr), {0, 0}, {100, 100});
    Place(FrCreate(watched, 0, 2, FrDefaultProc, 0, nullptr), {100, 0}, {100, 100});
    FrSendMessage(shy, UI_TEXT_SHY_WATCH, 2, 0);
    IFrame::CContentPart & content = FrMsgGetFrame(shy)->content;
    // Puts the mouse outside the watched frame first, so that the next move is a real crossing
    // into it.
    Move(500, 500);
    content.fadeEnd = 0.5f;  // a marker no fade of the shy text sets
    Move(250, 250);
    EXPECT_FLOAT_EQ(content.fadeEnd, UI_TEXT_SHY_FADED);
    EXPECT_FLOAT_EQ(content.fadeDuration, 0.2f);
    // The marker is set again because the fade just checked has overwritten it. If it survives the
    // next move, no new fade was begun.
    content.fadeEnd = 0.5f;
    Move(350, 250);  // from one descendant to the other
    EXPECT_FLOAT_EQ(content.fadeEnd, 0.5f);
    Move(500, 500);
    // The way back starts from the faded level and takes 0.6, three times as long as the fade out.
    EXPECT_FLOAT_EQ(content.fadeStart, UI_TEXT_SHY_FADED);
    EXPECT_FLOAT_EQ(content.fadeEnd, 1.0f);
    EXPECT_FLOAT_EQ(content.fadeDuration, 0.6f);
}

// The frame art turns over (y0 above y1) and the lower and upper margins change places when the
// popup's centre lies in the upper half of its parent.
TEST_F(UiCtlSmallTest, AutoCompletePopupTurnsOverInTheUpperHalf) {
    const CtlViewChildDesc content{0, FrDefaultProc, 0};
    const FrameId popup = FrCreate(m_parent, 0, 1, UiCtlAutoCompletePopupProc, reinterpret_cast<uintptr_t>(&content),
                                   nullptr);
    // The popup is 100 high, so its centre lies at 100 for the first place and 500 for the second,
    // on either side of the parent's middle at 300. The same popup is moved, so its margins and
    // art have to follow a change of place, not just its creation.
    for (const float y : {50.0f, 450.0f}) {
        SCOPED_TRACE(y);
        Place(popup, {100, y}, {200, 100});
        const bool upper = y > 300;
        const FrMargins margins = FrGetMargins(popup);
        EXPECT_FLOAT_EQ(margins.lower, upper ? 2 : 4);
        EXPECT_FLOAT_EQ(margins.upper, upper ? 4 : 2);
        EXPECT_FLOAT_EQ(margins.left, 4);
        // Guards the loop below, which would pass without checking anything if the frame art were
        // not drawn.
        bool found = false;
        // The popup's content may draw art too, so other pieces are skipped.
        for (const UiArtDrawn & art : Redraw(popup)) {
            if (art.kind != 'f' || art.file != UI_ART_AUTO_COMPLETE_POPUP)
                continue;
            found = true;
            EXPECT_EQ(art.rect.y0 > art.rect.y1, upper);
        }
        EXPECT_TRUE(found);
    }
}

// The product edit asks for the framed popup of product entries, one unit right of the edit and
// one unit narrower; typing opens it through the engine control.
TEST_F(UiCtlSmallTest, ProductAutoCompleteEditOpensItsPopup) {
    const FrameId edit = Place(FrCreate(m_parent, 0, 1, UiCtlEditAutoCompleteProc, 0, nullptr), {300, 300}, {200, 30});
    // The length is given because the words are separated by nulls: 6 + 7 + 4 = 17 characters,
    // each word with its terminator. Without it the string would end after the first word.
    const std::wstring words(L"Alice\0alfred\0Bob\0", 17);
    const CtlEditAcWords record{words.data(), 0, words.size()};
    CtlEditAutoCompleteSetSource(edit, reinterpret_cast<uintptr_t>(&record));
    FrSetFocus(edit);
    constexpr uint32_t OTHER_KEY = 116;
    RaiseWords(EVT_KEY_DOWN, OTHER_KEY, 0, 0);
    RaiseWords(EVT_CHAR, 'a', 0, 0);
    RaiseWords(EVT_KEY_UP, OTHER_KEY, 0, 0);
    // The popup is created while the key events are handled; this pass places it before its
    // rectangle is read.
    IFrame::LayoutPass();
    const FrameId popup = FrGetChild(edit, CTL_EDIT_AC_CHILD_LIST);
    ASSERT_NE(popup, 0u);
    // A frame can carry several procedures, so the whole handler list is searched and the position
    // of the popup's procedure does not matter.
    bool skinned = false;
    const auto & handlers = FrMsgGetFrame(popup)->msg.handlers;
    for (size_t i = 0; i < handlers.Count(); ++i)
        skinned = skinned || handlers[i].proc == UiCtlAutoCompletePopupProc;
    EXPECT_TRUE(skinned);
    Vec2 position{}, size{};
    FrGetRect(popup, &position, &size, nullptr, nullptr);
    Vec2 editPosition{}, editSize{};
    FrGetRect(edit, &editPosition, &editSize, nullptr, nullptr);
    // For the edit of 200 the list is 198 wide.
    EXPECT_FLOAT_EQ(size.x, editSize.x - 2);
    EXPECT_LT(position.y, 0.0f);  // under the edit
}

TEST_F(UiCtlSmallTest, BulletEntryByFlag) {
    const FrameId bullet = Place(FrCreate(m_parent, 0, 1, UiCtlBulletProc, 0, nullptr), {10, 10}, {10, 10});
    EXPECT_EQ(CtlImageListGetIndex(bullet), 0u);
    const Vec2 size = FrMeasure(bullet, {100, 100});
    EXPECT_FLOAT_EQ(size.x, 10 + 2);
    EXPECT_FLOAT_EQ(size.y, 10);
    // The flag and the entry run opposite ways: flag 0 shows entry 1 and flag 1 shows entry 0,
    // which is also the entry after creation.
    FrSendMessage(bullet, UI_BULLET_SET, 0, 0);
    EXPECT_EQ(CtlImageListGetIndex(bullet), 1u);
    FrSendMessage(bullet, UI_BULLET_SET, 1, 0);
    EXPECT_EQ(CtlImageListGetIndex(bullet), 0u);
}

TEST_F(UiCtlSmallTest, TipButtonTakesTheMouseOnlyWhileEnabled) {
    const wchar_t * text = reinterpret_cast<const wchar_t *>(TextEncodeId(3));
    const FrameId host = Place(FrCreate(m_parent, 0, 1, UiCtlTipButtonProc, reinterpret_cast<uintptr_t>(text),
                                        nullptr), {10, 10}, {120, 30});
    const FrameId button = FrGetChild(host, UI_TIP_BUTTON_CHILD);
    ASSERT_NE(button, 0u);
    // Just the host is enabled and disabled, and the button has to follow. Disabled, both must
    // have no mouse flags at all; enabled, both bits of 17 must be set, and further flags are
    // allowed.
    FrEnable(host, 0);
    EXPECT_FALSE(FrIsEnabled(button));
    EXPECT_EQ(FrMsgGetFrame(host)->mouse.flags, 0u);
    EXPECT_EQ(FrMsgGetFrame(button)->mouse.flags, 0u);
    FrEnable(host, 1);
    EXPECT_TRUE(FrIsEnabled(button));
    EXPECT_EQ(FrMsgGetFrame(host)->mouse.flags & 17u, 17u);
    EXPECT_EQ(FrMsgGetFrame(button)->mouse.flags & 17u, 17u);
}

// The label sits left, lowered to the edit's line; the edit fills the rest beyond half a line.
TEST_F(UiCtlSmallTest, LabeledEditLayout) {
    const UiCtlLabeledEditDesc desc{0, reinterpret_cast<const wchar_t *>(TextEncodeId(3))};
    const FrameId frame = Place(FrCreate(m_parent, 0, 1, UiCtlLabeledEditProc, reinterpret_cast<uintptr_t>(&desc),
                                         nullptr), {10, 10}, {300, 60});
    const FrameId edit = FrGetChild(frame, UI_LABELED_EDIT_EDIT);
    const FrameId label = FrGetChild(frame, UI_LABELED_EDIT_LABEL);
    ASSERT_TRUE(edit && label);
    EXPECT_EQ(FrMsgGetFrame(label)->mouse.flags, 0u);
    EXPECT_EQ(FrTestStyle(edit, 0x300), 0x300u);
    // The label has no size at first, because its text is resolved over later ticks. The layout
    // pass after the wait is needed to place the children by the size now known.
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return UiCtlLabeledEditGetLabelSize(frame).x > 0; }));
    IFrame::LayoutPass();
    const Vec2 labelSize = UiCtlLabeledEditGetLabelSize(frame);
    const Vec2 editSize = FrMeasure(edit, {0, 0});
    EXPECT_GT(labelSize.x, 0.0f);
    // Makes sure that the lowering checked below is more than zero.
    EXPECT_GT(editSize.y, labelSize.y);

    Vec2 at{}, size{};
    FrGetRect(label, &at, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(at.x, 0);
    // Half the difference in height centres the label on the edit's line. With an edit 24 high and
    // a label 16 high, the label's top is at 60 - 4 = 56 and both middles are at 48.
    EXPECT_FLOAT_EQ(at.y + size.y, 60 - (editSize.y - labelSize.y) / 2);
    FrGetRect(edit, &at, &size, nullptr, nullptr);
    // With a label 40 wide and a text height of 16, the edit would start at 48 and run to the
    // frame's right edge at 300.
    EXPECT_FLOAT_EQ(at.x, labelSize.x + FrGetTextHeight(frame) / 2);
    EXPECT_FLOAT_EQ(at.x + size.x, 300);
    EXPECT_FLOAT_EQ(at.y + size.y, 60);
    EXPECT_FLOAT_EQ(FrMeasure(frame, {300, 0}).y, std::max(editSize.y, labelSize.y));
}

// Commands reach the edit, its notifications 6-11 reach the parent, and it is enabled with the
// control.
TEST_F(UiCtlSmallTest, LabeledEditForwards) {
    const FrameId owner = Place(FrCreate(m_parent, 0, 1, NotesProc, 0, nullptr), {0, 0}, {400, 100});
    const UiCtlLabeledEditDesc desc{0, reinterpret_cast<const wchar_t *>(TextEncodeId(3))};
    const FrameId frame = Place(FrCreate(owner, 0, 1, UiCtlLabeledEditProc, reinterpret_cast<uintptr_t>(&desc),
                                         nullptr), {10, 10}, {300, 60});
    const FrameId edit = FrGetChild(frame, UI_LABELED_EDIT_EDIT);
    // The text is set on the outer control and read from the inner edit, so it gets there only if
    // the command is forwarded.
    CtlEditSetText(frame, L"Quill");
    wchar_t text[16]{};
    CtlEditGetText(edit, 16, text);
    EXPECT_STREQ(text, L"Quill");

    // Drops whatever creation and the text set above have raised, leaving the notifications of
    // focus and typing.
    g_notes.clear();
    FrSetFocus(edit);
    constexpr uint32_t OTHER_KEY = 116;
    RaiseWords(EVT_KEY_DOWN, OTHER_KEY, 0, 0);
    RaiseWords(EVT_CHAR, 'x', 0, 0);
    RaiseWords(EVT_KEY_UP, OTHER_KEY, 0, 0);
    std::vector<uint32_t> codes;
    for (const FrNotify & note : g_notes) {
        // The parent must see the labelled edit as the sender, not the edit inside it, whose id
        // means nothing to the parent.
        EXPECT_EQ(note.frame, frame);
        codes.push_back(note.code);
    }
    EXPECT_NE(std::find(codes.begin(), codes.end(), CTL_EDIT_NOTIFY_FOCUS_GAINED), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), CTL_EDIT_NOTIFY_CHANGED), codes.end());
    // Beyond the two codes looked for, this checks that nothing outside the forwarded range gets
    // through.
    for (const uint32_t code : codes) {
        EXPECT_GE(code, 6u);
        EXPECT_LE(code, 11u);
    }

    FrEnable(frame, 0);
    EXPECT_FALSE(FrIsEnabled(edit));
    FrEnable(frame, 1);
    EXPECT_TRUE(FrIsEnabled(edit));
}

TEST_F(UiCtlSmallTest, SelectionRingGeometry) {
    // Eight triangles, two for each side of the ring. The first two, 0 1 6 and 0 6 5, fill the top
    // side between the outer corners 0 and 1 and the inner corners 5 and 6.
    const std::vector<uint16_t> indices(UI_ANIM_SELECTION_INDICES,
                                        UI_ANIM_SELECTION_INDICES + UI_ANIM_SELECTION_INDEX_COUNT);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 6, 0, 6, 5, 6, 1, 2, 6, 2, 7, 8, 7, 2, 8, 2, 3, 4, 9, 8, 4, 8,
                                              3}));
    const float b = 10.0f / 77, c = 1 - b;
    // Ten vertices of x, y, z, u, v: five on the outer edge, then five on the inner one, inset by
    // b. The first corner of each edge is repeated at its end with u = 1 instead of 0, so that the
    // art runs on around the last side rather than back to its start.
    const std::vector<float> first = {
        0, 1, 0, 0,    0.5f, 1, 1, 0, 0.25f, 0.5f, 1, 0, 0, 0.5f, 0.5f, 0, 0, 0, 0.75f, 0.5f, 0, 1, 0, 1, 0.5f,
        b, c, 0, 0,    1,    c, c, 0, 0.25f, 1,    c, b, 0, 0.5f, 1,    b, b, 0, 0.75f, 1,   b, c, 0, 1, 1};
    const std::vector<float> ring0 = UiCtlAnimSelectionVertices(b, 0);
    ASSERT_EQ(ring0.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_FLOAT_EQ(ring0[i], first[i]) << i;
    const std::vector<float> ring1 = UiCtlAnimSelectionVertices(b, 1);
    ASSERT_EQ(ring1.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // The v coordinate is the last of each five floats. The first ring uses the art from 0.5
        // to 1 and the second from 0 to 0.5; all else is the same.
        const bool isV = i % 5 == 4;
        EXPECT_FLOAT_EQ(ring1[i], isV ? first[i] - 0.5f : first[i]) << i;
    }
}

// The ring is one two-part model in layer 9 scaled to the frame; each timer moves its art along u
// by the elapsed time at the style's speed, wrapping at 1.
TEST_F(UiCtlSmallTest, SelectionRingRunsRound) {
    struct Case {
        uint32_t style;
        float    speed;
    };
    for (const Case c : {Case{0, 0.5f}, Case{UI_ANIM_SELECTION_THIN, 0.2f}}) {
        SCOPED_TRACE(c.style);
        const FrameId ring = Place(FrCreate(m_parent, c.style, 1, UiCtlAnimSelectionProc, 0, nullptr), {10, 10},
                                   {120, 40});
        const std::vector<HandleRec *> models = LayerModels(ring, UI_ANIM_SELECTION_LAYER);
        ASSERT_EQ(models.size(), 1u);
        HandleRec * model = models[0];
        EXPECT_EQ(GrModelTestPartCount(model), 2u);
        // The vertices span a unit square, so the frame's size is the scale itself and the matrix
        // needs no offset.
        const float scale[3][4] = {{120, 0, 0, 0}, {0, 40, 0, 0}, {0, 0, 1, 0}};
        ExpectRows(*GrModelObjectGetSlotMatrix(model, 0), scale);
        IFrame::TimerTick(3.0f);
        const GrMatrix4x3 * transforms = nullptr;
        ASSERT_GE(GrModelObjectGetTextureTransforms(model, &transforms), 1u);
        const float moved = transforms[0].m[0][3];
        // At speed 0.5, three seconds give 1.5, which wraps to a shift of -0.5; the thin style
        // gives 0.6 and so -0.6.
        EXPECT_NEAR(moved, -std::fmod(3.0f * c.speed, 1.0f), 1e-5f);
        IFrame::TimerTick(0.5f);  // restarted: it moves on
        GrModelObjectGetTextureTransforms(model, &transforms);
        EXPECT_NE(transforms[0].m[0][3], moved);
        // After the further half second the shifts should be near -0.75 and -0.7. The range check
        // holds the wrapped value above -1 and at most 0.
        EXPECT_GT(transforms[0].m[0][3], -1.0f);
        EXPECT_LE(transforms[0].m[0][3], 0.0f);
        FrDestroy(ring);
    }
}

} // namespace
