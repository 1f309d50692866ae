// Whole-file writes of program files (inside the Win32 layer only).
#pragma once
#include <windows.h>

#include <cstddef>

// Writes every byte at the file pointer in pieces; false at the first failed or short write.
bool OsWin32WriteAll(HANDLE file, const void * data, size_t size);
// A file in use can still be renamed: the first of ".000"-".099" that takes it does.
void OsWin32MoveAside(const wchar_t path[]);
