// Logging in through the pre-game screen's stand-ins as the game-screen frame drives them
// (message 79 with the start record's password, then 80 with the reply): the login dialog's
// replies, the selection's slots, and end to end with tools/auth_server.py and the portal's
// stand-in library (run by tools/pregame_login_check.py).
#include "UiPregameFrameSupport.h"

#include "App/Main.h"
#include "App/MainStartParams.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Events/Evt.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Net/Game/GcTestSupport.h"
#include "Os/OsSignature.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/UiError.h"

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
    }
    void TearDown() override {
        UiPregameFrameTest::TearDown();
        GcTestCatchPosts(false);
        MainClearStartPassword();
    }
    // What the command line leaves in the start record.
    static void SetStart(const wchar_t password[], const wchar_t character[]) {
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
    // The game-screen frame's "log in at once" with the start record's texts.
    void LoginNow() {
        const MainStartParams * start = MainGetStartRecord();
        const UiPregameLogin login{m_block.c_str(), start->password, start->characterName};
        FrSendMessage(m_screen, UI_PREGAME_LOGIN_NOW, reinterpret_cast<uintptr_t>(&login), 0);
    }
    // An application message reaches the frames through the UI's event handler.
    void Deliver(const GcPosted & m) {
        const EvtAppMessage header{m.id, m.key, uint32_t(m.data.size())};
        std::vector<uint8_t> block(sizeof header + m.data.size());
        std::memcpy(block.data(), &header, sizeof header);
        if (!m.data.empty())
            std::memcpy(block.data() + sizeof header, m.data.data(), m.data.size());
        RaiseBlock(EVT_APP_MESSAGE, block);
    }
    static GcPosted Reply(uint32_t result, size_t bytes = sizeof(GcLoginResult)) {
        GcLoginResult reply{};
        reply.result = result;
        std::vector<uint8_t> data(bytes);
        std::memcpy(data.data(), &reply, std::min(bytes, sizeof reply));
        return {0, GC_APP_LOGIN, data};
    }
    FrameId Dialog() const { return FrGetChild(Child(UI_PREGAME_CHILD_LOGIN), ACT_LOGIN_CHILD_DIALOG); }
    FrameId ErrorBox() const { return FrGetChild(Dialog(), DIALOG_ERROR_CHILD); }
};

TEST_F(UiPregameLoginTest, TheLoginPanelShowsTheAccountAndALoginButton) {
    m_block = L"panel.player@example.invalid";
    Open(true);
    ASSERT_NE(Dialog(), 0u);
    std::wstring account;
    CtlTextGetString(FrGetChild(Dialog(), 1), &account);
    EXPECT_EQ(account, m_block);
    EXPECT_TRUE(FrHasProc(FrGetChild(Dialog(), 2), CtlBtnProc));
    // After a logout the login frame comes without the pre-game block: no account name.
    FrDestroy(Child(UI_PREGAME_CHILD_LOGIN));
    FrCreate(m_screen, 0x80, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc, 0, nullptr);
    CtlTextGetString(FrGetChild(Dialog(), 1), &account);
    EXPECT_EQ(account, L"");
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

// Logged in to an account without characters: an empty slot and the play-mode page for it.
TEST_F(UiPregameLoginTest, AnAccountWithoutCharactersStartsANewOne) {
    LogIn();
    Frames(0.2f);
    ASSERT_EQ(Scene().slots.size(), 1u);
    EXPECT_EQ(Scene().slots[0].model, nullptr);
    EXPECT_EQ(State(), UI_PREGAME_STATE_PAGE);
    EXPECT_EQ(Scene().chosenSlot, 0);
    EXPECT_TRUE(TakeHeard().empty());
}

// End to end (OV_AUTH_PORT, OV_PORTAL_DIR): the server refuses the first login by a reply rule
// and accepts the second; the account's characters then fill the selection.
TEST_F(UiPregameLoginTest, LogsInThroughTheAuthServer) {
    const char * folder = std::getenv("OV_PORTAL_DIR");
    if (!folder || !std::getenv("OV_AUTH_PORT"))
        GTEST_SKIP() << "run by tools/pregame_login_check.py";
    ASSERT_TRUE(GcTestConnectLoopback());
    m_archive.Put(PORTAL_FILE, TestReadFile(std::filesystem::path(folder) / "OvPortalStandIn.dll"));
    SetEnvironmentVariableW(L"OV_PORTAL_STANDIN", L"");
    OsSignatureAllowUnsigned(true);
    bool needsRights = true;
    ASSERT_TRUE(GcPortalLoad({nullptr, 0, nullptr}, &needsRights));
    m_block = L"Portal.Player@Example.invalid";
    Open(true);
    const auto login = [this] {
        SetStart(L"password1", L"Ada Quill");
        const size_t from = GcTestApp().size();
        LoginNow();
        EXPECT_TRUE(StartPasswordWiped());
        const int at = GcTestWaitApp(GC_APP_LOGIN, from);
        if (at >= 0)
            Deliver(GcTestApp()[size_t(at)]);
        return at >= 0;
    };

    ASSERT_TRUE(login());
    ASSERT_NE(ErrorBox(), 0u);
    EXPECT_TRUE(FrHasProc(ErrorBox(), UiErrorBoxProc));
    EXPECT_TRUE(TakeHeard().empty());

    ASSERT_TRUE(login());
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
    heard = TakeHeard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, GAME_PLAY);
    EXPECT_STREQ(reinterpret_cast<const GcCharacterEntry *>(heard[0].data)->name, L"Ada Quill");

    FrDestroy(m_screen);
    GcPortalUnload();
    OsSignatureAllowUnsigned(false);
    GcTestStopLayer();
}

} // namespace
