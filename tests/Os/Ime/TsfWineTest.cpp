// Text services under Wine: the framework's own objects on a test window.
#include "ImeTestSupport.h"
#include "Input/InputTestWindow.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32InputIme.h"
#include "Os/Win32/OsWin32Tsf.h"
#include "Os/Win32/OsWin32TsfStore.h"

#include <gtest/gtest.h>

#include <imm.h>

namespace {

// The window comes from TestSharedWindow, so SetUp resets it before a test and TearDown drains the
// input, to keep records that a test leaves unread from reaching the next one.
class TsfWineTest : public ::testing::Test {
protected:
    void SetUp() override { m_window.Reset(); }
    void TearDown() override { TestDrainInput(); }
    HWND Window() const { return m_window.Handle(); }
    const CInputTestWindow & m_window = TestSharedWindow();
};

} // namespace

TEST_F(TsfWineTest, StartUpAttachEnableDisableAndShutDownRunClean) {
    IIme::Tsf & tsf = IIme::TsfState();
    ASSERT_TRUE(IIme::TsfInitialize());
    EXPECT_NE(tsf.threadMgr, nullptr);
    EXPECT_NE(tsf.categoryMgr, nullptr);
    EXPECT_NE(tsf.messagePump, nullptr);
    EXPECT_NE(tsf.displayAttrMgr, nullptr);
    EXPECT_NE(tsf.emptyDocument, nullptr);
    EXPECT_NE(tsf.profiles, nullptr);

    // Attaching comes after initializing: the text store and a client id other than 0 are checked
    // only from here on.
    IIme::TsfAttachWindow(Window());
    ASSERT_NE(tsf.store, nullptr);
    EXPECT_NE(tsf.clientId, TfClientId(0));

    IIme::TsfEnable();
    EXPECT_TRUE(tsf.enabled);
    TestPumpAll();
    // Wine's open/close compartment is empty: the status says closed.
    const auto status = OfKind(TakeInput(), OS_INPUT_IME_STATUS);
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().msg.x, 1);
    EXPECT_EQ(status.back().msg.value, 0u);

    // The count takes in the terminating null: four letters and the null make 5. The selection at
    // 4 is therefore the end of the text, before the null.
    IIme::TsfSetText(L"text", 5);
    IIme::TsfSetSelection(4, 4, 4);
    IIme::TsfSetTextRect(10, 10, 200, 30);
    IIme::TsfEndComposition();
    IIme::TsfCloseCandidate();
    IIme::TsfDisable();
    EXPECT_FALSE(tsf.enabled);
    // A focus change may also arrive while the services are disabled, so it is tried in that
    // state.
    IIme::TsfOnSetFocus();
    TestPumpAll();

    IIme::TsfShutdown();
    EXPECT_EQ(tsf.threadMgr, nullptr);
    EXPECT_EQ(tsf.store, nullptr);
}

TEST_F(TsfWineTest, WineTakesTheTextServicesPath) {
    ImeInitialize();
    EXPECT_FALSE(ImeIsImmMode());
    EXPECT_TRUE(IIme::State().tsfAvailable);
    ImeAttachWindow(Window());
    ImeEnable(Window());
    ImeSetText(L"abc", 4);
    ImeSetSelection(3, 3, 3);
    ImeSetTextRect(0, 0, 50, 20);
    ImeSetOwnDrawnUi(true);
    ASSERT_NE(IIme::TsfState().store, nullptr);
    // Three letters and the null: the store keeps the terminator that ImeSetText was given.
    EXPECT_EQ(IIme::TsfState().store->Text().Count(), 4u);

    // The pump goes through the framework's message pump.
    PostMessageW(Window(), WM_USER + 5, 0, 0);
    MSG msg;
    // Starts as true, so the check below passes only if ImeGetMessage clears it.
    bool eaten = true;
    // Peeking first makes a missing message fail the test before ImeGetMessage is asked for one.
    ASSERT_TRUE(ImePeekMessage(&msg));
    ASSERT_TRUE(ImeGetMessage(&msg, &eaten));
    EXPECT_FALSE(eaten);
    TestPumpAll();

    // A layout change to an IMM IME and back.
    OsInputMsg status{};
    // The result is true for the switch to IMM and false for the switch back, in step with
    // ImeIsImmMode after each call.
    EXPECT_TRUE(ImeOnLayoutChange(reinterpret_cast<HKL>(uintptr_t(0xE0010411)), &status));
    EXPECT_TRUE(ImeIsImmMode());
    EXPECT_NE(IIme::State().gameContext, nullptr);
    EXPECT_FALSE(ImeOnLayoutChange(GetKeyboardLayout(0), &status));
    EXPECT_FALSE(ImeIsImmMode());

    ImeDisable(Window());
    ImeShutdown(Window());
    EXPECT_FALSE(ImeIsImmMode());
    EXPECT_EQ(IIme::TsfState().threadMgr, nullptr);
}

TEST_F(TsfWineTest, SwitchingToAnImmLayoutWhileDisabledAssociatesNoContext) {
    ImeInitialize();
    ImeAttachWindow(Window());
    OsInputMsg status{};
    ASSERT_TRUE(ImeOnLayoutChange(reinterpret_cast<HKL>(uintptr_t(0xE0010411)), &status));
    // The IMM layout alone gives the window no input context; ImeEnable then associates the game's
    // own. A context obtained from ImmGetContext has to be released, which the null one here does
    // not need.
    EXPECT_EQ(ImmGetContext(Window()), nullptr);
    ImeEnable(Window());
    const HIMC context = ImmGetContext(Window());
    EXPECT_EQ(context, IIme::State().gameContext);
    ImmReleaseContext(Window(), context);
    ImeShutdown(Window());
}
