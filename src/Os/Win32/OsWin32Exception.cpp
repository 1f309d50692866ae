/*
 * Decides how breakpoint exceptions are answered and restores the stack's guard pages after an
 * overflow, so that a later overflow can be caught again. The guard position is computed by a
 * function free of system calls, which OsResetStackGuard feeds with the live stack's values.
 * Development builds add ways to run the breakpoint filter on a made-up record or around a real
 * procedure.
 */
#include "Os/OsException.h"
#include "Os/OsCrash.h"
#include "Os/OsStr.h"

#include <windows.h>

namespace IOsException {

constexpr uint8_t INT3 = 0xCC;
constexpr uint8_t RET = 0xC3;

// Returns 0 when the system has no such setting or the query fails; OsStackGuardBlock then uses
// its minimum of two pages.
size_t StackGuarantee() {
    if (OsIsWin9x())
        return 0;
    using GuaranteeFn = BOOL(WINAPI *)(PULONG);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadStackGuarantee") : nullptr;
    ULONG guarantee = 0;  // 0 asks for the current value
    if (!found || !reinterpret_cast<GuaranteeFn>(reinterpret_cast<void *>(found))(&guarantee))
        return 0;
    return guarantee;
}

} // namespace IOsException

int OsBreakpointFilter(EXCEPTION_POINTERS * pointers) {
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT)
        return EXCEPTION_EXECUTE_HANDLER;
    // The bytes CC C3 or CC CC at the address send the exception to the handler. Other bytes, such
    // as CC 90, or unreadable memory have the breakpoint skipped and execution resumed.
    uint8_t bytes[2] = {};
    auto address = reinterpret_cast<uintptr_t>(pointers->ExceptionRecord->ExceptionAddress);
    if (OsCrashReadMemory(bytes, address, sizeof(bytes)) && bytes[0] == IOsException::INT3 &&
        (bytes[1] == IOsException::RET || bytes[1] == IOsException::INT3))
        return EXCEPTION_EXECUTE_HANDLER;
    OsCrashSkipBreakpoint(pointers);
    return EXCEPTION_CONTINUE_EXECUTION;
}

bool OsStackGuardBlock(uintptr_t position, uintptr_t allocationBase, size_t pageSize, size_t guarantee,
                       uintptr_t * start, size_t * size) {
    // The guarantee is rounded up to whole pages and one page is added: with 4096-byte pages, 5000
    // becomes 8192 + 4096 = 12288. A guarantee of 0 gives 8192.
    size_t block = guarantee ? (guarantee + pageSize - 1) / pageSize * pageSize + pageSize : 0;
    if (block < 2 * pageSize)
        block = 2 * pageSize;
    // The mask needs a page size that is a power of two. Position 0x12F7A4 with a block of 0x2000
    // gives page 0x12F000 and start 0x12D000. The first test prevents wrap-around below zero, the
    // second keeps the lowest page of the allocation out of the block.
    uintptr_t page = position & ~uintptr_t(pageSize - 1);
    if (page < block || page - block < allocationBase + pageSize)
        return false;
    *start = page - block;
    *size = block;
    return true;
}

bool OsResetStackGuard(uint32_t exceptionCode) {
    if (exceptionCode != EXCEPTION_STACK_OVERFLOW)
        return false;
    // The address of this local marks the current stack depth, and the guard goes below its page.
    // So this has to run on the thread that overflowed, after its stack has been unwound.
    volatile char here = 0;
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(const_cast<char *>(&here), &region, sizeof(region)))
        return false;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    uintptr_t start = 0;
    size_t size = 0;
    if (!OsStackGuardBlock(reinterpret_cast<uintptr_t>(&here), reinterpret_cast<uintptr_t>(region.AllocationBase),
                           system.dwPageSize, IOsException::StackGuarantee(), &start, &size))
        return false;
    void * block = reinterpret_cast<void *>(start);
    DWORD previous = 0;
    // Protection can be changed only on committed pages, so the commit comes first.
    return VirtualAlloc(block, size, MEM_COMMIT, PAGE_READWRITE) &&
           VirtualProtect(block, size, PAGE_GUARD | PAGE_READWRITE, &previous);
}

#ifdef OV_DEV
int OsBreakpointFilterForTest(uint32_t code, const void * address, uintptr_t * ip) {
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    record.ExceptionAddress = const_cast<void *>(address);
    CONTEXT context{};
#if defined(__x86_64__)
    context.Rip = reinterpret_cast<DWORD64>(address);
#else
    context.Eip = reinterpret_cast<DWORD>(address);
#endif
    EXCEPTION_POINTERS pointers{&record, &context};
    // The context starts at the breakpoint address, so comparing ip with it afterwards shows
    // whether the filter moved on.
    int answer = OsBreakpointFilter(&pointers);
#if defined(__x86_64__)
    *ip = uintptr_t(context.Rip);
#else
    *ip = uintptr_t(context.Eip);
#endif
    return answer;
}

namespace IOsException {
// A vectored handler can only continue execution or pass the exception on, so the filter's wish to
// run a handler becomes a continued search.
LONG CALLBACK FirstChance(EXCEPTION_POINTERS * pointers) {
    if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_BREAKPOINT &&
        OsBreakpointFilter(pointers) == EXCEPTION_CONTINUE_EXECUTION)
        return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
}
} // namespace IOsException

void OsRunWithBreakpointFilterForTest(void (*procedure)()) {
    void * handler = AddVectoredExceptionHandler(1, IOsException::FirstChance);
    procedure();
    RemoveVectoredExceptionHandler(handler);
}
#endif
