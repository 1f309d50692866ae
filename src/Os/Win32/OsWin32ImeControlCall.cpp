// The trace of the calls the edit and the candidate list make into the IME layer, and the hook
// that tests put in its place.
#include "Os/Win32/OsWin32Ime.h"
#include "Os/OsInput.h"
#include "Base/rtl/Log.h"

#ifdef OV_DEV
namespace {
ImeTestCallHook s_hook = nullptr;
}

void ImeTestSetCallHook(ImeTestCallHook hook) {
    s_hook = hook;
}
#endif

namespace IIme {

bool ControlCall(const char name[], const wchar_t text[], int32_t v0, int32_t v1, int32_t v2, int32_t v3) {
#ifdef OV_DEV
    if (s_hook) {
        const int32_t values[4] = {v0, v1, v2, v3};
        s_hook(name, text, values);
        return true;
    }
    LogPrintA(0, "Ime: %s %d %d %d %d", name, v0, v1, v2, v3);
#else
    (void)name, (void)text, (void)v0, (void)v1, (void)v2, (void)v3;
#endif
    return false;
}

} // namespace IIme
