/*
 * Answers whether the caller belongs to the Administrators group, and gives the current user's
 * account access to an installed file. Both work from the access token and the account identifiers
 * (SIDs) that Windows keeps for it.
 */
#include "Os/OsInstall.h"
#include "Os/OsLibrary.h"
#include "Os/Win32/OsWin32Acl.h"
#include "Os/Win32/OsWin32Proc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <windows.h>

#include <vector>

// False also covers every failure on the way, so it means "not known to be an administrator".
bool OsIsAdminMember() {
    using CheckFn = BOOL(WINAPI *)(HANDLE, PSID, PBOOL);
    HMODULE advapi = OsLoadSystemLibrary(L"Advapi32.dll");
    if (!advapi)
        advapi = OsLoadSystemLibrary(L"Advapi.dll");
    if (!advapi)
        return false;
    bool member = false;
    // Looked up at run time, so the program still starts where the system library does not export
    // it.
    const auto check = OsWin32Proc<CheckFn>(advapi, "CheckTokenMembership");
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!check) {
        LogPrintA(LOG_LEVEL_ERROR, "Failed to check if member of the Administrators group: %#x",
                  unsigned(GetLastError()));
    } else if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                         0, 0, 0, 0, &admins)) {
        LogPrintA(LOG_LEVEL_ERROR, "AllocateAndInitializeSid failed: %#x", unsigned(GetLastError()));
    } else {
        // The SID built above is S-1-5-32-544, the built-in Administrators group. A null token
        // makes Windows check the calling thread's own identity.
        BOOL isMember = FALSE;
        if (check(nullptr, admins, &isMember))
            member = isMember != FALSE;
        else
            LogPrintA(LOG_LEVEL_ERROR, "Failed to check if member of the Administrators group: %#x",
                      unsigned(GetLastError()));
        FreeSid(admins);
    }
    FreeLibrary(advapi);
    return member;
}

bool OsSetFileUserAccess(const wchar_t path[], bool program) {
    ASSERT(path);
    if (GetVersion() & 0x80000000u)
        return true;  // no file security on Windows 9x
    // The current user's account from the process token.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD bytes = 0;
    // This first call is expected to fail; it only reports the size needed, as the SID's length
    // varies.
    GetTokenInformation(token, TokenUser, nullptr, 0, &bytes);
    std::vector<uint8_t> user(bytes ? bytes : 1);
    bool ok = GetTokenInformation(token, TokenUser, user.data(), bytes, &bytes);
    CloseHandle(token);
    if (!ok)
        return false;
    // That account's entry is added to what the file has (its folder's inherited entries); nobody
    // else gains anything. Wine turns the right to run a file into execute bits.
    const DWORD rights = program ? GENERIC_ALL : FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE;
    // The SID pointer leads into the user buffer, so that buffer has to outlive this call.
    return OsWin32GrantFileAccess(path, reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, rights,
                                  TRUSTEE_IS_USER);
}
