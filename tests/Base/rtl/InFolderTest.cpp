// The install folder: validation, the free-space check and the default folder.
#include "Base/rtl/InFolder.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsFileRead.h"
#include "Os/OsInstall.h"
#include "Os/OsPath.h"
#include "Os/OsReg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char * const TEXTS[IN_TEXTS] = {
    "Orvalis", "&Location", "&Folders", "Select installation folder", "Invalid folder name",
    "Error: unable to create folder.", "OK", "Cancel", "C:\\Program Files", "Orvalis Web Site",
    "Orvalis Support Web Site", "https://www.example.invalid/", "https://support.example.invalid/",
    "Not enough space. Required: %u MB Available: %u MB", "Uninstall Successful",
};

class InFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InIsInitialized())
            InInit(TEXTS, OsGuid{});
        wchar_t temp[OS_PATH_CHARS];
        PathGetTempDir(temp, OS_PATH_CHARS);
        m_base = std::wstring(temp) + L"ov_infolder_" + std::to_wstring(::testing::UnitTest::GetInstance()->random_seed());
        PathCreateDirectory(m_base.c_str(), PATH_CREATE_PARENTS);
    }
    void TearDown() override {
        InFolderSetFreeSpaceForTest(~uint64_t(0));
        InFolderSetProgramForTest(nullptr);
        OsForceWin9x(false);
        OsDetectWin9x();
        PathRemoveDirectory(m_base.c_str(), 0);
    }
    static bool IsFolder(const std::wstring & path) {
        uint32_t attributes = OsGetFileAttributes(path.c_str());
        return attributes != OS_INVALID_FILE_ATTRIBUTES && (attributes & OS_FILE_ATTRIBUTE_DIRECTORY);
    }
    std::wstring m_base;
};

} // namespace

TEST_F(InFolderTest, ValidateCreatesWritesAndRemovesOnlyItsOwnFolders) {
    // An empty folder that was there before survives the check; the two below it made by the check do not.
    const std::wstring before = m_base + L"\\empty";
    ASSERT_EQ(PathCreateDirectory(before.c_str(), 0), 0u);
    wchar_t path[OS_PATH_CHARS];
    StrCopyW(path, (before + L"\\a\\Orvalis").c_str(), OS_PATH_CHARS);
    EXPECT_EQ(InFolderValidate(OS_PATH_CHARS, path, true), 0u);
    EXPECT_EQ(std::wstring(path), before + L"\\a\\Orvalis");
    EXPECT_TRUE(IsFolder(before));
    EXPECT_FALSE(IsFolder(before + L"\\a"));

    // Without removal the folder stays, and the write test leaves no file behind.
    StrCopyW(path, (before + L"\\b").c_str(), OS_PATH_CHARS);
    EXPECT_EQ(InFolderValidate(OS_PATH_CHARS, path), 0u);
    EXPECT_TRUE(IsFolder(before + L"\\b"));
    EXPECT_EQ(OsGetFileAttributes((before + L"\\b\\_temp$.dat").c_str()), OS_INVALID_FILE_ATTRIBUTES);
    PathRemoveDirectory((before + L"\\b").c_str(), 0);
    PathRemoveDirectory(before.c_str(), 0);
}

TEST_F(InFolderTest, RefusedFoldersNameTheReason) {
    wchar_t empty[OS_PATH_CHARS] = {};
    EXPECT_EQ(InFolderValidate(OS_PATH_CHARS, empty), 3u);
    const std::string message = InFolderCheckMessage(L"");
    EXPECT_EQ(message.rfind("Invalid folder name ", 0), 0u) << message;
    EXPECT_NE(message.find(" (3)"), std::string::npos) << message;

    // A file where a folder should be: no such path. A name Windows refuses: the folder cannot be made.
    const std::wstring file = m_base + L"\\file";
    ASSERT_TRUE(OsWriteWholeFile(file.c_str(), "x", 1));
    const std::string blocked = InFolderCheckMessage((file + L"\\Orvalis").c_str());
    EXPECT_EQ(blocked.rfind("Invalid folder name ", 0), 0u) << blocked;
    EXPECT_NE(blocked.find(" (3)"), std::string::npos) << blocked;
    const std::string refused = InFolderCheckMessage((m_base + L"\\a<b").c_str());
    EXPECT_EQ(refused.rfind("Error: unable to create folder. ", 0), 0u) << refused;
    EXPECT_NE(refused.find(" (123)"), std::string::npos) << refused;
    PathDeleteFile(file.c_str());
}

TEST_F(InFolderTest, FreeSpaceThresholds) {
    struct Case {
        bool win9x;
        uint64_t bytes;
        const char * message;
    };
    const Case cases[] = {
        {false, 3600000000ull, ""},
        {false, 3599999999ull, "Not enough space. Required: 3600 MB Available: 3599 MB"},
        {true, 3599000000ull, ""},
        {true, 2000000000ull, ""},
        {true, 1999999999ull, "Not enough space. Required: 2000 MB Available: 1999 MB"},
        {false, 0, "Not enough space. Required: 3600 MB Available: 0 MB"},
    };
    const std::wstring folder = m_base + L"\\space\\Orvalis";
    for (const Case & c : cases) {
        OsForceWin9x(c.win9x);
        InFolderSetFreeSpaceForTest(c.bytes);
        EXPECT_EQ(InFolderCheckMessage(folder.c_str()), c.message) << c.win9x << " " << c.bytes;
        OsForceWin9x(false);
    }
    EXPECT_FALSE(IsFolder(m_base + L"\\space"));
}

TEST_F(InFolderTest, DefaultFolder) {
    wchar_t out[OS_PATH_CHARS];
    // A copy started from a folder proposes that folder.
    InFolderSetProgramForTest(L"C:\\Games\\Orvalis\\Ov.exe");
    InFolderChooseDefault(OS_PATH_CHARS, out);
    EXPECT_EQ(std::wstring(out), L"C:\\Games\\Orvalis\\");
    // The setup programs never propose their own folder: Program Files with the product folder.
    wchar_t programFiles[OS_PATH_CHARS];
    ASSERT_TRUE(OsGetSpecialFolder(OS_FOLDER_PROGRAM_FILES, OS_PATH_CHARS, programFiles));
    const bool existed = OsGetFileAttributes((std::wstring(programFiles) + L"\\Orvalis").c_str()) !=
                         OS_INVALID_FILE_ATTRIBUTES;
    for (const wchar_t * setup : {L"D:\\OvSetup.exe", L"D:\\x\\OvSetupFull.exe"}) {
        InFolderSetProgramForTest(setup);
        InFolderChooseDefault(OS_PATH_CHARS, out);
        EXPECT_EQ(std::wstring(out), std::wstring(programFiles) + L"\\Orvalis");
        EXPECT_EQ(IsFolder(out), existed) << "the check left its folder behind";
    }
    // The name comparison is case-sensitive.
    InFolderSetProgramForTest(L"D:\\x\\ovsetup.exe");
    InFolderChooseDefault(OS_PATH_CHARS, out);
    EXPECT_EQ(std::wstring(out), L"D:\\x\\");
}

TEST_F(InFolderTest, DefaultFolderPrefersTheRegisteredInstallation) {
    OsRegKey key = OsRegCreateKey(OsRegCurrentUser(), InGetProductKey(), OS_REG_ALL);
    ASSERT_NE(key, nullptr);
    OsRegSetString(key, L"Path", L"C:\\Registered\\Here\\Ov.exe");
    OsRegCloseKey(key);
    InFolderSetProgramForTest(L"C:\\Games\\Orvalis\\Ov.exe");
    wchar_t out[OS_PATH_CHARS];
    InFolderChooseDefault(OS_PATH_CHARS, out);
    // Nothing of it may stay: the program's start-up check reads the same key.
    OsRegDeleteKey(OsRegCurrentUser(), InGetProductKey());
    EXPECT_EQ(std::wstring(out), L"C:\\Registered\\Here\\");
}

TEST_F(InFolderTest, InstallationValuesGoWhereThePathIs) {
    // Installed under the user root only: territory and chapters are written there, not under the machine root.
    OsRegKey key = OsRegCreateKey(OsRegCurrentUser(), InGetProductKey(), OS_REG_ALL);
    OsRegSetString(key, L"Path", L"C:\\Games\\Orvalis\\Ov.exe");
    OsRegCloseKey(key);
    EXPECT_EQ(InGetTerritory(), -1);
    InSetTerritory(7);
    InSetChapterInstalled(2);
    EXPECT_EQ(InGetTerritory(), 7);
    wchar_t text[OS_PATH_CHARS];
    EXPECT_EQ(InReadRegistryString(L"Chapter 2", OS_PATH_CHARS, text), uint32_t(IN_ROOT_USER));
    EXPECT_STREQ(text, L"1");
    uint32_t number;
    EXPECT_EQ(InReadDword(L"Territory", &number), uint32_t(IN_ROOT_USER));
    EXPECT_EQ(number, 7u);

    // The disc folder goes under both roots; without a text the product's key goes from both.
    InSetCdPath(AppGetDisplayName(), L"D:\\");
    InGetCdPath(text, OS_PATH_CHARS);
    EXPECT_STREQ(text, L"D:\\");
    EXPECT_EQ(InReadRegistryString(L"CD", OS_PATH_CHARS, text), uint32_t(IN_ROOT_BOTH));
    InSetCdPath(AppGetDisplayName(), nullptr);
    EXPECT_EQ(InReadRegistryString(L"CD", OS_PATH_CHARS, text), 0u);
    EXPECT_EQ(InReadRegistryString(L"Path", OS_PATH_CHARS, text), 0u);
    EXPECT_EQ(InGetTerritory(), -1);
}
