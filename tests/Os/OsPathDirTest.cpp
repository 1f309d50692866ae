/*
 * Runs the path functions that touch the disk against a temporary folder, once for each mode of
 * the fixture. Each test builds a small tree, calls the functions and compares the outcome with
 * what std::filesystem reports. Several tests depend on the order of their steps, because a later
 * call finds what an earlier one created or removed. Tests that change the current folder save it
 * first and put it back, since it belongs to the whole process.
 */
#include "Os/OsPath.h"
#include "OsTestUtil.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Win32 error numbers, which PathCreateDirectory returns in place of its own results when
// PATH_CREATE_WIN32 is given.
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAlreadyExists = 183;

// A new fixture is made for every test and mode, so no test sees files left by another.
class OsPathDir : public COsModeTest {
protected:
    CTestFolder m_folder;
};

} // namespace

OS_MODE_TESTS(OsPathDir);

TEST_P(OsPathDir, CreateDirectoryResults) {
    m_folder.WriteFile(L"file");
    const std::wstring a = m_folder / L"a";
    const std::wstring file = m_folder / L"file";
    const std::wstring deep = m_folder / L"x\\y\\z";
    struct Case { std::wstring path; uint32_t flags; uint32_t result; };
    // The rows run in order and build on each other. The first creates "a", the second finds it
    // and still succeeds, and the third reports it because PATH_CREATE_NEW insists on a new
    // folder. In the same way "deep" fails until a row with PATH_CREATE_PARENTS has made it, and
    // is then reported as existing.
    const Case cases[] = {
        {a, 0, PATH_CREATE_OK},
        {a, 0, PATH_CREATE_OK},
        {a, PATH_CREATE_NEW, PATH_CREATE_FOLDER_EXISTS},
        {a, PATH_CREATE_WIN32, 0},
        {a, PATH_CREATE_WIN32 | PATH_CREATE_NEW, kErrorAlreadyExists},
        {file, 0, PATH_CREATE_FILE_EXISTS},
        {file, PATH_CREATE_NEW, PATH_CREATE_FILE_EXISTS},
        {file, PATH_CREATE_WIN32, kErrorAlreadyExists},
        {deep, 0, PATH_CREATE_FAILED},
        {deep, PATH_CREATE_WIN32, kErrorPathNotFound},
        {deep, PATH_CREATE_PARENTS | PATH_CREATE_NEW, PATH_CREATE_OK},
        {deep, PATH_CREATE_PARENTS | PATH_CREATE_NEW, PATH_CREATE_FOLDER_EXISTS},
        {m_folder / L"p/q/r.txt", PATH_CREATE_PARENTS | PATH_CREATE_NEW | PATH_CREATE_FILE_PATH, PATH_CREATE_OK},
        {m_folder / L"file\\sub", 0, PATH_CREATE_FAILED},
    };
    for (const Case & c : cases)
        EXPECT_EQ(PathCreateDirectory(c.path.c_str(), c.flags), c.result) << c.flags << " " << testing::PrintToString(c.path);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / L"p\\q"));
    // PATH_CREATE_FILE_PATH treats the last component as a file name, so "p" and "q" are made but
    // nothing is made for "r.txt".
    EXPECT_FALSE(std::filesystem::exists(m_folder / L"p\\q\\r.txt"));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_P(OsPathDir, RemoveDirectoryAndEmptiedParents) {
    std::filesystem::create_directories(m_folder.Path() / L"x\\y\\z");
    std::filesystem::create_directories(m_folder.Path() / L"keep\\leaf");
    m_folder.WriteFile(L"keep\\file");

    PathRemoveDirectory((m_folder / L"keep").c_str(), 0);  // not empty
    EXPECT_TRUE(std::filesystem::exists(m_folder / L"keep"));
    // The file name is dropped first, so it need not exist. "leaf" is then removed, and the climb
    // ends at "keep", which is not empty.
    PathRemoveDirectory((m_folder / L"keep\\leaf\\name.txt").c_str(), PATH_REMOVE_FILE_PATH | PATH_REMOVE_PARENTS);
    EXPECT_FALSE(std::filesystem::exists(m_folder / L"keep\\leaf"));
    EXPECT_TRUE(std::filesystem::exists(m_folder / L"keep"));  // holds a file

    PathRemoveDirectory((m_folder / L"x\\y\\z").c_str(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder / L"x\\y\\z"));
    EXPECT_TRUE(std::filesystem::exists(m_folder / L"x\\y"));
    // A trailing separator is accepted. "y" goes first, which empties "x", which goes next; the
    // climb ends at the test folder.
    PathRemoveDirectory((m_folder / L"x\\y\\").c_str(), PATH_REMOVE_PARENTS);
    EXPECT_FALSE(std::filesystem::exists(m_folder / L"x"));
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path()));  // holds "keep"

    PathRemoveDirectory((m_folder / L"keep\\file").c_str(), PATH_REMOVE_PARENTS);  // a file: nothing
    EXPECT_TRUE(std::filesystem::exists(m_folder / L"keep\\file"));
}

TEST_P(OsPathDir, FindFiles) {
    const auto & root = m_folder.Path();
    m_folder.WriteFile(L"a.txt", "12345");
    m_folder.WriteFile(L"b.dat");
    m_folder.WriteFile(L"h.txt");
    m_folder.WriteFile(L"s.txt");
    std::filesystem::create_directories(root / L"sub\\deeper");
    std::filesystem::create_directories(root / L"hid");
    m_folder.WriteFile(L"sub\\c.txt");
    m_folder.WriteFile(L"sub\\deeper\\d.txt");
    m_folder.WriteFile(L"hid\\e.txt");
    // The attributes are asserted because the expected lists below rest on them: without the
    // hidden flag, "h.txt" would turn up in the plain search.
    ASSERT_TRUE(OsSetFileAttributes((m_folder / L"h.txt").c_str(), OS_FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(OsSetFileAttributes((m_folder / L"s.txt").c_str(), OS_FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(OsSetFileAttributes((m_folder / L"hid").c_str(), OS_FILE_ATTRIBUTE_HIDDEN | OS_FILE_ATTRIBUTE_DIRECTORY));

    // Searches below the test folder and returns paths relative to it with their kinds. The list
    // is sorted because the order in which a file system reports entries is not fixed.
    auto find = [&](const std::wstring & pattern, uint32_t flags) {
        std::vector<PathFindEntry> list;
        PathFindFiles(list, (m_folder / pattern).c_str(), flags);
        std::vector<std::pair<std::wstring, uint32_t>> found;
        for (const PathFindEntry & entry : list) {
            std::wstring path = entry.path;
            EXPECT_TRUE(path.starts_with(root.wstring() + L"\\")) << testing::PrintToString(path);
            found.emplace_back(path.substr(root.wstring().size() + 1), entry.kind);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    using Found = std::vector<std::pair<std::wstring, uint32_t>>;
    // The kind is a sum of bits: 1 for a file, 2 for a folder, 4 for hidden and 8 for system. A
    // hidden file is therefore 5, a system file 9 and a hidden folder 6.
    EXPECT_EQ(find(L"*.txt", PATH_FILE), (Found{{L"a.txt", 1}}));
    EXPECT_EQ(find(L"*.txt", PATH_FILE | PATH_HIDDEN), (Found{{L"a.txt", 1}, {L"h.txt", 5}}));
    EXPECT_EQ(find(L"*.txt", PATH_FILE | PATH_SYSTEM), (Found{{L"a.txt", 1}, {L"s.txt", 9}}));
    EXPECT_EQ(find(L"*", PATH_FOLDER), (Found{{L"sub", 2}}));
    EXPECT_EQ(find(L"*", PATH_FOLDER | PATH_HIDDEN), (Found{{L"hid", 6}, {L"sub", 2}}));
    EXPECT_EQ(find(L"*", PATH_FILE | PATH_FOLDER), (Found{{L"a.txt", 1}, {L"b.dat", 1}, {L"sub", 2}}));
    const Found recursive{{L"a.txt", 1}, {L"sub\\c.txt", 1}, {L"sub\\deeper\\d.txt", 1}};
    EXPECT_EQ(find(L"*.txt", PATH_FILE | PATH_RECURSE), recursive);
    // A doubled star asks for the subfolders by itself, without PATH_RECURSE.
    EXPECT_EQ(find(L"**.txt", PATH_FILE), recursive);
    // A hidden folder is entered only when hidden entries are asked for. "e.txt" is not hidden
    // itself, so its kind stays 1.
    EXPECT_EQ(find(L"*.txt", PATH_FILE | PATH_HIDDEN | PATH_RECURSE),
              (Found{{L"a.txt", 1}, {L"h.txt", 5}, {L"hid\\e.txt", 1}, {L"sub\\c.txt", 1}, {L"sub\\deeper\\d.txt", 1}}));
    EXPECT_EQ(find(L"*", PATH_FOLDER | PATH_RECURSE), (Found{{L"sub", 2}, {L"sub\\deeper", 2}}));
    EXPECT_EQ(find(L"missing\\*", PATH_FILE | PATH_RECURSE), Found{});

    // Entries carry size and time, and are appended.
    std::vector<PathFindEntry> list(1);
    // Marks the entry already in the list, so that a search which cleared or overwrote it would be
    // noticed.
    list[0].kind = 77;
    PathFindFiles(list, (m_folder / L"a.txt").c_str(), PATH_FILE);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, 77u);
    EXPECT_EQ(list[1].size, 5u);
    // The time counts units of 100 ns from 1601: 1.3e17 of them are 1.3e10 seconds, or about 412
    // years.
    EXPECT_GT(list[1].lastWriteTime, 130000000000000000ull);  // after 2012
}

TEST_P(OsPathDir, FullPathsAndCurrentFolder) {
    auto saved = std::filesystem::current_path();
    ASSERT_TRUE(PathSetCurrentDir(m_folder.Path().c_str()));
    wchar_t out[OS_PATH_CHARS];
    ASSERT_TRUE(GetDir(out, OS_PATH_CHARS));
    EXPECT_EQ(std::wstring(out), m_folder.Path().wstring());
    // A buffer that is too small gives false and an empty string, not a cut path.
    EXPECT_FALSE(GetDir(out, 3));
    EXPECT_STREQ(out, L"");

    wchar_t path[OS_PATH_CHARS] = L"x\\y.z";
    // Input and output are the same buffer, so the input must not be overwritten before it has
    // been used.
    ASSERT_TRUE(PathGetFullPath(path, path, OS_PATH_CHARS));  // in place
    EXPECT_EQ(std::wstring(path), m_folder / L"x\\y.z");
    EXPECT_FALSE(PathGetFullPath(out, L"x\\y.z", 5));
    EXPECT_STREQ(out, L"");

    // The old folder is restored before the next calls, so the base can come only from the
    // argument.
    std::filesystem::current_path(saved);
    ASSERT_TRUE(PathGetFullPathFrom(out, L"..\\rel.txt", OS_PATH_CHARS, (m_folder / L"").c_str()));
    EXPECT_EQ(std::wstring(out), (m_folder.Path().parent_path() / L"rel.txt").wstring());
    // The current folder must be the same after the call, and also after the failing call below.
    EXPECT_EQ(std::filesystem::current_path(), saved);
    // Puts a visible mark in the buffer, so the check for an empty string proves that the failure
    // cleared it.
    out[0] = L'#';
    EXPECT_FALSE(PathGetFullPathFrom(out, L"rel.txt", OS_PATH_CHARS, (m_folder / L"missing").c_str()));
    EXPECT_STREQ(out, L"");
    EXPECT_EQ(std::filesystem::current_path(), saved);
}

TEST_P(OsPathDir, ProgramTemporaryAndDocumentsFolders) {
    wchar_t exe[OS_PATH_CHARS];
    ASSERT_TRUE(PathGetExeFile(exe, OS_PATH_CHARS));
    EXPECT_TRUE(TestLower(exe).ends_with(L"\\test_os.exe"));
    EXPECT_FALSE(PathIsRelative(exe));
    EXPECT_TRUE(PathFileExists(exe));
    // No module is loaded at this address. The failure also wipes the buffer, which is why the
    // path is fetched again below.
    EXPECT_FALSE(PathGetModuleFile(reinterpret_cast<OsModule>(uintptr_t(0x1000)), exe, OS_PATH_CHARS));
    EXPECT_STREQ(exe, L"");

    auto saved = std::filesystem::current_path();
    ASSERT_TRUE(PathGetExeFile(exe, OS_PATH_CHARS));
    ASSERT_TRUE(PathSetCurrentToExeFolder());
    // Appending an empty component gives both sides a trailing separator, so they compare equal
    // whether or not one was there.
    EXPECT_EQ(std::filesystem::current_path() / L"", std::filesystem::path(exe).parent_path() / L"");
    std::filesystem::current_path(saved);

    wchar_t temp[OS_PATH_CHARS];
    size_t length = PathGetTempDir(temp, OS_PATH_CHARS);
    EXPECT_EQ(length, wcslen(temp));
    EXPECT_EQ(std::filesystem::path(temp), std::filesystem::temp_directory_path() / L"");
    wchar_t small[3];
    EXPECT_EQ(PathGetTempDir(small, 3), 0u);
    // Unlike the other functions here, this one leaves the cut text behind: two characters and the
    // terminator fill the three places. Callers have to go by the returned 0.
    EXPECT_STREQ(small, L"C:");

    wchar_t documents[OS_PATH_CHARS];
    ASSERT_TRUE(GetPersonalDir(documents, OS_PATH_CHARS));
    EXPECT_TRUE(std::filesystem::is_directory(documents));
    EXPECT_FALSE(GetPersonalDir(small, 3));
    EXPECT_STREQ(small, L"");
}

TEST_P(OsPathDir, FilesAndFreeSpace) {
    m_folder.WriteFile(L"f");
    const std::wstring file = m_folder / L"f";
    EXPECT_TRUE(PathFileExists(file.c_str()));
    // A folder exists but is not a file, so the answer is false.
    EXPECT_FALSE(PathFileExists(m_folder.Path().c_str()));
    EXPECT_TRUE(PathDeleteFile(file.c_str()));
    EXPECT_FALSE(PathFileExists(file.c_str()));
    EXPECT_FALSE(PathDeleteFile(file.c_str()));

    // The run-time's own query is the reference; other processes may write meanwhile.
    uint64_t reference = std::filesystem::space(m_folder.Path()).available;
    uint64_t ours = OsGetDiskFreeSpace(m_folder.Path().c_str());
    EXPECT_GT(ours, 0u);
    // The smaller value is taken from the larger because an unsigned difference below zero would
    // wrap around to a huge number. The tolerance is 256 << 20 bytes, or 256 MiB.
    EXPECT_LT(ours > reference ? ours - reference : reference - ours, 256ull << 20);
    EXPECT_EQ(OsGetDiskFreeSpace(L"Q:\\no\\such\\drive"), 0u);
}

TEST(OsPathErrors, FindReportsNothingForMissingFolders) {
    // The "not found" errors are the quiet ones.
    std::vector<PathFindEntry> list;
    PathFindFiles(list, L"Q:\\no\\such\\*", PATH_FILE);
    EXPECT_TRUE(list.empty());
    // A missing folder is an ordinary outcome and gives an empty list, but a null pattern is a
    // caller's mistake and asserts.
    EXPECT_ASSERTS(PathFindFiles(list, nullptr, PATH_FILE));
}
