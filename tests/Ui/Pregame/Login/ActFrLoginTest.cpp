// The login frame under a host that hears its notifications. Logins go through its login dialog
// as the program makes them (message 70, then the account status and the login result raised as
// application messages); the panels of the login road are the real ones, answered at their
// buttons and links or by the test in their place. The connection layer's posts are caught: a
// logout shows as its portal state post.
#include "Ui/Pregame/UiPregameFrameSupport.h"

#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/Color.h"
#include "Base/rtl/Log.h"
#include "Const/ConstFont.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Net/Game/Conn/GcRequest.h"
#include "Net/Game/GcTestSupport.h"
#include "Os/OsLocale.h"
#include "Text/TextDecode.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Buttons/UiCtlHideUi.h"
#include "Ui/Pregame/Login/ActDlgLogin.h"
#include "Ui/Pregame/Login/ActDlgEula.h"
#include "Ui/Pregame/Login/ActFrLogin.h"
#include "Ui/Pregame/Login/ActLoginPanels.h"
#include "Ui/Pregame/Login/MatrixCard.h"
#include "Ui/Pregame/Login/UiMotd.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Support/TestText.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t LICENCE = ACT_FR_LOGIN_CHILD_LICENCE, DIALOG = ACT_FR_LOGIN_CHILD_DIALOG,
                   MATRIX = ACT_FR_LOGIN_CHILD_MATRIX, EMAIL = ACT_FR_LOGIN_CHILD_EMAIL,
                   VALIDATION = ACT_FR_LOGIN_CHILD_VALIDATION, SECOND_STEP = ACT_FR_LOGIN_CHILD_SECOND_STEP,
                   MOTD = ACT_FR_LOGIN_CHILD_MOTD;
constexpr PrefNumberId PREF_AUTO_HIDE_UI = 20;
constexpr int KOREA = 1, OTHER_COUNTRY = -1;
constexpr wchar_t EMAIL_TEXT[] = L"frame.player@example.invalid";

using Cells = std::array<uint32_t, 3>;

std::vector<uint8_t> Bytes(const void * data, size_t size) {
    const auto * p = static_cast<const uint8_t *>(data);
    return {p, p + size};
}

// The current licence version of a territory 0-6.
uint8_t CurrentLicence(int32_t territory) {
    return uint8_t(ConstGetEulaPage(uint32_t(territory))->number);
}

GcLoginResult Record(uint8_t licence, uint32_t flag = 0, Cells cells = {}) {
    GcLoginResult r{};
    std::wcscpy(r.email, EMAIL_TEXT);
    r.licenceVersion = licence;
    r.matrixFlag = flag;
    std::memcpy(r.matrixChallenge, cells.data(), sizeof r.matrixChallenge);
    return r;
}

// What the art procedures draw, by file.
std::vector<UiArtDrawn> g_drawn;
void SeeDrawn(const UiArtDrawn & drawn) {
    g_drawn.push_back(drawn);
}

class ActFrLoginTest : public UiPregameFrameTest {
protected:
    void SetUp() override {
        UiPregameFrameTest::SetUp();
        m_language = TextGetLanguage();
        for (uint32_t language : {2u, 6u, 7u})
            m_strings->AddLanguage(language);
        GcTestCatchPosts(true);
        ParamSetString(PARAM_EMAIL, EMAIL_TEXT);
        OsTestSetUserLocale(true, OTHER_COUNTRY, 0);
        PrefSetNumber(PREF_AUTO_HIDE_UI, 0);
        GcTestSetAccountTerritory(0);
    }
    void TearDown() override {
        if (FrIsValid(m_login))
            FrDestroy(m_login);
        UiArtTestSetDrawHook(nullptr);
        OsTestSetUserLocale(false, 0, 0);
        GcTestSetAuthState(false, 0, 0);
        GcTestSetAccountTerritory(0);
        GcTestCatchPosts(false);
        TextSetLanguage(m_language);
        UiPregameFrameTest::TearDown();
    }

    void Open() {
        m_login = FrCreate(m_host, 0x80, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc, 0, nullptr);
        TakeHeard();
    }
    FrameId C(uint32_t id) const { return FrGetChild(m_login, id); }
    // The children in the order they were made.
    std::vector<uint32_t> ChildIds() const {
        std::vector<uint32_t> ids;
        for (FrameId c = FrGetRelative(m_login, 1, 0); c; c = FrGetRelative(m_login, 5, c))
            ids.push_back(FrGetChildId(c));
        return ids;
    }
    void Raise(uint32_t id, uint32_t word) { RaiseAppMessage(id, 0, Bytes(&word, sizeof word)); }
    // A login through the dialog: the status word, then the result.
    void LogIn(uint32_t status, const GcLoginResult & record) {
        ActFrLoginSendCmd70(m_login, reinterpret_cast<uintptr_t>(L"password-1"), 0);
        GcTestTakePosted();  // the portal's failure: no library here
        Raise(GC_APP_ACCOUNT_STATUS, status);
        RaiseAppMessage(GC_APP_LOGIN, 0, Bytes(&record, sizeof record));
    }
    void Notify(uint32_t child, uint32_t code, uint32_t value = 0, const void * data = nullptr) {
        ASSERT_NE(C(child), 0u) << child;
        FrNotifyParent(C(child), code, value, reinterpret_cast<uintptr_t>(data));
    }
    // A click on a button of a panel (or of the matrix card's keypad), as the button reports it.
    void Click(uint32_t panel, uint32_t button) {
        ASSERT_NE(C(panel), 0u) << panel;
        FrNotifyParent(FrGetChild(C(panel), button), CTL_BTN_CLICKED, 0, 0);
    }
    // A click on a link of a panel's mark-up text, as the text reports it.
    void Link(uint32_t panel, uint32_t text) {
        ASSERT_NE(C(panel), 0u) << panel;
        FrNotifyParent(FrGetChild(C(panel), text), CTL_TEXT_ML_LINK_CLICKED, 0, 0);
    }
    void Key(uint32_t key) {
        ASSERT_NE(C(MATRIX), 0u);
        FrNotifyParent(FrGetChild(FrGetChild(C(MATRIX), MATRIX_CARD_CHILD_KEYPAD), key), CTL_BTN_CLICKED, 0, 0);
    }
    bool LoggedOut() { return GcTestCountPosted(GC_APP_PORTAL_STATE) > 0; }
    // Editing at the dialog: enabled, shown, focused, nothing of the sequence open.
    bool AtDialog() const {
        const FrameId dialog = C(DIALOG);
        return dialog && FrIsEnabled(dialog) && FrIsVisible(dialog) && FrIsAncestor(dialog, FrGetFocus()) &&
               !C(LICENCE) && !C(MATRIX) && !C(EMAIL) && !C(VALIDATION) && !C(SECOND_STEP) &&
               !C(ACT_FR_LOGIN_CHILD_MATRIX_ERROR) && FrIsVisible(m_login);
    }
    // The record handed on with code 6, or null when the host heard no code 6.
    const GcLoginResult * Done() {
        for (const FrNotify & n : TakeHeard())
            if (n.code == ACT_FR_LOGIN_DONE)
                return *reinterpret_cast<const GcLoginResult * const *>(n.data);
        return nullptr;
    }
    // The stand-ins' creations, in order.
    static std::vector<std::string> Opened() { return Calls("(\"create\""); }

    FrameId  m_login = 0;
    uint32_t m_language = 0;
};

// Creation: the children in the login frame's order (the rating notice for Korea), the
// hide-interface box as the preference says, the dialog focused, the backdrop behind everything.
TEST_F(ActFrLoginTest, CreatesItsChildrenInOrder) {
    struct Case {
        const char *          name;
        int                   country;
        uint32_t              autoHide;
        std::vector<uint32_t> children;
    };
    const Case cases[] = {
        {"other country", OTHER_COUNTRY, 0, {1, DIALOG, 5, 0, MOTD}},
        {"Korea, hidden interface", KOREA, 1, {1, DIALOG, 5, 0, 2, 3, 9, MOTD}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        OsTestSetUserLocale(true, c.country, 0);
        PrefSetNumber(PREF_AUTO_HIDE_UI, c.autoHide);
        CliTestTakeCalls();
        Open();
        EXPECT_EQ(ChildIds(), c.children);
        EXPECT_TRUE(FrHasProc(C(1), UiCtlHideUiProc));
        uint32_t checked = 9;
        FrSendMessage(C(1), CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
        EXPECT_EQ(checked, c.autoHide);
        EXPECT_TRUE(FrHasProc(C(DIALOG), ActDlgLoginProc));
        EXPECT_TRUE(FrIsAncestor(C(DIALOG), FrGetFocus()));
        EXPECT_EQ(FrGetRelative(m_login, 0, 0), C(0));  // the backdrop is behind the others
        EXPECT_TRUE(FrHasProc(C(MOTD), UiMotdProc));
        EXPECT_TRUE(Opened().empty());
        FrDestroy(m_login);
    }
}

// The rating notice: the region the server announces, else the user's country; an announcement
// of the value shown changes nothing.
TEST_F(ActFrLoginTest, RatingNoticeFollowsTheRegion) {
    struct Step {
        int32_t region;  // -2: none, the frame as created
        bool    shown;
        bool    same;    // the same children as before
    };
    struct Case {
        const char *      name;
        int               country;
        int32_t           announced;  // before creation, by the connection's state; -1 none
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"Korea, then region 0", KOREA, -1, {{-2, true, false}, {0, false, false}, {0, false, true}, {1, true, false},
                                             {1, true, true}}},
        {"other country, then region 1", OTHER_COUNTRY, -1, {{-2, false, false}, {1, true, false}}},
        {"region 1 known at creation", OTHER_COUNTRY, 1, {{-2, true, false}}},
        {"region 0 known at creation in Korea", KOREA, 0, {{-2, false, false}}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        OsTestSetUserLocale(true, c.country, 0);
        GcTestSetAuthState(c.announced >= 0, 0, uint32_t(c.announced));
        Open();
        std::array<FrameId, 3> before{};
        for (const Step & step : c.steps) {
            SCOPED_TRACE(step.region);
            if (step.region != -2)
                Raise(GC_APP_HELLO, uint32_t(step.region));
            const std::array<FrameId, 3> now{C(2), C(3), C(9)};
            for (FrameId f : now)
                EXPECT_EQ(f != 0, step.shown);
            if (step.same) {
                EXPECT_EQ(now, before);
            }
            if (step.shown) {
                EXPECT_TRUE(FrHasProc(now[0], CtlImageListProc));
                EXPECT_EQ(CtlImageListGetIndex(now[0]), 2u);
                EXPECT_EQ(FrGetUserData(now[0]), 1u);
                EXPECT_TRUE(FrHasProc(now[2], CtlTextProc));
            }
            before = now;
        }
        FrDestroy(m_login);
        GcTestSetAuthState(false, 0, 0);
    }
}

// The logo by the text language and the user's language: centred, its lower edge at the frame's
// height less its own plus the row's offset.
TEST_F(ActFrLoginTest, LogoFollowsTheLanguages) {
    struct Case {
        uint32_t text, user;
        uint32_t row;
    };
    const Case cases[] = {{0, 0, 0}, {6, 0, 1}, {0, 6, 1}, {7, 0, 2}, {0, 7, 2}, {7, 6, 1}, {6, 7, 1}, {2, 10, 0}};
    const float sizes[3][3] = {{512, 128, -18}, {512, 256, 0}, {512, 256, 26}};
    UiArtTestSetDrawHook(SeeDrawn);
    for (const Case & c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " " << c.user);
        TextSetLanguage(c.text);
        OsTestSetUserLocale(true, OTHER_COUNTRY, c.user);
        Open();
        IFrame::LayoutPass();
        IFrame::ContentUpdate(0);
        g_drawn.clear();
        FrInvalidate(m_login);
        IFrame::ContentUpdate(0);
        const UiArtDrawn * logo = nullptr;
        for (const UiArtDrawn & d : g_drawn)
            for (uint32_t file : ACT_FR_LOGIN_ART_LOGOS)
                if (d.kind == 't' && d.file == file)
                    logo = &d;
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->file, ACT_FR_LOGIN_ART_LOGOS[c.row]);
        const float * s = sizes[c.row];
        // The host is 800 x 600.
        EXPECT_FLOAT_EQ(logo->rect.x0, 400 - s[0] / 2);
        EXPECT_FLOAT_EQ(logo->rect.x1, 400 + s[0] / 2);
        EXPECT_FLOAT_EQ(logo->rect.y0, 600 - s[1] + s[2]);
        EXPECT_FLOAT_EQ(logo->rect.y1, 600 + s[2]);
        FrDestroy(m_login);
    }
}

// Every row of the child-notification table: what each child's code does to the children, the
// host, the preference and the connection layer.
TEST_F(ActFrLoginTest, ChildNotificationsAsTheTableSays) {
    uint32_t options = 0;
    const FrameId listener = Make({'L', 0, 0, 0, 10, 10});
    FrSubscribeMessage(listener, UI_MSG_REQUEST_OPTIONS);
    On(listener, UI_MSG_REQUEST_OPTIONS, [&options](const FrameMsg *, uintptr_t) { ++options; });
    const GcChangeEmailPayload changed{0, L"new@example.invalid", L"old@example.invalid"};
    constexpr wchar_t ANSWER[] = L"B7C1";

    // What a case checks besides the table's columns.
    enum Extra { NONE, REGION_CELL, FINISHED, SECOND_STEP_OPEN, ANSWER_SENT, BOX_0, BOX_6 };
    struct Case {
        const char * name;
        uint32_t     open;   // a panel opened first (child id), 0 none
        uint32_t     child, code, value;
        const void * data;
        bool         logout;
        uint32_t     gone;    // destroyed, 0 none
        uint32_t     opened;  // then open, 0 none
        bool         dialogEnabled;
        uint32_t     heard;   // code the host heard, 0 none
        Extra        extra;
    };
    const Case cases[] = {
        {"hide-UI checked", 0, 1, 7, 0, nullptr, false, 0, 0, true, 0, NONE},
        {"hide-UI unchecked", 0, 1, 8, 0, nullptr, false, 0, 0, true, 0, NONE},
        {"options", 0, 5, 6, 0, nullptr, false, 0, 0, true, 0, NONE},
        {"validation box closed: licence", 0, ACT_FR_LOGIN_CHILD_VALIDATION_BOX, 6, 0, nullptr, false, 0, LICENCE, false,
         0, NONE},
        {"matrix error closed", MATRIX, ACT_FR_LOGIN_CHILD_MATRIX_ERROR, 6, 0, nullptr, true, MATRIX, 0, true, 0, NONE},
        {"licence accepted: finish", LICENCE, LICENCE, 6, 17, nullptr, false, LICENCE, 0, false, 6, FINISHED},
        {"licence refused", LICENCE, LICENCE, 7, 0, nullptr, true, LICENCE, 0, true, 0, NONE},
        {"create account", 0, DIALOG, 7, 0, nullptr, false, 0, 0, true, 7, REGION_CELL},
        {"second step", 0, DIALOG, 10, 4, nullptr, false, 0, SECOND_STEP, false, 0, SECOND_STEP_OPEN},
        {"matrix answered", MATRIX, MATRIX, 7, 0, ANSWER, false, 0, MATRIX, false, 0, ANSWER_SENT},
        {"matrix cancelled", MATRIX, MATRIX, 6, 0, nullptr, true, MATRIX, 0, true, 0, NONE},
        {"e-mail changed", EMAIL, EMAIL, 6, 0, &changed, true, EMAIL, 0, true, 0, BOX_0},
        {"e-mail change cancelled", EMAIL, EMAIL, 7, 0, nullptr, true, EMAIL, 0, true, 0, NONE},
        {"notice: change the e-mail", VALIDATION, VALIDATION, 6, 0, nullptr, false, VALIDATION, EMAIL, false, 0, NONE},
        {"notice: log out", VALIDATION, VALIDATION, 7, 0, nullptr, true, VALIDATION, 0, true, 0, NONE},
        {"notice: continue to the licence", VALIDATION, VALIDATION, 8, 0, nullptr, false, VALIDATION, LICENCE, false, 0,
         NONE},
        {"notice: sent", VALIDATION, VALIDATION, 9, 0, nullptr, false, VALIDATION, 0, true, 0, BOX_6},
        {"second step done", SECOND_STEP, SECOND_STEP, 6, 0, nullptr, false, SECOND_STEP, 0, true, 0, NONE},
    };
    // The licence of territory 0 and a challenge for the card; the other panels read nothing.
    const int32_t territory = 0;
    const uint32_t challenge[3] = {4, 40, 76};
    const auto PanelData = [&](uint32_t child) -> uintptr_t {
        return child == LICENCE ? reinterpret_cast<uintptr_t>(&territory)
               : child == MATRIX ? reinterpret_cast<uintptr_t>(challenge)
                                 : 0;
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        GcTestSetAccountTerritory(0);
        // A login with an unvalidated e-mail that accepted no licence yet and has no matrix card.
        const GcLoginResult record = Record(0);
        const ActDlgLoginDone done{&record, 2};
        if (c.open == VALIDATION)
            Notify(DIALOG, ACT_DLG_LOGIN_DONE, 0, &done);
        else if (c.open)
            ActFrLoginOpenPanel(m_login, c.open - ACT_FR_LOGIN_CHILD_PANEL, 0, PanelData(c.open));
        if (c.child == ACT_FR_LOGIN_CHILD_VALIDATION_BOX || c.child == ACT_FR_LOGIN_CHILD_MATRIX_ERROR)
            FrCreate(m_login, 0, c.child, FrDefaultProc, 0, nullptr);
        ASSERT_TRUE(c.open == 0 || C(c.open));
        FrEnable(C(DIALOG), c.open ? 0 : 1);
        options = 0;
        GcTestTakePosted();
        CliTestTakeCalls();
        Notify(c.child, c.code, c.value, c.data);

        EXPECT_EQ(LoggedOut(), c.logout);
        if (c.gone) {
            EXPECT_EQ(C(c.gone), 0u);
        }
        if (c.opened) {
            EXPECT_NE(C(c.opened), 0u);
        }
        EXPECT_EQ(FrIsEnabled(C(DIALOG)) != 0, c.dialogEnabled);
        const std::vector<FrNotify> heard = TakeHeard();
        ASSERT_EQ(heard.size(), c.heard ? 1u : 0u);
        if (c.heard) {
            EXPECT_EQ(heard[0].code, c.heard);
        }
        if (c.child == 1) {
            EXPECT_EQ(PrefGetNumber(PREF_AUTO_HIDE_UI), c.code == 7 ? 1u : 0u);
        }
        EXPECT_EQ(options, c.child == 5 ? 1u : 0u);
        switch (c.extra) {
        case REGION_CELL:  // unknown region, no country
            EXPECT_EQ(*reinterpret_cast<const int32_t *>(heard[0].data), 0);
            break;
        case FINISHED:
            EXPECT_FALSE(FrIsVisible(m_login));
            EXPECT_NE(*reinterpret_cast<const GcLoginResult * const *>(heard[0].data), nullptr);
            break;
        case SECOND_STEP_OPEN:
            EXPECT_FALSE(FrIsEnabled(C(MOTD)));
            break;
        case ANSWER_SENT:  // no server here: the request fails at once
            EXPECT_FALSE(FrIsVisible(C(MATRIX)));
            EXPECT_EQ(GcTestCountPosted(GC_APP_REQUEST_50), 1u);
            break;
        case BOX_0:
        case BOX_6: {
            // The message box; child 0 shares its id with the backdrop.
            uint32_t boxes = 0;
            for (FrameId f = FrGetRelative(m_login, 1, 0); f; f = FrGetRelative(m_login, 5, f))
                boxes += FrGetChildId(f) == (c.extra == BOX_0 ? 0u : 6u) && FrHasProc(f, UiErrorBoxProc);
            EXPECT_EQ(boxes, 1u);
            break;
        }
        case NONE: break;
        }
        FrDestroy(m_login);
    }
    FrDestroy(listener);
}

// Lines of the log at a level holding a text, from a capture to its end; the capture is closed.
uint32_t CountLines(LogCapture * capture, uint32_t wanted, const wchar_t text[]) {
    uint32_t level = 0, count = 0;
    while (const wchar_t * line = LogCaptureNext(capture, &level))
        count += level == wanted && std::wstring(line).find(text) != std::wstring::npos;
    LogCaptureClose(capture);
    return count;
}

// The sequence after a login, as the panels answer (or the stand-ins, given frames).
// A changed address, from the notice's link through the form and the request's own reply: the
// box names the new address first, then the old one.
TEST_F(ActFrLoginTest, ChangedAddressBoxNamesTheNewOneFirst) {
    constexpr wchar_t NEW_EMAIL[] = L"new.frame@example.invalid";
    GcTestSetAccountEmail(EMAIL_TEXT);
    Open();
    LogIn(2, Record(CurrentLicence(0)));
    ASSERT_NE(C(VALIDATION), 0u);
    Link(VALIDATION, ACT_VALIDATION_CHILD_CHANGE);
    ASSERT_NE(C(EMAIL), 0u);
    TypeInto(FrGetChild(C(EMAIL), ACT_CHANGE_EMAIL_CHILD_EMAIL1), NEW_EMAIL);
    TypeInto(FrGetChild(C(EMAIL), ACT_CHANGE_EMAIL_CHILD_EMAIL2), NEW_EMAIL);
    TypeInto(FrGetChild(C(EMAIL), ACT_CHANGE_EMAIL_CHILD_PASSWORD), L"quill-9");
    Click(EMAIL, ACT_CHANGE_EMAIL_CHILD_SUBMIT);
    EXPECT_EQ(GcTestCountPosted(GC_APP_CHANGE_EMAIL), 1u);
    GcTestTakePosted();
    // The server's yes: result 0, the new address, then the old one.
    GcChangeEmailPayload reply{};
    std::wcscpy(reply.newEmail, NEW_EMAIL);
    std::wcscpy(reply.oldEmail, EMAIL_TEXT);
    RaiseAppMessage(GC_APP_CHANGE_EMAIL, 0, Bytes(&reply, sizeof reply));
    EXPECT_EQ(C(EMAIL), 0u);
    FrameId box = 0;
    for (FrameId f = FrGetRelative(m_login, 1, 0); f; f = FrGetRelative(m_login, 5, f))
        if (FrGetChildId(f) == 0 && FrHasProc(f, UiErrorBoxProc))
            box = f;
    const std::string text = BoxText(box);
    const std::string now = TestNarrow(NEW_EMAIL), was = TestNarrow(EMAIL_TEXT);
    ASSERT_NE(text.find(now), std::string::npos) << text;
    ASSERT_NE(text.find(was), std::string::npos) << text;
    EXPECT_LT(text.find(now), text.find(was)) << text;
    GcTestSetAccountEmail(L"");
}

// The notice's links and the change form's labels in the colours the login dialog's links
// already show: the screens' memory-order bytes read the same way everywhere.
TEST_F(ActFrLoginTest, NoticeAndFormColoursMatchTheDialogsLinks) {
    // A window to lay the texts out in: their links become buttons then.
    IFrame::CycleWindowSize(800, 600);
    Open();
    uint32_t dialogLink = 0, dialogHover = 0;
    const FrameId create = FrGetChild(C(DIALOG), ACT_DLG_LOGIN_CHILD_CREATE);
    FrSendMessage(create, CTL_TEXT_BTN_GET_COLOR, reinterpret_cast<uintptr_t>(&dialogLink), 0);
    FrSendMessage(create, CTL_TEXT_BTN_GET_HOVER_COLOR, reinterpret_cast<uintptr_t>(&dialogHover), 0);
    EXPECT_EQ(dialogLink, ColorArgbFromBytes(184, 234, 255, 255));
    EXPECT_EQ(dialogHover, ColorArgbFromBytes(223, 245, 255, 255));

    LogIn(2, Record(CurrentLicence(0)));
    ASSERT_NE(C(VALIDATION), 0u);
    for (uint32_t id : {ACT_VALIDATION_CHILD_CHANGE, ACT_VALIDATION_CHILD_RESEND, ACT_VALIDATION_CHILD_CONTINUE}) {
        const FrameId text = FrGetChild(C(VALIDATION), id);
        FrameId link = 0;
        CCtlTextStrings::TickUntil([&] {
            Frames(0.1f);
            link = FrGetChild(text, CTL_TEXT_ML_CHILD_LINK);
            return link != 0;
        });
        ASSERT_NE(link, 0u) << id;
        uint32_t normal = 0, hover = 0;
        FrSendMessage(link, CTL_TEXT_BTN_GET_COLOR, reinterpret_cast<uintptr_t>(&normal), 0);
        FrSendMessage(link, CTL_TEXT_BTN_GET_HOVER_COLOR, reinterpret_cast<uintptr_t>(&hover), 0);
        EXPECT_EQ(normal, dialogLink) << id;
        EXPECT_EQ(hover, dialogHover) << id;
    }
    Link(VALIDATION, ACT_VALIDATION_CHILD_CHANGE);
    ASSERT_NE(C(EMAIL), 0u);
    for (uint32_t id : {ACT_CHANGE_EMAIL_CHILD_EMAIL1_TITLE, ACT_CHANGE_EMAIL_CHILD_EMAIL2_TITLE,
                        ACT_CHANGE_EMAIL_CHILD_PASSWORD_TITLE}) {
        uint32_t colour = 0;
        FrSendMessage(FrGetChild(C(EMAIL), id), CTL_TEXT_GET_COLOR, 0, reinterpret_cast<uintptr_t>(&colour));
        EXPECT_EQ(colour, dialogLink) << id;
    }
}

TEST_F(ActFrLoginTest, PostLoginSequence) {
    struct Step {
        enum Kind { ANSWER, CLICK, LINK, VERDICT, CLOSE_ERROR } kind;
        uint32_t        child = 0, code = 0, value = 0;
        const wchar_t * text = nullptr;
    };
    constexpr int16_t CURRENT = -1;  // the territory's current licence version
    struct Case {
        const char *             name;
        uint32_t                 status;
        int32_t                  territory;
        int16_t                  licence;
        uint32_t                 flag;
        Cells                    cells;
        std::vector<Step>        steps;
        bool                     done, logout;
        uint32_t                 refusals;  // level-2 lines of a refused challenge
    };
    const Case cases[] = {
        {"status 0, licence accepted, no card", 0, 0, CURRENT, 0, {}, {}, true, false, 0},
        {"status 2: notice, continue, licence, matrix card, verdict 0", 2, 0, 0, 1, {1, 2, 80},
         {{Step::ANSWER, VALIDATION, 8}, {Step::ANSWER, LICENCE, 6, 17}, {Step::ANSWER, MATRIX, 7, 0, L"A1B2"},
          {Step::VERDICT, 0, 0, 0}},
         true, false, 0},
        {"licence equal to territory 2's: skipped", 0, 2, CURRENT, 0, {}, {}, true, false, 0},
        {"territory -1: skipped", 0, -1, 0, 0, {}, {}, true, false, 0},
        {"territory 4 has no licence version: skipped", 0, 4, 0, 0, {}, {}, true, false, 0},
        {"verdict 26: the error, closing it logs out", 0, 0, CURRENT, 1, {0, 40, 80},
         {{Step::ANSWER, MATRIX, 7, 0, L"ZZ"}, {Step::VERDICT, 0, 0, 26}, {Step::CLOSE_ERROR}},
         false, true, 0},
        {"cell 81 refused before the card", 0, 0, CURRENT, 1, {81, 0, 0}, {{Step::CLOSE_ERROR}}, false, true, 1},
        {"cell 0xFFFFFFFF refused before the card", 0, 0, CURRENT, 1, {0, 0, 0xFFFFFFFF}, {{Step::CLOSE_ERROR}},
         false, true, 1},
        {"licence declined at its button", 0, 0, 0, 0, {}, {{Step::CLICK, LICENCE, ACT_DLG_EULA_CHILD_DECLINE}},
         false, true, 0},
        {"licence accepted at its button, no card", 0, 0, 0, 0, {}, {{Step::CLICK, LICENCE, ACT_DLG_EULA_CHILD_ACCEPT}},
         true, false, 0},
        {"notice continued at its link, matrix card cancelled at its button", 3, 0, CURRENT, 1, {1, 1, 1},
         {{Step::LINK, VALIDATION, ACT_VALIDATION_CHILD_CONTINUE}, {Step::CLICK, MATRIX, MATRIX_CARD_CHILD_CANCEL}},
         false, true, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        GcTestSetAccountTerritory(c.territory);
        const uint8_t licence = c.licence == CURRENT ? CurrentLicence(c.territory) : uint8_t(c.licence);
        const GcLoginResult record = Record(licence, c.flag, c.cells);
        LogCapture * capture = LogCaptureOpen(false);
        CliTestTakeCalls();
        LogIn(c.status, record);
        GcTestTakePosted();
        for (const Step & step : c.steps) {
            switch (step.kind) {
            case Step::ANSWER: Notify(step.child, step.code, step.value, step.text); break;
            case Step::CLICK: Click(step.child, step.code); break;
            case Step::LINK: Link(step.child, step.code); break;
            case Step::VERDICT:
                Raise(GC_APP_REQUEST_50, step.value);
                if (step.value) {
                    EXPECT_NE(C(ACT_FR_LOGIN_CHILD_MATRIX_ERROR), 0u);
                    EXPECT_TRUE(FrIsVisible(C(MATRIX)));
                }
                break;
            case Step::CLOSE_ERROR: Notify(ACT_FR_LOGIN_CHILD_MATRIX_ERROR, UI_ERROR_DISMISSED); break;
            }
        }
        EXPECT_EQ(CountLines(capture, LOG_LEVEL_ERROR, L"matrix-card challenge with cell"), c.refusals);
        EXPECT_TRUE(Opened().empty());
        const GcLoginResult * done = Done();
        EXPECT_EQ(done != nullptr, c.done);
        if (done) {
            EXPECT_EQ(std::memcmp(done, &record, sizeof record), 0);
            EXPECT_FALSE(FrIsVisible(m_login));
        } else {
            EXPECT_TRUE(AtDialog());
        }
        EXPECT_EQ(LoggedOut(), c.logout);
        FrDestroy(m_login);
    }
}

// The message of the day made while the second step is open starts disabled; the reset after the
// second step enables it.
TEST_F(ActFrLoginTest, MessageOfTheDayDuringTheSecondStep) {
    Open();
    Notify(DIALOG, ACT_DLG_LOGIN_SECOND_STEP, 4);
    ASSERT_NE(C(SECOND_STEP), 0u);
    EXPECT_FALSE(FrIsEnabled(C(MOTD)));
    FrDestroy(C(MOTD));
    Raise(GC_APP_DATA_FILE, 0);
    ASSERT_NE(C(MOTD), 0u);
    EXPECT_FALSE(FrIsEnabled(C(MOTD)));
    const FrameId motd = C(MOTD);
    Raise(GC_APP_DATA_FILE, 0);  // one is enough
    EXPECT_EQ(C(MOTD), motd);
    Click(SECOND_STEP, ACT_SECOND_AUTH_CHILD_CANCEL);
    EXPECT_EQ(C(SECOND_STEP), 0u);
    EXPECT_TRUE(FrIsEnabled(C(MOTD)));
    EXPECT_TRUE(AtDialog());
}

// Enabling the frame again gives the dialog back, enabled, shown and focused.
TEST_F(ActFrLoginTest, EnablingRefocusesTheDialog) {
    Open();
    FrEnable(m_login, 0);
    FrEnable(C(DIALOG), 0);
    FrShow(C(DIALOG), 0);
    FrSetFocus(C(5));
    EXPECT_FALSE(AtDialog());
    FrEnable(m_login, 1);
    EXPECT_TRUE(AtDialog());
}

// Random logins, announcements, verdicts and closed error boxes: no assertion, and every login
// ends at the dialog or handed on.
TEST_F(ActFrLoginTest, RandomLoginsEndAtTheDialogOrHandedOn) {
    const uint32_t seed = 198101;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    const auto pick = [&rng](uint32_t n) { return uint32_t(rng() % n); };
    const int32_t territories[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 1000, -7};
    uint32_t handed = 0, atDialog = 0;
    for (uint32_t run = 0; run < 10000; ++run) {
        if (!m_login || !FrIsVisible(m_login)) {
            if (m_login)
                FrDestroy(m_login);
            Open();
        }
        const int32_t territory = territories[pick(std::size(territories))];
        GcTestSetAccountTerritory(territory);
        const uint32_t words[] = {0, 1, 2, 3, uint32_t(rng())};
        Cells cells{};
        for (uint32_t & cell : cells) {
            const uint32_t kinds[] = {pick(81), 81, 0xFFFFFFFF, uint32_t(rng())};
            cell = kinds[pick(4)];
        }
        const uint8_t licences[] = {0, territory >= 0 && territory < 7 ? CurrentLicence(territory) : uint8_t(0),
                                    uint8_t(rng())};
        const GcLoginResult record = Record(licences[pick(3)], words[pick(5)], cells);
        LogIn(words[pick(5)], record);
        bool ended = false;
        for (uint32_t step = 0; step < 60 && !ended; ++step) {
            // Late in a run only what a player, the frames and the verdict on a sent answer do, so
            // that it ends.
            switch (step < 20 ? pick(4) : 1 + pick(3)) {
            case 0: Raise(GC_APP_HELLO, pick(3)); break;
            case 1: Raise(GC_APP_REQUEST_50, pick(2) ? 0 : uint32_t(rng())); break;
            case 2:
                Frames(0.1f);
                // The licence and a shown card answered at their buttons: keys and send, or cancel.
                if (C(VALIDATION))
                    Link(VALIDATION, ACT_VALIDATION_CHILD_CONTINUE);
                else if (C(LICENCE))
                    Click(LICENCE, pick(2) ? ACT_DLG_EULA_CHILD_ACCEPT : ACT_DLG_EULA_CHILD_DECLINE);
                else if (C(MATRIX) && FrIsVisible(C(MATRIX)) && !C(ACT_FR_LOGIN_CHILD_MATRIX_ERROR)) {
                    for (uint32_t k = pick(12); k; --k)
                        Key(pick(MATRIX_KEYPAD_KEYS));
                    Click(MATRIX, pick(3) ? MATRIX_CARD_CHILD_SEND : MATRIX_CARD_CHILD_CANCEL);
                }
                break;
            case 3:
                if (C(ACT_FR_LOGIN_CHILD_MATRIX_ERROR))
                    Notify(ACT_FR_LOGIN_CHILD_MATRIX_ERROR, UI_ERROR_DISMISSED);
                break;
            }
            if (Done()) {
                ++handed;
                ended = true;
            } else if (AtDialog()) {
                ++atDialog;
                ended = true;
            }
        }
        ASSERT_TRUE(ended) << "run " << run;
        GcTestTakePosted();
        CliTestTakeCalls();
    }
    std::printf("%u handed on, %u back at the dialog\n", handed, atDialog);
    EXPECT_GT(handed, 0u);
    EXPECT_GT(atDialog, 0u);
}

} // namespace
