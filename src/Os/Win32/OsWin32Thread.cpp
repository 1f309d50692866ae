/*
 * Wraps Windows threads, events, waits and the last error behind plain handles. A thread is
 * created suspended, so its creator can set a priority before OsThreadResume lets it run. Its
 * start data passes through a heap block that the new thread frees. Handles stay open until
 * OsHandleClose.
 */
#include "Os/OsThread.h"

#include "Base/rtl/Mem.h"

#include <windows.h>
#include <objbase.h>
#include <process.h>

#include <initializer_list>

namespace IOsThread {
// Carries the caller's function and argument through the single pointer that _beginthreadex passes
// on.
struct Start {
    uint32_t (*proc)(void * param);
    void * param;
};

unsigned __stdcall Trampoline(void * arg) {
    Start start = *static_cast<Start *>(arg);
    // The copy above lets the block go before proc runs, so it is freed even if proc ends the
    // thread itself.
    FREE(arg);
    return start.proc(start.param);
}
} // namespace IOsThread

// Returns null on failure. Once creation succeeds the start block belongs to Trampoline; otherwise
// it is freed here.
OsHandle OsThreadCreateSuspended(uint32_t (*proc)(void * param), void * param, uint32_t * id) {
    auto start = static_cast<IOsThread::Start *>(ALLOC(sizeof(IOsThread::Start), 0));
    *start = {proc, param};
    unsigned threadId = 0;
    uintptr_t thread = _beginthreadex(nullptr, 0, IOsThread::Trampoline, start, CREATE_SUSPENDED, &threadId);
    if (id)
        *id = threadId;
    if (!thread) {
        // FREE may change the last error, so the code is kept for the caller.
        DWORD error = GetLastError();
        FREE(start);
        SetLastError(error);
    }
    return reinterpret_cast<OsHandle>(thread);
}

void OsThreadResume(OsHandle thread) {
    ResumeThread(thread);
}

void OsThreadSetPriorityHighest(OsHandle thread) {
    SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
}

void OsThreadSetPriorityAboveNormal(OsHandle thread) {
    SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
}

int32_t OsThreadGetPriority(OsHandle thread) {
    return GetThreadPriority(thread);
}

// COM already started on this thread also counts as success, and each success needs its own
// OsThreadComEnd.
bool OsThreadComBegin() {
    return SUCCEEDED(CoInitialize(nullptr));
}

void OsThreadComEnd() {
    CoUninitialize();
}

// False covers a failed wait as well as a timeout.
bool OsThreadWait(OsHandle thread, uint32_t timeLimitMs) {
    return WaitForSingleObject(thread, timeLimitMs) == WAIT_OBJECT_0;
}

void OsHandleClose(OsHandle handle) {
    CloseHandle(handle);
}

uint32_t OsThreadGetCurrentId() {
    return GetCurrentThreadId();
}

uint64_t OsThreadGetCpuMs() {
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user))
        return 0;
    const auto units = [](const FILETIME & t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // Kernel and user times of 156,250 units each make 312,500, which gives 31 ms.
    return (units(kernel) + units(user)) / 10000;  // 100-ns units
}

OsHandle OsEventCreate(bool manualReset, bool initiallySet) {
    return CreateEventW(nullptr, manualReset, initiallySet, nullptr);
}

void OsEventSet(OsHandle event) {
    SetEvent(event);
}

void OsEventReset(OsHandle event) {
    ResetEvent(event);
}

bool OsEventWait(OsHandle event, uint32_t timeLimitMs) {
    return WaitForSingleObject(event, timeLimitMs) == WAIT_OBJECT_0;
}

// Returns the index of the signalled handle, the lowest if several are. A failed wait also comes
// back as OS_WAIT_TIMEOUT.
uint32_t OsWaitAny(const OsHandle handles[], uint32_t count, uint32_t timeLimitMs) {
    DWORD result = WaitForMultipleObjects(count, handles, FALSE, timeLimitMs);
    if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count)
        return result - WAIT_OBJECT_0;
    return OS_WAIT_TIMEOUT;
}

void OsSleep(uint32_t ms) {
    Sleep(ms);
}

uint32_t OsGetLastError() {
    return GetLastError();
}

void OsSetLastError(uint32_t code) {
    SetLastError(code);
}

bool OsThreadDeadlockChordHeld() {
    for (int key : {int('D'), int('L'), VK_MENU, VK_SHIFT, VK_CONTROL}) {
        // The high bit means the key is down at this moment; all five must be.
        if (!(GetAsyncKeyState(key) & 0x8000))
            return false;
    }
    return true;
}
