#include "Os/OsPatch.h"
#include "Base/rtl/EdError.h"

#include <windows.h>

namespace IOsPatchLock {

constexpr char MUTEX_NAME[] = "TLR-Mutex-OsPatch";
constexpr DWORD RECREATE_MS = 100;

HANDLE s_mutex;

} // namespace IOsPatchLock

void OsPatchLock() {
    using namespace IOsPatchLock;
    if (s_mutex)
        return;
    s_mutex = CreateMutexA(nullptr, TRUE, MUTEX_NAME);
    ASSERT(s_mutex);
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return;
    DWORD wait = WaitForSingleObject(s_mutex, INFINITE);
    if (wait == WAIT_OBJECT_0)
        return;
    ASSERT(wait == WAIT_ABANDONED);
    // The previous owner died holding it: start over with a mutex of our own. The wait made this
    // thread the owner, and closing the handle alone would keep it owned for every other holder.
    ReleaseMutex(s_mutex);
    CloseHandle(s_mutex);
    for (;;) {
        Sleep(RECREATE_MS);
        s_mutex = CreateMutexA(nullptr, TRUE, MUTEX_NAME);
        ASSERT(s_mutex);
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return;
        CloseHandle(s_mutex);
    }
}

void OsPatchUnlock() {
    using namespace IOsPatchLock;
    ASSERT(s_mutex);
    BOOL released = ReleaseMutex(s_mutex);
    ASSERT(released);
    CloseHandle(s_mutex);
    s_mutex = nullptr;
}
