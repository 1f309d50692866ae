// File access lists (inside the Win32 layer only).
#pragma once
#include <windows.h>
#include <aclapi.h>

// Adds an entry granting permissions to trustee to the file's access list.
bool OsWin32GrantFileAccess(const wchar_t path[], PSID trustee, DWORD permissions, TRUSTEE_TYPE type);
