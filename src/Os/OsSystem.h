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
