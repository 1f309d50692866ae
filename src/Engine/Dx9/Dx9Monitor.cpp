// Monitor services: the system's multiple-monitor calls when it has all of them, otherwise one
// monitor covering the screen.
#include "Engine/Dx9/Dx9Int.h"

#include <windows.h>

#include <cstring>

namespace IDx9Monitor {

// The one monitor of a system without the multiple-monitor calls.
HMONITOR const ONLY_MONITOR = reinterpret_cast<HMONITOR>(uintptr_t(0x12340042));

// The table is all or nothing: after MonBind either every pointer is set or every one is null, so
// each service tests only the pointer it calls.
struct Calls {
    int(WINAPI * getSystemMetrics)(int);
    HMONITOR(WINAPI * fromWindow)(HWND, DWORD);
    HMONITOR(WINAPI * fromRect)(LPCRECT, DWORD);
    HMONITOR(WINAPI * fromPoint)(POINT, DWORD);
    BOOL(WINAPI * enumMonitors)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
    BOOL(WINAPI * getInfo)(HMONITOR, LPMONITORINFO);
};

Calls s_calls;
bool  s_bound;
bool  s_forceFallback;

// GetProcAddress gives null for a name the module does not export; that null is stored as it is
// and judged in MonBind.
template <class Proc>
void Find(HMODULE user, const char name[], Proc * proc) {
    *proc = reinterpret_cast<Proc>(reinterpret_cast<void *>(GetProcAddress(user, name)));
}

RECT Screen() {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Only MONITOR_DEFAULTTONULL needs the overlap test, since with one monitor any other default
// gives the same answer. Edges that merely touch do not overlap: on a screen 1024 wide, a
// rectangle starting at x = 1024 gives null.
HMONITOR FromRectFallback(const RECT & rect, DWORD flags) {
    if (flags != MONITOR_DEFAULTTONULL)
        return ONLY_MONITOR;
    const RECT screen = Screen();
    RECT overlap{};
    return IntersectRect(&overlap, &rect, &screen) ? ONLY_MONITOR : nullptr;
}

} // namespace IDx9Monitor

void MonBind() {
    using namespace IDx9Monitor;
    if (s_bound)
        return;
    // Set before the lookup, so a system without the calls is asked only once and keeps the
    // fallback.
    s_bound = true;
    HMODULE user = GetModuleHandleA("USER32");
    if (user && !s_forceFallback) {
        Find(user, "GetSystemMetrics", &s_calls.getSystemMetrics);
        Find(user, "MonitorFromWindow", &s_calls.fromWindow);
        Find(user, "MonitorFromRect", &s_calls.fromRect);
        Find(user, "MonitorFromPoint", &s_calls.fromPoint);
        Find(user, "EnumDisplayMonitors", &s_calls.enumMonitors);
        Find(user, "GetMonitorInfoA", &s_calls.getInfo);
    }
    // One missing call drops them all; otherwise a handle from the system could reach a fallback
    // that knows only ONLY_MONITOR.
    if (!s_calls.getSystemMetrics || !s_calls.fromWindow || !s_calls.fromRect || !s_calls.fromPoint ||
        !s_calls.enumMonitors || !s_calls.getInfo)
        s_calls = {};
}

int MonGetSystemMetrics(int index) {
    using namespace IDx9Monitor;
    MonBind();
    if (s_calls.getSystemMetrics)
        return s_calls.getSystemMetrics(index);
    // With one monitor the virtual screen is the primary screen with its origin at 0, 0. The other
    // indices mean the same on either kind of system and are passed on.
    switch (index) {
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
        return 0;
    case SM_CXVIRTUALSCREEN:
        return GetSystemMetrics(SM_CXSCREEN);
    case SM_CYVIRTUALSCREEN:
        return GetSystemMetrics(SM_CYSCREEN);
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT:
        return 1;
    default:
        return GetSystemMetrics(index);
    }
}

HMONITOR MonFromRect(const RECT * rect, uint32_t flags) {
    using namespace IDx9Monitor;
    MonBind();
    if (s_calls.fromRect)
        return s_calls.fromRect(rect, flags);
    return FromRectFallback(*rect, flags);
}

HMONITOR MonFromWindow(HWND window, uint32_t flags) {
    using namespace IDx9Monitor;
    MonBind();
    if (s_calls.fromWindow)
        return s_calls.fromWindow(window, flags);
    if (flags != MONITOR_DEFAULTTONULL)
        return ONLY_MONITOR;
    // A minimised window is judged by where it will be restored to.
    RECT rect{};
    WINDOWPLACEMENT placement{sizeof(placement), 0, 0, {}, {}, {}};
    // If the placement cannot be read, the current rectangle is used. Should that fail too, the
    // rectangle stays empty, overlaps nothing and the result is null.
    if (IsIconic(window) && GetWindowPlacement(window, &placement))
        rect = placement.rcNormalPosition;
    else
        GetWindowRect(window, &rect);
    return FromRectFallback(rect, flags);
}

bool MonGetInfo(HMONITOR monitor, MONITORINFO * info) {
    using namespace IDx9Monitor;
    MonBind();
    if (s_calls.getInfo)
        return s_calls.getInfo(monitor, info);
    // cbSize is filled in by the caller and tells which structure it passed, so it must be set
    // before the call.
    if (monitor != ONLY_MONITOR || info->cbSize < sizeof(MONITORINFO))
        return false;
    info->rcMonitor = Screen();
    // Without a work area the whole screen counts as usable.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &info->rcWork, 0))
        info->rcWork = info->rcMonitor;
    info->dwFlags = MONITORINFOF_PRIMARY;
    // szDevice exists only in the larger structure, so the name is written only when cbSize covers
    // it.
    if (info->cbSize >= sizeof(MONITORINFOEXA))
        std::strcpy(reinterpret_cast<MONITORINFOEXA *>(info)->szDevice, "DISPLAY");
    return true;
}

#ifdef OV_DEV
// Dropping the binding as well makes the next service call bind again under the new setting.
void Dx9MonTestForceFallback(bool on) {
    IDx9Monitor::s_forceFallback = on;
    IDx9Monitor::s_bound = false;
    IDx9Monitor::s_calls = {};
}
#endif
