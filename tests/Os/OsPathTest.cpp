/*
 * Checks the path functions that work on text alone, so most of the paths used here need not
 * exist. Splitting and joining are compared with the C run-time where both follow the same rules,
 * and with written-out results for UNC roots and mixed separators. The remaining tables give
 * offsets into the input, which makes it visible whether a separator belongs to the part before or
 * after it. Misuse, such as overlapping buffers, is expected to assert.
 */
#include "Os/OsPath.h"
#include "Support/TestAssert.h"

#include <cstdlib>
#include <string>

namespace {

// The four parts of a split path as strings, so that one comparison covers them all.
struct Split {
    std::wstring drive, folder, name, extension;
    bool operator==(const Split &) const = default;
};

Split SplitOurs(const wchar_t path[]) {
    wchar_t drive[OS_PATH_CHARS], folder[OS_PATH_CHARS], name[OS_PATH_CHARS], extension[OS_PATH_CHARS];
    PathSplit(path, drive, folder, name, extension);
    return {drive, folder, name, extension};
}

// Standing in the same namespace as Split, this is found by the test library and prints the parts
// when a comparison fails.
std::ostream & operator<<(std::ostream & out, const Split & s) {
    return out << testing::PrintToString(s.drive) << " " << testing::PrintToString(s.folder) << " "
               << testing::PrintToString(s.name) << " " << testing::PrintToString(s.extension);
}

} // namespace

TEST(OsPath, SplitAgreesWithTheRunTime) {
    // The C run-time's splitter is the reference for paths without a UNC root.
    const wchar_t * paths[] = {
        L"C:\\dir\\file.txt", L"c:/a/b/c.tar.gz", L"C:file", L"C:\\", L"\\root\\x", L"rel\\dir.d\\name",
        L"name.", L".hidden", L"dir\\", L"", L"a/b\\c.d/e", L"x:\\only.ext",
    };
    for (const wchar_t * path : paths) {
        wchar_t drive[_MAX_DRIVE], folder[_MAX_DIR], name[_MAX_FNAME], extension[_MAX_EXT];
        _wsplitpath(path, drive, folder, name, extension);
        EXPECT_EQ(SplitOurs(path), (Split{drive, folder, name, extension})) << testing::PrintToString(std::wstring(path));
    }
}

TEST(OsPath, SplitUncAndEdgeCases) {
    // The server and share together take the place of the drive. Only the last dot starts the
    // extension, so "file.tar" stays whole.
    EXPECT_EQ(SplitOurs(L"\\\\srv\\share\\dir\\file.tar.gz"), (Split{L"\\\\srv\\share", L"\\dir\\", L"file.tar", L".gz"}));
    EXPECT_EQ(SplitOurs(L"//srv/share"), (Split{L"//srv/share", L"", L"", L""}));
    EXPECT_EQ(SplitOurs(L"C:\\dir.d\\file"), (Split{L"C:", L"\\dir.d\\", L"file", L""}));
    // Every output is optional.
    wchar_t name[OS_PATH_CHARS];
    PathSplit(L"C:\\a\\b.c", nullptr, nullptr, name, nullptr);
    EXPECT_STREQ(name, L"b");
    // Name and extension are cut to 255 characters.
    std::wstring longName(300, L'n');
    // The name is cut at the end, so the first 255 of the 300 characters must remain.
    Split split = SplitOurs(longName.c_str());
    EXPECT_EQ(split.name, longName.substr(0, 255));
    wchar_t path[] = L"C:\\x.y";
    // The input may not double as an output, nor may two outputs share a buffer, as one part would
    // overwrite the other.
    EXPECT_ASSERTS(PathSplit(path, nullptr, path, nullptr, nullptr));
    EXPECT_ASSERTS(PathSplit(L"a", name, nullptr, name, nullptr));
}

TEST(OsPath, Make) {
    struct Case { const wchar_t * drive; const wchar_t * folder; const wchar_t * name; const wchar_t * extension; const wchar_t * out; };
    // Slashes become backslashes, a missing separator or extension dot is added, and one separator
    // is dropped where folder and name both bring their own. In the fifth row "/x/" and "\\y" meet
    // with three separators, and two remain. An empty folder adds none, which gives "C:file".
    const Case cases[] = {
        {nullptr, L"a/b", L"/c", nullptr, L"a\\b\\c"},
        {L"C:", L"\\dir", L"file", L"txt", L"C:\\dir\\file.txt"},
        {L"C:", L"\\dir\\", L"file", L".txt", L"C:\\dir\\file.txt"},
        {L"C:", L"", L"file", L"", L"C:file"},
        {L"\\\\srv\\share", L"/x/", L"\\\\y", nullptr, L"\\\\srv\\share\\x\\\\y"},
        {nullptr, nullptr, nullptr, L"ext", L".ext"},
        {nullptr, nullptr, nullptr, nullptr, L""},
    };
    for (const Case & c : cases) {
        wchar_t out[OS_PATH_CHARS];
        PathMake(out, OS_PATH_CHARS, c.drive, c.folder, c.name, c.extension);
        EXPECT_STREQ(out, c.out);
        // The run-time's joiner agrees where it does not normalise.
        if (c.folder && !wcschr(c.folder, L'/') && c.name && !wcschr(L"\\/", c.name[0])) {
            // Rows whose folder has a forward slash or whose name starts with a separator never
            // get here, as the run-time would keep those characters.
            wchar_t reference[_MAX_PATH];
            _wmakepath(reference, c.drive, c.folder, c.name, c.extension);
            EXPECT_STREQ(out, reference);
        }
    }
    wchar_t out[6];
    PathMake(out, 6, L"C:", L"\\dir", L"file", nullptr);
    // Room for six characters means five and the terminator, so the joined path is cut without an
    // error.
    EXPECT_STREQ(out, L"C:\\di");
    // The drive must come without a separator; the text itself would have fitted.
    EXPECT_ASSERTS(PathMake(out, 6, L"C:\\", nullptr, L"x", nullptr));
    EXPECT_ASSERTS(PathMake(out, 0, nullptr, nullptr, L"x", nullptr));
    EXPECT_ASSERTS(PathMake(out, 6, nullptr, out, nullptr, nullptr));
}

TEST(OsPath, ComponentsAndNames) {
    const wchar_t * unc = L"\\\\srv\\share\\dir\\f.x";
    // The root is two separators, "srv", one separator and "share": 2 + 3 + 1 + 5 = 11. The
    // separator after it is not skipped.
    EXPECT_EQ(PathSkipUncRoot(unc), unc + 11);
    const wchar_t * slashes = L"//srv/share/x";
    EXPECT_EQ(PathSkipUncRoot(slashes), slashes + 11);
    const wchar_t * server = L"\\\\srv";
    EXPECT_EQ(PathSkipUncRoot(server), server + 5);
    const wchar_t * plain = L"C:\\x";
    EXPECT_EQ(PathSkipUncRoot(plain), plain);

    const wchar_t * path = L"a\\bc/d";
    // Each step lands behind the next separator of either kind, and the last one on the
    // terminator.
    EXPECT_EQ(PathNextComponent(path), path + 2);
    EXPECT_EQ(PathNextComponent(path + 2), path + 5);
    EXPECT_EQ(PathNextComponent(path + 5), path + 6);

    struct Case { const wchar_t * path; size_t name; size_t extension; };
    // Offsets of the name and of the extension. Without an extension the second is the end of the
    // text: in the first row the name starts at 9 and the path ends at 13. A bare UNC root has
    // neither, so both are its length.
    const Case cases[] = {
        {L"C:\\dir.d\\file", 9, 13}, {L"C:file.txt", 2, 6}, {L"a/b.c/d.e.f", 6, 9},
        {L"\\\\srv\\share", 11, 11}, {L"name", 0, 4}, {L"dir\\", 4, 4}, {L"", 0, 0},
    };
    for (const Case & c : cases) {
        EXPECT_EQ(PathFindFileName(c.path), c.path + c.name) << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(PathFindExtension(c.path), c.path + c.extension) << testing::PrintToString(std::wstring(c.path));
    }

    EXPECT_TRUE(PathIsRelative(L""));
    EXPECT_TRUE(PathIsRelative(L"a\\b"));
    EXPECT_TRUE(PathIsRelative(L"..\\b"));
    EXPECT_FALSE(PathIsRelative(L"\\a"));
    EXPECT_FALSE(PathIsRelative(L"/a"));
    EXPECT_FALSE(PathIsRelative(L"C:"));
    // A drive letter is enough to count as not relative, although Windows resolves such a path
    // against the current folder of that drive.
    EXPECT_FALSE(PathIsRelative(L"z:rel"));
}

TEST(OsPath, CommonPrefixAndRelativePaths) {
    struct Prefix { const wchar_t * a; const wchar_t * b; size_t shared; };
    // Only whole components count, and case and the kind of slash are ignored. The first pair
    // shares "C:\a", which is 4 characters without the separator after it.
    const Prefix prefixes[] = {
        {L"C:\\a\\b\\f.txt", L"c:/A/c/x.dat", 4},
        {L"C:\\a\\b", L"C:\\a\\b", 6},
        {L"C:\\ab", L"C:\\a", 3},  // a drive alone counts with its separator
        {L"C:\\x", L"D:\\x", 0},
        {L"C:", L"C:", 2},
        {L"\\a\\b", L"\\a\\c", 2},
        {L"x\\y", L"z\\y", 0},
    };
    for (const Prefix & p : prefixes)
        EXPECT_EQ(PathCommonPrefix(p.a, p.b), p.shared) << testing::PrintToString(std::wstring(p.a));

    struct Relative { uint32_t fromFlags; const wchar_t * from; const wchar_t * to; const wchar_t * out; };
    // Without PATH_FOLDER the last component of "from" is a file and adds no level. In the first
    // row "C:\a" is shared and "b" is left over, so one ".." leads up and "c\x.dat" follows. With
    // nothing left to climb, the result starts with ".".
    const Relative cases[] = {
        {0, L"C:\\a\\b\\f.txt", L"C:\\a\\c\\x.dat", L"..\\c\\x.dat"},
        {0, L"C:\\a\\f.txt", L"C:\\a\\x.dat", L".\\x.dat"},
        {PATH_FOLDER, L"C:\\a\\b", L"C:\\a\\x.dat", L"..\\x.dat"},
        {PATH_FOLDER, L"C:\\a\\b\\c\\", L"C:\\a", L"..\\.."},
        {0, L"C:\\a\\f.txt", L"C:\\b\\x.dat", L"..\\b\\x.dat"},
        {0, L"C:\\f.txt", L"C:\\b\\x.dat", L".\\b\\x.dat"},
        {0, L"C:\\a\\f", L"C:/a/d/e/g", L".\\d\\e\\g"},
    };
    for (const Relative & c : cases) {
        wchar_t out[OS_PATH_CHARS];
        EXPECT_TRUE(PathMakeRelative(out, c.fromFlags, c.from, 0, c.to, OS_PATH_CHARS));
        EXPECT_STREQ(out, c.out) << testing::PrintToString(std::wstring(c.from));
    }
    wchar_t out[OS_PATH_CHARS] = L"#";
    // No relative path leads from one drive to another, so the call fails and clears the mark set
    // above.
    EXPECT_FALSE(PathMakeRelative(out, 0, L"C:\\a\\f.txt", 0, L"D:\\a\\x.dat", OS_PATH_CHARS));
    EXPECT_STREQ(out, L"");
    // A result that does not fit is no result.
    EXPECT_FALSE(PathMakeRelative(out, 0, L"C:\\a\\b\\f.txt", 0, L"C:\\a\\c\\x.dat", 8));
    // The result would be "..\c\x.dat", 10 characters and a terminator, while the buffer is given
    // as 8.
    EXPECT_STREQ(out, L"");
}
