// The start-up install check, the administrator requirement and the trust in the registered path.
#include "App/Inst.h"
#include "App/Main.h"
#include "App/PrApi.h"
#include "App/PrApiState.h"
#include "App/Param.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "InstTestSupport.h"
#include "Os/OsFileRead.h"
#include "Os/OsInstall.h"
#include "Os/OsPath.h"
#include "Os/OsReg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_messages;

void Record(const char text[], const char caption[]) {
    s_messages.push_back(std::string(caption) + "|" + text);
}

// The product key under the user root for the test's life (the start-up check reads it).
class CRegisteredPath {
public:
    explicit CRegisteredPath(const wchar_t path[]) {
        OsRegKey key = OsRegCreateKey(OsRegCurrentUser(), InGetProductKey(), OS_REG_ALL);
        OsRegSetString(key, L"Path", path);
        OsRegCloseKey(key);
    }
    ~CRegisteredPath() { OsRegDeleteKey(OsRegCurrentUser(), InGetProductKey()); }
};

class InstCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstTestInit();
        s_messages.clear();
        OsMessageBoxSetHookForTest(Record);
        InDevForceAdmin(0);
    }
    void TearDown() override {
        OsMessageBoxSetHookForTest(nullptr);
        InDevForceAdmin(-1);
        ParamSetFlag(PARAM_UNINSTALL, 0);
    }
};

std::wstring ExeFolderFile(const wchar_t name[]) {
    wchar_t folder[OS_PATH_CHARS];
    PathGetExeFolder(folder, OS_PATH_CHARS);
    return std::wstring(folder) + name;
}

// Asks whether UAC is on, expecting no, and gives the lines the check logged.
std::vector<std::wstring> UacOffWithLog() {
    LogCapture * capture = LogCaptureOpen(false);
    EXPECT_FALSE(InIsUacEnabled());
    std::vector<std::wstring> lines;
    uint32_t level = 0;
    while (const wchar_t * line = LogCaptureNext(capture, &level))
        lines.push_back(line);
    LogCaptureClose(capture);
    return lines;
}

} // namespace

TEST_F(InstCheckTest, NoRegisteredPathContinues) {
    OsRegDeleteKey(OsRegCurrentUser(), InGetProductKey());
    EXPECT_EQ(MainCheckInstall(0), 1);
    EXPECT_FALSE(MainIsInstalledCopy());
    EXPECT_TRUE(s_messages.empty());
}

TEST_F(InstCheckTest, InstalledCopies) {
    wchar_t self[OS_PATH_CHARS];
    ASSERT_TRUE(PathGetExeFile(self, OS_PATH_CHARS));
    {
        // The registered program itself, named in another case.
        std::wstring upper = self;
        for (wchar_t & ch : upper)
            ch = towupper(ch);
        CRegisteredPath registered(upper.c_str());
        EXPECT_EQ(MainCheckInstall(0), 1);
        EXPECT_TRUE(MainIsInstalledCopy());
    }
    {
        // Another folder is registered, but the data archive lies beside this copy.
        const std::wstring archive = ExeFolderFile(L"Ov.dat");
        ASSERT_TRUE(OsWriteWholeFile(archive.c_str(), "", 0));
        CRegisteredPath registered(L"C:\\Elsewhere\\Ov.exe");
        EXPECT_EQ(MainCheckInstall(0), 1);
        EXPECT_TRUE(MainIsInstalledCopy());
        PathDeleteFile(archive.c_str());
    }
    EXPECT_TRUE(s_messages.empty());
}

TEST_F(InstCheckTest, ForeignCopyWithoutRightsEnds) {
    // Wine reports Windows 6.1 and no "EnableLUA": without rights the error box ends the run.
    CRegisteredPath registered(L"C:\\Elsewhere\\Ov.exe");
    EXPECT_EQ(MainCheckInstall(0), 0);
    EXPECT_EQ(s_messages, std::vector<std::string>{"Orvalis|Error: unable to create folder."});
    EXPECT_FALSE(InRelaunchRequested());

    // An elevated run does not see a path only the user root names: it goes on as not installed.
    s_messages.clear();
    InDevForceAdmin(1);
    EXPECT_EQ(MainCheckInstall(0), 1);
    EXPECT_TRUE(s_messages.empty());
}

TEST_F(InstCheckTest, UacOnAsksForTheElevatedRestart) {
    const wchar_t policy[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    OsRegKey key = OsRegCreateKey(OsRegLocalMachine(), policy, OS_REG_ALL);
    uint32_t before = 0;
    const bool had = OsRegQueryDword(key, L"EnableLUA", &before);
    OsRegSetDword(key, L"EnableLUA", 1);
    EXPECT_TRUE(InIsUacEnabled());
    EXPECT_FALSE(InRequireAdmin());
    EXPECT_TRUE(InRelaunchRequested());
    EXPECT_TRUE(s_messages.empty());
    if (had)
        OsRegSetDword(key, L"EnableLUA", before);
    else
        OsRegDeleteValue(key, L"EnableLUA");
    OsRegCloseKey(key);
}

// Without the value the check says UAC is off and logs the registry's own error (2: not found).
TEST_F(InstCheckTest, UacCheckLogsTheRegistryError) {
    const wchar_t policy[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    OsRegKey key = OsRegCreateKey(OsRegLocalMachine(), policy, OS_REG_ALL);
    uint32_t before = 0;
    const bool had = OsRegQueryDword(key, L"EnableLUA", &before);
    OsRegDeleteValue(key, L"EnableLUA");
    const std::vector<std::wstring> lines = UacOffWithLog();
    if (had)
        OsRegSetDword(key, L"EnableLUA", before);
    OsRegCloseKey(key);
    EXPECT_EQ(lines, std::vector<std::wstring>{L"Failed to read registry value(2): EnableLUA"});
}

// Without the policy key the check says UAC is off and logs the registry's error for the key.
TEST_F(InstCheckTest, UacCheckLogsAMissingKey) {
    const wchar_t policy[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    OsRegKey key = OsRegCreateKey(OsRegLocalMachine(), policy, OS_REG_ALL);
    uint32_t before = 0;
    const bool had = OsRegQueryDword(key, L"EnableLUA", &before);
    OsRegCloseKey(key);
    if (!OsRegDeleteKey(OsRegLocalMachine(), policy))
        GTEST_SKIP() << "the policy key has sub-keys here";
    const std::vector<std::wstring> lines = UacOffWithLog();
    key = OsRegCreateKey(OsRegLocalMachine(), policy, OS_REG_ALL);
    if (had)
        OsRegSetDword(key, L"EnableLUA", before);
    OsRegCloseKey(key);
    EXPECT_EQ(lines, std::vector<std::wstring>{std::wstring(L"Failed to open registry key (2): ") + policy});
}

TEST_F(InstCheckTest, ImpossibleRegisteredTerritoryTakesThePreferredOne) {
    PrefTestReset();
    PrefLoad();
    PrefStoreValue(PREF_VALUE_TERRITORY, 5, false);
    const struct {
        int64_t registered;  // -1: no value
        int32_t after;
    } cases[] = {{-1, 5}, {7, 5}, {0xFFFFFFFF, 5}, {0, 0}, {3, 3}, {6, 6}};
    for (const auto & c : cases) {
        CRegisteredPath registered(L"C:\\Game\\Ov.exe");
        if (c.registered >= 0)
            InSetTerritory(uint32_t(c.registered));
        MainCheckTerritory();
        EXPECT_EQ(InGetTerritory(), c.after) << c.registered;
    }
    PrefTestReset();
}

TEST_F(InstCheckTest, ElevatedRunsTrustOnlyTheMachineRootAndTheirOwnFiles) {
    InDevForceAdmin(1);
    EXPECT_EQ(InTrustedRoots(), uint32_t(IN_ROOT_MACHINE));
    {
        // A path only the user root names is not seen by an elevated run.
        CRegisteredPath registered(L"C:\\windows\\system32\\cmd.exe");
        wchar_t path[OS_PATH_CHARS];
        EXPECT_EQ(InGetRegisteredPath(OS_PATH_CHARS, path, InTrustedRoots()), 0u);
        EXPECT_EQ(path[0], 0);
        EXPECT_EQ(InGetRegisteredPath(OS_PATH_CHARS, path), uint32_t(IN_ROOT_USER));
        EXPECT_STREQ(path, L"C:\\windows\\system32\\cmd.exe");
    }
    InDevForceAdmin(0);
    EXPECT_EQ(InTrustedRoots(), uint32_t(IN_ROOT_BOTH));

    wchar_t self[OS_PATH_CHARS];
    ASSERT_TRUE(PathGetExeFile(self, OS_PATH_CHARS));
    EXPECT_TRUE(InIsOwnProgramFile(self));
    EXPECT_FALSE(InIsOwnProgramFile(L"C:\\windows\\system32\\cmd.exe"));
    EXPECT_FALSE(InIsOwnProgramFile(L"C:\\windows\\system32\\nothing-here.exe"));
    EXPECT_FALSE(InIsOwnProgramFile(L""));
}

TEST_F(InstCheckTest, UninstallRefusesAFolderWithoutTheProgram) {
    // The registered path names a system program: nothing is deleted and no success is shown.
    CRegisteredPath registered(L"C:\\windows\\system32\\cmd.exe");
    EXPECT_FALSE(InUninstall());
    EXPECT_TRUE(s_messages.empty());
    EXPECT_TRUE(PathFileExists(L"C:\\windows\\system32\\cmd.exe"));
}
