/*
 * Runs simple top-level windows, each tied to a COsWindow through a slot in s_records.
 * OsWindowCreate takes a slot and passes it to WindowProc, which stores it in the window and uses
 * it to route input and painting to the owner. OsWindowPump drives messages and idle work, and
 * returns 0 once no window is left. Closing a window keeps its slot; only OsWindowDestroy gives it
 * back, so each successful create needs a destroy.
 */
#include "Os/OsWindow.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/Win32/OsWin32Window.h"

#include <windows.h>

#include <atomic>

namespace IOsWindow {

constexpr char CLASS_NAME[] = "Tallomer_Dialog_Class";
// One id for the window's one timer: setting it again replaces the interval.
constexpr UINT_PTR TIMER_ID = 1;
constexpr WORD WINDOWS_LOGO_ICON = 0x7F05;

// Indexed by slot. Creating a window may move the records and releasing one may drop them, so a
// reference must not be kept across calls to an owner.
std::vector<Record> s_records;
std::vector<unsigned> s_free;
// The window created last; when it is destroyed this becomes null, and an older window does not
// take its place.
std::atomic<HWND> s_main{nullptr};

// The record of a live window's slot (kept in its user data, plus one), or null.
Record * Lookup(HWND window) {
    auto stored = static_cast<size_t>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!stored || stored > s_records.size() || !s_records[stored - 1].owner)
        return nullptr;
    return &s_records[stored - 1];
}

// Ties the window to its slot, handles what windows need themselves, then offers the message to
// the owner as input.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto slot = reinterpret_cast<uintptr_t>(reinterpret_cast<const CREATESTRUCTA *>(lParam)->lpCreateParams);
        // Stored plus one, because user data starts at zero: messages that arrive before WM_CREATE
        // then find no record instead of slot 0.
        SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(slot + 1));
        s_main = window;
    }
    bool handled = false;
    Record * record = Lookup(window);
    switch (message) {
    case WM_DESTROY:
        if (s_main.load() == window)
            s_main = nullptr;
        if (record)
            record->window = nullptr;
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // Needed even without a record: BeginPaint validates the dirty area, and without it
        // Windows would keep sending WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        if (record && dc)
            PaintCycle(unsigned(record - s_records.data()), dc);
        EndPaint(window, &paint);
        handled = true;
        break;
    }
    case WM_ACTIVATEAPP:
        // Lowers the whole process to idle priority while another application is active.
        SetPriorityClass(GetCurrentProcess(), wParam ? NORMAL_PRIORITY_CLASS : IDLE_PRIORITY_CLASS);
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off before
        // comparing.
        handled = (wParam & 0xFFF0) == SC_KEYMENU;  // Alt opens no menu
        break;
    }
    // The game window's translation, without its queue; it also holds the mouse capture.
    OsInputEvent event{window, message, wParam, lParam, nullptr};
    OsInputMsg input{};
    if (OsInputTranslate(&event, &input)) {
        // Looked up again, because painting above may have run owner code that moved or released
        // the records.
        if (Record * current = Lookup(window))
            current->owner->Input(input);
        FREE(input.data);
    }
    return handled ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

void RegisterWindowClass() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // arrow
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    if (!windowClass.hIcon)
        windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(WINDOWS_LOGO_ICON));
    windowClass.lpszClassName = CLASS_NAME;
    RegisterClassExA(&windowClass);  // fails harmlessly when registered already
}

// Once all slots are free both arrays are emptied: with slots 0 and 1, releasing 0 only lists it,
// and releasing 1 makes the sizes equal and drops everything.
void ReleaseSlot(unsigned slot) {
    s_records[slot] = Record{};
    s_free.push_back(slot);
    if (s_free.size() == s_records.size()) {
        s_records.clear();
        s_records.shrink_to_fit();
        s_free.clear();
        s_free.shrink_to_fit();
    }
}

bool AnyWindow() {
    for (const Record & record : s_records)
        if (record.window)
            return true;
    return false;
}

// The owner must hold a live slot; the last assertion catches a slot that has since passed to
// another owner.
Record & RecordOf(const COsWindow * owner) {
    ASSERT(owner);
    unsigned slot = owner->Slot();
    ASSERT(slot < s_records.size());
    ASSERT(s_records[slot].owner == owner);
    return s_records[slot];
}

Record & RecordAt(unsigned slot) {
    ASSERT(slot < s_records.size());
    return s_records[slot];
}

} // namespace IOsWindow

bool OsWindowCreate(COsWindow * owner, const char title[], unsigned width, unsigned height, bool closeButton) {
    using namespace IOsWindow;
    ASSERT(owner && title && width && height);
    unsigned slot;
    if (!s_free.empty()) {
        slot = s_free.back();
        s_free.pop_back();
    } else {
        slot = unsigned(s_records.size());
        s_records.emplace_back();
    }
    Record & record = s_records[slot];
    record.owner = owner;
    // Rounded up to a multiple of four, so 641 becomes 644 and 640 stays. The window itself keeps
    // the size asked for.
    record.width = (width + 3) & ~3u;
    record.height = (height + 3) & ~3u;
    owner->m_slot = slot;

    RegisterWindowClass();
    DWORD style = WS_VISIBLE | WS_CAPTION | WS_MINIMIZEBOX | (closeButton ? WS_SYSMENU : 0);
    RECT frame{};
    // Centres the client area: on a screen 1920 wide, a width of 640 runs from 640 to 1280. The
    // frame is then added around it.
    frame.left = GetSystemMetrics(SM_CXSCREEN) / 2 - int(width / 2);
    frame.top = GetSystemMetrics(SM_CYSCREEN) / 2 - int(height / 2);
    frame.right = frame.left + int(width);
    frame.bottom = frame.top + int(height);
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExA(0, CLASS_NAME, title, style, frame.left, frame.top, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  reinterpret_cast<void *>(uintptr_t(slot)));
    if (!window) {
        ReleaseSlot(slot);
        owner->m_slot = ~0u;
        return false;
    }
    // Goes through the index, not the reference above: messages sent during creation reach the
    // owner, which may have grown s_records.
    s_records[slot].window = window;
    return true;
}

void OsWindowDestroy(COsWindow * owner) {
    using namespace IOsWindow;
    Record & record = RecordOf(owner);
    // A paint in progress still uses the record's graphics, so an owner must not destroy its
    // window from there.
    ASSERTMSG(!record.memoryDc, "window destroyed while painting");
    DeleteGraphics(record);
    if (record.window)
        DestroyWindow(record.window);
    // Released last, because WM_DESTROY, sent from within DestroyWindow, still looks up the
    // record.
    ReleaseSlot(owner->Slot());
}

// WM_DESTROY clears the window in the record, so a second close returns false.
bool OsWindowClose(COsWindow * owner) {
    HWND window = IOsWindow::RecordOf(owner).window;
    return window && DestroyWindow(window);
}

// Handles at most one message per call. Owners get their idle call only when the queue is empty.
int OsWindowPump(bool wait) {
    using namespace IOsWindow;
    if (!AnyWindow())
        return 0;
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        // Owners may create windows here: index, do not iterate.
        for (size_t i = 0; i < s_records.size(); ++i)
            if (s_records[i].window)
                s_records[i].owner->Idle();
        if (!wait)
            return 1;
        // An owner may have closed the last window while idle; GetMessageA could then block for
        // good.
        if (!AnyWindow())
            return 0;
    }
    // WM_QUIT gives 0 and an error -1; neither is dispatched.
    if (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 1;
}

void OsWindowSetTimer(COsWindow * owner, uint32_t ms) {
    // Without a callback the ticks arrive in WindowProc as WM_TIMER.
    if (HWND window = IOsWindow::RecordOf(owner).window)
        SetTimer(window, IOsWindow::TIMER_ID, ms, nullptr);
}

void OsWindowKillTimer(COsWindow * owner) {
    if (HWND window = IOsWindow::RecordOf(owner).window)
        KillTimer(window, IOsWindow::TIMER_ID);
}

// Paints at once instead of waiting for WM_PAINT, and returns false after the window was closed.
bool OsWindowRedraw(COsWindow * owner) {
    HWND window = IOsWindow::RecordOf(owner).window;
    if (!window)
        return false;
    HDC dc = GetDC(window);
    if (!dc)
        return false;
    IOsWindow::PaintCycle(owner->Slot(), dc);
    ReleaseDC(window, dc);
    return true;
}

OsWindow OsWindowGetHandle(const COsWindow * owner) {
    return IOsWindow::RecordOf(owner).window;
}

void OsWindowCenter(OsWindow window) {
    RECT frame{};
    if (!GetWindowRect(window, &frame))
        return;
    // A window as large as the screen or larger starts at 0, which keeps its title bar reachable;
    // 800 on 1920 gives 560.
    auto place = [](int size, int screen) { return size >= screen ? 0 : (screen - size) / 2; };
    int x = place(frame.right - frame.left, GetSystemMetrics(SM_CXSCREEN));
    int y = place(frame.bottom - frame.top, GetSystemMetrics(SM_CYSCREEN));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OsWindowMinimize(OsWindow window) {
    if (IsWindow(window) && !IsIconic(window))
        ShowWindow(window, SW_MINIMIZE);
}

void OsWindowRestore(OsWindow window) {
    if (IsWindow(window))
        ShowWindow(window, SW_RESTORE);
}

OsWindow OsWindowGetForeground() {
    return GetForegroundWindow();
}

OsWindow OsWindowGetMainHandle() {
    return IOsWindow::s_main;
}

#ifdef OV_DEV
// The null test matters: PostMessageA with a null window would post to the thread and report
// success.
bool OsWindowPostForTest(OsWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return window && PostMessageA(window, message, wparam, lparam);
}
#endif
