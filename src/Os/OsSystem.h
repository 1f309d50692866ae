// Small system services: GUIDs, user and computer names, shared file access.
#pragma once
#include <cstdint>

struct OsGuid {
    uint8_t bytes[16];
};
static_assert(sizeof(OsGuid) == 16);

bool OsCreateGuid(OsGuid * guid);
void OsGetUserName(wchar_t out[], unsigned chars);
void OsGetComputerName(wchar_t out[], unsigned chars);
// Lets every local user read and write the file (shared program data).
bool OsSetFileOpenAccess(const wchar_t path[]);
// Gives the user who runs the program access to the file, beside what it already grants: full
// access to a program, reading, writing and deleting a data file (no right to run it).
bool OsSetFileUserAccess(const wchar_t path[], bool program);
// True when the process runs with raised administrator rights.
bool OsProcessIsElevated();
// Fills the buffer from the system's cryptographic generator; false when it failed.
bool OsGenRandom(void * buffer, uint32_t bytes);
