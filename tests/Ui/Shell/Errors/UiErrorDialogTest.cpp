// The error dialogs, the net-cancel box and the countdown inside an event context: keys raised
// as the event system raises them, UI frames ticked by hand, the notifications their parent gets.
#include "UiErrorSupport.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/Url.h"
#include "Client/CliRecord.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Text/Text.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Shell/Dialogs/DlgTimeout.h"
#include "Ui/Pregame/Login/ActLoginPanels.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <cwchar>

namespace {

// These are the key numbers that Press writes into its "kd" and "ku" commands, not character
// codes.
constexpr uint32_t KEY_ESC = 9, KEY_ENTER = 20;
// As a mask this lets the whole style word through, so a comparison with it also fails on a bit
// that should not be set.
constexpr uint32_t ALL = 0xFFFFFFFF;
// The message box's own style bits, without the framework's.
constexpr uint32_t BOX_BITS = 0xFFFFF000;


class UiErrorDialog : public CUiErrorTest {
protected:
    // The address hook goes in after the base set-up, so each test of this suite can read Urls()
    // without a call of its own. CUiErrorTest::TearDown takes it off again.
    void SetUp() override {
        CUiErrorTest::SetUp();
        CatchUrls();
    }

    // Sends the release after the press, so no key is still down when a test presses the next one.
    void Press(uint32_t key) {
        Run("kd " + std::to_string(key));
        Run("ku " + std::to_string(key));
    }

    // A destroyed frame can stay valid for a while as it is taken down, so either state counts as
    // gone. Validity is asked first, which keeps FrIsDestroying away from an id that no longer
    // names a frame.
    static bool Gone(FrameId frame) { return !FrIsValid(frame) || FrIsDestroying(frame); }
};

// Code 5 gives the plain box with a single button. The whole road is checked: the outer dialog's
// proc and style, the message box inside it as child 0, then Enter, the parent's note and the
// dialog's end.
TEST_F(UiErrorDialog, ErrorBoxShowsOneButtonAndReportsDismissed) {
    const FrameId parent = Parent();
    const FrameId dialog = UiShowErrorCode(parent, 4, 5);
    EXPECT_TRUE(FrHasProc(dialog, UiErrorBoxProc));
    EXPECT_EQ(FrTestStyle(dialog, ALL), 0xA0u);
    const FrameId box = FrGetChild(dialog, 0);
    ASSERT_TRUE(box);
    EXPECT_TRUE(FrHasProc(box, UiCtlMsgBoxProc));
    EXPECT_TRUE(FrHasProc(box, UiCtlDlgProc));
    EXPECT_EQ(FrTestStyle(box, BOX_BITS), 0x188000u);
    // Child 5 without child 2 is what makes this the one-button box; the confirm box for code 104
    // has both.
    EXPECT_TRUE(FrGetChild(box, 5));
    EXPECT_FALSE(FrGetChild(box, 2));
    Frames(0.2f);
    Press(KEY_ENTER);
    // A note reads "child code value": child id 4 as passed to UiShowErrorCode, notification 6 for
    // dismissed, value 0. The comparison is with the whole list, so a second notification would
    // fail too.
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"4 6 0"});
    EXPECT_TRUE(Gone(dialog));
}

// Kept outside the fixture because the log handler is a plain function with no object to write to.
// It outlives a test, so the test clears it first.
std::vector<std::wstring> g_alerts;

// Compares just the 7 characters of "Alert: " and drops other log lines. The prefix stays in the
// stored text, so the expected strings carry it as well.
void CollectAlerts(uint32_t, const wchar_t text[]) {
    if (std::wcsncmp(text, L"Alert: ", 7) == 0)
        g_alerts.emplace_back(text);
}

// A box logs its text once decoded: a run whose windows nobody sees still says what it shows. The
// second box's text is decoded already as the box is made.
TEST_F(UiErrorDialog, ErrorBoxLogsItsTextAsAnAlert) {
    g_alerts.clear();
    LogAddHandler(CollectAlerts);
    std::vector<std::wstring> wanted;
    for (int i = 0; i < 2; ++i) {
        const FrameId dialog = UiShowErrorCode(Parent(), 4, 5);
        // BoxText runs frames until the box has its decoded text, so the expected alert is built
        // from what the box really shows and not from a fixed string.
        const std::string text = BoxText(dialog);
        Frames(0.2f);
        ASSERT_FALSE(text.empty());
        wanted.push_back(L"Alert: " + std::wstring(text.begin(), text.end()));
        FrDestroy(dialog);
    }
    LogRemoveHandler(CollectAlerts);
    // Order and number both count: two boxes must give exactly two alerts, so a box that logs
    // twice or stays silent fails.
    EXPECT_EQ(g_alerts, wanted);
}

// Two style words are compared for each dialog: the outer frame's in full and the inner message
// box's without the framework's bits.
TEST_F(UiErrorDialog, StylesOfTheCodesAndFlags) {
    const FrameId parent = Parent();
    struct Case {
        FrameId dialog;
        uint32_t style, boxStyle;
    };
    // The six dialogs live side by side under one parent, hence the child ids 1 to 6. In the
    // UiMessageBox rows the first flag adds 0x1000 to the outer style and takes 0x80000 from the
    // box's 0x188000, giving 0x108000. The second adds 0x2000 and 0x400000, giving 0x588000. Both
    // together give 0x30A0 and 0x508000.
    const Case cases[] = {
        {UiShowErrorCode(parent, 1, 227), 0x20A0, 0x588000},
        {UiMessageBox(parent, 2, TextEncodeId(1307), true, true), 0x30A0, 0x508000},
        {UiMessageBox(parent, 3, TextEncodeId(1307), true, false), 0x10A0, 0x108000},
        {UiMessageBox(parent, 4, TextEncodeId(1307), false, true), 0x20A0, 0x588000},
        {UiErrorCreate(parent, 5, 29, L"Brannoc"), 0x80, 0x188000},
        {UiErrorCreate(parent, 6, 104, nullptr), 0x80, 0x49000},
    };
    for (const Case & c : cases) {
        EXPECT_EQ(FrTestStyle(c.dialog, ALL), c.style) << c.dialog;
        EXPECT_EQ(FrTestStyle(FrGetChild(c.dialog, 0), BOX_BITS), c.boxStyle) << c.dialog;
    }
}

TEST_F(UiErrorDialog, LinksOpenTheirPagesAndTheBoxStays) {
    const FrameId parent = Parent();
    const FrameId dialog = UiShowErrorCode(parent, 4, 5);
    // The box's text reports its links' clicks as the mark-up text does.
    const FrameId text = FrGetChild(FrGetChild(dialog, 0), DLG_MSG_CHILD_TEXT);
    ASSERT_TRUE(text);
    // Indexed by link number less one: link 1 opens page 17 and link 3 page 37.
    const uint32_t pages[] = {17, 8, 37, 13, 14, 16, 18, 11, 12};
    // Runs one past the table on both sides: links 0 and 10 have no page and must open nothing.
    for (uint32_t link = 0; link <= 10; ++link) {
        FrNotifyParent(text, CTL_TEXT_ML_LINK_CLICKED, link, 0);
        std::vector<std::string> expected;
        if (link >= 1 && link <= 9) {
            char url[URL_OPEN_BYTES];
            UrlGet(pages[link - 1], sizeof url, url);
            expected.emplace_back(url);
        }
        // The exchange empties the list each round, so an address opened by one link cannot count
        // for the next.
        EXPECT_EQ(std::exchange(Urls(), {}), expected) << link;
        EXPECT_TRUE(FrIsValid(dialog) && !FrIsDestroying(dialog)) << link;
    }
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(UiErrorDialog, ConfirmBoxAcceptsWithEnterAndDismissesWithEsc) {
    const FrameId parent = Parent();
    // A key press ends the dialog, so each key gets a new one. Enter must report 7 (accepted) and
    // Esc 6 (dismissed), both for child id 4.
    for (const auto & [key, note] : {std::pair{KEY_ENTER, "4 7 0"}, std::pair{KEY_ESC, "4 6 0"}}) {
        const FrameId dialog = UiShowErrorCode(parent, 4, 104);
        EXPECT_TRUE(FrHasProc(dialog, UiErrorConfirmBoxProc));
        const FrameId box = FrGetChild(dialog, 0);
        EXPECT_EQ(FrTestStyle(box, BOX_BITS), 0x49000u);
        EXPECT_TRUE(FrGetChild(box, 5) && FrGetChild(box, 2));
        Frames(0.2f);
        Press(key);
        EXPECT_EQ(TakeNotes(), std::vector<std::string>{note}) << key;
        EXPECT_TRUE(Gone(dialog));
        // Gives the old dialog two more frames to go away before another child 4 is made under the
        // same parent.
        Frames(0.2f);
    }
    // Its links open nothing.
    const FrameId dialog = UiShowErrorCode(parent, 4, 104);
    // Link 1 would open a page in the one-button box, so an empty list here shows that the confirm
    // box handles links differently.
    FrNotifyParent(FrGetChild(FrGetChild(dialog, 0), DLG_MSG_CHILD_TEXT), CTL_TEXT_ML_LINK_CLICKED, 1, 0);
    EXPECT_TRUE(Urls().empty());
}

// The host frame turns the inner dialog's outcome into the notes of a confirm box: logged in
// becomes 7, cancelled becomes 6. The parent therefore needs no special case for this code.
TEST_F(UiErrorDialog, CodeFourteenHostsTheReauthenticationDialog) {
    const FrameId parent = Parent();
    for (const auto & [code, note] : {std::pair{ACT_DLG_AUTH_LOGGED_IN, "4 7 0"}, std::pair{ACT_DLG_AUTH_CANCELLED, "4 6 0"}}) {
        const FrameId host = UiShowErrorCode(parent, 4, 14);
        EXPECT_TRUE(FrHasProc(host, UiErrorReauthProc));
        EXPECT_EQ(FrTestStyle(host, ALL), 0x80u);
        const FrameId dialog = FrGetChild(host, 0);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(FrHasProc(dialog, ActDlgAuthProc));
        EXPECT_TRUE(FrHasProc(dialog, UiCtlDlgProc));
        EXPECT_EQ(FrTestStyle(dialog, ALL), 0x30u);
        EXPECT_NE(FrGetChild(dialog, ACT_DLG_AUTH_CHILD_HOST), 0u);
        // The outcome is raised by hand in the inner dialog's name, so the test needs no real
        // login.
        FrNotifyParent(dialog, code, 0, 0);
        EXPECT_EQ(TakeNotes(), std::vector<std::string>{note});
        EXPECT_TRUE(Gone(host));
        Frames(0.1f);
        // The inner dialog goes with its host, though it is only required to be invalid after a
        // further frame.
        EXPECT_FALSE(FrIsValid(dialog));
    }
    // A login reply with the code takes the same road.
    uint32_t reply[86] = {14};
    // The first 14 after the child id is the reply's kind; the error code is the reply's own first
    // word, here 14 too.
    EXPECT_TRUE(FrHasProc(UiShowError(parent, 5, 14, reply), UiErrorReauthProc));
}

// The dialog is destroyed by its parent while its own notification is still being handled.
// Whatever the dialog does after notifying has to cope with a frame that is already on its way
// out.
TEST_F(UiErrorDialog, ParentMayTakeTheDialogAwayWhileItIsNotified) {
    const FrameId parent = Parent();
    const FrameId dialog = UiShowErrorCode(parent, 4, 5);
    On(parent, FR_MSG_CHILD_NOTIFY, [&](const FrameMsg *, uintptr_t) { FrDestroy(dialog); });
    Frames(0.2f);
    Press(KEY_ENTER);
    EXPECT_TRUE(Gone(dialog));
}

// The countdown's texts as its message box gets them.
std::vector<std::vector<uint16_t>> g_texts;

// Attached to the countdown dialog on top of its own proc. It must hand each message on through
// FrDefaultProc, or the text would be recorded but never reach the box.
void TextRecorder(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == DLG_MSG_SET_TEXT) {
        const auto * text = reinterpret_cast<const uint16_t *>(data);
        // The text is copied, as the pointer belongs to the message's sender. The added 1 takes
        // the closing zero along, which Decode needs to find the end.
        g_texts.emplace_back(text, text + std::char_traits<char16_t>::length(reinterpret_cast<const char16_t *>(text)) + 1);
    }
    FrDefaultProc(msg, data, result);
}

// Decodes only now, outside the message handler, since Decode ticks until its callback has run.
// The exchange leaves the list empty for the next check.
std::vector<std::string> TakeTexts() {
    std::vector<std::string> out;
    for (const std::vector<uint16_t> & text : std::exchange(g_texts, {}))
        out.push_back(CUiErrorTest::Decode(text.data()));
    return out;
}

TEST_F(UiErrorDialog, CountdownShowsEverySecondAndExpiresOnce) {
    const FrameId parent = Parent();
    const FrameId dialog = FrCreate(parent, 0, 2, DlgTimeoutProc, reinterpret_cast<uintptr_t>(TextEncodeId(1307)), nullptr);
    EXPECT_EQ(FrTestStyle(dialog, 0x14000), 0x14000u);
    EXPECT_TRUE(FrGetChild(dialog, 4) && FrGetChild(dialog, 6));
    // Attached before the start so that the first text, with the full 15 seconds, is caught as
    // well.
    FrAttachProc(dialog, TextRecorder, 0);
    DlgTimeoutStart(dialog, 15);
    Frames(0.1f);
    EXPECT_EQ(TakeTexts(), std::vector<std::string>{"#1416 #1307 15"});
    std::vector<std::string> expected;
    // After the 15 already seen, the countdown shows 14 down to 0, which is 15 more texts, zero
    // included.
    for (int left = 14; left >= 0; --left)
        expected.push_back("#1416 #1307 " + std::to_string(left));
    // At 50 ms a frame this runs past the 15 seconds, so a second expiry or a text after zero
    // would show up.
    Frames(16, 50);
    EXPECT_EQ(TakeTexts(), expected);
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"2 9 0"});
    EXPECT_TRUE(Gone(dialog));
}

TEST_F(UiErrorDialog, CountdownButtonSixReportsElevenBeforeTheEnd) {
    const FrameId parent = Parent();
    const FrameId dialog = FrCreate(parent, 0, 2, DlgTimeoutProc, reinterpret_cast<uintptr_t>(TextEncodeId(1307)), nullptr);
    DlgTimeoutStart(dialog, 15);
    Frames(2.0f);
    Press(KEY_ENTER);
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"2 11 0"});
    // The dialog may or may not be open after its button was used, so it is destroyed only if it
    // still stands.
    if (FrIsValid(dialog) && !FrIsDestroying(dialog))
        FrDestroy(dialog);
    // With the 2 seconds before, this passes the original end at 15 seconds: a countdown that was
    // answered must not report 9 later.
    Frames(16);
    EXPECT_TRUE(TakeNotes().empty());
}

// The keys are tried at 2.9 seconds and again at 3.1, on both sides of the limit. Before it
// neither Enter nor Esc may reach the parent, not even late.
TEST_F(UiErrorDialog, NetCancelStaysHiddenAndUnusableForThreeSeconds) {
    const FrameId parent = Parent();
    const FrameId dialog = FrCreate(parent, 0, 3, DlgNetCancelProc, 0, nullptr);
    EXPECT_EQ(FrTestStyle(dialog, 0x101001), 0x101001u);
    EXPECT_TRUE(FrHasProc(dialog, UiCtlDlgProc));
    // The button exists from the start, so the silence below comes from the hidden dialog and not
    // from a lacking button.
    ASSERT_TRUE(FrGetChild(dialog, 2));
    EXPECT_FALSE(FrIsVisible(dialog));
    Frames(2.9f);
    Press(KEY_ENTER);
    Press(KEY_ESC);
    EXPECT_FALSE(FrIsVisible(dialog));
    EXPECT_TRUE(TakeNotes().empty());
    Frames(0.2f);
    EXPECT_TRUE(FrIsVisible(dialog));
    Press(KEY_ENTER);
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"3 7 0"});
    // It stays until its caller closes it.
    EXPECT_FALSE(Gone(dialog));
}

} // namespace
