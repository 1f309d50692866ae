/*
 * Copies the fixed version record out of a file's version resource. The three functions it needs
 * are looked up in version.dll for each call, and info is written only when every step succeeds.
 */
#include "Os/Win32/OsWin32FileVersion.h"
#include "Os/OsLibrary.h"
#include "Os/Win32/OsWin32Proc.h"

namespace {
// A version block larger than this counts as none.
constexpr DWORD MAX_VERSION_BLOCK = 8192;
} // namespace

bool OsWin32FileVersion(const char file[], VS_FIXEDFILEINFO * info) {
    HMODULE versionDll = OsLoadSystemLibrary(L"version.dll");
    if (!versionDll)
        return false;
    using GetSize = DWORD(WINAPI *)(LPCSTR, LPDWORD);
    using GetInfo = BOOL(WINAPI *)(LPCSTR, DWORD, DWORD, LPVOID);
    using Query = BOOL(WINAPI *)(LPCVOID, LPCSTR, LPVOID *, PUINT);
    const auto getSize = OsWin32Proc<GetSize>(versionDll, "GetFileVersionInfoSizeA");
    const auto getInfo = OsWin32Proc<GetInfo>(versionDll, "GetFileVersionInfoA");
    const auto query = OsWin32Proc<Query>(versionDll, "VerQueryValueA");
    bool found = false;
    DWORD handle = 0;
    // A missing function leaves the size at 0, which skips the query.
    const DWORD size = getSize && getInfo && query ? getSize(file, &handle) : 0;
    if (size && size <= MAX_VERSION_BLOCK) {
        alignas(8) unsigned char block[MAX_VERSION_BLOCK];
        VS_FIXEDFILEINFO * fixed = nullptr;
        UINT length = 0;
        // The path "\\" asks for the root record; fixed then points into block, so the record is
        // copied while block still exists.
        if (getInfo(file, 0, size, block) && query(block, "\\", reinterpret_cast<LPVOID *>(&fixed), &length) &&
            fixed && length >= sizeof(*fixed)) {
            *info = *fixed;
            found = true;
        }
    }
    FreeLibrary(versionDll);
    return found;
}
