// Stands in for the downloader's install-location window until it is built: uninstalls when
// asked to, and otherwise goes on with the running copy.
#include "Net/Game/DnInstall.h"

uint32_t DnCheckInstallLocation(const wchar_t installedPath[], bool question, uint32_t cafeFlag) {
    (void)installedPath;
    (void)cafeFlag;
    return question ? DN_INSTALL_UNINSTALL : DN_INSTALL_REINSTALL;
}
