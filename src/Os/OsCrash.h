// Operating-system services of the crash reporter: thread contexts and exceptions, memory
// probes, stack walks, the crash files, the report window and facts about the machine.
// Everything here avoids the heap.
#pragma once
#include <cstddef>
#include <cstdint>

struct _EXCEPTION_POINTERS;

// The game window's class: the report window finds the game window by it.
constexpr wchar_t OS_GAME_WINDOW_CLASS[] = L"Tallomer_Dx_Window_Class";

// Room for the platform's thread context record, checked where it is defined.
struct OsCrashContext {
    alignas(16) unsigned char storage[1232];
};

// The registers a report prints; r8-r15 exist on x86_64 only.
struct OsCrashRegisters {
    uintptr_t ax, bx, cx, dx, si, di;
    uintptr_t r[8];
    uintptr_t ip, sp, bp;
    uint32_t cs, ss, ds, es, fs, gs, flags;
};

constexpr uint32_t OS_CRASH_ACCESS_VIOLATION = 0xc0000005;
constexpr uint32_t OS_CRASH_BREAKPOINT       = 0x80000003;
constexpr uint32_t OS_CRASH_STACK_OVERFLOW   = 0xc00000fd;

// Answers of an exception filter.
constexpr int OS_CRASH_CONTINUE_EXECUTION = -1;
constexpr int OS_CRASH_EXECUTE_HANDLER    = 1;

struct OsCrashException {
    uint32_t code;
    bool accessWrite;        // access violations: the access was a write
    uintptr_t accessAddress; // access violations: the address that could not be reached
};

// The context of the function that calls this, as if taken at its call.
void OsCrashCaptureCallerContext(OsCrashContext * context);
void OsCrashGetRegisters(const OsCrashContext * context, OsCrashRegisters * registers);
void OsCrashGetException(_EXCEPTION_POINTERS * pointers, OsCrashException * exception, OsCrashContext * context);
// Continues after the one-byte break instruction.
void OsCrashSkipBreakpoint(_EXCEPTION_POINTERS * pointers);
uint32_t OsCrashGetCode(const _EXCEPTION_POINTERS * pointers);

// Threads, by handle.
void *   OsCrashCurrentThread();
uint32_t OsCrashCurrentThreadId();
bool     OsCrashSuspendThread(void * thread);
void     OsCrashResumeThread(void * thread);
bool     OsCrashGetThreadContext(void * thread, OsCrashContext * context);
// Sends a thread into a routine that faults at once, so it reports its own state.
void     OsCrashRedirectToFault(void * thread);
void     OsCrashSleep(uint32_t ms);

// Memory. Reading fails cleanly on memory that cannot be read.
bool   OsCrashReadMemory(void * destination, uintptr_t address, size_t size);
void * OsCrashAllocPages(size_t size);  // zero-filled; null on failure
void   OsCrashFreePages(void * pages);
// Runs the procedure on a new stack of the given size.
void   OsCrashRunOnFreshStack(size_t stackSize, void (*procedure)(void *), void * argument);

// Stack walks through the debug-help library, loaded per report.
struct OsCrashSymbols;
struct OsCrashFrame {
    uintptr_t pc;
    uintptr_t frame;
    uintptr_t returnAddress;
    uintptr_t args[4];
};
// With `beforeSuspending` every module is loaded and the walk used once here, so that walking a
// suspended thread later needs neither the heap nor the loader (which that thread may hold).
OsCrashSymbols * OsCrashSymInitialize(bool beforeSuspending = false);
void             OsCrashSymCleanup(OsCrashSymbols * symbols);
unsigned         OsCrashWalkStack(OsCrashSymbols * symbols, void * thread, const OsCrashContext * context,
                                  OsCrashFrame frames[], unsigned maxFrames);

// Facts about the machine; texts are empty when unknown.
struct OsCrashSystem {
    char computerName[128];
    uint32_t processors;  // these three from the system information record
    char vendor[12];     // not terminated
    uint32_t signature;  // family, model and stepping in bits 8-11, 4-7 and 0-3
    uint32_t osMajor;
    uint32_t osMinor;
    bool os64;           // 64-bit Windows: a 64-bit process, or a 32-bit one under WOW64
};
void     OsCrashGetSystem(OsCrashSystem * system);
// IPv4 addresses of the local host name; 0 when the socket library or the lookup fails.
unsigned OsCrashGetHostAddresses(uint8_t addresses[][4], unsigned maxAddresses);
// Name part of the program's file.
void     OsCrashGetProgramName(char name[], size_t size);

// Crash files; failures are ignored.
void OsCrashAppendFile(const wchar_t path[], const char text[], size_t size);
void OsCrashWriteMinidump(const wchar_t path[], _EXCEPTION_POINTERS * pointers);
// Writes to the process's standard error stream, unbuffered; nothing happens without one.
void OsCrashWriteStdErr(const char text[], size_t size);

// The report window.
constexpr unsigned OS_CRASH_TEXTS = 10;
#ifdef OV_DEV
// Test seam: the window records what it shows, presses the details button and closes.
struct OsCrashWindowItem {
    int id;
    bool visible;
    char text[64];
};
struct OsCrashWindowProbe {
    char caption[64];
    OsCrashWindowItem items[9];
    bool checked;          // the e-mail check box
    int heightBefore;      // window height before and after pressing the details button
    int heightAfter;
    bool detailsShown;
};
#endif
// The send the report window drives (its Send button, the countdown, closing).
enum : int { OS_CRASH_SEND_RUNNING, OS_CRASH_SEND_SENT, OS_CRASH_SEND_FAILED };
struct OsCrashSend {
    void * context;
    // Starts the window's one send (notes in UTF-8); false when refused or not started.
    bool (*start)(void * context, const char notes[], bool includeEmail);
    // Asked every 50 ms: the state, and the Send button's text while it runs.
    int (*poll)(void * context, char buttonText[], size_t size);
    // The window closes: a send still running stops.
    void (*stop)(void * context);
};
struct OsCrashWindow {
    const char * programName;
    const char * texts[OS_CRASH_TEXTS];
    const char * report;
    const OsCrashSend * send;  // null: the Send button only closes the window
#ifdef OV_DEV
    OsCrashWindowProbe * probe;
#endif
};
// Makes a topmost active pop-up window (the game's) non-topmost and hides it.
void OsCrashHideGameWindow();
void OsCrashRunReportWindow(const OsCrashWindow * window);
