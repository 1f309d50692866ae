// The operating system's version as the system reports it.
#pragma once
#include <cstdint>

enum : uint32_t {
    OS_PLATFORM_WIN32S = 0,
    OS_PLATFORM_WINDOWS = 1,  // Windows 95, 98 and ME
    OS_PLATFORM_NT = 2,
};

struct OsVersionInfo {
    uint32_t platform;
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    char     servicePack[128];
};

// False (and zeros) when the system does not answer.
bool OsGetVersionInfo(OsVersionInfo * info);
