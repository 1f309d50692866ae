// The account management wizard and the concise offer under a parent that notes their
// notifications, with the program's forms placing the children; the web pages they open are
// the addresses the root frame is asked to open.
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "App/PrApi.h"
#include "App/PrData.h"
#include "Base/rtl/Url.h"
#include "Const/ConstSkill.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrRect.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Text/Text.h"
#include "Ui/Pregame/Account/ActCreate.h"
#include "Ui/Pregame/Account/ActEdit.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string FORMS = std::string("Z:") + OV_CONTENT_ROOT + "/forms/";
constexpr uint32_t WIZARD_ID = 2, OFFER_ID = 7;

std::wstring Encoded(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

std::string Page(uint32_t page) {
    char url[URL_OPEN_BYTES];
    UrlGet(page, sizeof url, url);
    return url;
}

class ActEditTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        for (const auto & entry : std::filesystem::directory_iterator(FORMS))
            FrLoadFormFile(entry.path().wstring().c_str());
        IFrame::CycleWindowSize(800, 600);
        m_parent = Parent();
        CatchUrls();
    }
    void TearDown() override {
        for (FrameId frame : {m_wizard, m_offer})
            if (FrIsValid(frame))
                FrDestroy(frame);
        GcTestSetAccountType(0);
        PrefSetNumber(ACT_CONCISE_PREF_OFFER, 0);
        PrefSetNumber(ACT_CONCISE_PREF_CONCISE, 0);
        CUiErrorTest::TearDown();
    }

    void Open(uint32_t style, uint32_t type) {
        GcTestSetAccountType(type);
        m_wizard = FrCreate(m_parent, style, WIZARD_ID, ActEditProc, 0, nullptr);
        ASSERT_NE(m_wizard, 0u);
        Frames(0.2f);
        TakeNotes();
    }
    FrameId W(uint32_t id) const { return FrGetChild(m_wizard, id); }
    bool    Shown(uint32_t id) const { return W(id) && FrIsVisible(W(id)) && FrIsEnabled(W(id)); }
    std::wstring Title() const {
        std::wstring title;
        CtlTextGet(W(ACT_EDIT_CHILD_TITLE), &title);
        return title;
    }
    // The children that show, in id order.
    std::vector<uint32_t> ShownChildren() const {
        std::vector<uint32_t> ids;
        for (uint32_t id = 0; id < 32; ++id)
            if (Shown(id))
                ids.push_back(id);
        return ids;
    }
    static void Click(FrameId button) {
        ASSERT_NE(button, 0u);
        FrSendMessage(button, CTL_BTN_CLICK, 0, 0);
    }

    FrameId m_parent = 0, m_wizard = 0, m_offer = 0;
};

constexpr uint32_t BAR = ACT_EDIT_CHILD_BOTTOM_BAR, CANCEL = ACT_EDIT_CHILD_CANCEL, TITLE = ACT_EDIT_CHILD_TITLE,
                   BORDER = ACT_EDIT_CHILD_BORDER, EXPLAIN = ACT_EDIT_CHILD_EXPLAIN, NAME = ACT_EDIT_CHILD_ACCOUNT_NAME,
                   PASSWORD = ACT_EDIT_CHILD_PASSWORD, ADDRESS = ACT_EDIT_CHILD_ADDRESS, QUILLA = ACT_EDIT_CHILD_QUILLA;
const std::vector<uint32_t> OPTIONS_B{BAR, CANCEL, TITLE, EXPLAIN, PASSWORD, ADDRESS, BORDER, QUILLA};
const std::vector<uint32_t> OPTIONS_DEFAULT{BAR, CANCEL, TITLE, EXPLAIN, NAME, PASSWORD, ADDRESS, BORDER, QUILLA};

// The start page by the style and the account type: its title, form, and the children it shows
// (enabled); "BtnNext" and "BtnReset" wait for a topic, which the help page never has.
TEST_F(ActEditTest, StartPageByStyleAndAccountType) {
    struct Case {
        uint32_t              style, type, page;
        TextId                title;
        std::vector<uint32_t> shown;
    };
    const Case cases[] = {
        {0, 4, 19, 150, OPTIONS_B},
        {0, 13, 19, 150, OPTIONS_B},
        {0, 8, 21, 153, OPTIONS_B},
        {0, 9, 18, 151, OPTIONS_B},
        {0, 10, 16, 47370, {BAR, CANCEL, TITLE, BORDER}},
        {0, 12, 16, 47370, {BAR, CANCEL, TITLE, BORDER}},
        {0, 0, 15, 149, OPTIONS_DEFAULT},
        {0, 1, 15, 149, OPTIONS_DEFAULT},
        {0, 11, 15, 149, OPTIONS_DEFAULT},
        {0, 14, 15, 149, OPTIONS_DEFAULT},
        {0x4000, 0xFFFFFFFF, 15, 149, OPTIONS_DEFAULT},
        {0x2000, 0, 13, 339, {BAR, CANCEL, TITLE, ACT_EDIT_CHILD_PASSWORD_RESET}},
        {0x2000, 8, 13, 339, {BAR, CANCEL, TITLE, ACT_EDIT_CHILD_PASSWORD_RESET}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " type " << c.type);
        Open(c.style, c.type);
        if (c.style == 0) {
            EXPECT_EQ(ActEditStartPage(c.type), c.page);
        }
        EXPECT_EQ(Title(), Encoded(c.title));
        EXPECT_EQ(ShownChildren(), c.shown);
        // Rows of other pages are not made at all.
        EXPECT_EQ(W(NAME) != 0, c.page == 15);
        EXPECT_EQ(W(ACT_EDIT_CHILD_NEXT) != 0, c.page != 13 && c.page != 16);
        EXPECT_EQ(W(ACT_EDIT_CHILD_RESET) != 0, c.page == 13);
        // The page's form places the cancel button in the band along the bottom.
        Vec2 cancel{};
        FrGetRect(W(CANCEL), nullptr, &cancel, nullptr, nullptr);
        EXPECT_EQ(cancel.x, 130.0f);
        EXPECT_EQ(cancel.y, 30.0f);
        FrDestroy(m_wizard);
    }
}

// The help page's notice: its title over the band of the page, and nothing leads on.
TEST_F(ActEditTest, PasswordHelpPage) {
    Open(ACT_EDIT_STYLE_PASSWORD_HELP, 0);
    const FrameId notice = W(ACT_EDIT_CHILD_PASSWORD_RESET);
    ASSERT_NE(notice, 0u);
    const FrameId title = FrGetChild(notice, ACT_EDIT_WEB_CHILD_TITLE);
    ASSERT_NE(title, 0u);
    std::wstring text;
    CtlTextGet(title, &text);
    EXPECT_EQ(text, Encoded(97913));
    EXPECT_TRUE(FrHasProc(notice, ActPageBorderProc));
    const FrameId focus = FrGetFocus();
    EXPECT_TRUE(focus == notice || FrIsAncestor(notice, focus));
    Click(W(ACT_EDIT_CHILD_RESET));
    EXPECT_FALSE(Shown(ACT_EDIT_CHILD_RESET));
    EXPECT_TRUE(Urls().empty());
}

// A topic shows "BtnNext"; each press opens the account page and the page stays. Before a topic
// the hidden button opens nothing. The login service's link opens its explanation.
TEST_F(ActEditTest, TopicAndNextOpenTheAccountPageEachTime) {
    for (const uint32_t topic : {NAME, PASSWORD, ADDRESS}) {
        SCOPED_TRACE(topic);
        Urls().clear();
        Open(0, 0);
        EXPECT_FALSE(Shown(ACT_EDIT_CHILD_NEXT));
        Click(W(ACT_EDIT_CHILD_NEXT));
        EXPECT_TRUE(Urls().empty());
        Click(W(topic));
        EXPECT_TRUE(Shown(ACT_EDIT_CHILD_NEXT));
        const std::vector<uint32_t> shown = ShownChildren();
        Click(W(ACT_EDIT_CHILD_NEXT));
        Click(W(ACT_EDIT_CHILD_NEXT));
        EXPECT_EQ(Urls(), (std::vector<std::string>{Page(17), Page(17)}));
        EXPECT_EQ(Title(), Encoded(149));
        EXPECT_EQ(ShownChildren(), shown);
        EXPECT_TRUE(TakeNotes().empty()) << "the wizard stays";
        FrNotifyParent(W(QUILLA), CTL_TEXT_ML_LINK_CLICKED, 2, 0);
        FrNotifyParent(W(QUILLA), CTL_TEXT_ML_LINK_CLICKED, ACT_EDIT_LINK_LOGIN_SERVICE, 0);
        EXPECT_EQ(Urls().size(), 3u);
        EXPECT_EQ(Urls().back(), Page(34));
        FrDestroy(m_wizard);
    }
    // The login service's explanation carries the link.
    Open(0, 8);
    const FrameId quilla = W(QUILLA);
    std::wstring decoded;
    // The link button comes with the layout after the text is decoded.
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] {
        Frames(0.1f);
        CtlTextMlSendMsg73(quilla, &decoded);
        return !decoded.empty() && FrGetChild(quilla, CTL_TEXT_ML_CHILD_LINK);
    }));
    EXPECT_NE(FrGetChild(quilla, CTL_TEXT_ML_CHILD_LINK), 0u) << std::string(decoded.begin(), decoded.end());
}

// Cancel closes once: code 6, the content fading out, the wizard gone at the fade's end.
TEST_F(ActEditTest, CancelFadesAndCloses) {
    Open(0, 9);
    Click(W(CANCEL));
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"2 6 0"});
    Click(W(CANCEL));
    Click(W(PASSWORD));
    EXPECT_TRUE(TakeNotes().empty()) << "closed once";
    IFrame::ContentUpdate(0.1f);
    EXPECT_LT(FrGetAlpha(m_wizard), 1.0f);
    for (int n = 0; n < 3; ++n)
        IFrame::ContentUpdate(0.1f);
    Frames(0.1f);
    EXPECT_FALSE(FrIsValid(m_wizard));
}

class ActConciseTest : public ActEditTest {
protected:
    void OpenOffer() {
        m_offer = FrCreate(m_parent, 0, OFFER_ID, ActDlgConciseSkillTextOfferProc, 0, nullptr);
        ASSERT_NE(m_offer, 0u);
        Frames(0.2f);
        TakeNotes();
    }
    FrameId O(uint32_t id) const { return FrGetChild(m_offer, id); }
    std::wstring Source(uint32_t id) const {
        std::wstring source;
        CtlTextMlSendMsg74(O(id), &source);
        return source;
    }
};

// The two forms of skill 345, the question and the buttons; either answer clears the offer
// first and stores the choice, tells the parent and ends the dialog.
TEST_F(ActConciseTest, EitherAnswerEndsTheOffer) {
    const uint16_t * name = TextEncodeId(ConstGetSkill(ACT_CONCISE_SKILL)->name);
    const std::wstring concise = reinterpret_cast<const wchar_t *>(TextEncodeIdParams(
        81868, TEXT_PARAM_TEXT1, name, TEXT_PARAM_TEXT1 + 1, UiSkillText(ACT_CONCISE_SKILL, 1), TEXT_PARAM_END));
    const std::wstring full = reinterpret_cast<const wchar_t *>(TextEncodeIdParams(
        81869, TEXT_PARAM_TEXT1, name, TEXT_PARAM_TEXT1 + 1, UiSkillText(ACT_CONCISE_SKILL, 0), TEXT_PARAM_END));
    struct Case {
        uint32_t    button, before, stored;
        const char *note;
    };
    for (const Case & c : {Case{ACT_CONCISE_CHILD_CONCISE, 0, 1, "7 6 0"}, Case{ACT_CONCISE_CHILD_FULL, 1, 0, "7 7 0"}}) {
        SCOPED_TRACE(c.button);
        PrefSetNumber(ACT_CONCISE_PREF_OFFER, 1);
        PrefSetNumber(ACT_CONCISE_PREF_CONCISE, c.before);
        OpenOffer();
        for (uint32_t id = ACT_CONCISE_CHILD_CONCISE; id <= ACT_CONCISE_CHILD_FULL_TEXT; ++id)
            EXPECT_NE(O(id), 0u) << id;
        EXPECT_EQ(Source(ACT_CONCISE_CHILD_QUESTION), Encoded(81867));
        EXPECT_EQ(Source(ACT_CONCISE_CHILD_CONCISE_TEXT), concise);
        EXPECT_EQ(Source(ACT_CONCISE_CHILD_FULL_TEXT), full);
        Click(O(c.button));
        EXPECT_EQ(PrefGetNumber(ACT_CONCISE_PREF_OFFER), 0u);
        EXPECT_EQ(PrefGetNumber(ACT_CONCISE_PREF_CONCISE), c.stored) << "numbers are on or off";
        EXPECT_EQ(TakeNotes(), std::vector<std::string>{c.note});
        EXPECT_FALSE(FrIsValid(m_offer));
    }
}

// Top to bottom with gaps of 2t, t, 2t and t; the measured height is the children's and 6t, the
// width at least 400. A taller font widens every gap.
TEST_F(ActConciseTest, GapsFollowTheTextHeight) {
    // The built-in font at two heights as font 0, which every text style of the tests takes; the
    // tests' own table (none) comes back at the end.
    std::vector<float> gaps;
    for (const uint32_t height : {12u, 24u}) {
        SCOPED_TRACE(height);
        IFrame::FontReset();
        const uint32_t description[2] = {height, height};
        FrSetFontEntry(0, 0, 0, 0, description, 0, nullptr, nullptr);
        OpenOffer();
        const float t = FrGetTextHeight(m_offer);
        // Inside the dialog's dressing.
        const FrMargins margins = FrGetMargins(m_offer);
        const Vec2 outer = FrMeasure(m_offer, {1000, 1000});
        const Vec2 size{outer.x - margins.left - margins.right, outer.y - margins.lower - margins.upper};
        float children = 0, widest = 0;
        const uint32_t order[] = {ACT_CONCISE_CHILD_QUESTION, ACT_CONCISE_CHILD_FULL_TEXT, ACT_CONCISE_CHILD_FULL,
                                  ACT_CONCISE_CHILD_CONCISE_TEXT, ACT_CONCISE_CHILD_CONCISE};
        for (uint32_t id : order) {
            const Vec2 child = FrMeasure(O(id), {std::max(size.x, ACT_CONCISE_MIN_WIDTH), 1000});
            children += child.y;
            widest = std::max(widest, child.x);
        }
        EXPECT_FLOAT_EQ(size.y, children + 6 * t);
        EXPECT_GE(size.x, ACT_CONCISE_MIN_WIDTH);
        EXPECT_GE(size.x, widest);
        Frames(0.2f);
        // Each child's rectangle in the dialog's client area, y growing upward.
        std::vector<std::pair<Vec2, Vec2>> rects;
        for (uint32_t id : order) {
            Vec2 at{}, extent{};
            FrGetRect(O(id), &at, &extent, nullptr, nullptr);
            rects.emplace_back(at, extent);
        }
        const float expected[] = {2 * t, t, 2 * t, t};
        for (size_t i = 0; i + 1 < rects.size(); ++i) {
            const float gap = rects[i].first.y - (rects[i + 1].first.y + rects[i + 1].second.y);
            EXPECT_NEAR(gap, expected[i], 0.01f) << i;
            gaps.push_back(gap);
        }
        FrDestroy(m_offer);
    }
    IFrame::FontReset();
    ASSERT_EQ(gaps.size(), 8u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_GT(gaps[4 + i], gaps[i]) << i;
}

// Random account types and creation styles: the wizard always starts on a page of the table. The
// offer after account blobs holding random values (some damaged): either answer clears the offer.
TEST_F(ActConciseTest, RandomTypesAndPreferences) {
    const uint32_t seed = 0x214ED17;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    const std::set<std::wstring> titles{Encoded(339), Encoded(149), Encoded(47370), Encoded(151),
                                        Encoded(150), Encoded(152), Encoded(153)};
    uint32_t offers = 0;
    for (int round = 0; round < 1000; ++round) {
        const uint32_t type = rng() % 2 ? rng() % 16 : uint32_t(rng());
        const uint32_t style = rng() % 4 == 0 ? ACT_EDIT_STYLE_PASSWORD_HELP : (rng() % 2 ? 0x4000 : 0);
        GcTestSetAccountType(type);
        m_wizard = FrCreate(m_parent, style, WIZARD_ID, ActEditProc, 0, nullptr);
        EXPECT_EQ(titles.count(Title()), 1u) << type << ' ' << style;
        // A button pressed on the way.
        const uint32_t buttons[] = {CANCEL, ACT_EDIT_CHILD_NEXT, ACT_EDIT_CHILD_RESET, NAME, PASSWORD, ADDRESS};
        const uint32_t button = buttons[rng() % std::size(buttons)];
        if (rng() % 4 == 0 && W(button))
            Click(W(button));
        FrDestroy(m_wizard);
        if (round % 4 != 0)
            continue;
        // The account's blob as a login brings it: the two numbers at any values, at times damaged.
        PrefSetNumber(ACT_CONCISE_PREF_OFFER, rng() % 2 ? rng() : 0);
        PrefSetNumber(ACT_CONCISE_PREF_CONCISE, rng() % 2 ? rng() : 0);
        TArray<uint8_t> blob;
        PrefEncodeBlob(0, &blob);
        if (rng() % 4 == 0)
            for (int n = 0; n < 4; ++n)
                blob[rng() % blob.Count()] = uint8_t(rng());
        PrefResetAll();
        PrefImportServerData(uint32_t(blob.Count()), blob.Data());
        if (!PrefGetNumber(ACT_CONCISE_PREF_OFFER))
            continue;
        ++offers;
        OpenOffer();
        const bool concise = rng() % 2;
        Click(O(concise ? ACT_CONCISE_CHILD_CONCISE : ACT_CONCISE_CHILD_FULL));
        EXPECT_EQ(PrefGetNumber(ACT_CONCISE_PREF_OFFER), 0u);
        EXPECT_EQ(PrefGetNumber(ACT_CONCISE_PREF_CONCISE) != 0, concise);
    }
    EXPECT_GT(offers, 20u);
    TakeNotes();
}

} // namespace
