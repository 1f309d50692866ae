/*
 * Loads imm32.dll at run time and gathers its functions in one table, which the rest of the IME
 * layer reaches through Imm(). ImmLoad must have succeeded before functions of the loaded table
 * are called, and ImmUnload empties it again. Loads are not counted, so one unload undoes several
 * of them. The table also records whether its string functions are the ANSI ones, which decides
 * how callers must read the returned bytes.
 */
#include "Os/Win32/OsWin32ImeImm.h"
#include "Os/OsLibrary.h"
#include "Os/Win32/OsWin32Proc.h"

namespace IIme {
namespace {

HMODULE s_library;
ImmTable s_loaded;
const ImmTable * s_table = &s_loaded;

// Windows 95 has only the ANSI forms of the string functions.
bool IsWindows95() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    const bool got = GetVersionExA(&version) != 0;
    // Windows 98 reports 4.10, so the minor version tells it apart.
    return got && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && version.dwMajorVersion == 4 &&
           version.dwMinorVersion == 0;
}

template <class Function>
void Bind(Function & function, const char name[]) {
    function = OsWin32Proc<Function>(s_library, name);
}

} // namespace

const ImmTable & Imm() {
    return *s_table;
}

bool ImmLoad() {
    if (s_library)
        return true;
    s_library = OsLoadSystemLibrary(L"imm32.dll");
    if (!s_library)
        return false;
    Bind(s_loaded.getContext, "ImmGetContext");
    Bind(s_loaded.lockIMC, "ImmLockIMC");
    Bind(s_loaded.unlockIMC, "ImmUnlockIMC");
    Bind(s_loaded.releaseContext, "ImmReleaseContext");
    Bind(s_loaded.associateContext, "ImmAssociateContext");
    Bind(s_loaded.createContext, "ImmCreateContext");
    Bind(s_loaded.destroyContext, "ImmDestroyContext");
    Bind(s_loaded.lockIMCC, "ImmLockIMCC");
    Bind(s_loaded.unlockIMCC, "ImmUnlockIMCC");
    Bind(s_loaded.getIMCCSize, "ImmGetIMCCSize");
    Bind(s_loaded.getConversionStatus, "ImmGetConversionStatus");
    Bind(s_loaded.getOpenStatus, "ImmGetOpenStatus");
    // Must be set before the next two lines, which choose their names by it.
    s_loaded.ansi = IsWindows95();
    Bind(s_loaded.getCompositionString, s_loaded.ansi ? "ImmGetCompositionStringA" : "ImmGetCompositionStringW");
    Bind(s_loaded.getCandidateList, s_loaded.ansi ? "ImmGetCandidateListA" : "ImmGetCandidateListW");
    Bind(s_loaded.getIMEFileNameA, "ImmGetIMEFileNameA");
    Bind(s_loaded.getVirtualKey, "ImmGetVirtualKey");
    Bind(s_loaded.notifyIME, "ImmNotifyIME");
    Bind(s_loaded.disableTextFrameService, "ImmDisableTextFrameService");
    Bind(s_loaded.restoreToolbarWnd, "CtfImmRestoreToolbarWnd");
    Bind(s_loaded.hideToolbarWnd, "CtfImmHideToolbarWnd");
    return true;
}

void ImmUnload() {
    if (!s_library)
        return;
    // Emptied before the library goes, so that no pointer into it is left behind.
    s_loaded = {};
    FreeLibrary(s_library);
    s_library = nullptr;
}

#ifdef OV_DEV
void ImmDevSetTable(const ImmTable * table) {
    // The pointer is kept, not a copy, so the given table must outlive its use.
    s_table = table ? table : &s_loaded;
}
#endif

} // namespace IIme
