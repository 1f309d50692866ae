// Logging in through the pre-game screen's stand-ins as the game-screen frame drives them
// (message 79 with the start record's password, then 80 with the reply): the login dialog in the
// login frame, its replies, the selection's slots, and end to end with tools/auth_server.py and
// the portal's stand-in library (run by tools/pregame_login_check.py).
#include "UiPregameFrameSupport.h"

#include "App/Main.h"
#include "App/MainStartParams.h"
#include "App/Param.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Base/rtl/Log.h"
#include "Const/ConstFont.h"
#include "Engine/Events/Evt.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Net/Game/GcTestSupport.h"
#include "Os/OsLocale.h"
#include "Os/OsSignature.h"
#include "Ui/Pregame/Login/ActCtlLogin.h"
#include "Ui/Pregame/Login/ActDlgLogin.h"
#include "Ui/Pregame/Login/ActLoginHost.h"
#include "Ui/Pregame/Login/ActFrLogin.h"
#include "Ui/Pregame/Characters/UiChSelect.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Errors/UiError.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

namespace {

constexpr uint32_t DIALOG_ERROR_CHILD = 12;
constexpr uint32_t PORTAL_FILE = 376457;
constexpr uint32_t GAME_LOGIN_REPLY = 11, GAME_PLAY = 12;

class UiPregameLoginTest : public UiPregameFrameTest {
protected:
    void SetUp() override {
        UiPregameFrameTest::SetUp();
        GcTestCatchPosts(true);
        // The command line's e-mail fills the login dialog's account field.
        ParamSetString(PARAM_EMAIL, L"login.player@example.invalid");
    }
    void TearDown() override {
        UiPregameFrameTest::TearDown();
        GcTestCatchPosts(false);
        MainClearStartPassword();
    }
    // What the command line leaves in the start record and the options.
    static void SetStart(const wchar_t password[], const wchar_t character[]) {
        ParamSetString(PARAM_CHARACTER, character);
        auto & start = const_cast<MainStartParams &>(*MainGetStartRecord());
        wcsncpy(start.password, password, MAIN_START_TEXT_CHARS - 1);
        wcsncpy(start.characterName, character, MAIN_START_NAME_CHARS - 1);
    }
    static bool StartPasswordWiped() {
        for (wchar_t c : MainGetStartRecord()->password)
            if (c)
                return false;
        return true;
    }
    // The game-screen frame's "log in at once" with the start record's texts, whose password
    // it wipes afterwards.
    void LoginNow() {
        const MainStartParams * start = MainGetStartRecord();
        const UiPregameLogin login{m_block.c_str(), start->password, start->characterName};
        FrSendMessage(m_screen, UI_PREGAME_LOGIN_NOW, reinterpret_cast<uintptr_t>(&login), 0);
        MainClearStartPassword();
    }
    void Deliver(const GcPosted & m) { RaiseAppMessage(m.id, m.key, m.data); }
    // A reply of an account that accepted its territory's licence (no account: territory 0).
    static GcPosted Reply(uint32_t result, size_t bytes = sizeof(GcLoginResult)) {
        GcLoginResult reply{};
        reply.result = result;
        reply.licenceVersion = uint8_t(ConstGetEulaPage(0)->number);
        std::vector<uint8_t> data(bytes);
        std::memcpy(data.data(), &reply, std::min(bytes, sizeof reply));
        return {0, GC_APP_LOGIN, data};
    }
    FrameId Dialog() const { return FrGetChild(Child(UI_PREGAME_CHILD_LOGIN), ACT_FR_LOGIN_CHILD_DIALOG); }
    // The text of a field of the dialog's login panel.
    std::wstring Field(uint32_t child) const {
        wchar_t text[80] = {};
        const FrameId control = ActLoginHostGetControl(FrGetChild(Dialog(), ACT_DLG_LOGIN_CHILD_HOST));
        CtlEditGetText(FrGetChild(control, child), 80, text);
        return text;
    }
    FrameId ErrorBox() const { return FrGetChild(Dialog(), DIALOG_ERROR_CHILD); }
};

// The login frame hosts the login dialog, with the command line's e-mail in its account field.
TEST_F(UiPregameLoginTest, TheLoginFrameHostsTheLoginDialog) {
    ParamSetString(PARAM_EMAIL, L"panel.player@example.invalid");
    Open(true);
    ASSERT_NE(Dialog(), 0u);
    EXPECT_TRUE(FrHasProc(Dialog(), ActDlgLoginProc));
    EXPECT_EQ(Field(ACT_CTL_LOGIN_CHILD_ACCOUNT), L"panel.player@example.invalid");
    EXPECT_TRUE(FrHasProc(FrGetChild(Dialog(), ACT_DLG_LOGIN_CHILD_LOGIN), CtlBtnProc));
    // After a logout the login frame comes without the pre-game block; the dialog is the same.
    FrDestroy(Child(UI_PREGAME_CHILD_LOGIN));
    FrCreate(m_screen, 0x80, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc, 0, nullptr);
    EXPECT_EQ(Field(ACT_CTL_LOGIN_CHILD_ACCOUNT), L"panel.player@example.invalid");
    // The dialog's account creation goes to the game screen as the login frame's code 7, with the
    // user's country while the server announced no region.
    TakeHeard();
    FrNotifyParent(FrGetChild(Dialog(), ACT_DLG_LOGIN_CHILD_CREATE), 6, 0, 0);
    const std::vector<FrNotify> heard = TakeHeard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, 6u);
    EXPECT_EQ(*reinterpret_cast<const int32_t *>(heard[0].data), OsGetUserCountry() == 1 ? 1 : 0);
}

// Without the portal's library the login fails at once: the start record's password is wiped
// all the same and the failure shown in the error box with its code.
TEST_F(UiPregameLoginTest, LoginNowUsesTheStartPasswordAndWipesIt) {
    SetStart(L"secret-1", L"Ada Quill");
    Open(true);
    LoginNow();
    EXPECT_TRUE(StartPasswordWiped());
    const std::vector<GcPosted> posted = GcTestTakePosted();
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].id, GC_APP_LOGIN);
    Deliver(posted[0]);
    ASSERT_NE(ErrorBox(), 0u);
    EXPECT_TRUE(FrHasProc(ErrorBox(), UiErrorBoxProc));
    EXPECT_TRUE(TakeHeard().empty());
}

// Only the reply the dialog waits for counts: a success goes to the game screen with the
// record, a failure into the error box.
TEST_F(UiPregameLoginTest, RepliesReachTheGameScreenOrTheErrorBox) {
    struct Case {
        const char * name;
        bool         asked;
        size_t       bytes;
        uint32_t     result;
        bool         heard, box;
    };
    const Case cases[] = {
        {"not asked", false, sizeof(GcLoginResult), 0, false, false},
        {"short record", true, 12, 0, false, false},
        {"success", true, sizeof(GcLoginResult), 0, true, false},
        {"refused", true, sizeof(GcLoginResult), 13, false, true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Open(true);
        if (c.asked)
            LoginNow();
        GcTestTakePosted();
        Deliver(Reply(c.result, c.bytes));
        const std::vector<FrNotify> heard = TakeHeard();
        ASSERT_EQ(heard.size(), c.heard ? 1u : 0u);
        if (c.heard) {
            EXPECT_EQ(heard[0].code, GAME_LOGIN_REPLY);
            EXPECT_EQ(reinterpret_cast<const GcLoginResult *>(heard[0].data)->result, c.result);
        }
        EXPECT_EQ(ErrorBox() != 0, c.box);
        FrDestroy(m_screen);
    }
}

// Logged in to an account without characters: its two empty slots and the play-mode page for the
// first.
TEST_F(UiPregameLoginTest, AnAccountWithoutCharactersStartsANewOne) {
    GcTestClearCharacters();
    Open(true);
    FrSendMessage(m_screen, UI_PREGAME_LOGGED_IN, 0, 0);
    Frames(0.2f);
    ASSERT_EQ(Scene().slots.size(), 2u);
    EXPECT_EQ(Scene().slots[0].model, nullptr);
    EXPECT_EQ(Scene().slots[1].model, nullptr);
    EXPECT_EQ(State(), UI_PREGAME_STATE_PAGE);
    EXPECT_EQ(Scene().chosenSlot, 0);
    EXPECT_TRUE(TakeHeard().empty());
}

// End to end (OV_AUTH_PORT, OV_PORTAL_DIR): the portal's stand-in refuses a wrong password
// (error 13), the server refuses the first right one by a reply rule, drops the connection after
// the second and accepts the third; the account's characters then fill the selection, whose Play
// enters with the login's character. No password reaches the log.
TEST_F(UiPregameLoginTest, LogsInThroughTheAuthServer) {
    const char * folder = std::getenv("OV_PORTAL_DIR");
    if (!folder || !std::getenv("OV_AUTH_PORT"))
        GTEST_SKIP() << "run by tools/pregame_login_check.py";
    LogCapture * capture = LogCaptureOpen(false);
    ASSERT_TRUE(GcTestConnectLoopback());
    m_archive.Put(PORTAL_FILE, TestReadFile(std::filesystem::path(folder) / "OvPortalStandIn.dll"));
    SetEnvironmentVariableW(L"OV_PORTAL_STANDIN", L"password=password1");
    OsSignatureAllowUnsigned(true);
    bool needsRights = true;
    ASSERT_TRUE(GcPortalLoad({nullptr, 0, nullptr}, &needsRights));
    m_block = L"Portal.Player@Example.invalid";
    ParamSetString(PARAM_EMAIL, m_block.c_str());
    Open(true);
    const auto login = [this](const wchar_t password[]) {
        SetStart(password, L"Ada Quill");
        const size_t from = GcTestApp().size();
        LoginNow();
        // Neither the start record nor the login panel keeps the password.
        EXPECT_TRUE(StartPasswordWiped());
        EXPECT_EQ(Field(ACT_CTL_LOGIN_CHILD_PASSWORD), L"");
        const int at = GcTestWaitApp(GC_APP_LOGIN, from);
        if (at >= 0)
            Deliver(GcTestApp()[size_t(at)]);
        return at >= 0 ? reinterpret_cast<const GcLoginResult *>(GcTestApp()[size_t(at)].data.data())->result : ~0u;
    };
    // A refusal shows the error box; closing it brings the dialog back without a password.
    const auto refused = [this] {
        ASSERT_NE(ErrorBox(), 0u);
        EXPECT_TRUE(FrHasProc(ErrorBox(), UiErrorBoxProc));
        EXPECT_TRUE(TakeHeard().empty());
        FrNotifyParent(ErrorBox(), UI_ERROR_DISMISSED, 0, 0);
        EXPECT_EQ(ErrorBox(), 0u);
        EXPECT_TRUE(FrIsVisible(FrGetChild(Dialog(), ACT_DLG_LOGIN_CHILD_HOST)));
    };

    EXPECT_EQ(login(L"password2"), 13u);
    refused();
    EXPECT_EQ(login(L"password1"), 13u);
    refused();
    // The server drops the connection after the next login message: one error box.
    EXPECT_NE(login(L"password1"), 0u);
    refused();

    ASSERT_EQ(login(L"password1"), 0u);
    std::vector<FrNotify> heard = TakeHeard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, GAME_LOGIN_REPLY);
    const auto & reply = *reinterpret_cast<const GcLoginResult *>(heard[0].data);
    EXPECT_EQ(reply.result, 0u);
    EXPECT_STREQ(reply.email, L"Portal.Player@Example.invalid");
    EXPECT_STREQ(reply.characterName, L"Ada Quill");
    EXPECT_EQ(reply.characterCount, 2u);

    // The game-screen frame answers with 80: the selection takes the account's characters.
    FrSendMessage(m_screen, UI_PREGAME_LOGGED_IN, reinterpret_cast<uintptr_t>(&reply), 0);
    Frames(0.2f);
    const UiPregameScene & s = Scene();
    ASSERT_EQ(s.slots.size(), 2u);
    EXPECT_STREQ(s.slots[0].name, L"Ada Quill");
    EXPECT_STREQ(s.slots[1].name, L"Tovik Oakes");
    EXPECT_EQ(s.shownSlot, 0);
    EXPECT_NE(s.shown, nullptr);
    EXPECT_TRUE(TakeHeard().empty()) << "nothing played before the player asks";
    // Play: the login's character enters at once.
    FrSendMessage(FrGetChild(Child(UI_PREGAME_CHILD_SELECT), UI_CH_SELECT_CHILD_PLAY), CTL_BTN_CLICK, 0, 0);
    heard = TakeHeard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, GAME_PLAY);
    EXPECT_EQ(std::wstring(reinterpret_cast<const CharPlayRecord *>(heard[0].data)->name), L"Ada Quill");

    FrDestroy(m_screen);
    GcPortalUnload();
    OsSignatureAllowUnsigned(false);
    GcTestStopLayer();
    uint32_t level = 0;
    uint32_t refusals = 0;
    while (const wchar_t * line = LogCaptureNext(capture, &level)) {
        const std::wstring text = line;
        EXPECT_EQ(text.find(L"password1"), std::wstring::npos) << std::string(text.begin(), text.end());
        EXPECT_EQ(text.find(L"password2"), std::wstring::npos) << std::string(text.begin(), text.end());
        // The login's error box, with the code's suffix (text 1240) around the login text.
        refusals += text.find(L"ActDlgLogin: box child 12 kind 14 code 13 texts 1240 ") != std::wstring::npos;
    }
    LogCaptureClose(capture);
    EXPECT_EQ(refusals, 2u);
}

} // namespace
