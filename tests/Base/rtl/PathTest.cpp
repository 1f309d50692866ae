/*
 * Checks the path functions on fixed strings: cutting a path into parts, changing its extension,
 * joining two paths, and finding the program's folder. The functions write into a buffer of the
 * caller, whose size is passed in characters.
 */
#include "Base/rtl/Path.h"
#include "Support/TestAssert.h"

#include <cwchar>
#include <string>

TEST(Path, EditsByParts) {
    struct Case {
        void (*edit)(wchar_t[], const wchar_t[], size_t);
        const wchar_t * path;
        const wchar_t * expected;
    };
    // The edge cases are a bare file name, which has no folder to keep, and a dot in a folder
    // name, which does not begin an extension.
    const Case cases[] = {
        {PathRemoveFilename, L"C:\\Games\\Ov\\Ov.exe", L"C:\\Games\\Ov\\"},
        {PathRemoveFilename, L"Ov.exe", L""},
        {PathRemoveExtension, L"C:\\Games\\Ov\\Ov.dat", L"C:\\Games\\Ov\\Ov"},
        {PathRemoveExtension, L"C:\\a.b\\name", L"C:\\a.b\\name"},
        {PathGetFilename, L"C:\\Games\\Ov\\Crash.dmp", L"Crash.dmp"},
        {PathGetFilename, L"\\\\server\\share\\x\\log.txt", L"log.txt"},
    };
    for (const Case & c : cases) {
        wchar_t out[260];
        c.edit(out, c.path, 260);
        EXPECT_STREQ(out, c.expected) << std::wstring(c.path).size();
    }
}

TEST(Path, Extensions) {
    wchar_t out[260];
    PathSetExtension(out, L"C:\\Ov\\Ov.exe", L".tmp", 260);
    EXPECT_STREQ(out, L"C:\\Ov\\Ov.tmp");
    // An extension given without its dot gets one.
    PathSetExtension(out, L"C:\\Ov\\Ov", L"dat", 260);
    EXPECT_STREQ(out, L"C:\\Ov\\Ov.dat");
    // The default applies only to a path that has no extension yet.
    PathSetDefaultExtension(out, L"C:\\Ov\\Prefs.ini", L".txt", 260);
    EXPECT_STREQ(out, L"C:\\Ov\\Prefs.ini");
    PathSetDefaultExtension(out, L"C:\\Ov\\Prefs", L".txt", 260);
    EXPECT_STREQ(out, L"C:\\Ov\\Prefs.txt");
    wchar_t extension[8] = L".x";
    // The output buffer may not also be the extension argument.
    EXPECT_ASSERTS(PathSetExtension(extension, L"a.b", extension, 8));
}

TEST(Path, CombineMayWriteOverItsInputs) {
    wchar_t folder[260] = L"C:\\Games";
    PathCombine(folder, folder, L"Ov.exe", 260);
    EXPECT_STREQ(folder, L"C:\\Games\\Ov.exe");
    wchar_t name[260] = L"Crash.dmp";
    PathCombine(name, L"D:\\Logs\\", name, 260);
    EXPECT_STREQ(name, L"D:\\Logs\\Crash.dmp");
    wchar_t small[8];
    // The folder alone has 8 characters, so the result is cut to 7 to leave room for the
    // terminator.
    PathCombine(small, L"C:\\Games", L"Ov.exe", 8);
    EXPECT_EQ(std::wcslen(small), 7u);
    EXPECT_ASSERTS(PathCombine(small, L"a", L"b", 0));
    EXPECT_ASSERTS(PathCombine(small, nullptr, L"b", 8));
}

TEST(Path, ExeFolderEndsWithASeparator) {
    wchar_t folder[260];
    PathGetExeFolder(folder, 260);
    const size_t length = std::wcslen(folder);
    // More than a bare drive root such as C:\\, which has 3 characters.
    ASSERT_GT(length, 3u);
    EXPECT_EQ(folder[length - 1], L'\\');
    EXPECT_STREQ(AppGetShortName(), L"Ov");
    EXPECT_STREQ(AppGetProductCode(), L"ov1");
    EXPECT_EQ(AppGetBuild(), 36879u);
}
