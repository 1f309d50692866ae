// A call guarded against processor exceptions. A vectored handler sends a faulting thread
// that is inside a guard to a landing routine on its own stack, which jumps back to the guard.
#include "Os/OsGuard.h"

#include <windows.h>

namespace IOsGuard {
struct Frame {
    void * jump[5];  // of __builtin_setjmp
};

// The innermost guard of each thread. A slot of the system's own, because the handler
// must not allocate (the fault may have happened inside the heap).
DWORD Slot() {
    static const DWORD s_slot = TlsAlloc();
    return s_slot;
}

[[noreturn]] void Land() {
    __builtin_longjmp(static_cast<Frame *>(TlsGetValue(Slot()))->jump, 1);
}

LONG CALLBACK Handler(EXCEPTION_POINTERS * pointers) {
    // Faults only (severity "error"); informational exceptions have handlers of their own.
    if ((pointers->ExceptionRecord->ExceptionCode >> 30) != 3 || !TlsGetValue(Slot()))
        return EXCEPTION_CONTINUE_SEARCH;
    CONTEXT * context = pointers->ContextRecord;
    // Below the faulting frame, aligned as after a call.
#if defined(__x86_64__)
    context->Rsp = ((context->Rsp - 512) & ~DWORD64(15)) - 8;
    context->Rip = reinterpret_cast<DWORD64>(&Land);
#else
    context->Esp = ((context->Esp - 512) & ~DWORD(15)) - 4;
    context->Eip = reinterpret_cast<DWORD>(&Land);
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}
} // namespace IOsGuard

bool OsCallGuarded(void (*procedure)(void * argument), void * argument) {
    static PVOID s_handler = AddVectoredExceptionHandler(1, IOsGuard::Handler);
    (void)s_handler;
    const DWORD slot = IOsGuard::Slot();
    void * outer = TlsGetValue(slot);
    IOsGuard::Frame frame;
    if (__builtin_setjmp(frame.jump)) {
        TlsSetValue(slot, outer);
        return false;
    }
    TlsSetValue(slot, &frame);
    procedure(argument);
    TlsSetValue(slot, outer);
    return true;
}
