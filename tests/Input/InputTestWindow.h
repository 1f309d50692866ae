// A plain window whose procedure hands every message to the OS input queue, as the game
// window does. Test code only: it includes the Windows headers.
#pragma once
#include <windows.h>

class CInputTestWindow {
public:
    // At (left, top) on the screen with a client area of width x height; a shown window is made
    // active and focused. (Under a display without a window manager, destroying a shown window
    // takes two seconds: tests share one, see TestSharedWindow.)
    CInputTestWindow(bool shown, int left = 100, int top = 100, int width = 400, int height = 300);
    ~CInputTestWindow();
    CInputTestWindow(const CInputTestWindow &) = delete;
    CInputTestWindow & operator=(const CInputTestWindow &) = delete;

    HWND Handle() const { return m_window; }
    // Active and focused again, with no input left over.
    void Reset() const;
    // The screen position of a client point.
    POINT ToScreen(int x, int y) const;

private:
    HWND m_window = nullptr;
};

// The shown window of the whole test program.
const CInputTestWindow & TestSharedWindow();

// Dispatches every waiting message through the input layer's pump.
void TestPumpAll();
// Forgets what earlier tests left: queued records, mouse buttons, capture and relative mode.
void TestDrainInput();
