// The device information for system reports: the default device among the enumerated ones, its
// driver file's version resource (a file made by windres, placed under the system's drivers folder).
#include "DsDevFixture.h"
#include "Os/OsStr.h"

#include <string>

namespace {

const GUID OTHER = {0x1111aaaa, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID CHOSEN = {0x4444bbbb, 0x5555, 0x6666, {8, 7, 6, 5, 4, 3, 2, 1}};

// Swaps the test executable's file name for the given one: from C:\t\a.exe the last backslash is
// at index 4, so the first 5 characters, C:\t\, are kept. Without a backslash, npos + 1 wraps to 0
// and the bare name is returned.
std::wstring Folder(const wchar_t name[]) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// The project's driver file placed under the system's drivers folder for the test's life.
struct PlacedDriver {
    explicit PlacedDriver(const wchar_t module[]) {
        wchar_t system[MAX_PATH];
        GetSystemDirectoryW(system, MAX_PATH);
        path = std::wstring(system) + L"\\drivers\\" + module;
        // FALSE lets the copy overwrite a file of the same name, such as one left by an
        // interrupted run. The result is stored for the test to assert, because ASSERT macros
        // return from the function and can't be used in a constructor.
        placed = CopyFileW(Folder(L"ov_dsdriver.dll").c_str(), path.c_str(), FALSE);
    }
    // Also runs when a failed ASSERT leaves the test early.
    ~PlacedDriver() { DeleteFileW(path.c_str()); }
    std::wstring path;
    bool placed;
};

} // namespace

// The same with the 8-bit calls of Windows 9x.
TEST_F(DsDevTest, InformationNamesTheDefaultDeviceAndItsDriver) {
    PlacedDriver driver(L"ovdstest.sys");
    ASSERT_TRUE(driver.placed);
    // The default device is second in the list, so taking the first entry would give the wrong
    // description. The expected device count of 3 is one more than the two scripted here.
    m_fake.script.devices = {{OTHER, "Plain Output", "plain.sys"}, {CHOSEN, "Quillfeather Wave Device", "ovdstest.sys"}};
    m_fake.script.defaultDevice = CHOSEN;
    m_fake.script.hardware3d = 12;
    m_fake.script.hardware2d = 20;
    for (bool win9x : {false, true}) {
        SCOPED_TRACE(win9x);
        OsForceWin9x(win9x);
        // The information outlives a shutdown, so without this the second pass would compare text
        // gathered by the first.
        DsDevResetInfo();
        const bool started = Start();
        // Ends the forced mode before the assertion below, which could otherwise return with it
        // still set for later tests.
        OsDetectWin9x();
        ASSERT_TRUE(started);
        // The version words pack two 16-bit numbers each: 0x00050006 is 5 and 6, 0x00070008 is 7
        // and 8, so the file's version is 5.6.7.8.
        EXPECT_STREQ(DsDevGetInfoText(), "Description  = Quillfeather Wave Device\r\n"
                                         "Module       = ovdstest.sys\r\n"
                                         "Version (MS) = 0x00050006\r\n"
                                         "Version (LS) = 0x00070008\r\n"
                                         "Company      = Quillfeather Audio Works\r\n"
                                         "3D channels  = 12\r\n"
                                         "2D channels  = 20\r\n"
                                         "EAX support  = None\r\n"
                                         "Device count = 3\r\n");
        EXPECT_STREQ(Device()->GetDeviceName(), "Quillfeather Wave Device");
        EXPECT_STREQ(Device()->GetVendorName(), "Quillfeather Audio Works");
        SndShutdown();
    }
    // Once per run: a second start enumerates nothing.
    const uint32_t enumerated = m_fake.Count("DirectSoundEnumerateA");
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_fake.Count("DirectSoundEnumerateA"), enumerated);
}

TEST_F(DsDevTest, InformationWithoutTheDefaultDeviceOrItsFile) {
    // No file is placed for ovabsent.sys, so the Version and Company lines are left out altogether
    // and the vendor name takes its fallback. The channel counts are 0 because the script sets
    // none.
    m_fake.script.devices = {{OTHER, "Plain Output", "plain.sys"}, {CHOSEN, "Missing Driver Device", "ovabsent.sys"}};
    m_fake.script.defaultDevice = CHOSEN;
    ASSERT_TRUE(Start());
    EXPECT_STREQ(DsDevGetInfoText(), "Description  = Missing Driver Device\r\n"
                                     "Module       = ovabsent.sys\r\n"
                                     "3D channels  = 0\r\n"
                                     "2D channels  = 0\r\n"
                                     "EAX support  = None\r\n"
                                     "Device count = 3\r\n");
    EXPECT_STREQ(Device()->GetVendorName(), "Unknown Vendor");
    SndShutdown();
    DsDevResetInfo();
    // GUID_NULL matches neither scripted device, so no description is expected. The reset above is
    // needed for this start to gather the information again.
    m_fake.script.defaultDevice = GUID_NULL;
    ASSERT_TRUE(Start());
    EXPECT_EQ(std::string(DsDevGetInfoText()).find("Description"), std::string::npos);
}
