#include "Os/OsInstance.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

#include <windows.h>

#include <cstring>

namespace IOsInstance {

constexpr char MUTEX_PREFIX[] = "TLR-Mutex-Window-";
constexpr char CLASS_PREFIX[] = "Tallomer";
constexpr size_t NAME_BYTES = 256;  // 255 and the terminator
constexpr DWORD STEP_MS = 250;
constexpr DWORD WAIT_MS = 60000;

DWORD s_waitMs = WAIT_MS;

struct Search {
    const char * title;
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM parameter) {
    auto * search = reinterpret_cast<Search *>(parameter);
    char name[NAME_BYTES] = {};
    if (!GetClassNameA(window, name, sizeof(name)) ||
        std::strncmp(name, CLASS_PREFIX, sizeof(CLASS_PREFIX) - 1) != 0)
        return TRUE;
    char text[NAME_BYTES] = {};
    GetWindowTextA(window, text, sizeof(text));
    if (std::strcmp(text, search->title) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

// Brings the other instance's window (or its last active pop-up) to the front.
bool ActivateWindow(const char title[]) {
    Search search{title, nullptr};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return false;
    HWND window = GetLastActivePopup(search.found);
    if (!window)
        window = search.found;
    if (IsWindowVisible(window)) {
        SetForegroundWindow(window);
        ShowWindow(window, SW_SHOW);
    }
    return true;
}

} // namespace IOsInstance

bool OsActivateExistingInstance(const char title[], uint32_t * notFound) {
    using namespace IOsInstance;
    ASSERT(title && notFound);
    *notFound = 0;
    char name[NAME_BYTES];
    StrPrintfA(name, sizeof(name), "%s%s", MUTEX_PREFIX, title);
    // The default security descriptor: other users' sessions cannot take or hold the name.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    DWORD error = GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS)
        return false;  // the handle stays open for the life of the process
    if (!mutex) {
        LogPrintA(2, "CreateMutexA() failed with GetLastError() %lx", error);
        mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
        if (!mutex) {
            LogPrintA(2, "OpenMutexA() failed with GetLastError() %lx", GetLastError());
            *notFound = 1;
            return true;
        }
    }
    // Said before the wait: a copy without a window yet holds this one up for the whole time.
    LogPrintA(LOG_LEVEL_ERROR, "Another copy of the program is running: waiting up to %lu s for its window",
              s_waitMs / 1000);
    DWORD start = GetTickCount();
    do {
        if (ActivateWindow(title)) {
            CloseHandle(mutex);
            return true;
        }
        DWORD wait = WaitForSingleObject(mutex, STEP_MS);
        if (wait == WAIT_ABANDONED || wait == WAIT_OBJECT_0)
            return false;  // the other instance is gone: this one owns the mutex now
        if (wait == WAIT_FAILED)
            Sleep(STEP_MS);
    } while (GetTickCount() - start < s_waitMs);
    CloseHandle(mutex);
    *notFound = 1;
    return true;
}

#ifdef OV_DEV
void OsInstanceSetWaitForTest(uint32_t ms) {
    IOsInstance::s_waitMs = ms;
}
#endif
