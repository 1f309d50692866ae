/*
 * Supplies the window that input tests type and click into, and the means to start each of them
 * from an empty queue. Messages are dispatched by the input layer's pump to WindowProc, which
 * offers each one to the input queue, from where the tests read records. TestDrainInput() empties
 * both stages, the thread's messages first, since dispatching them can create new records.
 * Construction, Reset() and destruction all end with it, as each causes messages of its own.
 */
#include "InputTestWindow.h"
#include "Base/rtl/Mem.h"
#include "Os/OsInput.h"

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const bool consumed = OsInputPostImeEvent(window, message, wparam, lparam);
    // A close request goes through the queue, which destroys the window when it reads it.
    if (consumed || message == WM_CLOSE)
        return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

// The class is registered once, when the first window is made; later calls only return the name.
const wchar_t * ClassName() {
    static const wchar_t * s_name = [] {
        WNDCLASSW windowClass{};
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.lpszClassName = L"OvInputTest";
        RegisterClassW(&windowClass);
        return L"OvInputTest";
    }();
    return s_name;
}

} // namespace

CInputTestWindow::CInputTestWindow(bool shown, int left, int top, int width, int height) {
    RECT rect{left, top, left + width, top + height};
    // Grows the rectangle by the frame and caption, so that the client area, not the outer window,
    // gets the requested position and size.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    m_window = CreateWindowExW(0, ClassName(), L"input test", WS_OVERLAPPEDWINDOW, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (shown) {
        ShowWindow(m_window, SW_SHOW);
        UpdateWindow(m_window);
        Reset();
    }
    TestDrainInput();
}

void CInputTestWindow::Reset() const {
    SetForegroundWindow(m_window);
    SetActiveWindow(m_window);
    SetFocus(m_window);
    // Activation and focus changes leave input behind too, so the drain comes last.
    TestDrainInput();
}

const CInputTestWindow & TestSharedWindow() {
    static const CInputTestWindow s_window(true);
    return s_window;
}

CInputTestWindow::~CInputTestWindow() {
    // The window may already be gone, as a close request read from the queue destroys it.
    if (IsWindow(m_window))
        DestroyWindow(m_window);
    TestDrainInput();
}

POINT CInputTestWindow::ToScreen(int x, int y) const {
    POINT point{x, y};
    ClientToScreen(m_window, &point);
    return point;
}

// The state written for each message is ignored, so a pending quit message is swallowed here too.
void TestPumpAll() {
    uint32_t state[1];
    while (OsPumpMessage(state)) {
    }
}

void TestDrainInput() {
    OsInputReleaseCursor();
    TestPumpAll();
    // A lost capture clears the buttons the queue believes held.
    const OsInputEvent lost{nullptr, WM_CAPTURECHANGED, 0, 0, nullptr};
    OsInputPostEvent(&lost);
    OsInputMsg msg{};
    while (OsInputGetEvent(&msg)) {
        // The reader owns a record's data and must free it; clearing the pointer keeps it from
        // being freed twice.
        FREE(msg.data);
        msg.data = nullptr;
    }
}
