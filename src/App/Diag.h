// The diagnostic utility: network and system tests run from a small dialog, their findings
// written to "NetworkDiag.log".
#pragma once
#include "Os/OsStr.h"

#include <cstdint>

const wchar_t * DiagGetLogFileName();
// Shows the dialog until the user closes it; opens the log when the user asks to see it.
void DiagRun(const wchar_t logPath[]);

// The hosts the tests reach: settings with placeholder defaults (the file and authentication
// servers follow the server domain).
enum DiagHost : uint32_t {
    DIAG_HOST_ADDRESS_ECHO,   // web page that shows the caller's external address (port 80)
    DIAG_HOST_DIAG_SERVER,
    DIAG_HOST_FILE_SERVER,
    DIAG_HOST_AUTH_SERVER,
    DIAG_HOST_PORTAL_GATEWAY,
    DIAG_HOST_TRACE,          // target of the network path trace
    DIAG_HOST_COUNT,
};
// Stores a copy; null or empty restores the default.
void DiagSetHost(DiagHost which, const wchar_t host[]);
// Valid until the next DiagSetHost of that host.
const wchar_t * DiagGetHost(DiagHost which);
