// Local video memory as the system's display diagnostics report it for the first display device.
#include "Engine/Dx9/Dx9Int.h"
#include "Base/rtl/Log.h"
#include "Os/OsGuard.h"
#include "Os/Win32/OsWin32Com.h"

#include <cwchar>
#include <dxdiag.h>

namespace IDx9VideoMemory {

// The provider's class and interface, kept here so no GUID library is needed.
constexpr GUID CLSID_PROVIDER = {0xA65B8071, 0x3BFE, 0x4213, {0x9A, 0x5B, 0x49, 0x1D, 0xA4, 0x46, 0x1C, 0xA7}};
constexpr GUID IID_PROVIDER = {0x9C6B4CB0, 0x23F8, 0x49CC, {0xA3, 0xED, 0x45, 0xA5, 0x50, 0x00, 0xA6, 0xD2}};
constexpr DWORD HEADER_VERSION = 111;

// Runs under OsCallGuarded with the result passed as an untyped pointer. Every early return leaves
// the caller's number untouched, so its initial 0 stands for no answer.
void Query(void * argument) {
    uint64_t & megabytes = *static_cast<uint64_t *>(argument);
    // Declared before the interface pointers because locals are destroyed in reverse order: the
    // pointers go while this scope still exists.
    COsComScope com;
    COsComPtr<IDxDiagProvider> provider;
    if (FAILED(CoCreateInstance(CLSID_PROVIDER, nullptr, CLSCTX_INPROC_SERVER, IID_PROVIDER, provider.Out())))
        return;
    DXDIAG_INIT_PARAMS params{};
    params.dwSize = sizeof(params);
    params.dwDxDiagHeaderVersion = HEADER_VERSION;
    params.bAllowWHQLChecks = FALSE;
    COsComPtr<IDxDiagContainer> root, devices, first;
    if (FAILED(provider->Initialize(&params)) || FAILED(provider->GetRootContainer(root.Address())) ||
        FAILED(root->GetChildContainer(L"DxDiag_DisplayDevices", devices.Address())) ||
        FAILED(devices->GetChildContainer(L"0", first.Address())))
        return;
    VARIANT value;
    VariantInit(&value);
    // The property is text, and wcstoull stops at the first non-digit: "512 MB" gives 512, text
    // without leading digits gives 0.
    if (SUCCEEDED(first->GetProp(L"szDisplayMemoryEnglish", &value)) && value.vt == VT_BSTR && value.bstrVal)
        megabytes = std::wcstoull(value.bstrVal, nullptr, 10);
    // Frees a returned string; also valid on the empty variant that VariantInit left.
    VariantClear(&value);
}

} // namespace IDx9VideoMemory

uint64_t Dx9QueryDiagVideoMemory() {
    uint64_t megabytes = 0;
    if (!OsCallGuarded(IDx9VideoMemory::Query, &megabytes)) {
        LogPrintA(LOG_LEVEL_ERROR, "Exception while retrieving local video memory from dxdiag.");
        return 0;
    }
    // Megabytes to bytes: 512 << 20 is 536870912.
    return megabytes << 20;
}
