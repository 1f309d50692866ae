// Console programs started hidden with their output and error streams on pipes, and the
// folders their command lines use.
#pragma once
#include "Os/OsThread.h"

#include <cstddef>
#include <cstdint>

struct OsPipedProcess {
    OsHandle process;
    OsHandle output;  // read ends
    OsHandle error;
};

// Starts the command line hidden with fresh pipes as its standard handles. On failure returns
// false with the step that failed ("CreatePipe", "DupHandle" or "Exec") and the system error.
bool     OsExecStartPiped(const wchar_t commandLine[], OsPipedProcess * process, const char ** failedStep,
                          uint32_t * error);
// Bytes read into the buffer; 0 once the writing end has closed.
uint32_t OsExecReadPipe(OsHandle pipe, void * buffer, uint32_t bytes);
void     OsExecTerminate(OsHandle process, uint32_t exitCode);
// False while the process runs.
bool     OsExecExitCode(OsHandle process, uint32_t * exitCode);

// The system folder (no trailing separator); false when it cannot be asked.
bool OsGetSystemFolder(wchar_t out[], size_t size);
// A new empty file with a unique name in the folder; false when none can be made.
bool OsGetTempFileName(const wchar_t folder[], const wchar_t prefix[], wchar_t out[], size_t size);
