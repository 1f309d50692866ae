// IMM32 under Wine: the real input context of a test window, driven through imm32.
#include "ImeTestSupport.h"
#include "Input/InputTestWindow.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32ImeImm.h"
#include "Os/Win32/OsWin32InputIme.h"

#include <gtest/gtest.h>

#include <imm.h>

namespace {

// Every test starts with the IMM path forced on and the window attached, enabled and free of
// earlier messages. Compose and Notify then act on the window's real input context and return what
// those calls queued.
class ImeImmWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.Reset();
        // Raised before ImeInitialize and lowered after ImeShutdown, so the whole life of the IME
        // layer falls within one mode.
        IIme::ImeDevForceImm(true);
        ImeInitialize();
        ImeAttachWindow(Window());
        ImeEnable(Window());
        // Drops whatever the setup itself queued, so that a test sees only messages it caused.
        TakeInput();
    }
    void TearDown() override {
        ImeShutdown(Window());
        IIme::ImeDevForceImm(false);
        TestDrainInput();
    }
    HWND Window() const { return m_window.Handle(); }

    // Sets the composition string through the window's context and returns what it queued.
    std::vector<TakenMsg> Compose(const wchar_t text[]) {
        const HIMC context = ImmGetContext(Window());
        // The length is in bytes and leaves out the terminator: L"xyz" passes 6.
        ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t *>(text), DWORD(wcslen(text) * 2), nullptr,
                                 0);
        ImmReleaseContext(Window(), context);
        // The window has to process its pending messages first, since the snapshots are read from
        // the input queue straight afterwards.
        TestPumpAll();
        return TakeInput();
    }
    std::vector<TakenMsg> Notify(DWORD action, DWORD index) {
        const HIMC context = ImmGetContext(Window());
        ImmNotifyIME(context, action, index, 0);
        ImmReleaseContext(Window(), context);
        TestPumpAll();
        return TakeInput();
    }

    // The window is shared between tests, which is why SetUp resets it instead of creating one.
    const CInputTestWindow & m_window = TestSharedWindow();
};

} // namespace

TEST_F(ImeImmWineTest, TheGameContextReplacesTheWindowsOwn) {
    EXPECT_TRUE(ImeIsImmMode());
    const HIMC context = ImmGetContext(Window());
    EXPECT_EQ(context, IIme::State().gameContext);
    ImmReleaseContext(Window(), context);
    ImeDisable(Window());
    // With the IME disabled the window has no context, so there is nothing to release here.
    EXPECT_EQ(ImmGetContext(Window()), nullptr);
    ImeEnable(Window());
}

TEST_F(ImeImmWineTest, CompositionSnapshotsThenTheInsertedResult) {
    // The count includes the terminator, 2 + 1. With the caret at 1, the composition lands between
    // the two letters: "a" + "xyz" + "b", selected from 1 to 1 + 3 = 4. Six units with the
    // terminator make the 12 bytes checked below.
    ImeSetText(L"ab", 3);
    ImeSetSelection(1, 1, 1);
    auto snapshots = OfKind(Compose(L"xyz"), OS_INPUT_COMPOSITION);
    ASSERT_FALSE(snapshots.empty());
    const auto & composing = snapshots.back().Header<ImeCompositionHeader>();
    EXPECT_EQ(snapshots.back().SnapshotText(), u"axyzb");
    EXPECT_EQ(composing.reserved, 0u);
    EXPECT_EQ(composing.selStart, 1u);
    EXPECT_EQ(composing.selEnd, 4u);
    EXPECT_EQ(composing.caret, 4u);  // the IME's cursor after its last character
    EXPECT_EQ(composing.composing, 1u);
    EXPECT_EQ(composing.interim, 0u);
    EXPECT_EQ(composing.clauseCount, 0u);
    EXPECT_EQ(composing.textBytes, 12u);  // with the terminator the edit box gave

    // Completing keeps the text in place but ends the composition, so the selection collapses to
    // the end of the inserted part, at 4, and the caret field returns to 0.
    snapshots = OfKind(Notify(NI_COMPOSITIONSTR, CPS_COMPLETE), OS_INPUT_COMPOSITION);
    ASSERT_FALSE(snapshots.empty());
    const auto & done = snapshots.back().Header<ImeCompositionHeader>();
    EXPECT_EQ(snapshots.back().SnapshotText(), u"axyzb");
    EXPECT_EQ(done.selStart, 4u);
    EXPECT_EQ(done.selEnd, 4u);
    EXPECT_EQ(done.caret, 0u);
    EXPECT_EQ(done.composing, 0u);
}

TEST_F(ImeImmWineTest, AKoreanCompositionIsInterimWithoutClauses) {
    // The low word of a keyboard layout handle is its language identifier, 0x0412 for Korean.
    IIme::SetLayout(reinterpret_cast<HKL>(uintptr_t(0x04120412)));
    ImeSetText(L"", 1);
    ImeSetSelection(0, 0, 0);
    const auto snapshots = OfKind(Compose(L"\xD55C"), OS_INPUT_COMPOSITION);
    ASSERT_FALSE(snapshots.empty());
    const auto & header = snapshots.back().Header<ImeCompositionHeader>();
    EXPECT_EQ(snapshots.back().SnapshotText(), u"\xD55C");
    EXPECT_EQ(header.interim, 1u);
    EXPECT_EQ(header.clauseCount, 0u);
    // Ends the composition, so none is left open on the shared window.
    Notify(NI_COMPOSITIONSTR, CPS_CANCEL);
}

TEST_F(ImeImmWineTest, AJapaneseCompositionHasItsClauses) {
    IIme::SetLayout(reinterpret_cast<HKL>(uintptr_t(0x04110411)));
    ImeSetText(L"[]", 3);
    ImeSetSelection(1, 1, 1);
    const auto snapshots = OfKind(Compose(L"\x304B\x306A"), OS_INPUT_COMPOSITION);
    ASSERT_FALSE(snapshots.empty());
    EXPECT_EQ(snapshots.back().SnapshotText(), u"[\x304B\x306A]");
    const auto clauses = snapshots.back().Clauses();
    ASSERT_EQ(clauses.size(), 1u);
    // Clause offsets count from the start of the whole text, not of the composition: the bracket
    // takes 0 and the two kana take 1 and 2, giving the half-open range 1 to 3.
    EXPECT_EQ(clauses[0].start, 1u);
    EXPECT_EQ(clauses[0].end, 3u);
    // Only the upper bound is checked, because the exact attribute is the IME's choice.
    EXPECT_LE(clauses[0].attribute, uint32_t(IME_ATTR_OTHER));
    Notify(NI_COMPOSITIONSTR, CPS_CANCEL);
}

TEST_F(ImeImmWineTest, OpeningTheImeReportsItsStatus) {
    const HIMC context = ImmGetContext(Window());
    // Closed first, and the resulting messages discarded, so that the opening below is a real
    // change and the only one collected.
    ImmSetOpenStatus(context, FALSE);
    TestPumpAll();
    TakeInput();
    ImmSetOpenStatus(context, TRUE);
    TestPumpAll();
    const auto status = OfKind(TakeInput(), OS_INPUT_IME_STATUS);
    // Status and context are put back before the assertions, because a failing ASSERT leaves the
    // test at once.
    ImmSetOpenStatus(context, FALSE);
    ImmReleaseContext(Window(), context);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().msg.value, 1u);
    EXPECT_EQ(status.back().msg.flags, uint32_t(IME_LANG_NONE));
}

TEST_F(ImeImmWineTest, ALayoutChangeReportsTheNewStatus) {
    OsInputMsg msg{};
    // A nonzero start value, so that the 0 expected below proves the call wrote the field.
    msg.x = 7;
    ASSERT_TRUE(ImeOnLayoutChange(reinterpret_cast<HKL>(uintptr_t(0x04110411)), &msg));
    EXPECT_EQ(msg.x, 0);
    EXPECT_EQ(msg.flags, uint32_t(IME_LANG_JAPANESE));
    EXPECT_EQ(IIme::State().vertical, 1u);
    // Goes back to the layout the thread really uses.
    ImeOnLayoutChange(GetKeyboardLayout(0), &msg);
}

TEST_F(ImeImmWineTest, ImeContextMessagesReachTheSystemOnlyWhenWindowed) {
    OsInputEvent record{Window(), WM_IME_SETCONTEXT, 1, LPARAM(ISC_SHOWUIALL), nullptr};
    EXPECT_FALSE(ImeHandleMessage(&record));
    const HWND popup = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Only the window differs from the call above, and the result turns from false to true: the
    // answer depends on the window, not on the message alone.
    record.window = popup;
    EXPECT_TRUE(ImeHandleMessage(&record));
    record.message = WM_IME_NOTIFY;
    record.wparam = IMN_SETOPENSTATUS;
    EXPECT_TRUE(ImeHandleMessage(&record));
    DestroyWindow(popup);
}

namespace {
// Takes the place of ImmGetVirtualKey, which tells the key behind VK_PROCESSKEY, so the test needs
// no IME to have processed a real key press.
UINT WINAPI SpaceKey(HWND) {
    return VK_SPACE;
}
} // namespace

TEST_F(ImeImmWineTest, CtrlSpaceThroughTheImeIsEatenSpaceAloneIsNot) {
    // A copy with one entry replaced, so the other calls still go to the functions already in use.
    IIme::ImmTable table = IIme::Imm();
    table.getVirtualKey = SpaceKey;
    IIme::ImmDevSetTable(&table);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE saved = keys[VK_CONTROL];
    for (const bool ctrl : {true, false}) {
        // The high bit of a key state byte means the key is down.
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(keys);
        PostMessageW(Window(), WM_KEYDOWN, VK_PROCESSKEY, 0x00390001);
        MSG msg;
        bool eaten = false;
        ASSERT_TRUE(ImePeekMessage(&msg));
        ASSERT_TRUE(ImeGetMessage(&msg, &eaten));
        // The message is delivered in both rounds; only the eaten flag tells them apart.
        EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
        EXPECT_EQ(eaten, ctrl);
    }
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    IIme::ImmDevSetTable(nullptr);
}
