/*
 * Finds the size of local video memory through DirectDraw 7, loading ddraw.dll at run time. Each
 * step depends on the one before, and a failure at any of them leaves the result at 0. Objects are
 * released before the library that holds their code is freed.
 */
#include "Os/OsLibrary.h"
#include "Os/OsSysInfo.h"
#include "Os/Win32/OsWin32Proc.h"

#include <ddraw.h>
#include <windows.h>

namespace IOsSysInfoDdraw {
// IID_IDirectDraw7, kept here so no GUID library is needed.
constexpr GUID IID_DIRECT_DRAW_7 = {0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};
} // namespace IOsSysInfoDdraw

uint64_t OsGetVideoMemory() {
    HMODULE ddraw = OsLoadSystemLibrary(L"ddraw.dll");
    if (!ddraw)
        return 0;
    uint64_t total = 0;
    using Create = HRESULT(WINAPI *)(GUID *, LPDIRECTDRAW *, IUnknown *);
    IDirectDraw * draw = nullptr;
    const auto create = OsWin32Proc<Create>(ddraw, "DirectDrawCreate");
    if (create && SUCCEEDED(create(nullptr, &draw, nullptr)) && draw) {
        IDirectDraw7 * draw7 = nullptr;
        if (SUCCEEDED(draw->QueryInterface(IOsSysInfoDdraw::IID_DIRECT_DRAW_7, reinterpret_cast<void **>(&draw7))) &&
            draw7) {
            DDSCAPS2 caps{};
            // Limits the count to memory on the card that 3D devices can use, without shared
            // system memory.
            caps.dwCaps = DDSCAPS_3DDEVICE | DDSCAPS_LOCALVIDMEM;
            DWORD totalBytes = 0, freeBytes = 0;
            if (SUCCEEDED(draw7->GetAvailableVidMem(&caps, &totalBytes, &freeBytes)))
                total = totalBytes;
            draw7->Release();
        }
        draw->Release();
    }
    FreeLibrary(ddraw);
    return total;
}
