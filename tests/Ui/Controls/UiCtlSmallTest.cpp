// The small product controls: the group header's children by style and its open state, the
// statistic's value texts, the divider's margins and sizes, the shy text's fades under a mouse
// moved as the event system raises it, and the auto-complete popup's art and margins by its
// place in the parent.
#include "../../Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlEditAutoComplete.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Events/Evt.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtlEditAutoComplete.h"
#include "Ui/Controls/UiCtlSmall.h"

#include <optional>
#include <string>

namespace {

std::vector<UiArtDrawn> g_art;

void Record(const UiArtDrawn & drawn) {
    g_art.push_back(drawn);
}

class UiCtlSmallTest : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        m_strings.emplace();
        g_art.clear();
        UiArtTestSetDrawHook(Record);
        m_parent = FrCreate(0, 0, 0, FrDefaultProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {800, 600});
    }
    void TearDown() override {
        UiArtTestSetDrawHook(nullptr);
        m_strings.reset();
        CCtlKeyTest::TearDown();
    }
    FrameId Place(FrameId frame, Vec2 position, Vec2 size) {
        FrSetPosition(frame, position, size);
        IFrame::LayoutPass();
        return frame;
    }
    static std::vector<UiArtDrawn> Redraw(FrameId frame) {
        IFrame::ContentUpdate(0);
        g_art.clear();
        FrInvalidate(frame);
        IFrame::ContentUpdate(0);
        return g_art;
    }
    static std::wstring Encoded(TextId id, uint32_t number) {
        return reinterpret_cast<const wchar_t *>(TextEncodeIdParams(id, TEXT_PARAM_NUM1, number, TEXT_PARAM_END));
    }
    std::optional<CCtlTextStrings> m_strings;
    FrameId m_parent = 0;
};

TEST_F(UiCtlSmallTest, GroupHeaderByStyle) {
    const wchar_t * text = reinterpret_cast<const wchar_t *>(TextEncodeId(1));
    const FrameId open = Place(FrCreate(m_parent, 0, 1, UiCtlGroupHeaderProc, reinterpret_cast<uintptr_t>(text),
                                        nullptr), {10, 300}, {200, 20});
    const FrameId fixed = Place(FrCreate(m_parent, UI_GROUP_HEADER_FIXED, 2, UiCtlGroupHeaderProc,
                                         reinterpret_cast<uintptr_t>(text), nullptr), {10, 200}, {200, 20});
    EXPECT_TRUE(FrIsVisible(FrGetChild(open, UI_GROUP_HEADER_BUTTON)));
    EXPECT_TRUE(FrIsEnabled(FrGetChild(open, UI_GROUP_HEADER_TEXT)));
    EXPECT_FALSE(FrIsVisible(FrGetChild(fixed, UI_GROUP_HEADER_BUTTON)));
    EXPECT_FALSE(FrIsEnabled(FrGetChild(fixed, UI_GROUP_HEADER_TEXT)));

    uint32_t state = 9;
    FrSendMessage(open, UI_GROUP_HEADER_GET_OPEN, 0, reinterpret_cast<uintptr_t>(&state));
    EXPECT_EQ(state, 0u);
    FrSendMessage(open, UI_GROUP_HEADER_SET_OPEN, 1, 0);
    FrSendMessage(open, UI_GROUP_HEADER_GET_OPEN, 0, reinterpret_cast<uintptr_t>(&state));
    EXPECT_EQ(state, 1u);
    std::wstring held;
    FrSendMessage(open, UI_GROUP_HEADER_GET_TEXT, 0, reinterpret_cast<uintptr_t>(&held));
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
    const Case cases[] = {{-5, UI_STAT_TEXT_NEGATIVE, 5}, {0, UI_STAT_TEXT_NUMBER, 0}, {7, UI_STAT_TEXT_NUMBER, 7},
                          {INT32_MIN, UI_STAT_TEXT_NEGATIVE, 0x80000000u}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.number);
        FrSendMessage(stat, UI_STAT_SET_NUMBER, uintptr_t(intptr_t(c.number)), 0);
        std::wstring text;
        CtlTextGet(value, &text);
        EXPECT_EQ(text, Encoded(c.text, c.shown));
    }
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
        if (c.style & UI_DIVIDER_BORDERED) {
            EXPECT_FLOAT_EQ(art[0].rect.x1 - art[0].rect.x0, 200 + 15);
        }
        FrDestroy(divider);
    }
}

TEST_F(UiCtlSmallTest, ShyTextFadesOnlyAcrossTheWatchedSibling) {
    const FrameId shy = Place(FrCreate(m_parent, 0, 1, UiCtlTextShyProc, 0, nullptr), {10, 10}, {100, 20});
    const FrameId watched = Place(FrCreate(m_parent, 0, 2, FrDefaultProc, 0, nullptr), {200, 200}, {200, 100});
    Place(FrCreate(watched, 0, 1, FrDefaultProc, 0, nullptr), {0, 0}, {100, 100});
    Place(FrCreate(watched, 0, 2, FrDefaultProc, 0, nullptr), {100, 0}, {100, 100});
    FrSendMessage(shy, UI_TEXT_SHY_WATCH, 2, 0);
    IFrame::CContentPart & content = FrMsgGetFrame(shy)->content;
    Move(500, 500);
    content.fadeEnd = 0.5f;  // a marker no fade of the shy text sets
    Move(250, 250);
    EXPECT_FLOAT_EQ(content.fadeEnd, UI_TEXT_SHY_FADED);
    EXPECT_FLOAT_EQ(content.fadeDuration, 0.2f);
    content.fadeEnd = 0.5f;
    Move(350, 250);  // from one descendant to the other
    EXPECT_FLOAT_EQ(content.fadeEnd, 0.5f);
    Move(500, 500);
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
    for (const float y : {50.0f, 450.0f}) {
        SCOPED_TRACE(y);
        Place(popup, {100, y}, {200, 100});
        const bool upper = y > 300;
        const FrMargins margins = FrGetMargins(popup);
        EXPECT_FLOAT_EQ(margins.lower, upper ? 2 : 4);
        EXPECT_FLOAT_EQ(margins.upper, upper ? 4 : 2);
        EXPECT_FLOAT_EQ(margins.left, 4);
        bool found = false;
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
    const std::wstring words(L"Alice\0alfred\0Bob\0", 17);
    const CtlEditAcWords record{words.data(), 0, words.size()};
    CtlEditAutoCompleteSetSource(edit, reinterpret_cast<uintptr_t>(&record));
    FrSetFocus(edit);
    constexpr uint32_t OTHER_KEY = 116;
    RaiseWords(EVT_KEY_DOWN, OTHER_KEY, 0, 0);
    RaiseWords(EVT_CHAR, 'a', 0, 0);
    RaiseWords(EVT_KEY_UP, OTHER_KEY, 0, 0);
    IFrame::LayoutPass();
    const FrameId popup = FrGetChild(edit, CTL_EDIT_AC_CHILD_LIST);
    ASSERT_NE(popup, 0u);
    bool skinned = false;
    const auto & handlers = FrMsgGetFrame(popup)->msg.handlers;
    for (size_t i = 0; i < handlers.Count(); ++i)
        skinned = skinned || handlers[i].proc == UiCtlAutoCompletePopupProc;
    EXPECT_TRUE(skinned);
    Vec2 position{}, size{};
    FrGetRect(popup, &position, &size, nullptr, nullptr);
    Vec2 editPosition{}, editSize{};
    FrGetRect(edit, &editPosition, &editSize, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.x, editSize.x - 2);
    EXPECT_LT(position.y, 0.0f);  // under the edit
}

TEST_F(UiCtlSmallTest, BulletEntryByFlag) {
    const FrameId bullet = Place(FrCreate(m_parent, 0, 1, UiCtlBulletProc, 0, nullptr), {10, 10}, {10, 10});
    EXPECT_EQ(CtlImageListGetIndex(bullet), 0u);
    const Vec2 size = FrMeasure(bullet, {100, 100});
    EXPECT_FLOAT_EQ(size.x, 10 + 2);
    EXPECT_FLOAT_EQ(size.y, 10);
    FrSendMessage(bullet, UI_BULLET_SET, 0, 0);
    EXPECT_EQ(CtlImageListGetIndex(bullet), 1u);
    FrSendMessage(bullet, UI_BULLET_SET, 1, 0);
    EXPECT_EQ(CtlImageListGetIndex(bullet), 0u);
}

TEST_F(UiCtlSmallTest, TipButtonTakesTheMouseOnlyWhileEnabled) {
    const wchar_t * text = reinterpret_cast<const wchar_t *>(TextEncodeId(1));
    const FrameId host = Place(FrCreate(m_parent, 0, 1, UiCtlTipButtonProc, reinterpret_cast<uintptr_t>(text),
                                        nullptr), {10, 10}, {120, 30});
    const FrameId button = FrGetChild(host, UI_TIP_BUTTON_CHILD);
    ASSERT_NE(button, 0u);
    FrEnable(host, 0);
    EXPECT_FALSE(FrIsEnabled(button));
    EXPECT_EQ(FrMsgGetFrame(host)->mouse.flags, 0u);
    EXPECT_EQ(FrMsgGetFrame(button)->mouse.flags, 0u);
    FrEnable(host, 1);
    EXPECT_TRUE(FrIsEnabled(button));
    EXPECT_EQ(FrMsgGetFrame(host)->mouse.flags & 17u, 17u);
    EXPECT_EQ(FrMsgGetFrame(button)->mouse.flags & 17u, 17u);
}

} // namespace
