/*
 * Fills an OsVersionInfo from GetVersionExA; on failure it returns false and leaves the structure
 * cleared.
 */
#include "Os/OsVersion.h"

#include <cstring>
#include <windows.h>

bool OsGetVersionInfo(OsVersionInfo * info) {
    *info = {};
    OSVERSIONINFOA version{};
    // Windows requires the size to be set before the call and fails without it.
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&version))
        return false;
#pragma GCC diagnostic pop
    // The memcpy below reads as many bytes as the target holds, so the sizes must match.
    static_assert(sizeof(info->servicePack) == sizeof(version.szCSDVersion));
    info->platform = version.dwPlatformId;
    info->major = version.dwMajorVersion;
    info->minor = version.dwMinorVersion;
    info->build = version.dwBuildNumber;
    std::memcpy(info->servicePack, version.szCSDVersion, sizeof(info->servicePack));
    info->servicePack[sizeof(info->servicePack) - 1] = 0;
    return true;
}
