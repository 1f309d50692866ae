/*
 * Turns a saved processor context into a list of stack frames with the help of ImageHlp.dll, which
 * is loaded when needed. Initialisation fills one static record with function pointers, the walk
 * calls through them, and cleanup ends the symbol session and unloads the library. Because the
 * record is shared, a second initialisation overwrites the first. After cleanup the pointers are
 * null, so a walk needs a new initialisation first.
 */
#include "Os/OsCrash.h"
#include "Os/OsLibrary.h"

#include <windows.h>
#include <dbghelp.h>

// The stack-walk functions of ImageHlp.dll, loaded per report. A function the library
// lacks is replaced by a stand-by that fails, so callers never test for absence.
struct OsCrashSymbols {
    HMODULE library;
    HANDLE process;  // null unless the library was initialised for it
    decltype(&SymSetOptions) symSetOptions;
    decltype(&SymInitialize) symInitialize;
    decltype(&SymCleanup) symCleanup;
    decltype(&StackWalk64) stackWalk64;
    decltype(&SymFunctionTableAccess64) functionTableAccess64;
    decltype(&SymGetModuleBase64) getModuleBase64;
#if !defined(__x86_64__)
    // Set when the library really exports StackWalk64. The pointer itself cannot tell, since it
    // holds a stand-by when the export is absent.
    bool has64;
    decltype(&StackWalk) stackWalk;
    decltype(&SymFunctionTableAccess) functionTableAccess;
    decltype(&SymGetModuleBase) getModuleBase;
#endif
};

namespace IOsCrashSymbols {

// One report at a time, and the reporter avoids the heap.
OsCrashSymbols s_symbols;

// The stand-bys report failure in the way their real counterparts do. With NoStackWalk64 bound,
// for example, the walk loop ends at its first test and yields 0 frames.
DWORD WINAPI NoSetOptions(DWORD) { return 0; }
BOOL WINAPI NoInitialize(HANDLE, PCSTR, BOOL) { return FALSE; }
BOOL WINAPI NoCleanup(HANDLE) { return FALSE; }
BOOL WINAPI NoStackWalk64(DWORD, HANDLE, HANDLE, LPSTACKFRAME64, PVOID, PREAD_PROCESS_MEMORY_ROUTINE64,
                          PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64,
                          PTRANSLATE_ADDRESS_ROUTINE64) {
    return FALSE;
}
PVOID WINAPI NoFunctionTableAccess64(HANDLE, DWORD64) { return nullptr; }
DWORD64 WINAPI NoGetModuleBase64(HANDLE, DWORD64) { return 0; }
#if !defined(__x86_64__)
BOOL WINAPI NoStackWalk(DWORD, HANDLE, HANDLE, LPSTACKFRAME, PVOID, PREAD_PROCESS_MEMORY_ROUTINE,
                        PFUNCTION_TABLE_ACCESS_ROUTINE, PGET_MODULE_BASE_ROUTINE, PTRANSLATE_ADDRESS_ROUTINE) {
    return FALSE;
}
PVOID WINAPI NoFunctionTableAccess(HANDLE, DWORD) { return nullptr; }
DWORD WINAPI NoGetModuleBase(HANDLE, DWORD) { return 0; }
#endif

// Function is deduced from both entry and standBy, so a stand-by whose signature differs from the
// field does not compile. The export name is not checked against the type, so name and field have
// to be matched by hand.
template <typename Function>
void Bind(HMODULE library, const char name[], Function & entry, Function standBy) {
    FARPROC found = library ? GetProcAddress(library, name) : nullptr;
    entry = found ? reinterpret_cast<Function>(reinterpret_cast<void *>(found)) : standBy;
}

#if defined(__x86_64__)
constexpr DWORD MACHINE = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr DWORD MACHINE = IMAGE_FILE_MACHINE_I386;

// The 32-bit walk, for libraries without the 64-bit one.
unsigned Walk32(OsCrashSymbols * s, HANDLE thread, CONTEXT * context, OsCrashFrame frames[], unsigned maxFrames) {
    // The three start addresses come from the saved registers, and flat mode marks them as plain
    // linear addresses. StackWalk then updates frame and context on each step, which is why both
    // live across the loop.
    STACKFRAME frame{};
    frame.AddrPC.Offset = context->Eip;
    frame.AddrFrame.Offset = context->Ebp;
    frame.AddrStack.Offset = context->Esp;
    frame.AddrPC.Mode = frame.AddrFrame.Mode = frame.AddrStack.Mode = AddrModeFlat;
    unsigned count = 0;
    while (count < maxFrames && s->stackWalk(MACHINE, GetCurrentProcess(), thread, &frame, context, nullptr,
                                             s->functionTableAccess, s->getModuleBase, nullptr)) {
        frames[count++] = {frame.AddrPC.Offset, frame.AddrFrame.Offset, frame.AddrReturn.Offset,
                           {frame.Params[0], frame.Params[1], frame.Params[2], frame.Params[3]}};
    }
    return count;
}
#endif

} // namespace IOsCrashSymbols

// Returns the static record even when the library or its initialisation failed; the stand-bys then
// make later walks return 0 frames. With beforeSuspending set, module data is loaded at once and a
// short trial walk is made, so that this work is done before the caller stops other threads.
OsCrashSymbols * OsCrashSymInitialize(bool beforeSuspending) {
    using namespace IOsCrashSymbols;
    OsCrashSymbols * s = &s_symbols;
    *s = {};
    s->library = OsLoadSystemLibrary(L"ImageHlp.dll");
    Bind(s->library, "SymSetOptions", s->symSetOptions, NoSetOptions);
    Bind(s->library, "SymInitialize", s->symInitialize, NoInitialize);
    Bind(s->library, "SymCleanup", s->symCleanup, NoCleanup);
    Bind(s->library, "StackWalk64", s->stackWalk64, NoStackWalk64);
    Bind(s->library, "SymFunctionTableAccess64", s->functionTableAccess64, NoFunctionTableAccess64);
    Bind(s->library, "SymGetModuleBase64", s->getModuleBase64, NoGetModuleBase64);
#if !defined(__x86_64__)
    // Without a library this is false, and the walk goes through Walk32 to NoStackWalk, which
    // gives no frames.
    s->has64 = s->library && GetProcAddress(s->library, "StackWalk64");
    Bind(s->library, "StackWalk", s->stackWalk, NoStackWalk);
    Bind(s->library, "SymFunctionTableAccess", s->functionTableAccess, NoFunctionTableAccess);
    Bind(s->library, "SymGetModuleBase", s->getModuleBase, NoGetModuleBase);
#endif
    // The walk needs the modules' unwind tables, not their debug symbols.
    s->symSetOptions(beforeSuspending ? 0 : SYMOPT_DEFERRED_LOADS);
    // TRUE makes the library take in the modules already loaded in the process. The process field
    // is set only on success, so that cleanup ends only a session that was begun.
    if (s->symInitialize(GetCurrentProcess(), nullptr, TRUE))
        s->process = GetCurrentProcess();
    if (beforeSuspending) {
        // The frames of this trial walk are thrown away; only its side effects in the library
        // matter.
        OsCrashContext context;
        OsCrashCaptureCallerContext(&context);
        OsCrashFrame frames[4];
        OsCrashWalkStack(s, GetCurrentThread(), &context, frames, 4);
    }
    return s;
}

void OsCrashSymCleanup(OsCrashSymbols * s) {
    if (!s)
        return;
    // The session has to end before the library is freed, because symCleanup points into that
    // library.
    if (s->process)
        s->symCleanup(s->process);
    if (s->library)
        FreeLibrary(s->library);
    *s = {};
}

// Returns the number of frames written, innermost first and at most maxFrames. The session was
// opened for GetCurrentProcess(), so the thread has to belong to this process, and a thread other
// than the caller should be stopped while it is walked.
unsigned OsCrashWalkStack(OsCrashSymbols * s, void * thread, const OsCrashContext * context, OsCrashFrame frames[],
                          unsigned maxFrames) {
    using namespace IOsCrashSymbols;
    // The walk changes the context it is given.
    CONTEXT copy = *reinterpret_cast<const CONTEXT *>(context->storage);
#if !defined(__x86_64__)
    if (!s->has64)
        return Walk32(s, thread, &copy, frames, maxFrames);
#endif
    STACKFRAME64 frame{};
#if defined(__x86_64__)
    frame.AddrPC.Offset = copy.Rip;
    frame.AddrFrame.Offset = copy.Rbp;
    frame.AddrStack.Offset = copy.Rsp;
#else
    frame.AddrPC.Offset = copy.Eip;
    frame.AddrFrame.Offset = copy.Ebp;
    frame.AddrStack.Offset = copy.Esp;
#endif
    frame.AddrPC.Mode = frame.AddrFrame.Mode = frame.AddrStack.Mode = AddrModeFlat;
    unsigned count = 0;
    // The limit is tested before the call, so frames is not overrun and maxFrames of 0 makes no
    // walk at all. A failed call is the normal end of the stack as well as the error case.
    while (count < maxFrames && s->stackWalk64(MACHINE, GetCurrentProcess(), thread, &frame, &copy, nullptr,
                                               s->functionTableAccess64, s->getModuleBase64, nullptr)) {
        frames[count++] = {uintptr_t(frame.AddrPC.Offset),      uintptr_t(frame.AddrFrame.Offset),
                           uintptr_t(frame.AddrReturn.Offset), {uintptr_t(frame.Params[0]), uintptr_t(frame.Params[1]),
                                                                uintptr_t(frame.Params[2]), uintptr_t(frame.Params[3])}};
    }
    return count;
}
