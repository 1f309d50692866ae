// The login dialog under a parent that notes its notifications, typed into through raised key and
// character events; login results come as the program gets them: posted by the connection layer
// (the portal's notification for its error codes, the layer's post for a server's success) and
// raised as application-message events.
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Url.h"
#include "Const/Const.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrRect.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Net/Game/Auth/GcPortalAbi.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/GcTestSupport.h"
#include "Os/OsReg.h"
#include "Support/TestLog.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Pregame/Login/ActCtlLogin.h"
#include "Ui/Pregame/Login/ActDlgLogin.h"
#include "Ui/Pregame/Login/ActLoginHost.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t DIALOG_ID = 11;
constexpr PrefNumberId PREF_REMEMBER = 45;

class ActDlgLoginTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        m_language = TextGetLanguage();
        for (uint32_t language : {1u, 7u})
            m_strings->AddLanguage(language);
        GcTestCatchPosts(true);
        m_parent = Parent();
        // The notes, and what a success hands the login frame.
        On(m_parent, FR_MSG_CHILD_NOTIFY, [this](const FrameMsg *, uintptr_t data) {
            const auto & n = *reinterpret_cast<const FrNotify *>(data);
            if (n.code <= FR_NOTIFY_MOUSE)
                return;
            m_notes.push_back(std::to_string(n.childId) + " " + std::to_string(n.code) + " " + std::to_string(n.value));
            if (n.code == ACT_DLG_LOGIN_DONE) {
                const auto & done = *reinterpret_cast<const ActDlgLoginDone *>(n.data);
                m_doneStatus = done.status;
                m_doneEmail.assign(done.record->email, wcsnlen(done.record->email, GC_EMAIL_UNITS));
            }
        });
    }
    void TearDown() override {
        if (FrIsValid(m_dialog))
            FrDestroy(m_dialog);
        GcTestCatchPosts(false);
        GcTestSetAuthState(false, 0, 0);
        TextSetLanguage(m_language);
        CUiErrorTest::TearDown();
    }
    void Build() {
        m_dialog = FrCreate(m_parent, 0, DIALOG_ID, ActDlgLoginProc, 0, nullptr);
        ASSERT_NE(m_dialog, 0u);
        TakeNotes();
    }
    FrameId Child(uint32_t id) const { return FrGetChild(m_dialog, id); }
    FrameId Field(uint32_t id) const { return FrGetChild(ActLoginHostGetControl(Child(ACT_DLG_LOGIN_CHILD_HOST)), id); }
    std::wstring FieldText(uint32_t id) const {
        wchar_t text[128] = {};
        CtlEditGetText(Field(id), 128, text);
        return text;
    }
    void Type(uint32_t field, const std::wstring & text) { TypeInto(Field(field), text); }
    void Fill(const std::wstring & account, const std::wstring & password) {
        Type(ACT_CTL_LOGIN_CHILD_ACCOUNT, account);
        Type(ACT_CTL_LOGIN_CHILD_PASSWORD, password);
    }
    void ClickLogin() { FrSendMessage(Child(ACT_DLG_LOGIN_CHILD_LOGIN), CTL_BTN_CLICK, 0, 0); }
    bool LoginShown() const { return FrIsVisible(Child(ACT_DLG_LOGIN_CHILD_LOGIN)) != 0; }
    bool EditingShown() const { return FrIsVisible(Child(ACT_DLG_LOGIN_CHILD_HOST)) != 0; }
    void Deliver(const GcPosted & m) { RaiseAppMessage(m.id, m.key, m.data); }
    void DeliverPosted() {
        for (const GcPosted & m : GcTestTakePosted())
            Deliver(m);
    }
    // A login error as the portal reports it; the layer posts it as the login's result.
    void PortalRefuses(uint16_t code) {
        PortalNotifyRecord record{};
        record.words[0] = code;
        GcOnPortalNotify(PORTAL_NOTIFY_LOGIN, 0, &record);
        DeliverPosted();
    }
    // A server's accepted login as the layer posts it.
    void ServerAccepts(const wchar_t email[], const wchar_t security[]) {
        GcLoginResult record{};
        wcsncpy(record.email, email, GC_EMAIL_UNITS);
        wcsncpy(record.secondName, security, GC_NAME_UNITS);
        GcConnPost(0, GC_APP_LOGIN, sizeof record, &record);
        DeliverPosted();
    }
    void Post(uint32_t id, uint32_t word) {
        GcConnPost(0, id, sizeof word, &word);
        DeliverPosted();
    }
    // Submits a filled form: the wait dialog is up, the login went out (without the portal's
    // library it fails at once; that reply is dropped here).
    void Submit() {
        Fill(L"wren@example.invalid", L"hunter-7");
        ClickLogin();
        ASSERT_NE(Child(ACT_DLG_LOGIN_CHILD_WAIT), 0u);
        ASSERT_EQ(GcTestTakePosted().size(), 1u);
        TakeNotes();
    }
    // The decoded text of a box, once it arrived.
    std::string BoxText(uint32_t child) { return CUiErrorTest::BoxText(Child(child)); }

    FrameId      m_parent = 0, m_dialog = 0;
    uint32_t     m_language = 0;
    uint32_t     m_doneStatus = 0;
    std::wstring m_doneEmail;
};

// The remembered texts when preference 45 is on, the command line's over them.
TEST_F(ActDlgLoginTest, PrefillFromPreferencesAndCommandLine) {
    struct Case {
        uint32_t        remember;
        const wchar_t * email;
        const wchar_t * character;
        const wchar_t * account;
        const wchar_t * security;
    };
    const Case cases[] = {
        {0, L"", L"", L"", L""},
        {1, L"", L"", L"kept@example.invalid", L"Kept Name"},
        {1, L"given@example.invalid", L"", L"given@example.invalid", L"Kept Name"},
        {0, L"", L"Given Name", L"", L"Given Name"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "remember " << c.remember << " case " << (&c - cases));
        PrefSetNumber(PREF_REMEMBER, c.remember);
        PrefSetString(PREF_STRING_EMAIL, L"kept@example.invalid");
        PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, L"Kept Name");
        ParamSetString(PARAM_EMAIL, c.email);
        ParamSetString(PARAM_CHARACTER, c.character);
        Build();
        EXPECT_EQ(FieldText(ACT_CTL_LOGIN_CHILD_ACCOUNT), c.account);
        EXPECT_EQ(FieldText(ACT_CTL_LOGIN_CHILD_SECURITY), c.security);
        FrDestroy(m_dialog);
    }
}

// The territory pair follows the language and the authentication state; the list is enabled for
// installations of territory 5 or 6 and for language 7.
TEST_F(ActDlgLoginTest, TerritoryPairsAndTheirEnabling) {
    // An installation of the user's own, so the territory has a key to be kept under.
    OsRegKey key = OsRegCreateKey(OsRegCurrentUser(), InGetProductKey(), OS_REG_ALL);
    OsRegSetString(key, L"Path", L"C:\\Fenmoor\\Ov.exe");
    OsRegCloseKey(key);
    struct Case {
        uint32_t language;
        int32_t  status;  // the authentication state; 1 none
        uint32_t value;
        uint32_t territory;
        int32_t  selected;
        uint32_t region;  // the suffix a typed name gets
        bool     enabled;
    };
    const Case cases[] = {
        {0, 1, 0, 4, 0, 0, false},  {7, 1, 0, 4, 1, 5, true},  {0, 0, 5, 5, 1, 5, true},
        {0, 0, 6, 6, 2, 6, true},   {0, 0, 6, 4, 2, 6, false}, {0, -1, 6, 5, 0, 0, true},
        {1, 0, 3, 4, 0, 1, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        TextSetLanguage(c.language);
        GcTestSetAuthState(c.status != 1, c.status, c.value);
        InSetTerritory(c.territory);
        Build();
        const FrameId list = Child(ACT_DLG_LOGIN_CHILD_TERRITORY);
        EXPECT_EQ(CtlDropListGetSelection(list), c.selected);
        EXPECT_EQ(FrIsEnabled(list) != 0, c.enabled);
        EXPECT_EQ(FrIsEnabled(Child(ACT_DLG_LOGIN_CHILD_TERRITORY_TITLE)) != 0, c.enabled);
        Type(ACT_CTL_LOGIN_CHILD_ACCOUNT, L"kestrel");
        const FrameId suffix = FrGetChild(Field(ACT_CTL_LOGIN_CHILD_ACCOUNT), ACT_LOGIN_FIELD_CHILD_SUFFIX);
        EXPECT_EQ(suffix ? uint32_t(FrGetUserData(suffix)) : 0u, c.region);
        FrDestroy(m_dialog);
    }
    // A new language repeats the update; the list's own choice goes to the login control.
    TextSetLanguage(0);
    GcTestSetAuthState(false, 0, 0);
    Build();
    EXPECT_EQ(CtlDropListGetSelection(Child(ACT_DLG_LOGIN_CHILD_TERRITORY)), 0);
    TextSetLanguage(7);
    FrSetDisplayMode(0, 0);
    EXPECT_EQ(CtlDropListGetSelection(Child(ACT_DLG_LOGIN_CHILD_TERRITORY)), 1);
    FrNotifyParent(Child(ACT_DLG_LOGIN_CHILD_TERRITORY), CTL_DROP_LIST_NOTIFY_CHANGED, 2, 0);
    ActLoginForm form;
    Type(ACT_CTL_LOGIN_CHILD_ACCOUNT, L"kestrel");
    FrSendMessage(m_dialog, ACT_DLG_LOGIN_FILL, reinterpret_cast<uintptr_t>(&form), 0);
    EXPECT_EQ(std::wstring(form.account), L"kestrel@partner6");
    OsRegDeleteKey(OsRegCurrentUser(), InGetProductKey());
}

// Under the start-up's secured-string mask the territory list's names are texts the program may
// encode: building the dialog warns of none.
TEST_F(ActDlgLoginTest, TerritoryNamesAreNotSecured) {
    TextSetSecureStrings(CONST_SECURE_STRING_IDS, ConstGetSecureStringMask());
    for (uint32_t language : {0u, 7u}) {
        SCOPED_TRACE(language);
        TextSetLanguage(language);
        CTestLogLines log;
        Build();
        EXPECT_FALSE(log.Has("Encoding encrypted string")) << testing::PrintToString(log.Lines());
        FrDestroy(m_dialog);
    }
}

// The login button shows only while both fields hold text.
TEST_F(ActDlgLoginTest, LoginButtonFollowsReadiness) {
    Build();
    EXPECT_FALSE(LoginShown());
    Type(ACT_CTL_LOGIN_CHILD_ACCOUNT, L"wren@example.invalid");
    EXPECT_FALSE(LoginShown());
    Type(ACT_CTL_LOGIN_CHILD_PASSWORD, L"p");
    EXPECT_TRUE(LoginShown());
    FrSendMessage(m_dialog, ACT_DLG_LOGIN_CLEAR_PASSWORD, 0, 0);
    EXPECT_FALSE(LoginShown());
    // Disabling clears the password too; enabled again, the login button follows the fields.
    Type(ACT_CTL_LOGIN_CHILD_PASSWORD, L"p");
    EXPECT_TRUE(LoginShown());
    FrEnable(m_dialog, 0);
    EXPECT_EQ(FieldText(ACT_CTL_LOGIN_CHILD_PASSWORD), L"");
    FrEnable(m_dialog, 1);
    uint32_t ready = 7;
    FrSendMessage(Child(ACT_DLG_LOGIN_CHILD_HOST), ACT_CTL_LOGIN_GET_READY, 0, reinterpret_cast<uintptr_t>(&ready));
    EXPECT_EQ(ready, 0u);
    EXPECT_FALSE(LoginShown());
    FrSendMessage(m_dialog, ACT_DLG_LOGIN_CLEAR, 0, 0);
    EXPECT_EQ(FieldText(ACT_CTL_LOGIN_CHILD_ACCOUNT), L"");
}


// The links: the forgotten-password page, the support link's page; account creation goes to the
// login frame.
TEST_F(ActDlgLoginTest, LinksOpenPagesAndCreateGoesToTheLoginFrame) {
    CatchUrls();
    Build();
    FrSendMessage(Child(ACT_DLG_LOGIN_CHILD_FORGOT), CTL_TEXT_BTN_CLICK, 0, 0);
    FrSendMessage(Child(ACT_DLG_LOGIN_CHILD_SUPPORT), CTL_TEXT_BTN_CLICK, 0, 0);
    FrSendMessage(Child(ACT_DLG_LOGIN_CHILD_CREATE), CTL_TEXT_BTN_CLICK, 0, 0);
    char forgot[URL_OPEN_BYTES], support[URL_OPEN_BYTES];
    UrlGet(11, sizeof forgot, forgot);
    UrlGet(17, sizeof support, support);
    EXPECT_EQ(Urls(), (std::vector<std::string>{forgot, support}));
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"11 7 0"});
}

// An invalid e-mail never reaches the connection: the box shows it with "#" for what is not
// allowed; closing it brings the dialog back without the password.
TEST_F(ActDlgLoginTest, InvalidEmailShowsBoxAndSendsNothing) {
    Build();
    Fill(L"wr\"en@example", L"hunter-7");
    ClickLogin();
    EXPECT_TRUE(GcTestTakePosted().empty());
    EXPECT_EQ(Child(ACT_DLG_LOGIN_CHILD_WAIT), 0u);
    EXPECT_FALSE(EditingShown());
    EXPECT_FALSE(LoginShown());
    const FrameId box = Child(ACT_DLG_LOGIN_CHILD_BOX);
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(FrHasProc(box, UiErrorBoxProc));
    const std::string text = BoxText(ACT_DLG_LOGIN_CHILD_BOX);
    EXPECT_NE(text.find("#1276"), std::string::npos) << text;
    EXPECT_NE(text.find("wr#en@example"), std::string::npos) << text;
    FrNotifyParent(box, UI_ERROR_DISMISSED, 0, 0);
    EXPECT_EQ(Child(ACT_DLG_LOGIN_CHILD_BOX), 0u);
    EXPECT_TRUE(EditingShown());
    EXPECT_EQ(FieldText(ACT_CTL_LOGIN_CHILD_PASSWORD), L"");
    EXPECT_EQ(FieldText(ACT_CTL_LOGIN_CHILD_ACCOUNT), L"wr\"en@example");
    EXPECT_TRUE(TakeNotes().empty());
}

// The results of a pending login: success (with the remembered texts written or emptied),
// cancelled, logged out first, the 247 copy, and any other code.
TEST_F(ActDlgLoginTest, LoginResults) {
    struct Case {
        uint32_t    code;
        uint32_t    remember;
        bool        shownAgain;
        uint32_t    errorChild;  // 0: none
        uint32_t    shownCode;
        std::string note;
    };
    const Case cases[] = {
        {0, 1, false, 0, 0, "11 6 0"},
        {0, 0, false, 0, 0, "11 6 0"},
        {1, 1, true, 0, 0, ""},
        {8, 1, false, ACT_DLG_LOGIN_CHILD_BOX, 8, ""},
        {3039, 1, true, ACT_DLG_LOGIN_CHILD_ERROR, 247, ""},
        {77, 1, false, ACT_DLG_LOGIN_CHILD_BOX, 77, ""},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " remember " << c.remember);
        PrefSetNumber(PREF_REMEMBER, c.remember);
        PrefSetString(PREF_STRING_EMAIL, L"old@example.invalid");
        PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, L"Old Name");
        Build();
        Submit();
        Post(GC_APP_ACCOUNT_STATUS, 3);
        m_doneEmail.clear();
        if (c.code == 0)
            ServerAccepts(L"new@example.invalid", L"New Name");
        else
            PortalRefuses(uint16_t(c.code));
        EXPECT_EQ(Child(ACT_DLG_LOGIN_CHILD_WAIT), 0u);
        // Code 8 logs the account out (the layer tells of the portal state at logout).
        EXPECT_EQ(GcTestCountPosted(GC_APP_PORTAL_STATE), c.code == 8 ? 1u : 0u);
        GcTestTakePosted();
        const std::vector<std::string> notes = TakeNotes();
        EXPECT_EQ(notes, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
        if (c.code == 0) {
            EXPECT_EQ(m_doneStatus, 3u);
            EXPECT_EQ(m_doneEmail, L"new@example.invalid");
            EXPECT_EQ(std::wstring(PrefGetString(PREF_STRING_EMAIL)), c.remember ? L"new@example.invalid" : L"");
            EXPECT_EQ(std::wstring(PrefGetString(PREF_STRING_SECURITY_CHARACTER_NAME)), c.remember ? L"New Name" : L"");
        }
        EXPECT_EQ(EditingShown(), c.shownAgain);
        for (uint32_t child : {ACT_DLG_LOGIN_CHILD_ERROR, ACT_DLG_LOGIN_CHILD_BOX})
            EXPECT_EQ(Child(child) != 0, child == c.errorChild) << child;
        if (c.errorChild) {
            const std::string text = BoxText(c.errorChild);
            char code[16];
            std::snprintf(code, sizeof code, "%03u", c.shownCode);
            EXPECT_NE(text.find(code), std::string::npos) << text;
        }
        // An error box closed brings the dialog back, password cleared.
        if (c.errorChild == ACT_DLG_LOGIN_CHILD_BOX) {
            FrNotifyParent(Child(ACT_DLG_LOGIN_CHILD_BOX), UI_ERROR_DISMISSED, 0, 0);
            EXPECT_TRUE(EditingShown());
            EXPECT_EQ(FieldText(ACT_CTL_LOGIN_CHILD_PASSWORD), L"");
            EXPECT_EQ(FieldText(ACT_CTL_LOGIN_CHILD_ACCOUNT), L"wren@example.invalid");
        }
        // Later results are not the dialog's.
        PortalRefuses(77);
        EXPECT_EQ(Child(ACT_DLG_LOGIN_CHILD_BOX) != 0, false);
        FrDestroy(m_dialog);
    }
}

// Cancelling the wait dialog cancels the login; the result of code 1 that follows shows the
// dialog again. A second step asked for while pending goes to the login frame.
TEST_F(ActDlgLoginTest, CancelAndSecondStep) {
    Build();
    Submit();
    FrNotifyParent(Child(ACT_DLG_LOGIN_CHILD_WAIT), DLG_MSG_PRESSED_2, 0, 0);
    EXPECT_FALSE(FrIsVisible(Child(ACT_DLG_LOGIN_CHILD_WAIT)));
    Post(GC_APP_PORTAL_SECOND_STEP, 0x55);
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"11 10 85"});
    PortalRefuses(1);
    EXPECT_TRUE(EditingShown());
    EXPECT_EQ(Child(ACT_DLG_LOGIN_CHILD_WAIT), 0u);
    // Message 70 logs in with the password it brings; sent again while the login is pending, it
    // replaces the login and its wait dialog.
    FrSendMessage(m_dialog, ACT_DLG_LOGIN_SUBMIT, reinterpret_cast<uintptr_t>(L"given-pw"), 0);
    EXPECT_NE(Child(ACT_DLG_LOGIN_CHILD_WAIT), 0u);
    EXPECT_EQ(GcTestCountPosted(GC_APP_LOGIN), 1u);
    const FrameId wait = Child(ACT_DLG_LOGIN_CHILD_WAIT);
    FrSendMessage(m_dialog, ACT_DLG_LOGIN_SUBMIT, reinterpret_cast<uintptr_t>(L"given-pw"), 0);
    EXPECT_TRUE(!FrIsValid(wait) || FrIsDestroying(wait));
    EXPECT_EQ(GcTestCountPosted(GC_APP_LOGIN), 2u);
}

#ifdef OV_DEV
// The trace names the frames, the boxes with their texts and the password's length only.
TEST_F(ActDlgLoginTest, TraceKeepsThePasswordOut) {
    LogCapture * capture = LogCaptureOpen(false);
    Build();
    Submit();
    PortalRefuses(13);
    std::vector<std::wstring> lines;
    uint32_t level = 0;
    while (const wchar_t * line = LogCaptureNext(capture, &level))
        lines.emplace_back(line);
    LogCaptureClose(capture);
    const auto has = [&lines](const std::wstring & part) {
        for (const std::wstring & line : lines)
            if (line.find(part) != std::wstring::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has(L"ActDlgLogin: BtnLogin is frame " + std::to_wstring(Child(ACT_DLG_LOGIN_CHILD_LOGIN))));
    // The login button's showing, under the owner that named it.
    EXPECT_TRUE(has(L"ActDlgLogin: frame " + std::to_wstring(Child(ACT_DLG_LOGIN_CHILD_LOGIN)) + L" shown 1"));
    EXPECT_TRUE(has(L"ActCtlLogin: EditPassword is frame"));
    EXPECT_TRUE(has(L"ActDlgLogin: login wren@example.invalid password length 8"));
    // The box shows the login text after the code's suffix (text 1240).
    EXPECT_TRUE(has(L"ActDlgLogin: box child 12 kind 14 code 13 texts 1240 "));
    EXPECT_TRUE(has(L"OnAccountLogin err=13"));
    EXPECT_FALSE(has(L"hunter-7"));
}

// Laid out, the named frames trace their rectangles on the screen under the owner that named
// them, as the screen checks look them up.
TEST_F(ActDlgLoginTest, NamedFramesTraceTheirRectanglesUnderTheirOwners) {
    LogCapture * capture = LogCaptureOpen(false);
    Build();
    FrSetPlacementRecord(m_dialog, {0, {180, 200, 180, 200}});
    IFrame::LayoutPass();
    std::vector<std::wstring> lines;
    uint32_t level = 0;
    while (const wchar_t * line = LogCaptureNext(capture, &level))
        lines.emplace_back(line);
    LogCaptureClose(capture);
    const auto placed = [&lines](const std::wstring & owner, FrameId frame) {
        const std::wstring start = owner + L": frame " + std::to_wstring(frame) + L" at ";
        return std::any_of(lines.begin(), lines.end(), [&](const std::wstring & l) { return l.rfind(start, 0) == 0; });
    };
    const FrameId login = Child(ACT_DLG_LOGIN_CHILD_LOGIN), account = Field(ACT_CTL_LOGIN_CHILD_ACCOUNT);
    EXPECT_TRUE(placed(L"ActDlgLogin", login));
    EXPECT_TRUE(placed(L"ActCtlLogin", account));
    EXPECT_TRUE(placed(L"ActCtlLogin", Field(ACT_CTL_LOGIN_CHILD_PASSWORD)));
    EXPECT_FALSE(placed(L"ActLogin", login));
    EXPECT_FALSE(placed(L"ActLogin", account));
}
#endif

// Random application messages 14, 15 and 205 (any code, texts without an end, any size) reach a
// dialog with a login pending: nothing breaks, and afterwards the dialog, its wait dialog or an
// error box shows, or the login frame was told of the success.
TEST_F(ActDlgLoginTest, MutatedResults) {
    constexpr uint32_t SEED = 19702;
    std::printf("ActDlgLoginTest.MutatedResults seed %u\n", SEED);
    std::mt19937 random(SEED);
    // Successes write the record's texts, which need not end within their fields.
    PrefSetNumber(PREF_REMEMBER, 1);
    Build();
    const uint32_t ids[] = {GC_APP_LOGIN, GC_APP_ACCOUNT_STATUS, GC_APP_PORTAL_SECOND_STEP};
    const uint32_t codes[] = {0, 1, 8, 13, 14, 45, 244, 247, 3039, 77};
    for (uint32_t round = 0; round < 10000; ++round) {
        SCOPED_TRACE(round);
        if (!Child(ACT_DLG_LOGIN_CHILD_WAIT)) {
            if (const FrameId box = Child(ACT_DLG_LOGIN_CHILD_BOX))
                FrNotifyParent(box, UI_ERROR_DISMISSED, 0, 0);
            if (const FrameId error = Child(ACT_DLG_LOGIN_CHILD_ERROR))
                FrDestroy(error);
            FrSendMessage(m_dialog, ACT_DLG_LOGIN_SUBMIT, reinterpret_cast<uintptr_t>(L"pw"), 0);
            GcTestTakePosted();
        }
        if (!Child(ACT_DLG_LOGIN_CHILD_WAIT)) {
            // No account: the e-mail box.
            ASSERT_NE(Child(ACT_DLG_LOGIN_CHILD_BOX), 0u);
            FrNotifyParent(Child(ACT_DLG_LOGIN_CHILD_BOX), UI_ERROR_DISMISSED, 0, 0);
            Type(ACT_CTL_LOGIN_CHILD_ACCOUNT, L"wren@example.invalid");
            continue;
        }
        const uint32_t id = ids[random() % 3];
        size_t bytes = id == GC_APP_LOGIN ? sizeof(GcLoginResult) : sizeof(uint32_t);
        if (random() % 8 == 0)
            bytes = random() % (sizeof(GcLoginResult) + 8);
        std::vector<uint8_t> data(bytes);
        for (uint8_t & b : data)
            b = uint8_t(random() | 1);
        if (bytes >= 4 && random() % 2) {
            const uint32_t code = codes[random() % std::size(codes)];
            std::memcpy(data.data(), &code, sizeof code);
        }
        Deliver({0, id, data});
        TakeNotes();
        const bool shown = EditingShown() || FrIsValid(Child(ACT_DLG_LOGIN_CHILD_WAIT)) ||
                           Child(ACT_DLG_LOGIN_CHILD_BOX) || Child(ACT_DLG_LOGIN_CHILD_ERROR);
        uint32_t code = 0;
        if (data.size() >= 4)
            std::memcpy(&code, data.data(), 4);
        const bool succeeded = id == GC_APP_LOGIN && bytes == sizeof(GcLoginResult) && code == 0;
        ASSERT_TRUE(shown || succeeded);
    }
}

} // namespace
