#include "Os/OsLibrary.h"
#include "Os/OsSystem.h"
#include "Os/OsStr.h"
#include "Os/Win32/OsWin32Acl.h"
#include "Base/rtl/EdError.h"

#include <aclapi.h>
#include <cstring>
#include <windows.h>

bool OsCreateGuid(OsGuid * guid) {
    using CoCreateGuidFn = HRESULT(WINAPI *)(GUID *);
    static CoCreateGuidFn s_create = [] {
        HMODULE ole = OsLoadSystemLibrary(L"ole32.dll");
        return ole ? reinterpret_cast<CoCreateGuidFn>(reinterpret_cast<void *>(GetProcAddress(ole, "CoCreateGuid")))
                   : nullptr;
    }();
    GUID value{};
    if (s_create && SUCCEEDED(s_create(&value))) {
        static_assert(sizeof(GUID) == sizeof(guid->bytes));
        std::memcpy(guid->bytes, &value, sizeof(value));
        return true;
    }
    std::memset(guid->bytes, 0, sizeof(guid->bytes));
    return false;
}

void OsGetUserName(wchar_t out[], unsigned chars) {
    char name[257] = {};
    DWORD size = sizeof(name);
    if (!GetUserNameA(name, &size))
        name[0] = 0;
    OsToWide(out, name, int(chars));
}

void OsGetComputerName(wchar_t out[], unsigned chars) {
    char name[16] = {};
    DWORD size = sizeof(name);
    if (!GetComputerNameA(name, &size))
        name[0] = 0;
    OsToWide(out, name, int(chars));
}

namespace IOsSystem {

GENERIC_MAPPING s_fileMapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};

// The rights the list's own entries for the trustee allow; none when one of them denies anything.
DWORD OwnRights(PACL dacl, PSID trustee) {
    DWORD rights = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER * header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void **>(&header)))
            return 0;
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        if (header->AceType == ACCESS_DENIED_ACE_TYPE &&
            EqualSid(&reinterpret_cast<ACCESS_DENIED_ACE *>(header)->SidStart, trustee))
            return 0;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE &&
            EqualSid(&reinterpret_cast<ACCESS_ALLOWED_ACE *>(header)->SidStart, trustee)) {
            DWORD mask = reinterpret_cast<ACCESS_ALLOWED_ACE *>(header)->Mask;
            MapGenericMask(&mask, &s_fileMapping);
            rights |= mask;
        }
    }
    return rights;
}

} // namespace IOsSystem

bool OsWin32GrantFileAccess(const wchar_t path[], PSID trustee, DWORD permissions, TRUSTEE_TYPE type) {
    // The entry is added to the file's access list; what others have stays as it is.
    PACL oldDacl = nullptr;
    PSECURITY_DESCRIPTOR oldSd = nullptr;
    if (GetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &oldDacl,
                              nullptr, &oldSd) != ERROR_SUCCESS)
        return false;
    // A trustee that holds the rights already keeps the list as it is: under Wine every list set
    // becomes the file's mode bits, with execute and group write.
    DWORD wanted = permissions;
    MapGenericMask(&wanted, &IOsSystem::s_fileMapping);
    if (oldDacl && (IOsSystem::OwnRights(oldDacl, trustee) & wanted) == wanted) {
        LocalFree(oldSd);
        return true;
    }
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = permissions;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = type;
    access.Trustee.ptstrName = static_cast<LPWSTR>(trustee);
    PACL acl = nullptr;
    bool ok = SetEntriesInAclW(1, &access, oldDacl, &acl) == ERROR_SUCCESS;
    if (ok) {
        ok = SetNamedSecurityInfoW(const_cast<LPWSTR>(path), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                   nullptr, acl, nullptr) == ERROR_SUCCESS;
        LocalFree(acl);
    }
    LocalFree(oldSd);
    return ok;
}

bool OsSetFileOpenAccess(const wchar_t path[]) {
    if (GetVersion() & 0x80000000u)
        return true;  // no file security on Windows 9x
    // Read and write for local users, without the right to change ownership or permissions,
    // rather than removing the access list altogether.
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0,
                                  0, 0, &users))
        return false;
    bool ok = OsWin32GrantFileAccess(path, users, GENERIC_READ | GENERIC_WRITE | DELETE, TRUSTEE_IS_GROUP);
    FreeSid(users);
    return ok;
}

bool OsProcessIsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
                    elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}
