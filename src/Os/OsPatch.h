// Self-patching: a newer image of the program is written beside it, started, and copied over
// the real executable by the next generation; and starting programs with the current arguments.
#pragma once
#include "Os/OsStrFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the image (when size > 0) beside the target (an existing file, else the program's
// own file) and starts it, holding the self-update mutex until the process ends. A file that
// cannot be written or started is a fatal assertion.
void OsPatchRun(const void * data, size_t size, const wchar_t target[], bool imageFlag);
// Run once at start: false when this process was the temporary copy and has started the real
// executable (the caller then ends the process); true otherwise.
bool OsPatchCleanup();
// Starts the program with the current command line's arguments (and " -image").
bool OsPatchExec(const wchar_t program[], bool imageFlag);

// Writing clears the read-only attribute and gives the file to the user who runs the program.
bool     OsPatchWriteFile(const wchar_t path[], const void * data, size_t size, uint32_t retryMs);
// A name that cannot be opened for writing is moved aside under ".000"-".099" first; sharing
// violations are retried for retryMs. OS_INVALID_HANDLE on failure.
OsHandle OsPatchOpenFile(const wchar_t path[], bool forWrite, uint32_t retryMs);
bool     OsPatchReadFile(const wchar_t path[], std::vector<uint8_t> * bytes);

// The self-update mutex, one handle per process; an owner that ended without releasing it
// is taken over.
void OsPatchLock();
void OsPatchUnlock();

// The Media Center shell, when the system has one.
void OsLaunchMediaCenter();

// Pieces of the above.
// The path with its extension replaced by ".<extension>".
std::wstring OsPatchSibling(const wchar_t path[], const wchar_t extension[]);
std::wstring OsPatchNumbered(const wchar_t path[], unsigned number);
// Writes the image beside the target under ".tmp", else ".000"-".999"; the name written, or
// empty when none took it.
std::wstring OsPatchWriteImage(const wchar_t target[], const void * data, size_t size);
// The command line that starts program with the arguments of currentLine.
std::wstring OsPatchCommandLine(const wchar_t program[], const wchar_t currentLine[], bool imageFlag);
// An elevated process starts and deletes only beside its own executable, or in the folder it
// has installed the program into.
bool OsPatchMayTouch(const wchar_t path[]);
// Names the folder of path (a program file this process has just installed) as that folder.
void OsPatchAllowInstallFolder(const wchar_t path[]);
