#include "Os/OsCrash.h"
#include "Os/OsCrashMail.h"

#include <winsock2.h>
#include <windows.h>

#include <cpuid.h>
#include <cstring>

namespace IOsCrashSystem {

bool Is64BitWindows() {
#if defined(__x86_64__)
    return true;
#else
    using IsWow64Fn = BOOL(WINAPI *)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel ? GetProcAddress(kernel, "IsWow64Process") : nullptr;
    BOOL wow64 = FALSE;
    return found && reinterpret_cast<IsWow64Fn>(reinterpret_cast<void *>(found))(GetCurrentProcess(), &wow64) &&
           wow64;
#endif
}

} // namespace IOsCrashSystem

void OsCrashGetProcessor(char vendor[12], uint32_t * signature) {
    std::memset(vendor, 0, 12);
    *signature = 0;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return;  // no CPUID instruction
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d))
        *signature = a & 0xfff;
}

void OsCrashGetSystem(OsCrashSystem * system) {
    *system = {};
    DWORD size = sizeof(system->computerName);
    if (!GetComputerNameA(system->computerName, &size))
        system->computerName[0] = 0;
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    system->processors = info.dwNumberOfProcessors;
    OsCrashGetProcessor(system->vendor, &system->signature);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (GetVersionExW(&version)) {
        system->osMajor = version.dwMajorVersion;
        system->osMinor = version.dwMinorVersion;
    }
    system->os64 = IOsCrashSystem::Is64BitWindows();
}

unsigned OsCrashGetHostAddresses(uint8_t addresses[][4], unsigned maxAddresses) {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data))
        return 0;
    unsigned count = 0;
    char name[256] = {};
    if (!gethostname(name, sizeof(name) - 1))
        count = OsMailResolve(name, addresses, maxAddresses);
    WSACleanup();
    return count;
}

void OsCrashGetProgramName(char name[], size_t size) {
    if (!size)
        return;
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (!length || length >= MAX_PATH)
        path[0] = 0;
    const char * part = path;
    for (const char * p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            part = p + 1;
    std::strncpy(name, part, size - 1);
    name[size - 1] = 0;
}
