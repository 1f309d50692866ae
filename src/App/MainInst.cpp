/*
 * Hands the installer its texts, then decides whether this run may go on. MainStartup calls
 * MainInitInstaller before MainCheckInstall and ends the run when the check returns 0; 1 lets
 * start-up continue. The flag that MainIsInstalledCopy reads turns true only where the check
 * recognises an installed copy.
 */
#include "App/Inst.h"
#include "App/Param.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Const/Const.h"
#include "Net/Game/Download/DnInstall.h"
#include "Os/OsPatch.h"
#include "Os/OsPath.h"

namespace IMainInst {

// The product's Games Explorer instance.
constexpr OsGuid INSTANCE = {{0x3d, 0x8e, 0x5a, 0x71, 0x0c, 0x2b, 0x4f, 0x46, 0x9a, 0x61, 0xd4, 0x27, 0x83, 0xe5,
                              0x1f, 0xb0}};

bool s_installedCopy;

} // namespace IMainInst

void MainInitInstaller() {
    const char * texts[IN_TEXTS];
    for (uint32_t i = 0; i < IN_TEXTS; ++i)
        texts[i] = ConstGetEmbeddedText(CONST_TEXT_INSTALLER + i);
    InInit(texts, IMainInst::INSTANCE);
}

int MainCheckInstall(uint32_t flag) {
    wchar_t registered[OS_PATH_CHARS];
    // Without a registered path there is nothing to compare, so the run goes on.
    if (!InGetRegisteredPath(OS_PATH_CHARS, registered, InTrustedRoots()))
        return 1;
    wchar_t running[OS_PATH_CHARS];
    if (!PathGetExeFile(running, OS_PATH_CHARS) || StrCmpIW(PathFindExtension(running), L".exe") != 0)
        return 1;
    const bool uninstall = ParamGetFlag(PARAM_UNINSTALL) != 0;
    // Under -uninstall even the installed copy must pass this test by to reach the switch.
    if (!uninstall) {
        // The data archive beside the program marks an installed copy too.
        wchar_t archive[OS_PATH_CHARS];
        PathGetExeFolder(archive, OS_PATH_CHARS);
        // Appends in place, so the limit shrinks by the folder's length.
        StrPrintfW(archive + StrLenW(archive), OS_PATH_CHARS - StrLenW(archive), L"%ls.dat", AppGetShortName());
        if (StrCmpIW(running, registered) == 0 || PathFileExists(archive)) {
            IMainInst::s_installedCopy = true;
            return 1;
        }
    }
    if (!InRequireAdmin())
        return 0;
    switch (DnCheckInstallLocation(registered, uninstall, flag)) {
    case DN_INSTALL_RUN_INSTALLED:
        // A registered path that fails this test is not started; this run continues instead.
        if (!InIsOwnProgramFile(registered))
            return 1;
        OsPatchRun(nullptr, 0, registered, flag != 0);
        return 0;
    case DN_INSTALL_REINSTALL:
        IMainInst::s_installedCopy = false;
        return 1;
    case DN_INSTALL_UNINSTALL:
        InUninstall();
        return 0;
    case DN_INSTALL_CLOSED:
        return 0;
    }
    ASSERT(false);
    return 0;
}

bool MainIsInstalledCopy() {
    return IMainInst::s_installedCopy;
}
