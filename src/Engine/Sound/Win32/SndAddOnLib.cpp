// Loading an installed add-on library by its full UTF-16 path.
#include "Engine/Sound/Win32/SndAddOnLib.h"

#include <windows.h>

OsModule SndAddOnLibLoad(const wchar_t path[]) {
    // No error boxes for a damaged or missing dependency of the add-on.
    const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(before);
    return module;
}
