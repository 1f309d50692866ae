// The downloader's install-location decision, asked by the start-up installation check.
#pragma once
#include <cstdint>

enum : uint32_t {
    DN_INSTALL_RUN_INSTALLED = 0,  // start the installed copy and end this run
    DN_INSTALL_REINSTALL     = 1,  // go on with this copy
    DN_INSTALL_UNINSTALL     = 2,
    DN_INSTALL_CLOSED        = 3,  // the window was closed: end
};

// installedPath: the registered program; question: the uninstall option was given.
uint32_t DnCheckInstallLocation(const wchar_t installedPath[], bool question, uint32_t cafeFlag);
