// The counted binding to Direct3D 9: the system's library loaded by full path and its one
// Direct3D object, shared by every device; and the check of calls that must not fail.
#include "Engine/Dx9/Dx9Int.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Os/OsGuard.h"
#include "Os/OsLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <d3d9.h>
#include <windows.h>

namespace IDx9Bind {

constexpr UINT SDK_VERSION = 32;

using CreateProc = IDirect3D9 *(WINAPI *)(UINT);

// Zero before the program runs.
struct Binding {
    IDirect3D9 * d3d;
    OsModule     module;
    uint32_t     count;
};
Binding s_binding;
bool    s_exitCheck;

#ifdef OV_DEV
IDirect3D9 * (*s_testCreate)();
#endif

void Unload() {
    Dx9EnumClear();
    if (s_binding.d3d)
        s_binding.d3d->Release();
    if (s_binding.module)
        FreeLibrary(s_binding.module);
    s_binding.d3d = nullptr;
    s_binding.module = nullptr;
}

// Every device has gone by now; the object goes before the libraries' own exit.
void AtExit() {
    ASSERTMSG(!s_binding.count, "Direct3D binding still in use at exit");
    Unload();
}

// Fills the binding's fields and lists the adapters; false when a step fails (what was loaded stays).
void LoadSteps(void * argument) {
    bool & loaded = *static_cast<bool *>(argument);
#ifdef OV_DEV
    if (s_testCreate && !(s_binding.d3d = s_testCreate()))
        return;
#endif
    if (!s_binding.d3d) {
        if (!s_binding.module)
            s_binding.module = OsLoadSystemLibrary(L"d3d9.dll");
        if (!s_binding.module)
            return;
        const auto create = reinterpret_cast<CreateProc>(
            reinterpret_cast<void *>(GetProcAddress(s_binding.module, "Direct3DCreate9")));
        if (!create)
            return;
        s_binding.d3d = create(SDK_VERSION);
        if (!s_binding.d3d)
            return;
    }
    Dx9EnumAdapters(s_binding.d3d);
    loaded = true;
}

bool Load() {
    if (!s_exitCheck) {
        s_exitCheck = true;
        std::atexit(AtExit);
    }
    bool loaded = false;
    if (!OsCallGuarded(LoadSteps, &loaded)) {
        LogPrintA(LOG_LEVEL_ERROR, "Direct3D9 initialization exception caught");
        // The fault may have left them half made: forget them, release nothing.
        s_binding.d3d = nullptr;
        s_binding.module = nullptr;
        return false;
    }
    return loaded;
}

} // namespace IDx9Bind

uint32_t Dx9BindAcquire() {
    using namespace IDx9Bind;
    ++s_binding.count;
    return s_binding.d3d || Load() ? 1 : 0;
}

void Dx9BindRelease() {
    using namespace IDx9Bind;
    ASSERTMSG(s_binding.count > 0, "Direct3D binding released more often than acquired");
    if (--s_binding.count == 0)
        Unload();
}

IDirect3D9 * Dx9BindGet() {
    using namespace IDx9Bind;
    if (!s_binding.d3d)
        Load();
    return s_binding.d3d;
}

void Dx9CheckResult(int32_t result, const char file[], int line) {
    char text[64];
    std::snprintf(text, sizeof text, "!FAILED(result), result = 0x%x", unsigned(result));
    EdAssertFail(text, file, line);
}

#ifdef OV_DEV
void Dx9BindSetTestCreate(IDirect3D9 * (*create)()) {
    using namespace IDx9Bind;
    ASSERT(!s_binding.count);
    Unload();
    s_testCreate = create;
}

uint32_t Dx9BindTestCount() {
    return IDx9Bind::s_binding.count;
}
#endif
