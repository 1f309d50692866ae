// Libraries the program writes out of its data and loads at run time: writing the file (or a
// temporary copy), loading it only after its signature passed the load policy, finding its
// functions, and freeing it.
#pragma once
#include "Os/OsSignature.h"
#include "Os/OsStr.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t OS_ERROR_ACCESS_DENIED = 5;

// Creates the file (always replacing it; others may read it meanwhile) and writes the bytes.
// 0, or the system's error code (OS_ERROR_ACCESS_DENIED when creating is not allowed).
uint32_t OsLibraryWriteFile(const wchar_t path[], const void * bytes, size_t size);
// Creates a new empty file "<temporary folder>\<prefix><8 hex digits>.dll" with the folder's
// default security; false when none could be made.
bool     OsLibraryMakeTempFile(const wchar_t prefix[], wchar_t out[], size_t size);
// Loads the library when OsSignatureMayLoad allows it; the file is held against writers from
// the check until it is loaded. Null when refused (*signature tells why) or when loading fails
// (*error: the system's code).
OsModule OsLibraryLoadVerified(const wchar_t path[], OsSignatureResult * signature, uint32_t * error);
void *   OsLibraryFind(OsModule library, const char name[]);
// Loads an installed outside library by its full UTF-16 path, its own dependencies looked for in
// its folder first, without error boxes. Null on failure.
OsModule OsLibraryLoadInstalled(const wchar_t path[]);
// Loads a library of the system by its full path in the system folder, so that a file of that
// name beside the program or in the working folder is never loaded. Null on failure.
OsModule OsLoadSystemLibrary(const wchar_t name[]);
// Frees the library, guarded against a fault inside its clean-up; false with the system's
// error code when freeing fails or faults.
bool     OsLibraryFree(OsModule library, uint32_t * error);

// Writes a line to the debugger's output.
void     OsDebugOutput(const wchar_t text[]);
