/*
 * Decides whether the run has administrator rights and, where it lacks them, arranges a second
 * start with them. InRequireAdmin confirms the rights, shows an error or sets s_relaunch;
 * InRelaunchElevated acts on that flag, so it has to come later in the same process. The other
 * functions choose the registry roots to use and check whether a path names the program itself.
 */
#include "App/Inst.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsCmd.h"
#include "Os/OsInstall.h"
#include "Os/OsPath.h"
#include "Os/OsSysInfo.h"
#include "Os/OsThread.h"
#include "Os/OsWindow.h"

namespace IInstAdmin {

constexpr wchar_t POLICY_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr wchar_t ENABLE_LUA[] = L"EnableLUA";

bool s_relaunch;
#ifdef OV_DEV
// Below zero the system is asked; 0 forces no membership, a higher value forces membership.
int s_forcedAdmin = -1;
#endif

// Win9x keeps 0.0, so the tests for a major version below 6 cover it together with NT before
// Vista.
void Version(uint8_t * major, uint8_t * minor) {
    *major = *minor = 0;
    if (!OsIsWin9x())
        OsGetNtVersion(major, minor);
}

bool EndsWithExe(const wchar_t path[]) {
    return StrCmpIW(PathFindExtension(path), L".exe") == 0;
}

bool AdminMember() {
#ifdef OV_DEV
    if (s_forcedAdmin >= 0)
        return s_forcedAdmin != 0;
#endif
    return OsIsAdminMember();
}

void ShowRightsError() {
    OsMessageBox(OsWindowGetMainHandle(), InGetText(IN_TEXT_CREATE_FAILED), InGetText(IN_TEXT_TITLE),
                 OS_MB_OK | OS_MB_ICON_ERROR);
}

} // namespace IInstAdmin

bool InIsAdmin() {
    uint8_t major, minor;
    IInstAdmin::Version(&major, &minor);
    return major < 6 || IInstAdmin::AdminMember();
}

bool InIsUacEnabled() {
    uint8_t major, minor;
    IInstAdmin::Version(&major, &minor);
    if (major < 6)
        return false;
    OsRegKey key = OsRegOpenKey(OsRegLocalMachine(), IInstAdmin::POLICY_KEY, OS_REG_READ);
    if (!key) {
        LogPrintA(0, "Failed to open registry key (%u): %ls", OsGetLastError(), IInstAdmin::POLICY_KEY);
        return false;
    }
    // Starts at zero, so a read that leaves it untouched is reported as UAC off.
    uint32_t value = 0;
    if (!OsRegQueryDword(key, IInstAdmin::ENABLE_LUA, &value))
        LogPrintA(0, "Failed to read registry value(%u): %ls", OsGetLastError(), IInstAdmin::ENABLE_LUA);
    OsRegCloseKey(key);
    return value != 0;
}

// True only when the rights are there now. On false either the error has been shown or s_relaunch
// is set for a new start.
bool InRequireAdmin() {
    if (InIsAdmin())
        return true;
    uint8_t major, minor;
    IInstAdmin::Version(&major, &minor);
    // With UAC off, versions 6.0 and 6.1 end here with the error, while 6.2 goes on to the
    // relaunch.
    if (!InIsUacEnabled() && major == 6 && minor < 2) {
        IInstAdmin::ShowRightsError();
        return false;
    }
    wchar_t running[OS_PATH_CHARS];
    if (PathGetExeFile(running, OS_PATH_CHARS) && IInstAdmin::EndsWithExe(running)) {
        // This run ends; the after-exit actions start the program again with the rights.
        IInstAdmin::s_relaunch = true;
        return false;
    }
    IInstAdmin::ShowRightsError();
    return false;
}

bool InRelaunchRequested() {
    return IInstAdmin::s_relaunch;
}

void InRelaunchElevated() {
    if (!IInstAdmin::s_relaunch)
        return;
    wchar_t program[OS_PATH_CHARS];
    if (!PathGetInstanceFile(program, OS_PATH_CHARS))
        return;
    // The arguments after the program's name, which ends at a blank, quote, tab, line end or 0x1a.
    const wchar_t * arguments = OsCmdGetLine();
    wchar_t name[OS_PATH_CHARS];
    StrTokenW(&arguments, name, OS_PATH_CHARS, L" \"\t\r\n\x1a");
    while (*arguments == L' ')
        ++arguments;
    OsShellExecute({L"runas", program, arguments, nullptr, false, false});
}

// Asks AdminMember and not InIsAdmin, which before version 6 is true for everyone; there a user
// outside the group still gets both roots.
uint32_t InTrustedRoots() {
    // The user root is anyone's to write: an elevated run must not act on what it names.
    return !OsIsWin9x() && IInstAdmin::AdminMember() ? IN_ROOT_MACHINE : IN_ROOT_BOTH;
}

// Accepts an existing .exe that is the running file, bears the running file's name in another
// folder, or has the data archive next to it.
bool InIsOwnProgramFile(const wchar_t path[]) {
    if (!path[0] || !PathFileExists(path) || !IInstAdmin::EndsWithExe(path))
        return false;
    wchar_t running[OS_PATH_CHARS];
    if (PathGetExeFile(running, OS_PATH_CHARS) &&
        (StrCmpIW(running, path) == 0 || StrCmpIW(PathFindFileName(running), PathFindFileName(path)) == 0))
        return true;
    // Or the data archive lies beside it.
    wchar_t folder[OS_PATH_CHARS];
    wchar_t archive[OS_PATH_CHARS];
    PathRemoveFilename(folder, path, OS_PATH_CHARS);
    StrPrintfW(archive, OS_PATH_CHARS, L"%ls%ls.dat", folder, AppGetShortName());
    return PathFileExists(archive);
}

#ifdef OV_DEV
void InDevForceAdmin(int admin) {
    IInstAdmin::s_forcedAdmin = admin;
}
#endif
