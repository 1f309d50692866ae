/*
 * Prints one thread's part of a report from a saved context: registers, on request the memory they
 * point to, the code around the instruction pointer, the trace and the top of the stack.
 * EdReportThread extracts the registers once and bases its dumps on them, while EdReportTrace
 * walks the stack from the context itself and can be called alone.
 */
#include "Base/rtl/EdReport.h"

namespace IEdThread {

constexpr unsigned MAX_FRAMES = 100;
// The code dump starts 32 bytes before the instruction pointer and is 96 bytes long, so 64 bytes
// lie from the pointer onwards: for 0x1000 it covers 0xFE0 to 0x103F.
constexpr size_t CODE_BEFORE = 32;
constexpr size_t CODE_BYTES = 96;
constexpr size_t STACK_BYTES = 1024;

// Addresses in trace lines take the width of the build's pointers.
#if defined(__x86_64__)
#define ED_ADDR "%016llx"
using Addr = unsigned long long;
#else
// This is a string literal so that the trace format can join it with its neighbours. Addr must
// match the conversion, since a variadic call does not convert its arguments to what the format
// expects.
#define ED_ADDR "%08x"
using Addr = unsigned int;
#endif

void Registers(EdReport * report, const OsCrashRegisters & r) {
#if defined(__x86_64__)
    // The array starts at r8, so r.r[0] prints as r8 and r.r[7] as r15.
    EdReportPrintf(report,
                   "rax=%016llx rbx=%016llx rcx=%016llx rdx=%016llx rsi=%016llx rdi=%016llx\r\n"
                   "r8=%016llx r9=%016llx r10=%016llx r11=%016llx\r\n"
                   "r12=%016llx r13=%016llx r14=%016llx r15=%016llx\r\n"
                   "rip=%016llx rsp=%016llx rbp=%016llx\r\n",
                   Addr(r.ax), Addr(r.bx), Addr(r.cx), Addr(r.dx), Addr(r.si), Addr(r.di), Addr(r.r[0]),
                   Addr(r.r[1]), Addr(r.r[2]), Addr(r.r[3]), Addr(r.r[4]), Addr(r.r[5]), Addr(r.r[6]),
                   Addr(r.r[7]), Addr(r.ip), Addr(r.sp), Addr(r.bp));
#else
    EdReportPrintf(report,
                   "eax=%08x ebx=%08x ecx=%08x edx=%08x esi=%08x edi=%08x\r\n"
                   "eip=%08x esp=%08x ebp=%08x\r\n",
                   Addr(r.ax), Addr(r.bx), Addr(r.cx), Addr(r.dx), Addr(r.si), Addr(r.di), Addr(r.ip),
                   Addr(r.sp), Addr(r.bp));
#endif
    EdReportPrintf(report, "cs=%04x ss=%04x ds=%04x es=%04x fs=%04x gs=%04x efl=%08x\r\n\r\n", r.cs, r.ss, r.ds,
                   r.es, r.fs, r.gs, r.flags);
}

void RegisterMemory(EdReport * report, const OsCrashRegisters & r) {
#if defined(__x86_64__)
    const char * names[] = {"rax", "rbx", "rcx", "rdx", "rsi", "rdi"};
#else
    const char * names[] = {"eax", "ebx", "ecx", "edx", "esi", "edi"};
#endif
    // One index pairs this array with names, so both must keep the same order.
    const uintptr_t values[] = {r.ax, r.bx, r.cx, r.dx, r.si, r.di};
    for (unsigned i = 0; i < 6; ++i)
        EdReportRegisterMemory(report, names[i], values[i]);
}

} // namespace IEdThread

void EdReportThread(EdReport * report, OsCrashSymbols * symbols, void * thread, const wchar_t name[],
                    const OsCrashContext * context, bool withRegisterMemory) {
    OsCrashRegisters r{};
    OsCrashGetRegisters(context, &r);
    char name8[3 * 16 + 1];
    EdToReportText(name8, sizeof(name8), name);
    // The name runs straight into "Thread", so a caller who wants a gap must end the name with a
    // space. The thread value is cut to its low 32 bits for printing.
    EdReportPrintf(report, "*--> %sThread %#x <--*\r\n", name8, unsigned(uintptr_t(thread)));
    IEdThread::Registers(report, r);
    if (withRegisterMemory)
        IEdThread::RegisterMemory(report, r);
    EdReportPrintf(report, "\r\n");
    EdReportHeader(report, "Code");
    EdReportHexBytes(report, r.ip - IEdThread::CODE_BEFORE, IEdThread::CODE_BYTES);
    EdReportPrintf(report, "\r\n");
    EdReportTrace(report, symbols, thread, context);
    EdReportHeader(report, "Stack");
    EdReportHexDwords(report, r.sp, IEdThread::STACK_BYTES);
    EdReportPrintf(report, "\r\n");
}

void EdReportTrace(EdReport * report, OsCrashSymbols * symbols, void * thread, const OsCrashContext * context) {
    using IEdThread::Addr;
    EdReportHeader(report, "Trace");
    OsCrashFrame frames[IEdThread::MAX_FRAMES];
    // The limit matches the local array; deeper frames are left out of the trace. A count of 0
    // leaves just the header and a blank line.
    unsigned count = OsCrashWalkStack(symbols, thread, context, frames, IEdThread::MAX_FRAMES);
    for (unsigned i = 0; i < count; ++i) {
        const OsCrashFrame & f = frames[i];
        EdReportPrintf(report, "Pc:" ED_ADDR " Fr:" ED_ADDR " Rt:" ED_ADDR " Arg:" ED_ADDR " " ED_ADDR " " ED_ADDR
                               " " ED_ADDR " \r\n",
                       Addr(f.pc), Addr(f.frame), Addr(f.returnAddress), Addr(f.args[0]), Addr(f.args[1]),
                       Addr(f.args[2]), Addr(f.args[3]));
    }
    EdReportPrintf(report, "\r\n");
}
