// The game window: its class, creation, style, placement and the window commands.
#include "Engine/Dx9/Dx9Hud.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Image/ImgFmt.h"
#include "Os/OsCrash.h"
#include "Os/OsFpu.h"
#include "Os/OsIme.h"
#include "Os/OsInput.h"

#include <d3d9.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace IDx9Window {

using namespace IDx9;

// The size counts the terminating zero, so the narrow copy of the name in Dx9DevCreateWindow fits
// exactly and stays terminated.
constexpr size_t CLASS_CHARS = std::size(OS_GAME_WINDOW_CLASS);
constexpr char FOREIGN_CLASS[] = "MOM Class";
constexpr uint32_t TITLE_CHARS = 256;
constexpr uint32_t CURSOR_SIZE = 32;  // the hardware cursor is 32 x 32 pixels

// Raised by Dx9DevEnterWindowCount and lowered by Dx9DevLeaveWindowCount; reaching zero can end
// the message loop.
uint32_t s_windowCount;
// The GetVersion value, written before the window is created because WndProc already asks
// Dx9DevUsesAnsi during creation.
uint32_t s_version;

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The frame sizes are left out in a frameless window or a child of the host's.
bool HasFrame(const DxDevice * device) {
    // These conditions must match the case in which Dx9DevSetWindowStyle gives the window
    // WS_OVERLAPPEDWINDOW; otherwise Dx9DevMoveWindow would add borders that are not there, or
    // omit real ones.
    return device->displayMode == 2 && !device->callbacks->deviceGetWindowHandle(device->slot) &&
           IDx9::OptionOr(device, GR_OPT_WINDOW_STATE, 0) == 0;
}

DxRect ToRect(const RECT & rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Reads the primary monitor's desktop area without the taskbar. If the call fails, the rectangle
// stays all zero.
void ReadWorkArea(DxDevice * device) {
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    device->workArea = ToRect(area);
}

// An AND bit of 1 with an XOR bit of 0 leaves the screen pixel unchanged, so filling both planes
// uniformly gives a cursor of the system's size that shows nothing.
HCURSOR CreateInvisibleCursor() {
    const int width = GetSystemMetrics(SM_CXCURSOR);
    const int height = GetSystemMetrics(SM_CYCURSOR);
    // One bit per pixel, rounded up to whole 4-byte units: a width of 32 gives 4 bytes, 48 gives
    // 8.
    const size_t rowBytes = size_t((width + 31) / 32 * 4);
    std::vector<uint8_t> andPlane(rowBytes * size_t(height), 0xFF);
    std::vector<uint8_t> xorPlane(rowBytes * size_t(height), 0);
    return CreateCursor(GetModuleHandleW(nullptr), 0, 0, width, height, andPlane.data(), xorPlane.data());
}

// Writes the saved settings back only if the hotkey was active when they were saved. Clearing both
// fields afterwards makes a second call, without a new save, do nothing.
void RestoreStickyKeys(DxDevice * device) {
    if (device->stickyKeys[1] & SKF_HOTKEYACTIVE) {
        STICKYKEYS keys{device->stickyKeys[0], device->stickyKeys[1]};
        SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof(keys), &keys, 0);
    }
    device->stickyKeys[0] = device->stickyKeys[1] = 0;
}

void DisableStickyKeys(DxDevice * device) {
    STICKYKEYS keys{sizeof(keys), 0};
    SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof(keys), &keys, 0);
    // The settings are saved before the hotkey bit is cleared below, since RestoreStickyKeys
    // decides by that bit whether there is anything to put back.
    device->stickyKeys[0] = keys.cbSize;
    device->stickyKeys[1] = keys.dwFlags;
    if (keys.dwFlags & SKF_HOTKEYACTIVE) {
        keys.dwFlags &= ~DWORD(SKF_HOTKEYACTIVE);
        SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof(keys), &keys, 0);
    }
}

// Only an active full-screen window confines the mouse, to the client rectangle from
// Dx9DevComputeClientRect. Every other path falls through to the release at the end, including
// losing activation in full screen.
void OnActivate(DxDevice * device, bool active) {
    if (active) {
        DisableStickyKeys(device);
        if (device->displayMode == 0) {
            const RECT clip{device->client.left, device->client.top, device->client.right, device->client.bottom};
            ClipCursor(&clip);
            return;
        }
    } else {
        RestoreStickyKeys(device);
    }
    ClipCursor(nullptr);
}

void OnDestroy(DxDevice * device) {
    // Mode 1 is set together with leaving the window count, so a device already in that mode does
    // not lower the count again. It also stops WndProc from passing this WM_DESTROY to the input
    // layer.
    if (device->displayMode != 1) {
        device->displayMode = 1;
        Dx9DevLeaveWindowCount(true);
    }
    // The input method still needs the handle here, so this comes before the field is cleared.
    // Dx9DevDestroyWindow relies on the field being null afterwards.
    ImeShutdown(device->window);
    device->window = nullptr;
    device->monitor = nullptr;
    ClipCursor(nullptr);
}

// Switches the display mode and applies it with a forced reset; false when that fails.
bool SwitchMode(DxDevice * device, uint32_t mode) {
    device->callbacks->deviceSetDisplayMode(device->slot, mode, true);
    return Dx9DevApplyChanges(device, DX_CHANGE_FORCE_RESET) != 0;
}

// Switches between mode 0, full screen, and mode 2, windowed; other modes are left alone. A failed
// switch ends with a return to the previous mode, whose own result is not looked at.
void ToggleFullScreen(DxDevice * device) {
    const uint32_t previous = device->displayMode;
    if (previous != 0 && previous != 2)
        return;
    const uint32_t next = previous == 0 ? 2 : 0;
    if (SwitchMode(device, next))
        return;
    if (next == 0) {
        // The chosen refresh rate may be the cause: the device's default is tried once.
        uint32_t refresh = 0;
        // The old rate is read before it is overridden, so that it can be put back if the default
        // rate fails too.
        const bool hadRefresh = IDx9::GetOption(device, GR_OPT_REFRESH, &refresh);
        device->callbacks->deviceSetOption(device->slot, 0, GR_OPT_REFRESH, 0, true);
        if (Dx9DevApplyChanges(device, DX_CHANGE_FORCE_RESET))
            return;
        if (hadRefresh)
            device->callbacks->deviceSetOption(device->slot, 0, GR_OPT_REFRESH, refresh, false);
    }
    SwitchMode(device, previous);
}

// Maximising means going full screen here. When that fails, the earlier mode is applied again,
// which costs a second forced reset.
void OnMaximize(DxDevice * device, HWND window) {
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    const uint32_t previous = device->displayMode;
    if (!SwitchMode(device, 0))
        SwitchMode(device, previous);
}

// The window's own handling; true when the message ends here with `result`.
bool Handle(DxDevice * device, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT * result) {
    switch (message) {
    case WM_CREATE: {
        // The device is the last argument of CreateWindowEx. It is kept in the window's user data,
        // so messages that arrive before WM_CREATE find a null device, which is why the other
        // cases test for it. The creation parameter is the first member of both the ANSI and the
        // wide structure, so one cast serves both.
        auto * created = reinterpret_cast<DxDevice *>(reinterpret_cast<CREATESTRUCTA *>(lparam)->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        // Set here rather than after CreateWindowEx returns, so that messages sent during the rest
        // of the creation already find the handle in the device.
        created->window = window;
        Dx9DevReadDesktopMode(created);
        return false;
    }
    case WM_DESTROY:
        if (device)
            OnDestroy(device);
        return false;
    case WM_MOVE:
        // Moves that arrive while changes are being applied are not written back as options, nor
        // is the position of a minimised window.
        if (device && !Dx9DevApplying() && !IsIconic(window)) {
            const uint32_t mode = device->displayMode;
            if (mode < 3) {
                // The coordinates are signed 16-bit values and must be sign-extended: 0xFFF6 means
                // -10, as on a monitor left of the primary one. They give the client area's
                // corner, not the frame's, which is also how Dx9DevMoveWindow reads these options.
                device->callbacks->deviceSetOption(device->slot, mode, GR_OPT_WINDOW_X,
                                                   uint32_t(int32_t(int16_t(LOWORD(lparam)))), true);
                device->callbacks->deviceSetOption(device->slot, mode, GR_OPT_WINDOW_Y,
                                                   uint32_t(int32_t(int16_t(HIWORD(lparam)))), true);
            }
            // The stored monitor is the one Dx9DevComputeClientRect last found. When the window
            // has moved nearest to another, the width option is set again to its present value.
            if (mode == 2 && MonFromWindow(window, MONITOR_DEFAULTTONEAREST) != device->monitor)
                device->callbacks->deviceSetOption(device->slot, mode, GR_OPT_WIDTH,
                                                   IDx9::OptionOr(device, GR_OPT_WIDTH, 0), true);
        }
        return false;
    case WM_SIZE:
        // A minimised window would store a size of 0 x 0. SIZE_MAXIMIZED is what Dx9DevMoveWindow
        // sends in full screen, so that message does not write the options back.
        if (device && !Dx9DevApplying() && wparam != SIZE_MINIMIZED && wparam != SIZE_MAXIMIZED &&
            device->displayMode < 3) {
            device->callbacks->deviceSetOption(device->slot, device->displayMode, GR_OPT_WIDTH,
                                               uint32_t(int32_t(int16_t(LOWORD(lparam)))), true);
            device->callbacks->deviceSetOption(device->slot, device->displayMode, GR_OPT_HEIGHT,
                                               uint32_t(int32_t(int16_t(HIWORD(lparam)))), true);
        }
        return false;
    case WM_CLOSE:
        // Closing the game is the application's business: the input layer passes the request on.
        return true;
    // A result of 1 tells the system that the background is already erased; the window class has
    // no brush either.
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    case WM_ACTIVATEAPP:
        if (device)
            OnActivate(device, wparam != 0);
        return false;
    case WM_SETCURSOR:
        // Returning true with result 0 keeps DefWindowProc from putting the class cursor back on
        // adapters with this flag.
        return device && (device->adapter.compat & DX_COMPAT_NO_CURSOR_RESTORE);
    case WM_DISPLAYCHANGE:
        if (device && device->displayMode == 2) {
            // A display change that arrives during an apply is only noted in `pending`, so that
            // applying is not entered a second time from within itself.
            if (Dx9DevApplying())
                device->pending = DX_CHANGE_DISPLAY;
            else
                Dx9DevApplyChanges(device, DX_CHANGE_DISPLAY);
        } else if (device && device->displayMode == 0) {
            Dx9DevReadDesktopMode(device);
        }
        return false;
    // In full screen every point counts as client area, so no border or caption can be grabbed.
    case WM_NCHITTEST:
        if (device && device->displayMode == 0) {
            *result = HTCLIENT;
            return true;
        }
        return false;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off: a
        // double click on the caption sends 0xF032, which becomes SC_MAXIMIZE, 0xF030.
        if ((wparam & 0xFFF0) == SC_MAXIMIZE) {
            if (device)
                OnMaximize(device, window);
            return true;
        }
        // For a menu key, lparam holds the character, so VK_RETURN here means Alt+Enter. Other
        // menu keys are swallowed as well, so that Alt does not open the window menu.
        if ((wparam & 0xFFF0) == SC_KEYMENU) {
            if (device && lparam == VK_RETURN)
                ToggleFullScreen(device);
            return true;
        }
        return false;
    case WM_CHAR:
        // GetKeyState is negative while the key is down, so Shift+Tab passes true and Tab alone
        // false.
        if (device && device->perf && wparam == VK_TAB)
            Dx9HudPage(device->perf, GetKeyState(VK_SHIFT) < 0);
        return false;
    case WM_SYSCHAR:
        if (device && device->perf)
            Dx9HudKey(device->perf, uint32_t(wparam));
        return false;
    case WM_MOUSEMOVE:
        if (device && device->cursor)
            SetCursor(device->cursor);
        return false;
    default:
        return false;
    }
}

// The device's arithmetic runs in single precision, also when the system calls in with messages.
class CSinglePrecision {
public:
    // The setter returns the previous precision, which the destructor restores on every return
    // path of WndProc. A copy would restore it twice, hence the deleted copy operations.
    CSinglePrecision() : m_saved(OsFpuSetPrecision(OS_FPU_PRECISION_SINGLE)) {}
    ~CSinglePrecision() { OsFpuSetPrecision(m_saved); }
    CSinglePrecision(const CSinglePrecision &) = delete;
    CSinglePrecision & operator=(const CSinglePrecision &) = delete;

private:
    uint32_t m_saved;
};

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const CSinglePrecision precision;
    // Read before Handle runs, so it is still null for WM_CREATE and that message does not reach
    // the input layer.
    auto * device = reinterpret_cast<DxDevice *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    LRESULT result = 0;
    const bool handled = Handle(device, window, message, wparam, lparam, &result);
    // The input layer is asked even when Handle has finished with the message; this is how
    // WM_CLOSE reaches it. If it takes the message, the default procedure is skipped.
    if (device && device->displayMode != 1 && OsInputPostImeEvent(window, message, wparam, uintptr_t(lparam)))
        return result;
    if (handled)
        return result;
    // The default procedure must match the character set with which the class was registered, or
    // text such as the title would be misread.
    return Dx9DevUsesAnsi() ? DefWindowProcA(window, message, wparam, lparam)
                            : DefWindowProcW(window, message, wparam, lparam);
}

} // namespace IDx9Window

using namespace IDx9;

bool IDx9::GetOption(const DxDevice * device, uint32_t option, uint32_t * value) {
    return device->callbacks->deviceGetOption(device->slot, option, value);
}

// The fallback is used only when GetOption reports no value; a stored zero counts as a value and
// is returned.
uint32_t IDx9::OptionOr(const DxDevice * device, uint32_t option, uint32_t fallback) {
    uint32_t value = 0;
    return GetOption(device, option, &value) ? value : fallback;
}

// Only modes 0 to 2 take options here; in any other mode the call does nothing.
void IDx9::SetOption(const DxDevice * device, uint32_t option, uint32_t value, bool notify) {
    if (device->displayMode < 3)
        device->callbacks->deviceSetOption(device->slot, device->displayMode, option, value, notify);
}

bool Dx9DevUsesAnsi() {
    // GetVersion sets the top bit on the Windows 9x line and leaves it clear on NT. Before the
    // first Dx9DevCreateWindow the value is zero, which means wide.
    return (IDx9Window::s_version & 0x80000000u) != 0;
}

void Dx9DevEnterWindowCount() {
    ++IDx9Window::s_windowCount;
}

// Each call must pair with an earlier Dx9DevEnterWindowCount. When the last window leaves and
// `endWhenLast` is set, the process priority returns to normal and WM_QUIT is posted to the
// calling thread.
void Dx9DevLeaveWindowCount(bool endWhenLast) {
    using namespace IDx9Window;
    ASSERT(s_windowCount > 0);
    if (--s_windowCount == 0 && endWhenLast) {
        SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
        PostQuitMessage(0);
    }
}

void Dx9DevCloseForeignWindow() {
    // Only hidden: messages that destroy another program's live window can crash it.
    if (HWND foreign = FindWindowA(IDx9Window::FOREIGN_CLASS, nullptr))
        ShowWindow(foreign, SW_HIDE);
}

// Returns 1 on success and 0 when the window could not be made. The window starts over the whole
// work area with a full frame, so that the frame can be measured; style, size and position are set
// by later calls.
uint32_t Dx9DevCreateWindow(IDx9::DxDevice * device) {
    using namespace IDx9Window;
    HCURSOR invisible = CreateInvisibleCursor();
    Dx9DevCloseForeignWindow();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!icon)
        icon = LoadIconW(nullptr, IDI_WINLOGO);
    ReadWorkArea(device);
    ImeInitialize();
    s_version = GetVersion();
    const DxRect & area = device->workArea;
    const char * title = device->callbacks->deviceGetTitle(device->slot);
    HWND window = nullptr;
    if (Dx9DevUsesAnsi()) {
        // The name is plain ASCII.
        char className[CLASS_CHARS];
        std::copy(std::begin(OS_GAME_WINDOW_CLASS), std::end(OS_GAME_WINDOW_CLASS), className);
        WNDCLASSA windowClass{CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, WndProc, 0, 0, instance, icon, invisible,
                              nullptr, nullptr, className};
        // The result is not looked at: without a registered class the creation below fails, and
        // that is reported.
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, area.left, area.top,
                                 area.right - area.left, area.bottom - area.top, nullptr, nullptr, instance, device);
    } else {
        WNDCLASSW windowClass{CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, WndProc, 0, 0, instance, icon, invisible,
                              nullptr, nullptr, OS_GAME_WINDOW_CLASS};
        RegisterClassW(&windowClass);
        wchar_t wide[TITLE_CHARS] = L"";
        MultiByteToWideChar(CP_UTF8, 0, title ? title : "", -1, wide, int(TITLE_CHARS));
        // The conversion fails for a title that does not fit, and may then leave the buffer
        // without an end; this guarantees one.
        wide[TITLE_CHARS - 1] = 0;
        window = CreateWindowExW(0, OS_GAME_WINDOW_CLASS, wide, WS_OVERLAPPEDWINDOW, area.left, area.top,
                                 area.right - area.left, area.bottom - area.top, nullptr, nullptr, instance, device);
    }
    // The class keeps its own copy of the cursor's shape.
    DestroyCursor(invisible);
    if (!window)
        return 0;
    device->window = window;
    ImeAttachWindow(window);
    RECT client{}, outer{};
    GetClientRect(window, &client);
    // Brings the client rectangle to screen coordinates, so that it can be subtracted from the
    // outer one. With the outer corner at (100, 100) and the client corner at (108, 131), the left
    // frame is 8 and the top, caption included, 31.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
    GetWindowRect(window, &outer);
    device->frame = {client.left - outer.left, client.top - outer.top, outer.right - client.right,
                     outer.bottom - client.bottom};
    return 1;
}

// Changes only style, parent and stacking order; the size and position are left to
// Dx9DevMoveWindow. A host window takes precedence over the display mode, and without one, modes
// other than 0 and 2 change nothing.
void Dx9DevSetWindowStyle(IDx9::DxDevice * device) {
    HWND window = device->window;
    ASSERT(window && IsWindow(window));
    // Writing GWL_STYLE replaces all the bits, so the visible bit has to be carried over or a
    // shown window would lose it.
    const LONG visible = IsWindowVisible(window) ? WS_VISIBLE : 0;
    LONG style = 0;
    HWND order = HWND_NOTOPMOST;
    if (HWND host = device->callbacks->deviceGetWindowHandle(device->slot)) {
        SetParent(window, host);
        style = WS_CHILD;
    } else if (device->displayMode == 0) {
        style = WS_POPUP | WS_SYSMENU;
        order = HWND_TOPMOST;
    } else if (device->displayMode == 2) {
        ClipCursor(nullptr);
        style = IDx9::OptionOr(device, GR_OPT_WINDOW_STATE, 0) == 0 ? LONG(WS_OVERLAPPEDWINDOW) : 0;
    } else {
        return;
    }
    SetWindowLongA(window, GWL_STYLE, style | visible);
    // The system caches frame sizes, and a new style takes effect on them only with
    // SWP_FRAMECHANGED.
    SetWindowPos(window, order, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
}

// Works out the client rectangle from mode, options and monitor, then stores it in `client` and
// back in the options. Dx9DevMoveWindow reads only the options, so it must run after this.
void Dx9DevComputeClientRect(IDx9::DxDevice * device, uint32_t mask) {
    using namespace IDx9Window;
    int32_t x = 0, y = 0, width = 256, height = 256;
    if (device->displayMode == 0) {
        width = int32_t(device->desktop.width);
        height = int32_t(device->desktop.height);
    } else if (device->displayMode == 2) {
        RECT client{};
        GetClientRect(device->window, &client);
        width = client.right;
        height = client.bottom;
        x = int32_t(IDx9::OptionOr(device, GR_OPT_WINDOW_X, 0));
        y = int32_t(IDx9::OptionOr(device, GR_OPT_WINDOW_Y, 0));
    }
    // The sizes found so far are only defaults: a stored width or height option replaces them.
    width = int32_t(IDx9::OptionOr(device, GR_OPT_WIDTH, uint32_t(width)));
    height = int32_t(IDx9::OptionOr(device, GR_OPT_HEIGHT, uint32_t(height)));
    device->monitor = MonFromWindow(device->window, MONITOR_DEFAULTTONEAREST);
    if (device->displayMode == 2) {
        // The desktop size and the primary work area stand in when the monitor's own data cannot
        // be had.
        DxRect monitor{0, 0, int32_t(device->desktop.width), int32_t(device->desktop.height)};
        DxRect area = device->workArea;
        MONITORINFO info{sizeof(info), {}, {}, 0};
        if (device->monitor && MonGetInfo(device->monitor, &info)) {
            monitor = ToRect(info.rcMonitor);
            area = ToRect(info.rcWork);
        }
        const uint32_t state = IDx9::OptionOr(device, GR_OPT_WINDOW_STATE, 0);
        if (state == 1 || state == 2) {
            // State 1 fills the work area and leaves the taskbar visible; state 2 covers the whole
            // monitor.
            const DxRect & fill = state == 1 ? area : monitor;
            x = fill.left;
            y = fill.top;
            width = fill.right - fill.left;
            height = fill.bottom - fill.top;
        } else {
            // y is the client's top edge, so room for the caption must be kept above it. With a
            // work area 1040 high and a caption of 31, the height is limited to 1009. A hosted
            // window has no caption.
            const int32_t caption = device->callbacks->deviceGetWindowHandle(device->slot) ? 0 : device->frame.top;
            const int32_t maxWidth = std::max(area.right - area.left, device->workArea.right - device->workArea.left);
            width = std::min(width, maxWidth);
            height = std::min(height, area.bottom - area.top - caption);
            if (mask & DX_CHANGE_STYLE) {
                x = area.left;
                y = area.top + caption;
            } else {
                // Keeps a strip as wide as the caption is high within reach at either side. For an
                // area from 0 to 1920, a caption of 31 and a width of 800, x may run from -769 to
                // 1889. The inner max keeps the upper bound from falling below the lower one,
                // which std::clamp requires.
                if (device->monitor)
                    x = std::clamp(x, area.left + caption - width, std::max(area.left + caption - width,
                                                                            area.right - caption));
                // The caption can neither leave the top of the area nor sink below its bottom.
                y = std::clamp(y, area.top + caption, std::max(area.top + caption, area.bottom));
            }
        }
    }
    device->client = {x, y, x + width, y + height};
    IDx9::SetOption(device, GR_OPT_WINDOW_X, uint32_t(x));
    IDx9::SetOption(device, GR_OPT_WINDOW_Y, uint32_t(y));
    IDx9::SetOption(device, GR_OPT_WIDTH, uint32_t(width));
    IDx9::SetOption(device, GR_OPT_HEIGHT, uint32_t(height));
}

void Dx9DevMoveWindow(IDx9::DxDevice * device) {
    using namespace IDx9Window;
    if (device->displayMode == 1)
        return;
    const int32_t x = int32_t(IDx9::OptionOr(device, GR_OPT_WINDOW_X, 0));
    const int32_t y = int32_t(IDx9::OptionOr(device, GR_OPT_WINDOW_Y, 0));
    const int32_t width = int32_t(IDx9::OptionOr(device, GR_OPT_WIDTH, 0));
    const int32_t height = int32_t(IDx9::OptionOr(device, GR_OPT_HEIGHT, 0));
    if (device->displayMode == 0) {
        ASSERT(x == 0 && y == 0);
        // Full screen moves nothing here; the size is only announced. SIZE_MAXIMIZED makes Handle
        // skip storing it, while the input layer still gets the message.
        SendMessageA(device->window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(width, height));
        return;
    }
    // The options describe the client area, but MoveWindow wants the outer rectangle. A client of
    // 800 x 600 at (100, 100) with a frame of 8, 31, 8, 8 becomes 816 x 639 at (92, 69).
    DxRect outer{x, y, x + width, y + height};
    if (HasFrame(device)) {
        outer.left -= device->frame.left;
        outer.top -= device->frame.top;
        outer.right += device->frame.right;
        outer.bottom += device->frame.bottom;
    }
    MoveWindow(device->window, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, TRUE);
}

void Dx9DevReadDesktopMode(IDx9::DxDevice * device) {
    D3DDISPLAYMODE mode{};
    const HRESULT result = Dx9BindGet()->GetAdapterDisplayMode(device->adapter.ordinal, &mode);
    // A lost device cannot report its mode, so a 32-bit 1024 x 768 desktop with refresh rate 0 is
    // assumed; other results go through DX9_CHECK.
    if (result == D3DERR_DEVICELOST)
        mode = {1024, 768, 0, D3DFMT_X8R8G8B8};
    else
        DX9_CHECK(result);
    device->desktop = {mode.Width, mode.Height, mode.RefreshRate, uint32_t(mode.Format)};
    IDx9Window::ReadWorkArea(device);
    IDx9::SetOption(device, GR_OPT_DESKTOP_REFRESH, mode.RefreshRate);
}

void Dx9DevDestroyCursor(IDx9::DxDevice * device) {
    if (!device->cursor)
        return;
    // The cursor is detached from the class and the screen before it is destroyed, because a
    // cursor in use must not be destroyed.
    if (device->window)
        SetClassLongPtrW(device->window, GCLP_HCURSOR, 0);
    SetCursor(nullptr);
    DestroyCursor(device->cursor);
    device->cursor = nullptr;
}

bool Dx9DevBuildCursor(IDx9::DxDevice * device) {
    using namespace IDx9Window;
    Dx9DevDestroyCursor(device);
    // Needed even after the call above, which returns early when there was no cursor and then
    // leaves the class cursor in place.
    if (device->window)
        SetClassLongPtrW(device->window, GCLP_HCURSOR, 0);
    SetCursor(nullptr);
    if (device->cursorTexture == DDI_NO_TEXTURE)
        return true;
    // The texture is copied whole, at its own size, and its top left corner taken: a cursor
    // texture of another size must not write past the cursor's 32 rows.
    DdiSize size{};
    uint32_t levels = 0, flags = 0;
    device->callbacks->textureGetData(device->cursorTexture, &size, &levels, &flags);
    // At least one pixel each way, so the buffers below are never empty.
    const uint32_t width = std::max<uint32_t>(size.width, 1), height = std::max<uint32_t>(size.height, 1);
    const uint32_t format = device->desktop.format;
    // The colour bitmap follows the desktop's depth: 4 bytes per pixel for these formats,
    // otherwise 2 as RGB 565.
    const bool deep = format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
    const uint32_t pixelBytes = deep ? 4 : 2;
    std::vector<uint8_t> alpha(size_t(width) * height), colour(size_t(width) * height * pixelBytes);
    device->callbacks->textureBltAll(device->cursorTexture, alpha.data(), IMG_A_8, width, 0);
    device->callbacks->textureBltAll(device->cursorTexture, colour.data(), deep ? IMG_ARGB_8888 : IMG_RGB_565,
                                     width * pixelBytes, 0);
    // One bit per pixel makes 4 bytes a row and 128 in all. It starts all set, which means
    // transparent, so the area outside a smaller texture stays invisible.
    uint8_t mask[CURSOR_SIZE * CURSOR_SIZE / 8];
    std::fill(std::begin(mask), std::end(mask), uint8_t(0xFF));
    std::vector<uint8_t> image(size_t(CURSOR_SIZE) * CURSOR_SIZE * pixelBytes, 0);
    for (uint32_t y = 0; y < std::min(height, CURSOR_SIZE); ++y) {
        for (uint32_t x = 0; x < std::min(width, CURSOR_SIZE); ++x) {
            if (alpha[size_t(y) * width + x] < 128)
                continue;  // transparent: mask bit stays set, colour 0
            // The leftmost pixel is the highest bit. Pixel x = 10, y = 2 lies in byte 2 * 4 + 1 =
            // 9, and 0x80 >> 2 = 0x20 is cleared to make it opaque.
            mask[y * (CURSOR_SIZE / 8) + x / 8] &= uint8_t(~(0x80u >> (x % 8)));
            // Source rows are `width` pixels apart but cursor rows always 32, so the two offsets
            // are computed separately.
            std::copy_n(&colour[(size_t(y) * width + x) * pixelBytes], pixelBytes,
                        &image[(size_t(y) * CURSOR_SIZE + x) * pixelBytes]);
        }
    }
    HBITMAP maskBitmap = CreateBitmap(CURSOR_SIZE, CURSOR_SIZE, 1, 1, mask);
    HBITMAP colourBitmap = CreateBitmap(CURSOR_SIZE, CURSOR_SIZE, 1, pixelBytes * 8, image.data());
    // FALSE makes this a cursor rather than an icon, so the hot spot is taken from the two fields
    // that follow.
    ICONINFO info{FALSE, DWORD(device->cursorHotX), DWORD(device->cursorHotY), maskBitmap, colourBitmap};
    device->cursor = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are released here whether or not it
    // succeeded.
    DeleteObject(maskBitmap);
    DeleteObject(colourBitmap);
    if (!device->cursor)
        return false;
    SetCursor(device->cursor);
    if (device->window)
        SetClassLongPtrW(device->window, GCLP_HCURSOR, LONG_PTR(device->cursor));
    return true;
}

DdiResult Dx9DevSetCursor(IDx9::DxDevice * device, const DdiCmdSetCursor * command) {
    if (!device || !(device->adapter.caps & IDx9::DX_CAP_HAL))
        return DDI_FAILED;
    // Texture and hot spot are kept in the device because Dx9DevBuildCursor reads them from there;
    // they stay stored even when building fails.
    device->cursorTexture = command->textureId;
    device->cursorHotX = command->hotX;
    device->cursorHotY = command->hotY;
    // A cursor the system would not make is not reported as set.
    return Dx9DevBuildCursor(device) ? DDI_OK : DDI_FAILED;
}

DdiResult Dx9DevDestroyWindow(IDx9::DxDevice * device) {
    if (device && device->window) {
        // DestroyWindow sends WM_DESTROY before it returns, and OnDestroy then clears
        // `device->window`; the assertion checks that this happened.
        DestroyWindow(device->window);
        ASSERTMSG(!device->window, "Game window survived its destruction");
    }
    return DDI_OK;
}

// Without a device the caller gets a null window and still DDI_OK; only missing Direct3D is an
// error.
DdiResult Dx9DevGetWindow(IDx9::DxDevice * device, const DdiCmdGetWindow * command) {
    if (!Dx9BindGet())
        return DDI_NO_D3D;
    *command->window = device ? device->window : nullptr;
    return DDI_OK;
}

DdiResult Dx9DevImeControl(IDx9::DxDevice * device, const DdiCmdImeControl * command) {
    // With no window there is no input method to control, so the command is dropped and still
    // reported as done.
    if (!device || !device->window)
        return DDI_OK;
    HWND window = device->window;
    switch (command->operation) {
    case 0: ImeDisable(window); break;
    case 1: ImeEnable(window); break;
    case 2: ImeCloseCandidate(command->list); break;
    case 3: ImeSelectCandidate(command->list, command->index); break;
    case 4: ImeSelectCandidatePage(command->list, command->index); break;
    case 5: ImeCancelComposition(); break;
    case 6: ImeCompleteComposition(); break;
    default: FATAL("Unknown input-method operation");
    }
    return DDI_OK;
}
