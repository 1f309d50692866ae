/*
 * Collects facts about the machine and the program for a crash report: computer name, processor,
 * Windows version, IPv4 addresses and executable name. The queries are independent of each other,
 * and a failed one leaves zeros or an empty string instead of stopping the report.
 */
#include "Os/OsCrash.h"
#include "Os/OsCrashMail.h"
#include "Os/OsSysInfo.h"

#include <winsock2.h>
#include <windows.h>

#include <cstring>

namespace IOsCrashSystem {

bool Is64BitWindows() {
#if defined(__x86_64__)
    return true;
#else
    using IsWow64Fn = BOOL(WINAPI *)(HANDLE, PBOOL);
    // A 32-bit process runs under WOW64 only on 64-bit Windows, so that answer decides. The
    // function is looked up at run time because old Windows versions lack it; absence then means
    // 32-bit.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC found = kernel ? GetProcAddress(kernel, "IsWow64Process") : nullptr;
    BOOL wow64 = FALSE;
    return found && reinterpret_cast<IsWow64Fn>(reinterpret_cast<void *>(found))(GetCurrentProcess(), &wow64) &&
           wow64;
#endif
}

} // namespace IOsCrashSystem

void OsCrashGetSystem(OsCrashSystem * system) {
    *system = {};
    DWORD size = sizeof(system->computerName);
    if (!GetComputerNameA(system->computerName, &size))
        system->computerName[0] = 0;
    OsSystemInfoRecord record{};
    OsGetProcessorInfo(&record);
    system->processors = record.processors;
    std::memcpy(system->vendor, record.vendor, sizeof(system->vendor));
    system->signature = record.signature;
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
    // OsMailResolve needs Winsock running, so it is called between startup and cleanup. The last
    // byte of name is kept back and stays zero as terminator.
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
    // A length of MAX_PATH means the path was cut off, so it is dropped and the name becomes
    // empty.
    if (!length || length >= MAX_PATH)
        path[0] = 0;
    const char * part = path;
    for (const char * p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            part = p + 1;
    // For C:\Games\Play.exe, part points at Play.exe. strncpy writes no terminator when it fills
    // its limit, hence the explicit one.
    std::strncpy(name, part, size - 1);
    name[size - 1] = 0;
}
