// A library planted beside a program under the name of a system library: it records that it was
// loaded (an environment variable of the process) and offers the entry point asked of it, which fails.
#include <windows.h>

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        SetEnvironmentVariableW(OV_PLANTED_VARIABLE, L"loaded");
    return TRUE;
}

__declspec(dllexport) void * WINAPI Direct3DCreate9(UINT) {
    return nullptr;
}

__declspec(dllexport) HRESULT WINAPI DirectDrawCreate(GUID *, void ** draw, void *) {
    *draw = nullptr;
    return E_FAIL;
}
}
