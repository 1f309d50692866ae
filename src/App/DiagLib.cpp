/*
 * Shows a modal dialog that follows a test thread and offers its log at the end. Init starts the
 * thread with the address of the run state, and Procedure turns status and state messages into
 * texts and button changes. The single button cancels while the tests run, is disabled while they
 * wind down, and then ends the dialog with result 1, on which DiagRun opens the log. The shared
 * data sits on DiagRun's stack, so the thread is joined when the dialog is destroyed.
 */
#include "App/Diag.h"
#include "App/DiagRun.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogAlertAnswer.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsDialog.h"
#include "Os/OsShell.h"
#include "Os/OsWindow.h"

#include <iterator>

namespace IDiagLib {

constexpr uint32_t MSG_STATUS = 0x8001;  // (test index, done flag)
constexpr uint32_t MSG_STATE = 0x8002;   // (button state)
// Test i has label 2000 + i and status 3000 + i, so the two ranges stay apart for up to 1000
// tests.
constexpr uint32_t LABEL_ID = 2000;
constexpr uint32_t STATUS_ID = 3000;
constexpr uint32_t STYLE = 0x90C80AC8;
constexpr uint32_t BUTTON_STYLE = 0x50010001;
constexpr uint32_t STATIC_STYLE = 0x50000000;
constexpr uint16_t ICON = 1;

// These values index BUTTONS, so both must keep the same order.
enum : uint32_t { STATE_RUNNING, STATE_CANCELLING, STATE_FINISHED };

struct Button {
    const wchar_t * text;
    bool enabled;
};
const Button BUTTONS[] = {{L"&Cancel", true}, {L"Canceling", false}, {L"&View results", true}};

// The dialog's own data: the button state and the run it watches.
struct Dialog {
    uint32_t buttonState;
    // The test thread holds this address until it is joined.
    DiagRunState run;
    OsHandle thread;
};

void SetButtonState(OsWindow window, Dialog * dialog, uint32_t state) {
    // The state can come straight from a message parameter, so values outside the table are
    // ignored.
    if (state >= std::size(BUTTONS))
        return;
    dialog->buttonState = state;
    OsDialogSetItemText(window, OS_DIALOG_ID_CANCEL, BUTTONS[state].text);
    OsDialogEnableItem(window, OS_DIALOG_ID_CANCEL, BUTTONS[state].enabled);
    // A disabled button cannot take keyboard input, so focus returns only with an enabled one.
    if (BUTTONS[state].enabled)
        OsDialogFocusItem(window, OS_DIALOG_ID_CANCEL);
}

void Cancel(Dialog * dialog) {
    // Both are set: the flag can be checked between steps, and the event can end a wait.
    dialog->run.cancelled = 1;
    OsEventSet(dialog->run.cancelEvent);
}

void Init(OsWindow window, Dialog * dialog) {
    SetButtonState(window, dialog, STATE_RUNNING);
    for (unsigned i = 0; i < DIAG_TEST_COUNT; ++i) {
        wchar_t name[64];
        OsToWide(name, DiagTestName(i), 64);
        OsDialogSetItemText(window, LABEL_ID + i, name);
    }
    // The window and both events must be in place before the thread starts, since it receives this
    // structure at once.
    dialog->run.dialog = window;
    dialog->run.cancelEvent = OsEventCreate(true, false);
    dialog->run.doneEvent = OsEventCreate(false, false);
    dialog->thread = ExeThreadCreate(DiagTestThread, reinterpret_cast<uintptr_t>(&dialog->run), L"Diag");
}

bool Procedure(OsWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam, void * user) {
    auto * dialog = static_cast<Dialog *>(user);
    switch (message) {
    case OS_DIALOG_MSG_INIT:
        Init(window, dialog);
        return true;
    case OS_DIALOG_MSG_COMMAND:
        // The low 16 bits carry the control's id.
        if ((wparam & 0xffff) != OS_DIALOG_ID_CANCEL)
            return false;
        // In the cancelling state the command is accepted but does nothing, so the dialog stays
        // until the finished state arrives.
        if (dialog->buttonState == STATE_RUNNING) {
            Cancel(dialog);
            SetButtonState(window, dialog, STATE_CANCELLING);
        } else if (dialog->buttonState == STATE_FINISHED) {
            OsDialogEnd(window, 1);
        }
        return true;
    case MSG_STATUS:
        if (wparam < DIAG_TEST_COUNT)
            OsDialogSetItemText(window, STATUS_ID + uint32_t(wparam), lparam ? L"Complete" : L"Testing...");
        return true;
    case MSG_STATE:
        SetButtonState(window, dialog, uint32_t(wparam));
        // A run nobody answers closes the finished results window without opening the log.
        if (wparam == STATE_FINISHED && LogAlertAnswered())
            OsDialogEnd(window, 0);
        return true;
    // Ends with 0, so the log is not opened.
    case OS_DIALOG_MSG_APP:
        OsDialogEnd(window, 0);
        return true;
    case OS_DIALOG_MSG_DESTROY:
        // Order matters: cancelling first shortens the wait for the thread, and the events are
        // closed only after the thread that uses them has ended.
        Cancel(dialog);
        if (dialog->thread)
            ExeThreadWaitClose(dialog->thread);
        dialog->thread = nullptr;
        OsHandleClose(dialog->run.cancelEvent);
        OsHandleClose(dialog->run.doneEvent);
        return true;
    default:
        return false;
    }
}

// The template's controls: the button, then a label and a status per test.
void Items(OsDialogItem items[1 + 2 * DIAG_TEST_COUNT]) {
    items[0] = {OS_DIALOG_ID_CANCEL, OS_DIALOG_BUTTON, BUTTON_STYLE, 70, 80, 50, 12, L""};
    for (unsigned i = 0; i < DIAG_TEST_COUNT; ++i) {
        // Each test takes a row 10 units high: for i = 1, y is 20, the label goes to slot 3 and
        // the status to slot 4.
        int16_t y = int16_t(10 + 10 * i);
        items[1 + 2 * i] = {LABEL_ID + i, OS_DIALOG_STATIC, STATIC_STYLE, 10, y, 130, 8, L""};
        items[2 + 2 * i] = {STATUS_ID + i, OS_DIALOG_STATIC, STATIC_STYLE, 140, y, 170, 8, L""};
    }
}

} // namespace IDiagLib

const wchar_t * DiagGetLogFileName() {
    return L"NetworkDiag.log";
}

void DiagRun(const wchar_t logPath[]) {
    using namespace IDiagLib;
    OsDialogItem items[1 + 2 * DIAG_TEST_COUNT];
    Items(items);
    const OsDialogLayout layout{STYLE, 190, 100, AppGetDisplayName(), L"MS Sans Serif", 11, ICON, items,
                                unsigned(std::size(items))};
    // Zeroed, so the thread handle and the cancelled flag start out empty.
    Dialog dialog{};
    StrCopyW(dialog.run.logPath, logPath, OS_PATH_CHARS);
    // Null when no window is active; hiding, showing and minimising are then skipped.
    OsWindow parent = OsDialogGetActiveWindow();
    if (parent)
        OsDialogShowWindow(parent, false);
    // Said where a run without a visible display shows it: its window waits to be closed.
    LogAlert("Network diagnostics: the results window is open until it is closed");
    intptr_t result = OsDialogRun(layout, parent, Procedure, &dialog);
    if (parent)
        OsDialogShowWindow(parent, true);
    // Only the button in the finished state gives 1; the other endings in Procedure give 0.
    if (result == 1) {
        if (parent)
            OsWindowMinimize(parent);
        OsShellOpen(logPath);
    }
}
