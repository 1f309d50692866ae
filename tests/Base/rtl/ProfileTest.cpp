/*
 * Checks how profile text is parsed, merged, read through typed getters, written back and stored
 * in files. Text enters through Load or ProfileLoadFile, is looked up with Raw or the getters, and
 * leaves through Written, so the expected strings pin the format in both directions.
 * CProfileHandle ties a profile to a scope, and CLogLines collects the log lines by which bad text
 * and bad numbers are reported. The fixture tests take their folder from an environment variable,
 * while the disk tests create their own.
 */
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Os/OsFileRead.h"
#include "Support/TestAssert.h"
#include "Support/TestFolder.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Lines logged while the object lives, with their levels.
class CLogLines {
public:
    CLogLines() : m_capture(LogCaptureOpen(false)) {}
    ~CLogLines() { LogCaptureClose(m_capture); }
    // Drains the capture, copying each line as it is read. A second call therefore returns just
    // what was logged since the first, which lets a test check one step at a time.
    std::vector<std::pair<uint32_t, std::wstring>> Take() {
        std::vector<std::pair<uint32_t, std::wstring>> lines;
        uint32_t level = 0;
        while (const wchar_t * text = LogCaptureNext(m_capture, &level))
            lines.emplace_back(level, text);
        return lines;
    }

private:
    LogCapture * m_capture;
};

// A profile handle closed at the end of the test.
class CProfileHandle {
public:
    CProfileHandle() : m_handle(ProfileCreate()) {}
    ~CProfileHandle() { HandleClose(m_handle); }
    operator HProfile() const { return m_handle; }

private:
    HProfile m_handle;
};

// The length is in wchar_t units, not bytes. No byte-order mark is added, so callers put U+FEFF
// first unless they are testing its absence.
void Load(HProfile profile, const std::wstring & text) {
    ProfileLoadText(profile, text.data(), text.size());
}

// Uses the array's bounds instead of relying on a terminator. The result includes the byte-order
// mark, so it can go straight back into Load.
std::wstring Written(HProfile profile) {
    TArray<wchar_t> text;
    ProfileWriteText(profile, &text);
    return std::wstring(text.begin(), text.end());
}

// Replaces null by a marker text, which keeps a missing value apart from a stored empty string.
std::wstring Raw(HProfile profile, const wchar_t section[], const wchar_t key[], uint32_t index) {
    const wchar_t * value = ProfileGetRaw(profile, section, key, index);
    return value ? value : L"<null>";
}

}  // namespace

TEST(Profile, ParseItems) {
    CProfileHandle profile;
    // A semicolon after whitespace starts a comment, so Width becomes 800, but in x;y or inside
    // quotes it is data. Quotes also keep edge spaces and line breaks: the second value of quoted
    // runs over two lines. The key tail follows its section header on the same line.
    Load(profile, L"\uFEFFtop=1\r\n"
                  L"[V]\n"
                  L"  Width = 800 ; comment\n"
                  L"list=a,,\"b;c\" ; note\n"
                  L"quoted=\" x \",\"l1\r\nl2\"\n"
                  L"word=x;y, z \n"
                  L"no equals here\n"
                  L"empty=\n"
                  L"cut ; = 5\n"
                  L"[Empty]\n"
                  L"[Last]tail=9");
    // Keys ahead of the first header belong to a section with an empty name.
    EXPECT_EQ(Raw(profile, L"", L"top", 0), L"1");
    EXPECT_EQ(Raw(profile, L"v", L"WIDTH", 0), L"800");
    const ProfKey * list = ProfileFindKey(profile, L"V", L"list");
    ASSERT_TRUE(list);
    // The empty field between the commas counts as a value, so index 1 reads as empty text, while
    // index 3 is past the end and reads as null.
    EXPECT_EQ(ProfKeyGetValueCount(list), 3u);
    EXPECT_EQ(Raw(profile, L"V", L"list", 0), L"a");
    EXPECT_EQ(Raw(profile, L"V", L"list", 1), L"");
    EXPECT_EQ(Raw(profile, L"V", L"list", 2), L"b;c");
    EXPECT_EQ(Raw(profile, L"V", L"quoted", 0), L" x ");
    EXPECT_EQ(Raw(profile, L"V", L"quoted", 1), L"l1\r\nl2");
    EXPECT_EQ(Raw(profile, L"V", L"word", 0), L"x;y");
    EXPECT_EQ(Raw(profile, L"V", L"word", 1), L"z");
    // A line without an equals sign makes no key. For cut, the comment begins before the equals
    // sign, which comes to the same.
    EXPECT_FALSE(ProfileFindKey(profile, L"V", L"no equals here"));
    EXPECT_FALSE(ProfileFindKey(profile, L"V", L"cut"));
    // With nothing after the equals sign the key exists but has no values, so even index 0 is
    // null.
    ASSERT_TRUE(ProfileFindKey(profile, L"V", L"empty"));
    EXPECT_EQ(Raw(profile, L"V", L"empty", 0), L"<null>");
    EXPECT_EQ(Raw(profile, L"Last", L"tail", 0), L"9");
    EXPECT_EQ(Raw(profile, L"V", L"list", 3), L"<null>");
    EXPECT_EQ(Raw(profile, L"W", L"list", 0), L"<null>");

    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    std::vector<std::wstring> names;
    while (const wchar_t * name = ProfileSectionEnumNext(sections))
        names.push_back(name);
    HandleClose(sections);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"", L"V", L"Empty", L"Last"}));

    HProfKeyEnum keys = ProfileKeyEnumCreate(profile, L"v");
    names.clear();
    while (const wchar_t * name = ProfileKeyEnumNext(keys))
        names.push_back(name);
    HandleClose(keys);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Width", L"list", L"quoted", L"word", L"empty"}));
    // An unknown section still gives an enumerator; it ends at once and is closed like the others.
    keys = ProfileKeyEnumCreate(profile, L"missing");
    EXPECT_FALSE(ProfileKeyEnumNext(keys));
    HandleClose(keys);
}

TEST(Profile, MergeReplacesGivenIndexes) {
    CProfileHandle profile;
    Load(profile, L"\uFEFF[V]\nWidth=800\nlist=a,b,c\n");
    // The empty first field replaces a, B replaces b, and index 2 is not given, so c stays.
    Load(profile, L"\uFEFF[v]\nwidth=1024\nlist=,B\n");
    EXPECT_EQ(ProfileGetInt(profile, L"V", L"Width", 0, 0), 1024);
    EXPECT_EQ(Raw(profile, L"V", L"list", 0), L"");
    EXPECT_EQ(Raw(profile, L"V", L"list", 1), L"B");
    EXPECT_EQ(Raw(profile, L"V", L"list", 2), L"c");
    // The first spelling of a name stays.
    EXPECT_EQ(Written(profile), L"\uFEFF[V]\r\nWidth=1024\r\nlist=,B,c\r\n\r\n");
}

TEST(Profile, TypedGettersLog) {
    CProfileHandle profile;
    Load(profile, L"\uFEFF[S]\nw=12px\nh=px\nhex=0x10 \t\noct=010\nneg=-5\nf=2.5\ne=\"\"\n");
    CLogLines log;
    // The argument before the index is the default. Digits followed by other text still count,
    // giving 12 and a level 1 line; text that does not start with a number gives the default and a
    // level 2 line.
    EXPECT_EQ(ProfileGetInt(profile, L"S", L"w", 7, 0), 12);
    EXPECT_EQ(ProfileGetInt(profile, L"S", L"h", 7, 0), 7);
    EXPECT_EQ(ProfileGetFloat(profile, L"S", L"h", 1.5f, 0), 1.5f);
    EXPECT_EQ(ProfileGetUnsigned(profile, L"S", L"h", 3, 0), 3u);
    EXPECT_EQ((std::vector<std::pair<uint32_t, std::wstring>>{
                  {1, L"The profile string [S]:w:'12px' contains trailing non-whitespace characters."},
                  {2, L"The profile string [S]:h:'px' is not a valid integer."},
                  {2, L"The profile string [S]:h:'px' is not a valid float."},
                  {2, L"The profile string [S]:h:'px' is not a valid unsigned integer."},
              }),
              log.Take());
    // Nothing from here to the next Take may log. The prefixes select the base (0x10 is 16, 010 is
    // 8), and a missing key quietly yields the default.
    EXPECT_EQ(ProfileGetInt(profile, L"S", L"hex", 0, 0), 16);
    EXPECT_EQ(ProfileGetInt(profile, L"S", L"oct", 0, 0), 8);
    EXPECT_EQ(ProfileGetInt(profile, L"S", L"neg", 0, 0), -5);
    EXPECT_EQ(ProfileGetFloat(profile, L"S", L"f", 0, 0), 2.5f);
    EXPECT_EQ(ProfileGetInt(profile, L"S", L"missing", 42, 0), 42);
    // ProfileGetString treats a stored empty value as unset and returns the default.
    EXPECT_STREQ(ProfileGetString(profile, L"S", L"e", L"dflt", 0), L"dflt");
    EXPECT_STREQ(ProfileGetString(profile, L"S", L"w", L"dflt", 0), L"12px");
    EXPECT_TRUE(log.Take().empty());

    Load(profile, L"[S]\noct=1\n");  // no byte-order mark
    // The rejected text changes nothing: oct keeps the 010 of the first load instead of becoming
    // 1.
    EXPECT_EQ(ProfileGetInt(profile, L"S", L"oct", 0, 0), 8);
    EXPECT_EQ(log.Take(), (std::vector<std::pair<uint32_t, std::wstring>>{{2, L"Profile: Invalid unicode file"}}));
}

TEST(Profile, WriteAndReadBack) {
    CProfileHandle profile;
    // A null key creates the section alone, written as its header and a blank line.
    ProfileSetValue(profile, L"S", nullptr, nullptr, 0);
    EXPECT_EQ(Written(profile), L"\uFEFF[S]\r\n\r\n");

    // Mostly values that collide with the format: separators, comment starts, edge spaces, quotes
    // and line breaks. Written bare, the one holding a carriage return and next=1 could read back
    // as a second key.
    const std::vector<std::wstring> awkward = {
        L"plain", L"a,b", L" lead", L"trail\t", L"semi;colon", L"x ;y", L"", L"line\nfeed", L"=[]", L"\u00e9\u4e2d",
        L"say \"hi\"", L"\"", L"\"\"", L"cr\rnext=1", L"\r", L"crlf\r\n", L"\"a,b\";c\r\nd=\"",
    };
    for (uint32_t i = 0; i < awkward.size(); ++i)
        ProfileSetString(profile, L"Values", L"k", awkward[i].c_str(), i);
    ProfileSetInt(profile, L"Values", L"n", 4294967295u, 2);  // indexes 0 and 1 stay unset
    // A single empty value has to be written as a pair of quotes, since a bare end= would read
    // back as a key without values.
    ProfileSetString(profile, L"Values", L"end", L"", 0);
    std::wstring text = Written(profile);
    // The 20 characters are 1 for the mark, 3 for [S], 4 for two line ends, 8 for [Values], 2 for
    // its line end and 2 for k=.
    EXPECT_EQ(text.substr(0, 20), L"\uFEFF[S]\r\n\r\n[Values]\r\nk=");
    EXPECT_NE(text.find(L"\r\nn=,,4294967295\r\nend=\"\"\r\n\r\n"), std::wstring::npos) << text.size();

    CProfileHandle copy;
    Load(copy, text);
    for (uint32_t i = 0; i < awkward.size(); ++i)
        EXPECT_EQ(Raw(copy, L"Values", L"k", i), awkward[i]) << i;
    EXPECT_EQ(ProfKeyGetValueCount(ProfileFindKey(copy, L"Values", L"k")), awkward.size());
    EXPECT_EQ(ProfileGetUnsigned(copy, L"Values", L"n", 0, 2), 4294967295u);
    EXPECT_EQ(Raw(copy, L"Values", L"end", 0), L"");
    EXPECT_EQ(Written(copy), text);
}

TEST(Profile, MisuseAsserts) {
    CProfileHandle profile;
    EXPECT_ASSERTS(ProfileSetValue(profile, nullptr, L"k", L"v", 0));
    EXPECT_ASSERTS(ProfileSetString(profile, L"S", L"k", nullptr, 0));
    EXPECT_ASSERTS(ProfileGetRaw(profile, L"S", nullptr, 0));
    EXPECT_ASSERTS(ProfileGetRaw(nullptr, L"S", L"k", 0));
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    // The compiler accepts this handle as an HProfile, so its kind has to be checked at run time.
    EXPECT_ASSERTS(ProfileGetRaw(sections, L"S", L"k", 0));  // not a profile
    HandleClose(sections);
}

// Files made on the host by tools/profile_files.sh (with iconv); skipped when run alone.
TEST(ProfileFiles, EncodingsAndSave) {
    const char * dirA = std::getenv("OV_PROFILE_FIXTURES");
    if (!dirA)
        GTEST_SKIP() << "OV_PROFILE_FIXTURES not set";
    // Each char is widened by value, so the folder path must be plain ASCII.
    std::wstring dir(dirA, dirA + std::char_traits<char>::length(dirA));
    for (const wchar_t * name : {L"le_bom.txt", L"be_bom.txt", L"cr_only.txt"}) {
        CProfileHandle profile;
        ASSERT_TRUE(ProfileLoadFile(profile, (dir + L"\\" + name).c_str())) << name;
        EXPECT_EQ(Raw(profile, L"", L"top", 0), L"1") << name;
        EXPECT_EQ(Raw(profile, L"Video", L"width", 0), L"800") << name;
        EXPECT_EQ(Raw(profile, L"Video", L"list", 2), L"b;c") << name;
        EXPECT_EQ(Raw(profile, L"Video", L"name", 0), L"caf\u00e9 \u4e2d") << name;
        EXPECT_EQ(Raw(profile, L"Other", L"k", 0), L"x;y") << name;
    }
    {
        CProfileHandle profile;
        CLogLines log;
        ASSERT_TRUE(ProfileLoadFile(profile, (dir + L"\\no_bom.txt").c_str()));
        // ProfileLoadFile succeeds even though the text is rejected; the log line is the only
        // report. This call comes before Take so that the text has been processed when the log is
        // read.
        ProfileLoadPending(profile);
        EXPECT_EQ(log.Take(), (std::vector<std::pair<uint32_t, std::wstring>>{{2, L"Profile: Invalid unicode file"}}));
        HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
        EXPECT_FALSE(ProfileSectionEnumNext(sections));
        HandleClose(sections);
    }
    {
        CProfileHandle profile;
        ASSERT_TRUE(ProfileLoadFile(profile, (dir + L"\\unterminated.txt").c_str()));
        // An unclosed quote takes in everything up to the end of the file, so next=1 becomes part
        // of the value of k and not a key.
        EXPECT_EQ(Raw(profile, L"S", L"k", 0), L"abc\nnext=1\n");
        EXPECT_FALSE(ProfileFindKey(profile, L"S", L"next"));
        EXPECT_FALSE(ProfileLoadFile(profile, (dir + L"\\missing.txt").c_str()));
    }
    // Merged files, saved for the script to read back with iconv.
    CProfileHandle profile;
    ASSERT_TRUE(ProfileLoadFile(profile, (dir + L"\\merge_a.txt").c_str()));
    ASSERT_TRUE(ProfileLoadFile(profile, (dir + L"\\merge_b.txt").c_str()));
    ProfileSetString(profile, L"New", L"text", L" a, b ", 0);
    ASSERT_TRUE(ProfileSaveFile(profile, (dir + L"\\saved.txt").c_str()));
}

// A save to a disk path answers once the bytes are on the disk; where they cannot go, false.
TEST(ProfileDisk, SaveAnswersAfterTheWrite) {
    CTestFolder folder("profile");
    CProfileHandle profile;
    ProfileSetString(profile, L"Big", L"text", std::wstring(3u << 20, L'x').c_str(), 0);
    const std::wstring text = Written(profile);
    const std::wstring path = folder.Path(L"saved.txt");
    ASSERT_TRUE(ProfileSaveFile(profile, path.c_str()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(OsReadWholeFile(path.c_str(), 16u << 20, &bytes));
    // Each wchar_t takes two bytes, the mark included. The size is asserted first so that the
    // comparison below stays inside the buffer.
    ASSERT_EQ(bytes.size(), text.size() * 2);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t *>(bytes.data()), text.size()), text);
    EXPECT_FALSE(ProfileSaveFile(profile, folder.Path(L"no such folder\\saved.txt").c_str()));
    EXPECT_FALSE(ProfileSaveFile(profile, folder.Folder().wstring().c_str()));  // a folder
}

// Profile files are small: one above 16 MiB is refused whole.
TEST(ProfileDisk, FilesAbove16MiBAreRefused) {
    CTestFolder folder("profile");
    // UTF-16 spaces after the mark and one key.
    std::string limit;
    limit.reserve(16u << 20);
    // The count is explicit because the literal contains zero bytes: 2 bytes for the mark and 2
    // each for k, = and v make 8. Adding 2 at a time then lands exactly on 16777216.
    limit.append("\xFF\xFE" "k\0=\0v\0", 8);
    while (limit.size() < (16u << 20))
        limit.append(" \0", 2);
    folder.Put(L"limit.txt", limit);
    // Two extra bytes keep the length a whole number of UTF-16 units, leaving size as the reason
    // for the refusal.
    folder.Put(L"above.txt", limit + "  ");
    CProfileHandle profile;
    EXPECT_TRUE(ProfileLoadFile(profile, folder.Path(L"limit.txt").c_str()));
    EXPECT_EQ(Raw(profile, L"", L"k", 0), L"v");
    CProfileHandle above;
    EXPECT_FALSE(ProfileLoadFile(above, folder.Path(L"above.txt").c_str()));
}
