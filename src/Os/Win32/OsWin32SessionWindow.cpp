#include "Os/OsSession.h"

#include <windows.h>

namespace IOsSession {

constexpr wchar_t CLASS_NAME[] = L"Tallomer_Session_Class";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // The window stays: it is destroyed when the quit sequence is over.
        PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace IOsSession

OsWindow OsSessionWindowCreate() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = IOsSession::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = IOsSession::CLASS_NAME;
    // A second registration fails harmlessly: the class is the same.
    RegisterClassW(&windowClass);
    // A top-level window (not message-only): only those hear of closing, logoff and shutdown.
    return CreateWindowExW(0, IOsSession::CLASS_NAME, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

void OsSessionWindowDestroy(OsWindow window) {
    if (window)
        DestroyWindow(window);
}
