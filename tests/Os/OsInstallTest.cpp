// What the installer asks of Windows: shell folders, shortcut files, program files and their access.
#include "Os/OsInstall.h"
#include "Os/OsFileRead.h"
#include "OsTestUtil.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <vector>

namespace {

// The rights the file's access list grants the current user by an entry of its own (0: none).
uint32_t UserOwnRights(const std::wstring & path) {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD bytes = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &bytes);
    std::vector<uint8_t> user(bytes);
    GetTokenInformation(token, TokenUser, user.data(), bytes, &bytes);
    CloseHandle(token);
    PSID sid = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS)
        return 0;
    uint32_t rights = 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE * ace = nullptr;
        if (GetAce(dacl, i, reinterpret_cast<void **>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            EqualSid(&ace->SidStart, sid))
            rights |= ace->Mask;
    }
    LocalFree(sd);
    return rights;
}

} // namespace

TEST(OsInstall, ProgramFileIsWrittenWholeAndGivenToTheUser) {
    CTestFolder folder;
    const std::wstring path = folder / L"Ov.exe";
    folder.WriteFile(L"Ov.exe", std::string(5000, 'x'));  // longer: the end is cut to the new size
    const std::string image = "MZ image";
    ASSERT_TRUE(OsInstallWriteProgram(path.c_str(), image.data(), image.size()));
    std::vector<uint8_t> read;
    ASSERT_TRUE(OsReadWholeFile(path.c_str(), 1 << 20, &read));
    EXPECT_EQ(std::string(read.begin(), read.end()), image);
    EXPECT_TRUE(OsSetFileUserAccess(path.c_str(), true));
    EXPECT_EQ(UserOwnRights(path) & FILE_ALL_ACCESS, uint32_t(FILE_ALL_ACCESS));
}

// A data file (the archive, the self-update's file) is the user's to read, write and delete; a
// second call finds the rights there and changes nothing (tools/ov_run_check.py checks that the
// archive's mode bits stay those of a plain file).
TEST(OsInstall, DataFileIsGivenToTheUserToReadWriteAndDelete) {
    CTestFolder folder;
    const std::wstring path = folder / L"Ov.dat";
    folder.WriteFile(L"Ov.dat", "data");
    EXPECT_TRUE(OsSetFileUserAccess(path.c_str(), false));
    const uint32_t rights = UserOwnRights(path);
    EXPECT_EQ(rights & (FILE_READ_DATA | FILE_WRITE_DATA | DELETE), uint32_t(FILE_READ_DATA | FILE_WRITE_DATA | DELETE));
    EXPECT_TRUE(OsSetFileUserAccess(path.c_str(), false));
    EXPECT_EQ(UserOwnRights(path), rights);
}

TEST(OsInstall, ProgramFileInUseIsMovedAside) {
    CTestFolder folder;
    const std::wstring path = folder / L"Ov.exe";
    folder.WriteFile(L"Ov.exe", "old");
    // Open without sharing: the name can be renamed, not written.
    HANDLE busy = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(OsInstallWriteProgram(path.c_str(), "new", 3));
    CloseHandle(busy);
    std::vector<uint8_t> read;
    ASSERT_TRUE(OsReadWholeFile(path.c_str(), 100, &read));
    EXPECT_EQ(std::string(read.begin(), read.end()), "new");
    ASSERT_TRUE(OsReadWholeFile((folder / L"Ov.000").c_str(), 100, &read));
    EXPECT_EQ(std::string(read.begin(), read.end()), "old");
}

TEST(OsInstall, ShellFoldersAndShortcutFiles) {
    wchar_t programs[MAX_PATH];
    EXPECT_TRUE(OsGetSpecialFolder(OS_FOLDER_PROGRAM_FILES, MAX_PATH, programs));
    EXPECT_EQ(GetFileAttributesW(programs) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    wchar_t tiny[4];
    EXPECT_FALSE(OsGetSpecialFolder(OS_FOLDER_PROGRAM_FILES, 4, tiny));

    CTestFolder folder;
    const std::wstring link = folder / L"Game.lnk";
    const std::wstring url = folder / L"Site.url";
    EXPECT_TRUE(OsCreateShellLink(link.c_str(), L"C:\\Games\\Orvalis\\Ov.exe", L"-mce"));
    EXPECT_TRUE(OsCreateUrlLink(url.c_str(), "https://www.example.invalid/"));
    std::vector<uint8_t> read;
    ASSERT_TRUE(OsReadWholeFile(link.c_str(), 1 << 16, &read));
    ASSERT_GE(read.size(), 4u);
    EXPECT_EQ(read[0], 0x4C);  // the shell-link header's size field
    ASSERT_TRUE(OsReadWholeFile(url.c_str(), 1 << 16, &read));
    EXPECT_NE(std::string(read.begin(), read.end()).find("URL=https://www.example.invalid/"), std::string::npos);
}
