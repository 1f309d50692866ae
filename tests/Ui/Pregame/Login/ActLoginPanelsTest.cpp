// The login road's smaller panels under a parent that notes their notifications: the e-mail
// validation notice, the e-mail change form, the second login step and the re-authentication
// dialog. Replies come as the program gets them: posted by the connection layer (without a
// server a request fails at once, which tells that it went out) and raised as application
// messages.
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "App/PrApi.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Net/Game/GcTestSupport.h"
#include "Text/Text.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Pregame/Login/ActCtlLogin.h"
#include "Ui/Pregame/Login/ActDlgLogin.h"
#include "Ui/Pregame/Login/ActFrLogin.h"
#include "Ui/Pregame/Login/ActLoginHost.h"
#include "Ui/Pregame/Login/ActLoginPanels.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Errors/UiError.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PANEL_ID = 14;
constexpr wchar_t ACCOUNT[] = L"heron.vale@example.invalid";

template <class T> std::vector<uint8_t> Bytes(const T & value) {
    const auto * p = reinterpret_cast<const uint8_t *>(&value);
    return {p, p + sizeof value};
}

class ActLoginPanelsTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        GcTestCatchPosts(true);
        m_parent = Parent();
        std::wcscpy(m_record.email, ACCOUNT);
    }
    void TearDown() override {
        if (FrIsValid(m_panel))
            FrDestroy(m_panel);
        GcTestCatchPosts(false);
        CUiErrorTest::TearDown();
    }
    void Open(FrameProc proc, uintptr_t param) {
        m_panel = FrCreate(m_parent, 0, PANEL_ID, proc, param, nullptr);
        ASSERT_NE(m_panel, 0u);
        TakeNotes();
        GcTestTakePosted();
    }
    FrameId C(uint32_t id) const { return FrGetChild(m_panel, id); }
    bool    Shown(uint32_t id) const { return C(id) && FrIsVisible(C(id)); }
    void    Notify(uint32_t child, uint32_t code, uint32_t value = 0) {
        ASSERT_NE(C(child), 0u) << child;
        FrNotifyParent(C(child), code, value, 0);
    }
    void Click(uint32_t child) { FrSendMessage(C(child), CTL_BTN_CLICK, 0, 0); }
    // The panel's codes to the parent, in order.
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> codes;
        for (const std::string & note : TakeNotes())
            if (std::stoul(note.substr(0, note.find(' '))) == PANEL_ID)
                codes.push_back(uint32_t(std::stoul(note.substr(note.find(' ') + 1))));
        return codes;
    }
    // Posted replies of a kind (the requests that went out), taken.
    size_t Sent(uint32_t id) {
        const size_t count = GcTestCountPosted(id);
        GcTestTakePosted();
        return count;
    }
    bool IsErrorBox(uint32_t child) const { return C(child) && FrHasProc(C(child), UiErrorBoxProc); }
    // The source text of a mark-up text: its encoded words as the generator's strings decode them.
    std::string Decoded(uint32_t child) {
        std::wstring decoded;
        CCtlTextStrings::TickUntil([&] {
            Frames(0.1f);
            decoded.clear();
            CtlTextMlSendMsg73(C(child), &decoded);
            return !decoded.empty();
        });
        return std::string(decoded.begin(), decoded.end());
    }
    void Reply(uint32_t id, uint32_t word) { RaiseAppMessage(id, 0, Bytes(word)); }

    FrameId       m_parent = 0, m_panel = 0;
    GcLoginResult m_record{};
};

// The notice: each link and button as its table says, the send-again reply's three outcomes and
// the error box's two answers.
TEST_F(ActLoginPanelsTest, ValidationNoticeActsAsItsTableSays) {
    struct Case {
        const char *          name;
        uint32_t              child, code;
        std::vector<uint32_t> codes;   // to the parent
        bool                  sent;    // request 23 went out
    };
    const Case cases[] = {
        {"change link", ACT_VALIDATION_CHILD_CHANGE, CTL_TEXT_ML_LINK_CLICKED, {6}, false},
        {"send again", ACT_VALIDATION_CHILD_RESEND, CTL_TEXT_ML_LINK_CLICKED, {}, true},
        {"continue", ACT_VALIDATION_CHILD_CONTINUE, CTL_TEXT_ML_LINK_CLICKED, {8}, false},
        {"log out", ACT_VALIDATION_CHILD_LOGOUT, CTL_BTN_CLICKED, {7}, false},
    };
    for (uint32_t status : {2u, 3u}) {
        for (const Case & c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " status " << status);
            const ActDlgLoginDone pair{&m_record, status};
            Open(ActDlgValidationErrorProc, reinterpret_cast<uintptr_t>(&pair));
            Notify(c.child, c.code);
            EXPECT_EQ(Codes(), c.codes);
            EXPECT_EQ(Sent(GC_APP_REQUEST_23), c.sent ? 1u : 0u);
            EXPECT_EQ(C(ACT_VALIDATION_CHILD_WAIT) != 0, c.sent);
            EXPECT_EQ(Shown(ACT_VALIDATION_CHILD_LOGOUT), !c.sent);
            FrDestroy(m_panel);
        }
    }

    // The reply: 0 continues (9), 1 shows the notice again, 77 shows the error box, whose
    // accept sends again and whose dismissal shows the notice.
    const ActDlgLoginDone pair{&m_record, 2};
    Open(ActDlgValidationErrorProc, reinterpret_cast<uintptr_t>(&pair));
    EXPECT_EQ(Decoded(ACT_VALIDATION_CHILD_RESEND), Decode(TextEncodeId(336)));
    struct Outcome {
        uint32_t              result;
        std::vector<uint32_t> codes;
        bool                  shown, box;
    };
    for (const Outcome & r : {Outcome{0, {9}, false, false}, Outcome{1, {}, true, false}, Outcome{77, {}, false, true}}) {
        SCOPED_TRACE(r.result);
        Notify(ACT_VALIDATION_CHILD_RESEND, CTL_TEXT_ML_LINK_CLICKED);
        GcTestTakePosted();
        Reply(GC_APP_REQUEST_23, r.result);
        EXPECT_EQ(C(ACT_VALIDATION_CHILD_WAIT), 0u);
        EXPECT_EQ(Codes(), r.codes);
        EXPECT_EQ(Shown(ACT_VALIDATION_CHILD_ADDRESS), r.shown);
        EXPECT_EQ(IsErrorBox(ACT_VALIDATION_CHILD_ERROR), r.box);
        // A second reply nobody waits for changes nothing.
        Reply(GC_APP_REQUEST_23, 0);
        EXPECT_TRUE(Codes().empty());
    }
    Notify(ACT_VALIDATION_CHILD_ERROR, UI_ERROR_ACCEPTED);
    EXPECT_EQ(Sent(GC_APP_REQUEST_23), 1u);
    EXPECT_EQ(C(ACT_VALIDATION_CHILD_ERROR), 0u);
    Reply(GC_APP_REQUEST_23, 77);
    Notify(ACT_VALIDATION_CHILD_ERROR, UI_ERROR_DISMISSED);
    EXPECT_EQ(C(ACT_VALIDATION_CHILD_ERROR), 0u);
    EXPECT_TRUE(Shown(ACT_VALIDATION_CHILD_LOGOUT));

    // The wait dialog's cancel hides it; the cancelled reply shows the notice.
    Notify(ACT_VALIDATION_CHILD_RESEND, CTL_TEXT_ML_LINK_CLICKED);
    GcTestTakePosted();
    Notify(ACT_VALIDATION_CHILD_WAIT, DLG_MSG_PRESSED_2);
    EXPECT_FALSE(Shown(ACT_VALIDATION_CHILD_WAIT));
    EXPECT_FALSE(Shown(ACT_VALIDATION_CHILD_ADDRESS));
    Reply(GC_APP_REQUEST_23, 1);
    EXPECT_TRUE(Shown(ACT_VALIDATION_CHILD_ADDRESS));
}

// The form: Submit only while all three fields hold text; the checks in the order 1276, 317, 316;
// then the request.
TEST_F(ActLoginPanelsTest, ChangeFormChecksInOrderThenSends) {
    GcTestSetAccountEmail(ACCOUNT);
    Open(ActCtlChangeEmailProc, 0);
    EXPECT_FALSE(Shown(ACT_CHANGE_EMAIL_CHILD_SUBMIT));
    TypeInto(C(ACT_CHANGE_EMAIL_CHILD_EMAIL1), L"a");
    TypeInto(C(ACT_CHANGE_EMAIL_CHILD_EMAIL2), L"b");
    EXPECT_FALSE(Shown(ACT_CHANGE_EMAIL_CHILD_SUBMIT));
    TypeInto(C(ACT_CHANGE_EMAIL_CHILD_PASSWORD), L"c");
    EXPECT_TRUE(Shown(ACT_CHANGE_EMAIL_CHILD_SUBMIT));
    FrDestroy(m_panel);

    // An address of 63 characters, the longest the request carries, is taken whole.
    Open(ActCtlChangeEmailProc, 0);
    const std::wstring longest = std::wstring(51, L'a') + L"@example.com";
    for (uint32_t id : {ACT_CHANGE_EMAIL_CHILD_EMAIL1, ACT_CHANGE_EMAIL_CHILD_EMAIL2}) {
        TypeInto(C(id), longest + L"x");
        wchar_t typed[80] = {};
        CtlEditGetText(C(id), 80, typed);
        EXPECT_EQ(std::wstring(typed), longest) << id;
    }
    FrDestroy(m_panel);

    struct Case {
        const wchar_t * first;
        const wchar_t * second;
        const char *    text;   // the box's text id, null: sent
    };
    const Case cases[] = {
        {L"not an address", L"not an address", "1276"},
        // The current address is refused before the confirmation is compared.
        {ACCOUNT, L"other@example.invalid", "317"},
        {L"new.heron@example.invalid", L"New.heron@example.invalid", "316"},
        {L"new.heron@example.invalid", L"new.heron@example.invalid", nullptr},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Open(ActCtlChangeEmailProc, 0);
        TypeInto(C(ACT_CHANGE_EMAIL_CHILD_EMAIL1), c.first);
        TypeInto(C(ACT_CHANGE_EMAIL_CHILD_EMAIL2), c.second);
        TypeInto(C(ACT_CHANGE_EMAIL_CHILD_PASSWORD), L"quill-9");
        Click(ACT_CHANGE_EMAIL_CHILD_SUBMIT);
        EXPECT_EQ(Sent(GC_APP_CHANGE_EMAIL), c.text ? 0u : 1u);
        EXPECT_EQ(C(ACT_CHANGE_EMAIL_CHILD_WAIT) != 0, !c.text);
        if (c.text) {
            ASSERT_NE(C(ACT_CHANGE_EMAIL_CHILD_BOX), 0u);
            EXPECT_NE(BoxText(C(ACT_CHANGE_EMAIL_CHILD_BOX)).find(c.text), std::string::npos);
        }
        FrDestroy(m_panel);
    }
    GcTestSetAccountEmail(L"");
}

// The change's reply: 0 hands the record on, 1 shows the form again, 13 shows the error; its
// dismissal brings the form back with the password empty and focused.
TEST_F(ActLoginPanelsTest, ChangeReplies) {
    GcTestSetAccountEmail(ACCOUNT);
    for (uint32_t result : {0u, 1u, 13u}) {
        SCOPED_TRACE(result);
        Open(ActCtlChangeEmailProc, 0);
        TypeInto(C(ACT_CHANGE_EMAIL_CHILD_EMAIL1), L"new.heron@example.invalid");
        TypeInto(C(ACT_CHANGE_EMAIL_CHILD_EMAIL2), L"new.heron@example.invalid");
        TypeInto(C(ACT_CHANGE_EMAIL_CHILD_PASSWORD), L"quill-9");
        Click(ACT_CHANGE_EMAIL_CHILD_SUBMIT);
        GcTestTakePosted();
        EXPECT_FALSE(Shown(ACT_CHANGE_EMAIL_CHILD_EMAIL1));
        GcChangeEmailPayload reply{result, {}, {}};
        std::wcscpy(reply.oldEmail, ACCOUNT);
        std::wcscpy(reply.newEmail, L"new.heron@example.invalid");
        RaiseAppMessage(GC_APP_CHANGE_EMAIL, 0, Bytes(reply));
        EXPECT_EQ(C(ACT_CHANGE_EMAIL_CHILD_WAIT), 0u);
        EXPECT_EQ(Codes(), result == 0 ? std::vector<uint32_t>{6} : std::vector<uint32_t>{});
        EXPECT_EQ(Shown(ACT_CHANGE_EMAIL_CHILD_EMAIL1), result == 1);
        EXPECT_EQ(IsErrorBox(ACT_CHANGE_EMAIL_CHILD_BOX), result == 13);
        if (result == 13) {
            Notify(ACT_CHANGE_EMAIL_CHILD_BOX, UI_ERROR_DISMISSED);
            EXPECT_TRUE(Shown(ACT_CHANGE_EMAIL_CHILD_EMAIL1));
            EXPECT_EQ(CtlEditGetLength(C(ACT_CHANGE_EMAIL_CHILD_PASSWORD)), 0u);
            EXPECT_EQ(FrGetFocus(), C(ACT_CHANGE_EMAIL_CHILD_PASSWORD));
            EXPECT_FALSE(Shown(ACT_CHANGE_EMAIL_CHILD_SUBMIT));
        }
        FrDestroy(m_panel);
    }
    GcTestSetAccountEmail(L"");
}

// The second step: its text by the creation word; any login result ends it, the cancel button
// kept only for results 42, 49, 241 and 244.
TEST_F(ActLoginPanelsTest, SecondStepTextsAndResults) {
    Open(ActDlgSecondAuthProc, ACT_SECOND_AUTH_VARIANT_B);
    EXPECT_EQ(Decoded(ACT_SECOND_AUTH_CHILD_TEXT), Decode(TextEncodeId(99707)));
    EXPECT_EQ(CtlQueryValue72(C(ACT_SECOND_AUTH_CHILD_REMEMBER)), 1u);
    Click(ACT_SECOND_AUTH_CHILD_SEND);
    EXPECT_FALSE(Shown(ACT_SECOND_AUTH_CHILD_SEND));
    EXPECT_TRUE(Codes().empty());
    FrDestroy(m_panel);
    Open(ActDlgSecondAuthProc, 2);
    EXPECT_EQ(Decoded(ACT_SECOND_AUTH_CHILD_TEXT), Decode(TextEncodeId(88922)));
    Vec2 size = FrMeasure(m_panel, {1000, 1000});
    EXPECT_EQ(size.x, ACT_SECOND_AUTH_WIDTH);
    EXPECT_EQ(size.y, ACT_SECOND_AUTH_HEIGHT);
    Click(ACT_SECOND_AUTH_CHILD_CANCEL);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{6});
    FrDestroy(m_panel);

    for (uint32_t result : {0u, 13u, 42u, 49u, 241u, 244u, 245u}) {
        SCOPED_TRACE(result);
        Open(ActDlgSecondAuthProc, ACT_SECOND_AUTH_VARIANT_B);
        GcLoginResult record{};
        record.result = result;
        RaiseAppMessage(GC_APP_LOGIN, 0, Bytes(record));
        EXPECT_EQ(Codes(), std::vector<uint32_t>{6});
        const bool kept = result == 42 || result == 49 || result == 241 || result == 244;
        EXPECT_EQ(Shown(ACT_SECOND_AUTH_CHILD_CANCEL), kept);
        FrDestroy(m_panel);
    }
}

// Re-authentication: without the player's own character the security name is asked for,
// prefilled from the remembered one; the login results as the table says, the 3039 box giving the
// dialog back when closed.
TEST_F(ActLoginPanelsTest, ReauthenticationResults) {
    GcTestSetAccountEmail(ACCOUNT);
    PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, L"Tamsin Reed");
    Open(ActDlgAuthProc, 0);
    const FrameId control = ActLoginHostGetControl(C(ACT_DLG_AUTH_CHILD_HOST));
    const FrameId security = FrGetChild(control, ACT_CTL_LOGIN_CHILD_SECURITY);
    ASSERT_NE(security, 0u);
    wchar_t text[32] = {};
    CtlEditGetText(security, 32, text);
    EXPECT_EQ(std::wstring(text), L"Tamsin Reed");
    EXPECT_FALSE(FrIsVisible(FrGetChild(control, ACT_CTL_LOGIN_CHILD_ACCOUNT)));
    EXPECT_TRUE(FrIsVisible(security));
    FrDestroy(m_panel);

    struct Case {
        uint32_t              result;
        std::vector<uint32_t> codes;
        uint32_t              box;     // error box child, 0 none
        bool                  shown;   // the dialog's controls
        bool                  logout;
    };
    const Case cases[] = {
        {0, {ACT_DLG_AUTH_LOGGED_IN}, 0, false, false}, {1, {}, 0, true, false},
        {11, {}, ACT_DLG_AUTH_CHILD_BOX_5, false, false}, {3039, {}, ACT_DLG_AUTH_CHILD_BOX_6, false, false},
        {8, {}, ACT_DLG_AUTH_CHILD_BOX_7, false, true},   {13, {}, ACT_DLG_AUTH_CHILD_BOX_7, false, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.result);
        GcTestSetAccountEmail(ACCOUNT);  // a logout forgets it
        Open(ActDlgAuthProc, 0);
        TypeInto(FrGetChild(ActLoginHostGetControl(C(ACT_DLG_AUTH_CHILD_HOST)), ACT_CTL_LOGIN_CHILD_PASSWORD),
                 L"willow-4");
        ASSERT_TRUE(Shown(ACT_DLG_AUTH_CHILD_LOGIN));
        Click(ACT_DLG_AUTH_CHILD_LOGIN);
        EXPECT_NE(C(ACT_DLG_AUTH_CHILD_WAIT), 0u);
        EXPECT_FALSE(Shown(ACT_DLG_AUTH_CHILD_HOST));
        GcTestTakePosted();  // the portal's failure: no library here
        GcLoginResult record{};
        record.result = c.result;
        RaiseAppMessage(GC_APP_LOGIN, 0, Bytes(record));
        EXPECT_EQ(C(ACT_DLG_AUTH_CHILD_WAIT), 0u);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(Shown(ACT_DLG_AUTH_CHILD_HOST), c.shown);
        EXPECT_EQ(GcTestCountPosted(GC_APP_PORTAL_STATE) > 0, c.logout);
        for (uint32_t box : {ACT_DLG_AUTH_CHILD_BOX_5, ACT_DLG_AUTH_CHILD_BOX_6, ACT_DLG_AUTH_CHILD_BOX_7})
            EXPECT_EQ(IsErrorBox(box), box == c.box) << box;
        if (c.box) {
            Notify(c.box, UI_ERROR_DISMISSED);
            EXPECT_EQ(C(c.box), 0u);
            EXPECT_TRUE(Shown(ACT_DLG_AUTH_CHILD_HOST));
        }
        GcTestTakePosted();
        FrDestroy(m_panel);
    }
    Open(ActDlgAuthProc, 0);
    Click(ACT_DLG_AUTH_CHILD_CANCEL);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ACT_DLG_AUTH_CANCELLED});
    GcTestSetAccountEmail(L"");
}

// Random application messages 14, 16, 17 and 205 and random clicks over every panel: no
// assertion, and the panel's controls or one of its boxes are always there to answer.
TEST_F(ActLoginPanelsTest, RandomRepliesNeverStrandAPanel) {
    const uint32_t seed = 209077;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    const auto pick = [&rng](uint32_t n) { return uint32_t(rng() % n); };
    GcTestSetAccountEmail(ACCOUNT);
    const ActDlgLoginDone pair{&m_record, 3};
    struct Panel {
        FrameProc             proc;
        uintptr_t             param;
        std::vector<uint32_t> clicks, boxes;
        uint32_t              wait, probe;  // the wait dialog; a control shown while editing
    };
    const Panel panels[] = {
        {ActDlgValidationErrorProc, reinterpret_cast<uintptr_t>(&pair), {}, {ACT_VALIDATION_CHILD_ERROR},
         ACT_VALIDATION_CHILD_WAIT, ACT_VALIDATION_CHILD_ADDRESS},
        {ActCtlChangeEmailProc, 0, {ACT_CHANGE_EMAIL_CHILD_SUBMIT}, {ACT_CHANGE_EMAIL_CHILD_BOX},
         ACT_CHANGE_EMAIL_CHILD_WAIT, ACT_CHANGE_EMAIL_CHILD_EMAIL1},
        {ActDlgSecondAuthProc, 4, {ACT_SECOND_AUTH_CHILD_SEND}, {}, 0, ACT_SECOND_AUTH_CHILD_TEXT},
        {ActDlgAuthProc, 0, {ACT_DLG_AUTH_CHILD_LOGIN},
         {ACT_DLG_AUTH_CHILD_BOX_5, ACT_DLG_AUTH_CHILD_BOX_6, ACT_DLG_AUTH_CHILD_BOX_7}, ACT_DLG_AUTH_CHILD_WAIT,
         ACT_DLG_AUTH_CHILD_HOST},
    };
    const uint32_t messages[] = {GC_APP_LOGIN, GC_APP_CHANGE_EMAIL, GC_APP_REQUEST_23, GC_APP_PORTAL_SECOND_STEP};
    for (uint32_t run = 0; run < 400; ++run) {
        const Panel & p = panels[pick(4)];
        Open(p.proc, p.param);
        if (p.proc == ActCtlChangeEmailProc) {
            for (uint32_t id : {ACT_CHANGE_EMAIL_CHILD_EMAIL1, ACT_CHANGE_EMAIL_CHILD_EMAIL2})
                TypeInto(C(id), pick(2) ? L"new.heron@example.invalid" : L"x");
            TypeInto(C(ACT_CHANGE_EMAIL_CHILD_PASSWORD), L"p");
        } else if (p.proc == ActDlgAuthProc) {
            TypeInto(FrGetChild(ActLoginHostGetControl(C(ACT_DLG_AUTH_CHILD_HOST)), ACT_CTL_LOGIN_CHILD_PASSWORD), L"p");
        }
        bool done = false;
        for (uint32_t step = 0; step < 12; ++step) {
            switch (pick(4)) {
            case 0:
                if (!p.clicks.empty() && Shown(p.clicks[0]))
                    Click(p.clicks[0]);
                else if (p.proc == ActDlgValidationErrorProc && Shown(ACT_VALIDATION_CHILD_RESEND))
                    Notify(ACT_VALIDATION_CHILD_RESEND, CTL_TEXT_ML_LINK_CLICKED);
                break;
            case 1: {
                const uint32_t id = messages[pick(4)];
                const uint32_t results[] = {0, 1, 8, 11, 13, 42, 3039, uint32_t(rng())};
                std::vector<uint8_t> data(id == GC_APP_LOGIN ? sizeof(GcLoginResult)
                                          : id == GC_APP_CHANGE_EMAIL ? sizeof(GcChangeEmailPayload)
                                                                      : 4);
                if (pick(8) == 0)
                    data.resize(pick(uint32_t(data.size())));
                for (uint8_t & b : data)
                    b = uint8_t(rng());
                const uint32_t result = results[pick(8)];
                if (data.size() >= 4)
                    std::memcpy(data.data(), &result, 4);
                RaiseAppMessage(id, 0, data);
                break;
            }
            case 2:
                for (uint32_t box : p.boxes)
                    if (C(box))
                        Notify(box, pick(2) ? UI_ERROR_DISMISSED : UI_ERROR_ACCEPTED);
                break;
            case 3:
                if (p.wait && C(p.wait))
                    Notify(p.wait, DLG_MSG_PRESSED_2);
                break;
            }
            GcTestTakePosted();
            // Something answers: the panel's controls, a box, a wait, or it told its parent it is done.
            bool boxed = false;
            for (uint32_t box : p.boxes)
                boxed = boxed || C(box) != 0;
            const bool waiting = p.wait && C(p.wait);
            done = done || !TakeNotes().empty();
            EXPECT_TRUE(Shown(p.probe) || boxed || waiting || done) << "run " << run;
        }
        FrDestroy(m_panel);
    }
    GcTestSetAccountEmail(L"");
}

} // namespace
