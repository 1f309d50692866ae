/*
 * Shows a modal crash report dialog whose template is built in memory from a table of controls.
 * The run function passes a State on its stack to the dialog procedure, which keeps the pointer in
 * the window's user data. Pressing the send button reads the notes and starts the send, a timer
 * then polls its progress, and the outcome is shown in a message box. Destroying the window stops
 * the sender and frees the font, whichever way the dialog was closed.
 */
#include "Os/OsCrash.h"
#include "Os/Win32/OsWin32DialogTemplate.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <initializer_list>

namespace IOsCrashWindow {

enum : int {
    ID_EXPLANATION = 1000,
    ID_ASSISTANCE = 1001,
    ID_NOTES_LABEL = 1002,
    ID_DETAILS = 1003,
    ID_NOTES = 1004,
    ID_EMAIL = 1005,
    ID_SHOW_DETAILS = 1006,
};
// Predefined class numbers of the dialog template format; in the template each one follows a
// 0xffff marker instead of a class name.
enum : WORD { CLASS_BUTTON = 0x80, CLASS_EDIT = 0x81, CLASS_STATIC = 0x82 };
constexpr int NO_TEXT = -1;
constexpr int NOTES_CHARS = 512;
// One UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair needs 4 for its two units.
// So 512 units fit in 1536 bytes, plus the terminator that StartSend adds.
constexpr int NOTES_BYTES = 3 * NOTES_CHARS;  // UTF-8
constexpr UINT_PTR SEND_TIMER = 1;
constexpr UINT SEND_TIMER_MS = 50;
// These index the same texts array as Item::text, so the numbers have to agree with the order in
// which the reporter supplies its texts.
constexpr unsigned TEXT_SENT = 6;
constexpr unsigned TEXT_NOT_SENT = 7;

struct Item {
    int id;
    WORD windowClass;
    DWORD style;
    short x, y, cx, cy;
    int text;  // reporter text index
};
// Positions are in dialog units. The window is created 122 high and the details box starts at 121,
// so it lies below the visible part until ShowDetails makes room. The order also sets the tab
// order and the index of each entry in the probe.
const Item ITEMS[] = {
    {ID_EXPLANATION, CLASS_STATIC, 0x50000000, 10, 3, 399, 24, 2},
    {ID_ASSISTANCE, CLASS_STATIC, 0x50000000, 10, 30, 399, 16, 3},
    {ID_SHOW_DETAILS, CLASS_BUTTON, 0x50010000, 10, 49, 66, 14, 9},
    {IDOK, CLASS_BUTTON, 0x50010001, 212, 49, 120, 14, 0},
    {IDCANCEL, CLASS_BUTTON, 0x50010000, 339, 49, 70, 14, 1},
    {ID_EMAIL, CLASS_BUTTON, 0x50010003, 212, 64, 185, 10, 5},
    {ID_NOTES_LABEL, CLASS_STATIC, 0x50000000, 10, 73, 399, 8, 4},
    {ID_NOTES, CLASS_EDIT, 0x50A11004, 10, 84, 399, 33, NO_TEXT},
    {ID_DETAILS, CLASS_EDIT, 0x50A10804, 10, 121, 399, 126, NO_TEXT},
};
constexpr unsigned ITEM_COUNT = sizeof(ITEMS) / sizeof(ITEMS[0]);
// Pop-up, visible, caption, system menu, modal frame, set-foreground, centred, own font.
constexpr DWORD DIALOG_STYLE = 0x90C80AC0;

using CTemplate = COsDialogTemplate;

// The fields have to be written in exactly this order and width, as the format has no tags. The
// header takes 64 bytes and each of the nine items 32, 352 in all, well within the 1,024 of the
// buffer. Longer texts or more items have to be weighed against that limit.
void BuildTemplate(CTemplate & t) {
    t.Word(1);       // version
    t.Word(0xffff);  // extended template
    t.Dword(0);      // help id
    t.Dword(WS_EX_TOPMOST);
    t.Dword(DIALOG_STYLE);
    t.Word(ITEM_COUNT);
    t.Word(0), t.Word(0), t.Word(420), t.Word(122);
    t.Word(0);  // no menu
    t.Word(0);  // standard dialog class
    t.Text(L"");
    t.Word(8);  // points
    t.Word(FW_NORMAL);
    t.Word(0);  // not italic, default character set
    t.Text(L"MS Shell Dlg");
    for (const Item & item : ITEMS) {
        // The format requires each item to begin on a 4-byte boundary, and the texts before it can
        // end off one.
        t.Align();
        t.Dword(0);  // help id
        t.Dword(0);  // extended style
        t.Dword(item.style);
        t.Word(WORD(item.x)), t.Word(WORD(item.y)), t.Word(WORD(item.cx)), t.Word(WORD(item.cy));
        t.Dword(DWORD(item.id));
        t.Word(0xffff), t.Word(item.windowClass);
        t.Text(L"");
        t.Word(0);  // no creation data
    }
}

// Lives on the stack of OsCrashRunReportWindow for the whole modal run. The flag sending is true
// while the timer polls, and finished stays true after the first send has ended, which blocks
// another. The font is owned here and may be null; buttonText is the last progress text put on the
// button.
struct State {
    const OsCrashWindow * window;
    HFONT font;
    bool sending;
    bool finished;
    char buttonText[64];
};

#ifdef OV_DEV
// Development runs tell a watching test what the window shows (OV_CRASH_WINDOW_TRACE=1).
void Trace(const char what[], const char text[]) {
    char flag[4] = {};
    if (!GetEnvironmentVariableA("OV_CRASH_WINDOW_TRACE", flag, sizeof(flag)) || std::strcmp(flag, "1") != 0)
        return;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    for (const char * part : {"report window: ", what, ": ", text, "\n"})
        WriteFile(out, part, DWORD(std::strlen(part)), &written, nullptr);
}
#else
void Trace(const char[], const char[]) {}
#endif

// Returns null when Gdi32 is not loaded or the lookup fails, and Init then leaves the box in the
// dialog's own font. The caller has to delete the font.
HFONT CreateDetailsFont() {
    using CreateFontFn = HFONT(WINAPI *)(const LOGFONTA *);
    HMODULE gdi = GetModuleHandleW(L"Gdi32.dll");
    FARPROC found = gdi ? GetProcAddress(gdi, "CreateFontIndirectA") : nullptr;
    if (!found)
        return nullptr;
    LOGFONTA font{};
    // A negative height asks for a character height of 12 pixels rather than a cell height.
    font.lfHeight = -12;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strcpy(font.lfFaceName, "Courier New");
    return reinterpret_cast<CreateFontFn>(reinterpret_cast<void *>(found))(&font);
}

// Grows the window by the height of the details box and shows it in place of the button.
void ShowDetails(HWND dialog) {
    RECT details{}, notes{}, frame{};
    GetWindowRect(GetDlgItem(dialog, ID_DETAILS), &details);
    GetWindowRect(GetDlgItem(dialog, ID_NOTES), &notes);
    GetWindowRect(dialog, &frame);
    // The growth is the distance between the lower edges of the two boxes: 247 - 117 = 130 dialog
    // units, measured here in pixels. Moving the top up by half of it keeps the window's middle in
    // place; a growth of 200 pixels moves the top up 100 and the bottom down 100.
    int grow = details.bottom - notes.bottom;
    MoveWindow(dialog, frame.left, frame.top - grow / 2, frame.right - frame.left, frame.bottom - frame.top + grow,
               TRUE);
    ShowWindow(GetDlgItem(dialog, ID_SHOW_DETAILS), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, ID_DETAILS), SW_SHOW);
}

#ifdef OV_DEV
int Height(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.bottom - rect.top;
}

// Entry i of the probe describes ITEMS[i], so its array needs room for ITEM_COUNT entries.
// SendMessageW returns only after ShowDetails has run, so the two heights enclose the change.
void Probe(HWND dialog, OsCrashWindowProbe * probe) {
    GetWindowTextA(dialog, probe->caption, sizeof(probe->caption));
    for (unsigned i = 0; i < ITEM_COUNT; ++i) {
        OsCrashWindowItem & out = probe->items[i];
        HWND item = GetDlgItem(dialog, ITEMS[i].id);
        out.id = item ? GetDlgCtrlID(item) : 0;
        // The style bit is read because the dialog itself is not on screen during WM_INITDIALOG,
        // and IsWindowVisible would also take the parent into account.
        out.visible = item && (GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE);
        GetDlgItemTextA(dialog, ITEMS[i].id, out.text, sizeof(out.text));
    }
    probe->checked = IsDlgButtonChecked(dialog, ID_EMAIL) == BST_CHECKED;
    probe->heightBefore = Height(dialog);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(ID_SHOW_DETAILS, BN_CLICKED), 0);
    probe->heightAfter = Height(dialog);
    probe->detailsShown = GetWindowLongW(GetDlgItem(dialog, ID_DETAILS), GWL_STYLE) & WS_VISIBLE;
}
#endif

void Init(HWND dialog, State * state) {
    const OsCrashWindow * window = state->window;
    SetWindowTextA(dialog, window->programName);
    HWND details = GetDlgItem(dialog, ID_DETAILS);
    state->font = CreateDetailsFont();
    if (state->font)
        SendMessageW(details, WM_SETFONT, WPARAM(state->font), FALSE);
    SetWindowTextA(details, window->report);
    ShowWindow(details, SW_HIDE);
    // The limit matches the notes buffer in StartSend, which holds this many characters and a
    // terminator.
    SendDlgItemMessageW(dialog, ID_NOTES, EM_LIMITTEXT, NOTES_CHARS, 0);
    for (const Item & item : ITEMS)
        if (item.text != NO_TEXT)
            SetDlgItemTextA(dialog, item.id, window->texts[item.text]);
    CheckDlgButton(dialog, ID_EMAIL, BST_CHECKED);
    SetFocus(GetDlgItem(dialog, ID_NOTES));
}

// Tells the player how the send ended; after a success the window closes.
void FinishSend(HWND dialog, State * state, bool sent) {
    const OsCrashWindow * window = state->window;
    // The timer goes first because the message box runs its own message loop, in which further
    // ticks would poll an ended send. After a failure the window stays open, so the player can
    // still read the report.
    KillTimer(dialog, SEND_TIMER);
    state->sending = false;
    state->finished = true;
    ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
    const char * text = window->texts[sent ? TEXT_SENT : TEXT_NOT_SENT];
    Trace("message", text);
    MessageBoxA(dialog, text, window->programName, MB_OK | MB_TASKMODAL);
    if (sent)
        EndDialog(dialog, IDOK);
}

void StartSend(HWND dialog, State * state) {
    const OsCrashSend * send = state->window->send;
    state->sending = true;
    // The timer is set before the start, and a start that fails goes through FinishSend, which
    // removes it again.
    SetTimer(dialog, SEND_TIMER, SEND_TIMER_MS, nullptr);
    HWND email = GetDlgItem(dialog, ID_EMAIL);
    ShowWindow(email, SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
    bool includeEmail = IsDlgButtonChecked(dialog, ID_EMAIL) == BST_CHECKED;
    EnableWindow(email, FALSE);
    wchar_t notes[NOTES_CHARS + 1] = {};
    GetDlgItemTextW(dialog, ID_NOTES, notes, NOTES_CHARS + 1);
    char utf8[NOTES_BYTES + 1] = {};
    // The length -1 includes the terminator in the conversion. If it fails, the report goes out
    // with empty notes. The buffer ends with this call, so the sender must not hold on to its
    // address.
    if (!WideCharToMultiByte(CP_UTF8, 0, notes, -1, utf8, sizeof(utf8), nullptr, nullptr))
        utf8[0] = 0;
    EnableWindow(GetDlgItem(dialog, ID_NOTES), FALSE);
    Trace("send", utf8);
    if (!send->start(send->context, utf8, includeEmail))
        FinishSend(dialog, state, false);
}

// Runs on each timer tick while sending. The button is rewritten only when the progress text
// differs from the last one, which spares a repaint every 50 ms. Any result other than running
// ends the send, and only OS_CRASH_SEND_SENT counts as success.
void PollSend(HWND dialog, State * state) {
    const OsCrashSend * send = state->window->send;
    char text[sizeof(state->buttonText)] = {};
    int result = send->poll(send->context, text, sizeof(text));
    if (result == OS_CRASH_SEND_RUNNING) {
        if (std::strcmp(text, state->buttonText) != 0) {
            std::memcpy(state->buttonText, text, sizeof(text));
            SetDlgItemTextA(dialog, IDOK, text);
            Trace("button", text);
        }
        return;
    }
    FinishSend(dialog, state, result == OS_CRASH_SEND_SENT);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer, so the cases that
    // can come that early test it.
    auto * state = reinterpret_cast<State *>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        state = reinterpret_cast<State *>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        Init(dialog, state);
#ifdef OV_DEV
        if (state->window->probe) {
            Probe(dialog, state->window->probe);
            EndDialog(dialog, IDCANCEL);
        }
#endif
        Trace("shown", state->window->programName);
        return FALSE;  // the focus is set
    case WM_TIMER:
        // A tick already in the queue can still arrive after KillTimer; the sending flag drops it.
        if (wParam == SEND_TIMER && state && state->sending)
            PollSend(dialog, state);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // Send; during a send the same button cancels it by closing the window.
            if (state->window->send && !state->sending) {
                // After a finished send the command is swallowed, so pressing Enter cannot start a
                // second one.
                if (!state->finished)
                    StartSend(dialog, state);
                return TRUE;
            }
            // Reached when there is no sender or while a send is running; in the second case
            // WM_DESTROY then stops it.
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case ID_SHOW_DETAILS:
            ShowDetails(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    // Stop is called even if no send was started or it has already ended, so a sender has to
    // accept that.
    case WM_DESTROY:
        if (state && state->window->send)
            state->window->send->stop(state->window->send->context);
        if (state && state->font)
            DeleteObject(state->font);
        return FALSE;
    }
    return FALSE;
}

// The game window of this process becomes the owner; when topmost it is hidden.
HWND GameWindow() {
    HWND game = FindWindowW(OS_GAME_WINDOW_CLASS, nullptr);
    DWORD process = 0;
    // FindWindowW searches the whole desktop, so a second running copy of the game could be found;
    // only a window of this process may be hidden or become the owner.
    if (!game || !GetWindowThreadProcessId(game, &process) || process != GetCurrentProcessId())
        return nullptr;
    if (GetWindowLongW(game, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        ShowWindow(game, SW_HIDE);
        if (HWND next = GetWindow(game, GW_HWNDNEXT))
            SetForegroundWindow(next);
    }
    return game;
}

} // namespace IOsCrashWindow

// GetActiveWindow sees only windows of the calling thread, so this works only on the thread that
// owns the game window. Windows that are not both pop-up and topmost are left alone.
void OsCrashHideGameWindow() {
    HWND active = GetActiveWindow();
    if (!active || !(GetWindowLongW(active, GWL_STYLE) & WS_POPUP) ||
        !(GetWindowLongW(active, GWL_EXSTYLE) & WS_EX_TOPMOST))
        return;
    SetWindowPos(active, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(active, SW_HIDE);
}

void OsCrashRunReportWindow(const OsCrashWindow * window) {
    using namespace IOsCrashWindow;
    HWND owner = GameWindow();
    // ShowCursor raises a counter, and the cursor shows once it reaches 0. From -3 the calls
    // return -2, -1 and 0, and the loop stops. The bound of 64 keeps it from running on if the
    // counter does not rise.
    for (int i = 0; i < 64 && ShowCursor(TRUE) < 0; ++i) {
    }
    CTemplate dialog;
    BuildTemplate(dialog);
    State state{window, nullptr, false, false, {}};
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, DialogProc,
                            reinterpret_cast<LPARAM>(&state));
}
