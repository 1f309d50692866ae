// File versions of the Direct3D libraries and the first adapter's identity.
#include "Os/OsLibrary.h"
#include "Os/OsSysInfo.h"
#include "Os/OsSysInfoProbe.h"
#include "Os/Win32/OsWin32FileVersion.h"
#include "Os/Win32/OsWin32Proc.h"

#include <d3d8.h>
#include <windows.h>

namespace IOsSysInfoDx {
// Each 32-bit half of the version packs two numbers: an MS half of 0x00040009 gives major 4 and
// minor 9. On failure the version is left untouched.
bool FileVersion(const char library[], OsFileVersion * version) {
    VS_FIXEDFILEINFO info;
    if (!OsWin32FileVersion(library, &info))
        return false;
    version->major = HIWORD(info.dwFileVersionMS);
    version->minor = LOWORD(info.dwFileVersionMS);
    version->build = HIWORD(info.dwFileVersionLS);
    version->revision = LOWORD(info.dwFileVersionLS);
    return true;
}
} // namespace IOsSysInfoDx

uint32_t OsGetDirectXVersion() {
    return OsDirectXVersionFrom(IOsSysInfoDx::FileVersion);
}

// The outputs are written only when the adapter answers, so the caller must set them beforehand.
void OsGetD3d8AdapterInfo(uint32_t * vendor, uint32_t * device, uint32_t * build) {
    HMODULE d3d8 = OsLoadSystemLibrary(L"d3d8.dll");
    if (!d3d8)
        return;
    using Create = IDirect3D8 *(WINAPI *)(UINT);
    if (const auto create = OsWin32Proc<Create>(d3d8, "Direct3DCreate8")) {
        if (IDirect3D8 * direct3d = create(120)) {
            D3DADAPTER_IDENTIFIER8 identifier{};
            // Adapter 0 is the default one. The flag skips the driver certification lookup, which
            // can be slow.
            if (SUCCEEDED(direct3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &identifier))) {
                *vendor = identifier.VendorId;
                *device = identifier.DeviceId;
                *build = identifier.DriverVersion.LowPart & 0xFFFF;
            }
            // The object's code lives in d3d8.dll, so it has to go before FreeLibrary.
            direct3d->Release();
        }
    }
    FreeLibrary(d3d8);
}
