#include "Os/OsCrash.h"
#include "Base/rtl/EdError.h"
#include "Os/OsMemory.h"
#include "Os/Win32/OsWin32Crash.h"

#include <windows.h>

#include <utility>

static_assert(sizeof(CONTEXT) <= sizeof(OsCrashContext::storage));
static_assert(alignof(CONTEXT) <= alignof(OsCrashContext));
static_assert(OS_CRASH_ACCESS_VIOLATION == EXCEPTION_ACCESS_VIOLATION);
static_assert(OS_CRASH_BREAKPOINT == EXCEPTION_BREAKPOINT);
static_assert(OS_CRASH_STACK_OVERFLOW == EXCEPTION_STACK_OVERFLOW);
static_assert(OS_CRASH_CONTINUE_EXECUTION == EXCEPTION_CONTINUE_EXECUTION);
static_assert(OS_CRASH_EXECUTE_HANDLER == EXCEPTION_EXECUTE_HANDLER);

namespace IOsCrash {

CONTEXT * Native(OsCrashContext * context) {
    return reinterpret_cast<CONTEXT *>(context->storage);
}

const CONTEXT * Native(const OsCrashContext * context) {
    return reinterpret_cast<const CONTEXT *>(context->storage);
}

// The routine a deadlocked thread is sent into: it faults at once, again and again.
volatile uintptr_t s_nowhere = 0;
constexpr uintptr_t FAULT_ROUTINE_BYTES = 64;

__attribute__((noinline)) void Fault() {
    for (;;)
        *reinterpret_cast<volatile int *>(s_nowhere) = 0;
}

bool InFaultRoutine(const void * address) {
    auto at = reinterpret_cast<uintptr_t>(address);
    auto start = reinterpret_cast<uintptr_t>(&Fault);
    return at >= start && at < start + FAULT_ROUTINE_BYTES;
}

LONG WINAPI Filter(EXCEPTION_POINTERS * pointers) {
    int answer = EdReportException(pointers);
    if (InFaultRoutine(pointers->ExceptionRecord->ExceptionAddress))
        OsExitProcessNow(1);
    return answer;
}

// Every processor exception nobody handles ends in the crash reporter.
const struct FilterInstaller {
    FilterInstaller() { SetUnhandledExceptionFilter(Filter); }
} s_filterInstaller;

// Calls the procedure with its stack pointer at `top` (16-byte aligned) and comes back to the
// caller's stack. Only registers are used while the stack pointer moves.
__attribute__((noinline)) void CallWithStack(void * top, void (*procedure)(void *), void * argument) {
#if defined(__x86_64__)
    asm volatile("mov %%rsp, %%rbx\n\t"
                 "mov %0, %%rsp\n\t"
                 "sub $32, %%rsp\n\t"  // the callee's register spill area
                 "mov %2, %%rcx\n\t"
                 "call *%1\n\t"
                 "mov %%rbx, %%rsp"
                 :
                 : "r"(top), "r"(procedure), "r"(argument)
                 : "rax", "rbx", "rcx", "rdx", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4",
                   "xmm5", "memory", "cc");
#else
    // The argument goes where the callee looks for it; the new stack is not in use yet.
    void ** slot = static_cast<void **>(top) - 4;
    slot[0] = argument;
    asm volatile("mov %%esp, %%ebx\n\t"
                 "mov %0, %%esp\n\t"
                 "call *%1\n\t"
                 "mov %%ebx, %%esp"
                 :
                 : "S"(slot), "D"(procedure)
                 : "eax", "ebx", "ecx", "edx", "memory", "cc");
#endif
}

} // namespace IOsCrash

__attribute__((noinline)) void OsCrashCaptureCallerContext(OsCrashContext * context) {
    CONTEXT * c = IOsCrash::Native(context);
    ZeroMemory(c, sizeof(*c));
#if defined(__x86_64__)
    // Taken here, then unwound one frame into the caller.
    RtlCaptureContext(c);
    DWORD64 imageBase = 0;
    if (PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(c->Rip, &imageBase, nullptr)) {
        void * handlerData = nullptr;
        DWORD64 establisher = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, c->Rip, entry, c, &handlerData, &establisher, nullptr);
    } else {
        c->Rip = *reinterpret_cast<DWORD64 *>(c->Rsp);
        c->Rsp += 8;
    }
#else
    RtlCaptureContext(c);
    // This function keeps a frame pointer: the caller's registers are one frame up.
    auto ** frame = static_cast<void **>(__builtin_frame_address(0));
    c->Ebp = DWORD(uintptr_t(frame[0]));
    c->Eip = DWORD(uintptr_t(frame[1]));
    c->Esp = DWORD(uintptr_t(frame + 2));
#endif
}

void OsCrashGetRegisters(const OsCrashContext * context, OsCrashRegisters * r) {
    const CONTEXT * c = IOsCrash::Native(context);
    *r = {};
#if defined(__x86_64__)
    r->ax = c->Rax, r->bx = c->Rbx, r->cx = c->Rcx, r->dx = c->Rdx, r->si = c->Rsi, r->di = c->Rdi;
    const DWORD64 high[8] = {c->R8, c->R9, c->R10, c->R11, c->R12, c->R13, c->R14, c->R15};
    for (int i = 0; i < 8; ++i)
        r->r[i] = high[i];
    r->ip = c->Rip, r->sp = c->Rsp, r->bp = c->Rbp;
#else
    r->ax = c->Eax, r->bx = c->Ebx, r->cx = c->Ecx, r->dx = c->Edx, r->si = c->Esi, r->di = c->Edi;
    r->ip = c->Eip, r->sp = c->Esp, r->bp = c->Ebp;
#endif
    r->cs = c->SegCs, r->ss = c->SegSs, r->ds = c->SegDs, r->es = c->SegEs, r->fs = c->SegFs, r->gs = c->SegGs;
    r->flags = c->EFlags;
}

void OsCrashGetException(EXCEPTION_POINTERS * pointers, OsCrashException * exception, OsCrashContext * context) {
    const EXCEPTION_RECORD * record = pointers->ExceptionRecord;
    *exception = {};
    exception->code = record->ExceptionCode;
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        exception->accessWrite = record->ExceptionInformation[0] != 0;
        exception->accessAddress = record->ExceptionInformation[1];
    }
    *IOsCrash::Native(context) = *pointers->ContextRecord;
}

uint32_t OsCrashGetCode(const EXCEPTION_POINTERS * pointers) {
    return pointers->ExceptionRecord->ExceptionCode;
}

void OsCrashSkipBreakpoint(EXCEPTION_POINTERS * pointers) {
#if defined(__x86_64__)
    pointers->ContextRecord->Rip += 1;
#else
    pointers->ContextRecord->Eip += 1;
#endif
}

void * OsCrashCurrentThread() {
    return GetCurrentThread();
}

uint32_t OsCrashCurrentThreadId() {
    return GetCurrentThreadId();
}

bool OsCrashSuspendThread(void * thread) {
    return SuspendThread(thread) != DWORD(-1);
}

void OsCrashResumeThread(void * thread) {
    ResumeThread(thread);
}

bool OsCrashGetThreadContext(void * thread, OsCrashContext * context) {
    CONTEXT * c = IOsCrash::Native(context);
    ZeroMemory(c, sizeof(*c));
    c->ContextFlags = CONTEXT_FULL;
    return GetThreadContext(thread, c) != 0;
}

void OsCrashRedirectToFault(void * thread) {
    if (SuspendThread(thread) == DWORD(-1))
        return;
    CONTEXT c{};
    c.ContextFlags = CONTEXT_CONTROL;
    if (GetThreadContext(thread, &c)) {
#if defined(__x86_64__)
        c.Rip = reinterpret_cast<DWORD64>(&IOsCrash::Fault);
#else
        c.Eip = reinterpret_cast<DWORD>(&IOsCrash::Fault);
#endif
        SetThreadContext(thread, &c);
    }
    ResumeThread(thread);
}

void OsCrashSleep(uint32_t ms) {
    Sleep(ms);
}

bool OsCrashReadMemory(void * destination, uintptr_t address, size_t size) {
    SIZE_T read = 0;
    return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void *>(address), destination, size, &read) &&
           read == size;
}

void * OsCrashAllocPages(size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void OsCrashFreePages(void * pages) {
    if (pages)
        VirtualFree(pages, 0, MEM_RELEASE);
}

// GCC 12 takes the TEB read inside NtCurrentTeb for an out-of-bounds access.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
namespace IOsCrash {

NT_TIB * Tib() {
    return reinterpret_cast<NT_TIB *>(NtCurrentTeb());
}

// The stack that a report on a fresh stack left, and its thread (one report runs at a time).
struct LeftStack {
    DWORD thread = 0;
    void * base = nullptr;
    void * limit = nullptr;
};
LeftStack s_left;

CLeftStackBounds::CLeftStackBounds() {
    if (!s_left.thread || s_left.thread != GetCurrentThreadId())
        return;
    NT_TIB * tib = Tib();
    m_base = std::exchange(tib->StackBase, s_left.base);
    m_limit = std::exchange(tib->StackLimit, s_left.limit);
}

CLeftStackBounds::~CLeftStackBounds() {
    if (!m_base)
        return;
    NT_TIB * tib = Tib();
    tib->StackBase = m_base;
    tib->StackLimit = m_limit;
}

} // namespace IOsCrash

// Little more than the page allocation runs on the caller's stack, which may be all but used up.
// The thread's recorded stack bounds follow the move, so that the system's checks of the stack
// accept the fresh one.
void OsCrashRunOnFreshStack(size_t stackSize, void (*procedure)(void *), void * argument) {
    void * pages = OsCrashAllocPages(stackSize);
    if (!pages) {
        procedure(argument);
        return;
    }
    void * top = static_cast<uint8_t *>(pages) + (stackSize & ~size_t(15));
    NT_TIB * tib = IOsCrash::Tib();
    void * base = tib->StackBase;
    void * limit = tib->StackLimit;
    IOsCrash::s_left = {GetCurrentThreadId(), base, limit};
    tib->StackBase = top;
    tib->StackLimit = pages;
    IOsCrash::CallWithStack(top, procedure, argument);
    tib->StackBase = base;
    tib->StackLimit = limit;
    IOsCrash::s_left = {};
    OsCrashFreePages(pages);
}
#pragma GCC diagnostic pop
