// A function of a library found by name, as a typed pointer.
#pragma once
#include <windows.h>

template <class Function>
Function OsWin32Proc(HMODULE library, const char name[]) {
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}
