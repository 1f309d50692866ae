// Tests of the Login folder: the login road: login dialog, licence, matrix card, e-mail notices,
// message of the day.
// The login control under a parent that notes its notifications, typed into through raised key
// and character events: the account suffix by host mode and text language, the accept-key walk,
// readiness and the login form record.
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "App/PrApi.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Events/Evt.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Text/TextDecode.h"
#include "Ui/Pregame/Login/ActCtlLogin.h"
#include "Ui/Pregame/Login/ActLoginHost.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t CONTROL_ID = 4;
constexpr uint32_t KEY_BACKSPACE = 18, KEY_TAB = 22;
constexpr PrefNumberId PREF_REMEMBER = 45;
constexpr int NO_MODE = -1;

// The character marks the account field hands its edit, one list per change.
std::vector<std::vector<uint32_t>> g_marks;
void MarksProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == CTL_EDIT_MSG_SET_MARKS) {
        const auto & marks = *reinterpret_cast<const CtlEditMarks *>(data);
        const auto * words = reinterpret_cast<const uint32_t *>(marks.marks);
        g_marks.emplace_back(words, words + marks.count);
    }
    FrDefaultProc(msg, data, result);
}

class ActCtlLoginTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        m_language = TextGetLanguage();
        // The table's languages decode with the generator's language-0 strings.
        for (uint32_t language : {1u, 2u, 6u, 8u})
            m_strings->AddLanguage(language);
    }
    void TearDown() override {
        if (FrIsValid(m_control))
            FrDestroy(m_control);
        TextSetLanguage(m_language);
        CUiErrorTest::TearDown();
    }
    void Build(uint32_t style = 0, ActCtlLoginParam param = {}) {
        m_control = FrCreate(Parent(), style, CONTROL_ID, ActCtlLoginProc, reinterpret_cast<uintptr_t>(&param), nullptr);
        ASSERT_NE(m_control, 0u);
    }
    FrameId Field(uint32_t id) const { return FrGetChild(m_control, id); }
    void Key(uint32_t key) {
        RaiseWords(EVT_KEY_DOWN, key, 0, 0);
        RaiseWords(EVT_KEY_UP, key, 0, 0);
    }
    void Type(uint32_t field, const std::wstring & text) { TypeInto(Field(field), text); }
    ActLoginForm Fill() const {
        ActLoginForm form;
        std::memset(&form, 0x55, sizeof form);
        FrSendMessage(m_control, ACT_CTL_LOGIN_FILL, reinterpret_cast<uintptr_t>(&form), 0);
        return form;
    }
    // The region the greyed suffix shows, 0 for none.
    uint32_t ShownRegion() const {
        const FrameId suffix = FrGetChild(Field(ACT_CTL_LOGIN_CHILD_ACCOUNT), ACT_LOGIN_FIELD_CHILD_SUFFIX);
        return suffix ? uint32_t(FrGetUserData(suffix)) : 0;
    }
    uint32_t Ready() const {
        uint32_t ready = 7;
        FrSendMessage(m_control, ACT_CTL_LOGIN_GET_READY, 0, reinterpret_cast<uintptr_t>(&ready));
        return ready;
    }

    FrameId  m_control = 0;
    uint32_t m_language = 0;
};

// Host mode × text language × what was typed; no authentication server is connected, so other
// languages have no region.
TEST_F(ActCtlLoginTest, SuffixFollowsModeLanguageAndAt) {
    struct Case {
        int          mode;
        uint32_t     language;
        std::wstring typed;
        uint32_t     backspaces;
        const wchar_t * account;
        uint32_t     region;
    };
    const Case cases[] = {
        {NO_MODE, 1, L"kestrel", 0, L"kestrel@pellix", 1},
        {0, 1, L"kestrel", 0, L"kestrel@pellix", 1},
        {NO_MODE, 6, L"kestrel", 0, L"kestrel@pub3", 3},
        {0, 8, L"kestrel", 0, L"kestrel@pub4", 4},
        {NO_MODE, 0, L"kestrel", 0, L"kestrel", 0},
        {0, 2, L"kestrel", 0, L"kestrel", 0},
        {1, 1, L"kestrel", 0, L"kestrel@partner5", 5},
        {2, 0, L"kestrel", 0, L"kestrel@partner6", 6},
        {1, 6, L"", 0, L"@partner5", 5},
        {NO_MODE, 1, L"kes@trel", 0, L"kes@trel", 0},
        {2, 1, L"kestrel@", 0, L"kestrel@", 0},
        {NO_MODE, 1, L"kestrel@", 1, L"kestrel@pellix", 1},
        {2, 8, L"@kestrel", 8, L"@partner6", 6},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " language " << c.language << " typed "
                                        << std::string(c.typed.begin(), c.typed.end()) << " -" << c.backspaces);
        TextSetLanguage(c.language);
        Build();
        if (c.mode != NO_MODE)
            FrSendMessage(m_control, ACT_CTL_LOGIN_SET_MODE, uint32_t(c.mode), 0);
        Type(ACT_CTL_LOGIN_CHILD_ACCOUNT, c.typed);
        for (uint32_t i = 0; i < c.backspaces; ++i)
            Key(KEY_BACKSPACE);
        EXPECT_EQ(ShownRegion(), c.region);
        EXPECT_EQ(std::wstring(Fill().account), c.account);
        FrDestroy(m_control);
    }
}

// The accept key moves the focus along the visible fields.
TEST_F(ActCtlLoginTest, AcceptKeyWalksTheVisibleFields) {
    constexpr uint32_t A = ACT_CTL_LOGIN_CHILD_ACCOUNT, P = ACT_CTL_LOGIN_CHILD_PASSWORD,
                       S = ACT_CTL_LOGIN_CHILD_SECURITY;
    struct Case {
        uint32_t style, from, to;
    };
    const Case cases[] = {
        {0, A, P},
        {0, P, S},
        {0, S, A},
        {ACT_CTL_LOGIN_NO_SECURITY, P, A},
        {ACT_CTL_LOGIN_NO_ACCOUNT, S, P},
        {ACT_CTL_LOGIN_NO_ACCOUNT | ACT_CTL_LOGIN_NO_SECURITY, P, P},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " from " << c.from);
        Build(c.style);
        ASSERT_EQ(FrSetFocus(Field(c.from)), 1);
        Key(KEY_TAB);
        EXPECT_TRUE(FrHasFocus(Field(c.to)));
        FrDestroy(m_control);
    }
}

// Only 101 units of a long password reach the record; the connection keeps its whole length.
// The account field marks the characters an account name may not hold, judging letters of
// either case alike.
TEST_F(ActCtlLoginTest, AccountFieldMarksTheCharactersANameMayNotHold) {
    Build();
    FrAttachProc(Field(ACT_CTL_LOGIN_CHILD_ACCOUNT), MarksProc, 0);
    g_marks.clear();
    Type(ACT_CTL_LOGIN_CHILD_ACCOUNT, L"Wr\u2603n");
    ASSERT_FALSE(g_marks.empty());
    EXPECT_EQ(g_marks.back(), (std::vector<uint32_t>{0, 0, 1, 0}));
    // Typing on marks the whole text again.
    Type(ACT_CTL_LOGIN_CHILD_ACCOUNT, L"E");
    EXPECT_EQ(g_marks.back(), (std::vector<uint32_t>{0, 0, 1, 0, 0}));
}

TEST_F(ActCtlLoginTest, RecordCutsThePassword) {
    Build(0, {L"wren@example.invalid", L"Tamsin Vole"});
    EXPECT_TRUE(FrHasFocus(Field(ACT_CTL_LOGIN_CHILD_PASSWORD)));
    const std::wstring password = std::wstring(60, L'q') + std::wstring(60, L'z');
    Type(ACT_CTL_LOGIN_CHILD_PASSWORD, password);
    const ActLoginForm form = Fill();
    EXPECT_EQ(std::wstring(form.account), L"wren@example.invalid");
    EXPECT_EQ(std::wstring(form.password), password.substr(0, ACT_LOGIN_PASSWORD_COPIED));
    for (uint32_t i = ACT_LOGIN_PASSWORD_COPIED; i < ACT_LOGIN_PASSWORD_UNITS; ++i)
        ASSERT_EQ(form.password[i], 0) << i;
    EXPECT_EQ(std::wstring(form.securityName), L"Tamsin Vole");
    EXPECT_EQ(GcGetSessionValue(), 120u);
}

// Readiness goes to the parent as the fields change and the host clears them; the check box
// keeps its preference.
TEST_F(ActCtlLoginTest, ReadinessAndRemember) {
    PrefSetNumber(PREF_REMEMBER, 1);
    Build();
    const FrameId remember = Field(ACT_CTL_LOGIN_CHILD_REMEMBER);
    ASSERT_NE(remember, 0u);
    uint32_t checked = 0;
    FrSendMessage(remember, CTL_BTN_GET_CHECK, 0, reinterpret_cast<uintptr_t>(&checked));
    EXPECT_EQ(checked, 1u);
    TakeNotes();
    Type(ACT_CTL_LOGIN_CHILD_ACCOUNT, L"ab");
    Type(ACT_CTL_LOGIN_CHILD_PASSWORD, L"x");
    EXPECT_EQ(Ready(), 1u);
    FrSendMessage(m_control, ACT_CTL_LOGIN_CLEAR_PASSWORD, 0, 0);
    EXPECT_EQ(Ready(), 0u);
    const std::vector<std::string> readiness{"4 6 0", "4 6 0", "4 6 1", "4 6 0"};
    EXPECT_EQ(TakeNotes(), readiness);
    FrSendMessage(m_control, ACT_CTL_LOGIN_RESET, 0, 0);
    EXPECT_EQ(CtlEditGetLength(Field(ACT_CTL_LOGIN_CHILD_ACCOUNT)), 0u);
    EXPECT_TRUE(FrHasFocus(Field(ACT_CTL_LOGIN_CHILD_ACCOUNT)));
    FrSendMessage(m_control, ACT_CTL_LOGIN_FOCUS_FIRST_EMPTY, 0, 0);
    EXPECT_TRUE(FrHasFocus(Field(ACT_CTL_LOGIN_CHILD_ACCOUNT)));
    FrSendMessage(remember, CTL_BTN_CLICK, 0, 0);
    EXPECT_EQ(PrefGetNumber(PREF_REMEMBER), 0u);
    FrSendMessage(remember, CTL_BTN_CLICK, 0, 0);
    EXPECT_EQ(PrefGetNumber(PREF_REMEMBER), 1u);
}

// The host hands its commands to the control and the control's notifications to its parent; a
// shown host starts without a password.
TEST_F(ActCtlLoginTest, HostForwardsBothWays) {
    const ActCtlLoginParam prefill{L"wren@example.invalid", nullptr};
    const FrameId host = FrCreate(Parent(), FR_STYLE_HIDDEN | ACT_CTL_LOGIN_NO_SECURITY, CONTROL_ID, ActLoginHostProc,
                                  reinterpret_cast<uintptr_t>(&prefill), nullptr);
    m_control = ActLoginHostGetControl(host);
    ASSERT_NE(m_control, 0u);
    EXPECT_TRUE(FrTestStyle(m_control, ACT_CTL_LOGIN_NO_SECURITY));
    FrShow(host, 1);
    EXPECT_FALSE(FrIsVisible(Field(ACT_CTL_LOGIN_CHILD_SECURITY)));
    FrSendMessage(host, ACT_CTL_LOGIN_FOCUS_FIRST_EMPTY, 0, 0);
    EXPECT_TRUE(FrHasFocus(Field(ACT_CTL_LOGIN_CHILD_PASSWORD)));
    TakeNotes();
    Type(ACT_CTL_LOGIN_CHILD_PASSWORD, L"k");
    uint32_t ready = 0;
    FrSendMessage(host, ACT_CTL_LOGIN_GET_READY, 0, reinterpret_cast<uintptr_t>(&ready));
    EXPECT_EQ(ready, 1u);
    FrShow(host, 0);
    FrShow(host, 1);
    const std::vector<std::string> readiness{"4 6 1", "4 6 0", "4 6 0"};
    EXPECT_EQ(TakeNotes(), readiness);
    EXPECT_EQ(CtlEditGetLength(Field(ACT_CTL_LOGIN_CHILD_PASSWORD)), 0u);
    FrDestroy(host);
    m_control = 0;
}

} // namespace
