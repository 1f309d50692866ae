/*
 * Installs or updates the program, uninstalls it, and names the folder for documents.
 * InRunSelfUpdate and InUninstall get their list from the same InBuildActions; one runs it, the
 * other undoes it. The uninstall rebuilds the list from the registered path, so an item dropped
 * from the builder would be left behind on existing installations.
 */
#include "App/Inst.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsInstall.h"
#include "Os/OsPatch.h"
#include "Os/OsPath.h"
#include "Os/OsSysInfo.h"
#include "Os/OsWindow.h"

bool InRunSelfUpdate(const void * bytes, size_t size, const wchar_t target[], bool imageFlag) {
    ASSERT(target);
    // The running program cannot be overwritten: its replacement goes beside it first.
    wchar_t running[OS_PATH_CHARS];
    wchar_t written[OS_PATH_CHARS];
    StrCopyW(written, target, OS_PATH_CHARS);
    // Only the file to write changes to .tmp; the list still gets target, so shortcuts and
    // registry values name the final path.
    if (PathGetExeFile(running, OS_PATH_CHARS) && StrCmpIW(running, target) == 0)
        PathSetExtension(written, target, L".tmp", OS_PATH_CHARS);
    InActionList list;
    InBuildActions(list, target, written, bytes, size);
    if (!InRunActions(list))
        return false;
    // The installed program starts from its new folder, also in the elevated run that installed it.
    OsPatchAllowInstallFolder(written);
    OsPatchRun(bytes, size, written, imageFlag);
    return true;
}

bool InUninstall() {
    wchar_t program[OS_PATH_CHARS];
    const uint32_t roots = InGetRegisteredPath(OS_PATH_CHARS, program, InTrustedRoots());
    // Nothing registered means nothing to remove, which counts as success.
    if (!roots)
        return true;
    if (!InIsOwnProgramFile(program)) {
        LogPrintA(LOG_LEVEL_ERROR, "Not uninstalling %ls: no program of ours there", program);
        return false;
    }
    InActionList list;
    // Null bytes and size 0 also bring the game entries and the data files into the list.
    InBuildActions(list, program, program, nullptr, 0);
    std::wstring failed;
    const bool ok = InUndoActions(list, roots, &failed);
    InSetCdPath(AppGetDisplayName(), nullptr);
    if (!ok) {
        // No success is claimed while anything of the installation is left.
        char path[OS_PATH_CHARS * 2];
        OsToAnsi(path, failed.c_str(), int(sizeof(path)));
        LogPrintA(LOG_LEVEL_ERROR, "Uninstall: %s could not be removed", path);
        OsMessageBox(OsWindowGetMainHandle(), path, InGetText(IN_TEXT_TITLE), OS_MB_OK | OS_MB_ICON_ERROR);
        return false;
    }
    OsMessageBox(OsWindowGetMainHandle(), InGetText(IN_TEXT_UNINSTALLED), InGetText(IN_TEXT_TITLE), OS_MB_OK);
    return true;
}

// Before version 6 this is the program's folder, later a folder named by the title inside the
// personal one. When the personal folder cannot be found, out is an empty string.
void InGetDocumentsPath(wchar_t out[], size_t size) {
    ASSERT(out && size);
    uint8_t major = 0, minor = 0;
    if (!OsIsWin9x())
        OsGetNtVersion(&major, &minor);
    if (major < 6) {
        PathGetExeFolder(out, size);
        return;
    }
    wchar_t personal[OS_PATH_CHARS];
    if (!GetPersonalDir(personal, OS_PATH_CHARS)) {
        out[0] = 0;
        return;
    }
    PathCombine(out, personal, InGetTitle(), size);
}
