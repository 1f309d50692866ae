// File versions of the Direct3D libraries and the first adapter's identity.
#include "Os/OsSysInfo.h"
#include "Os/OsSysInfoProbe.h"
#include "Os/Win32/OsWin32Proc.h"

#include <d3d8.h>
#include <windows.h>

namespace IOsSysInfoDx {
// A version block larger than this counts as none.
constexpr DWORD MAX_VERSION_BLOCK = 8192;

bool FileVersion(const char library[], OsFileVersion * version) {
    HMODULE versionDll = LoadLibraryA("version.dll");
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
    const DWORD size = getSize && getInfo && query ? getSize(library, &handle) : 0;
    if (size && size <= MAX_VERSION_BLOCK) {
        alignas(8) unsigned char block[MAX_VERSION_BLOCK];
        VS_FIXEDFILEINFO * info = nullptr;
        UINT length = 0;
        if (getInfo(library, 0, size, block) && query(block, "\\", reinterpret_cast<LPVOID *>(&info), &length) &&
            info && length >= sizeof(*info)) {
            version->major = HIWORD(info->dwFileVersionMS);
            version->minor = LOWORD(info->dwFileVersionMS);
            version->build = HIWORD(info->dwFileVersionLS);
            version->revision = LOWORD(info->dwFileVersionLS);
            found = true;
        }
    }
    FreeLibrary(versionDll);
    return found;
}
} // namespace IOsSysInfoDx

uint32_t OsGetDirectXVersion() {
    return OsDirectXVersionFrom(IOsSysInfoDx::FileVersion);
}

void OsGetD3d8AdapterInfo(uint32_t * vendor, uint32_t * device, uint32_t * build) {
    HMODULE d3d8 = LoadLibraryA("d3d8.dll");
    if (!d3d8)
        return;
    using Create = IDirect3D8 *(WINAPI *)(UINT);
    if (const auto create = OsWin32Proc<Create>(d3d8, "Direct3DCreate8")) {
        if (IDirect3D8 * direct3d = create(120)) {
            D3DADAPTER_IDENTIFIER8 identifier{};
            if (SUCCEEDED(direct3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &identifier))) {
                *vendor = identifier.VendorId;
                *device = identifier.DeviceId;
                *build = identifier.DriverVersion.LowPart & 0xFFFF;
            }
            direct3d->Release();
        }
    }
    FreeLibrary(d3d8);
}
