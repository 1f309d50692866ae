/*
 * Runs the file and path calls against real temporary folders and compares the results with
 * std::filesystem, or with a second listing made through the wide calls. Most cases run per mode,
 * a true GetParam() standing for the "A" calls of Windows 9x; the last one selects that mode
 * itself. Names with \xe9 check the conversion both ways, while \x4e2d and a name of 300
 * characters check what happens when a path can't be converted or doesn't fit.
 */
#include "Os/OsStrFile.h"
#include "OsTestUtil.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kCreateAlways = 2;

// Returns the matches sorted by name, because the order of a listing depends on the file system
// and the tests use fixed positions. A pattern without a match gives an empty vector.
std::vector<OsFindData> FindAll(const std::wstring & pattern) {
    std::vector<OsFindData> found;
    OsFindData data;
    OsHandle find = OsFindFirstFile(pattern.c_str(), &data);
    if (find == OS_INVALID_HANDLE)
        return found;
    // The first call has already filled data, so the record is stored before the next one is asked
    // for.
    do
        found.push_back(data);
    while (OsFindNextFile(find, &data));
    EXPECT_TRUE(OsFindClose(find));
    std::sort(found.begin(), found.end(),
              [](const OsFindData & a, const OsFindData & b) { return std::wcscmp(a.name, b.name) < 0; });
    return found;
}

class OsStrFile : public COsModeTest {};

} // namespace

OS_MODE_TESTS(OsStrFile);

TEST_P(OsStrFile, ModuleTempAndPersonalFolders) {
    wchar_t path[OS_PATH_CHARS];
    uint32_t length = OsGetModuleFileName(OsGetInstance(), path, OS_PATH_CHARS);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, wcslen(path));
    EXPECT_TRUE(TestLower(path).ends_with(L"\\test_os.exe")) << path;

    length = OsGetTempPath(OS_PATH_CHARS, path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, wcslen(path));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // Appending an empty part adds the closing separator that the returned path also ends with.
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::temp_directory_path() / L"");

    wchar_t small[100];
    // A buffer below the full path size asserts, whether or not the actual folder name would fit.
    EXPECT_ASSERTS(OsGetPersonalFolder(small, 100));
    length = OsGetPersonalFolder(path, OS_PATH_CHARS);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, wcslen(path));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_P(OsStrFile, FullPathAndCurrentFolder) {
    CTestFolder folder;
    // The current folder belongs to the whole process and Windows won't remove a folder in use as
    // one, so it is put back before the test folder's scope ends.
    auto saved = std::filesystem::current_path();
    ASSERT_TRUE(OsSetCurrentDirectory(folder.Path().c_str()));
    wchar_t path[OS_PATH_CHARS];
    EXPECT_EQ(OsGetCurrentDirectory(OS_PATH_CHARS, path), folder.Path().wstring().size());
    EXPECT_EQ(std::wstring(path), folder.Path().wstring());

    wchar_t * part = nullptr;
    uint32_t length = OsGetFullPathName(L"sub\\name.txt", OS_PATH_CHARS, path, &part);
    EXPECT_EQ(length, wcslen(path));
    EXPECT_EQ(std::wstring(path), folder / L"sub\\name.txt");
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part, L"name.txt");
    OsGetFullPathName(L"sub\\", OS_PATH_CHARS, path, &part);
    // part still pointed at "name.txt" from the call before, so null shows that a path ending in a
    // separator resets it.
    EXPECT_EQ(part, nullptr);
    EXPECT_GT(OsGetFullPathName(L"sub\\name.txt", 4, path, nullptr), 4u);  // the size it needs

    std::filesystem::current_path(saved);
    EXPECT_FALSE(OsSetCurrentDirectory((folder / L"missing").c_str()));
    EXPECT_ASSERTS(OsSetCurrentDirectory(nullptr));
}

TEST_P(OsStrFile, FindRecordsMatchTheWideCalls) {
    CTestFolder folder;
    folder.WriteFile(L"a.txt", "abc");
    // A size above 65535 would show up as 4464 if only 16 bits of it survived.
    folder.WriteFile(L"b\xe9.dat", std::string(70000, 'x'));
    std::filesystem::create_directory(folder.Path() / L"sub");
    std::vector<OsFindData> found = FindAll(folder / L"*");

    std::vector<OsFindData> wide;
    {
        // Forces the wide calls for this listing, which serves as the reference for the one made
        // in the mode under test.
        CWin9xMode wideMode(false);
        wide = FindAll(folder / L"*");
    }
    ASSERT_EQ(found.size(), 5u);  // ".", "..", two files and a folder
    ASSERT_EQ(found.size(), wide.size());
    // The sorted order is ".", "..", a.txt, b\xe9.dat, sub, which is what the fixed indexes here
    // and below rely on.
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_STREQ(found[i].name, wide[i].name);
        EXPECT_STREQ(found[i].shortName, wide[i].shortName);
        EXPECT_EQ(found[i].attributes, wide[i].attributes);
        EXPECT_EQ(found[i].sizeLow, wide[i].sizeLow);
        EXPECT_EQ(found[i].sizeHigh, wide[i].sizeHigh);
        // The parent ("..") is shared with other processes, and listing a folder can touch its
        // own access time: their times may move between the two listings.
        if (i == 1)
            continue;
        EXPECT_EQ(found[i].lastWriteTime.low, wide[i].lastWriteTime.low);
        EXPECT_EQ(found[i].lastWriteTime.high, wide[i].lastWriteTime.high);
        EXPECT_EQ(found[i].creationTime.low, wide[i].creationTime.low);
        if (i >= 2) {
            EXPECT_EQ(found[i].lastAccessTime.low, wide[i].lastAccessTime.low);
        }
    }
    EXPECT_STREQ(found[2].name, L"a.txt");
    EXPECT_EQ(found[2].sizeLow, 3u);
    EXPECT_STREQ(found[3].name, L"b\xe9.dat");
    EXPECT_EQ(found[3].sizeLow, 70000u);
    EXPECT_TRUE(found[4].attributes & OS_FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(FindAll(folder / L"none*").size(), 0u);
}

TEST_P(OsStrFile, CreateMoveAndDelete) {
    CTestFolder folder;
    std::wstring sub = folder / L"new\xe9";
    EXPECT_TRUE(OsCreateDirectory(sub.c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_FALSE(OsCreateDirectory(sub.c_str(), nullptr));
    EXPECT_TRUE(OsGetFileAttributes(sub.c_str()) & OS_FILE_ATTRIBUTE_DIRECTORY);

    std::wstring file = sub + L"\\f.bin";
    OsHandle handle = OsCreateFile(file.c_str(), kGenericWrite, 0, nullptr, kCreateAlways, OS_FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
    ASSERT_NE(handle, OS_INVALID_HANDLE);
    // The file was opened without sharing, so the handle has to be closed before the move and the
    // delete can work.
    EXPECT_TRUE(OsCloseHandle(handle));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_TRUE(OsSetFileAttributes(file.c_str(), OS_FILE_ATTRIBUTE_HIDDEN));
    // Masked, because the file system may set other attributes, such as archive, on its own.
    EXPECT_EQ(OsGetFileAttributes(file.c_str()) & OS_FILE_ATTRIBUTE_HIDDEN, OS_FILE_ATTRIBUTE_HIDDEN);

    std::wstring moved = folder / L"moved.bin";
    EXPECT_TRUE(OsMoveFile(file.c_str(), moved.c_str()));
    EXPECT_TRUE(std::filesystem::exists(moved));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(OsDeleteFile(moved.c_str()));
    EXPECT_FALSE(OsDeleteFile(moved.c_str()));
    EXPECT_EQ(OsGetFileAttributes(moved.c_str()), OS_INVALID_FILE_ATTRIBUTES);
    // Only an empty folder can be removed, which is why the file was moved out of it first.
    EXPECT_TRUE(OsRemoveDirectory(sub.c_str()));
    EXPECT_FALSE(std::filesystem::exists(sub));
}

TEST_P(OsStrFile, CharactersOutsideTheAnsiCodePage) {
    CTestFolder folder;
    folder.WriteFile(L"abc.txt");
    // On Windows 9x the "A" call sees the replacement character '?', a wildcard here.
    std::vector<OsFindData> found = FindAll(folder / L"ab\x4e2d.txt");
    if (GetParam()) {
        ASSERT_EQ(found.size(), 1u);
        EXPECT_STREQ(found[0].name, L"abc.txt");
    } else {
        // The wide call looks for the real character, and no file has it in its name.
        EXPECT_TRUE(found.empty());
    }
}

TEST(OsStrFileWin9x, TooLongAnsiPathIsNotCut) {
    CTestFolder folder;
    CWin9xMode mode(true);
    // With 300 characters the path exceeds the 260 of MAX_PATH, so the calls must fail outright; a
    // cut path could name a different, valid file.
    std::wstring longPath = folder / std::wstring(300, L'a');
    EXPECT_FALSE(OsCreateDirectory(longPath.c_str(), nullptr));
    EXPECT_EQ(OsCreateFile(longPath.c_str(), kGenericWrite, 0, nullptr, kCreateAlways, 0, nullptr), OS_INVALID_HANDLE);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));  // nothing made under a shortened name
}
