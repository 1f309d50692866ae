#include "App/Param.h"
#include "Os/OsCmd.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"
#include "Support/TestText.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Every slot as text: flags and numbers in decimal, strings as they are.
std::vector<std::string> DumpSlots() {
    std::vector<std::string> slots;
    for (uint32_t slot = 0; slot < PARAM_SLOT_COUNT; ++slot) {
        if (slot < PARAM_FLAG_COUNT)
            slots.push_back(std::to_string(ParamGetFlag(slot)));
        else if (slot < PARAM_NUMBER_FIRST)
            slots.push_back(TestNarrow(ParamGetString(slot)));
        else
            slots.push_back(std::to_string(ParamGetNumber(slot)));
    }
    return slots;
}

std::vector<std::string> Initial() {
    std::vector<std::string> slots(PARAM_SLOT_COUNT, "0");
    for (uint32_t slot = PARAM_STRING_FIRST; slot < PARAM_NUMBER_FIRST; ++slot)
        slots[slot] = "";
    return slots;
}

// Parses a scripted process command line into a fresh store.
void ParseLine(const std::wstring & line) {
    ParamTestReset();
    OsCmdSetLineForTest(line.c_str());
    ParamParse();
    OsCmdSetLineForTest(nullptr);
}

} // namespace

TEST(Param, ScriptedCommandLines) {
    std::wstring longValue(300, L'm');
    auto folder = std::filesystem::temp_directory_path() / L"ov param test";
    // UTF-16LE with its byte-order mark, written here (Wine runs no host tools such as iconv).
    std::wstring response = TestWriteUtf16File(folder / L"options.rsp", L"-windowed\r\n-character \"Sir Knight\"\r\n-fps 30\r\n");

    struct Case {
        std::wstring line;
        std::map<uint32_t, std::string> changed;
    };
    const std::vector<Case> cases = {
        {L"Ov.exe", {}},
        {L"\"C:\\Program Files\\Ov\\Ov.exe\" -bmp", {{PARAM_BMP, "1"}}},
        // Names ignore case; "/" works like "-"; a doubled dash is accepted.
        {L"Ov.exe -BMP /WindowED --NoSound -eXiT", {{PARAM_BMP, "1"}, {PARAM_WINDOWED, "1"}, {PARAM_NOSOUND, "1"}, {PARAM_EXIT, "1"}}},
        {L"Ov.exe -port=6112 -fps:60", {{PARAM_PORT, "6112"}, {PARAM_FPS, "60"}}},
        {L"Ov.exe /port 6112 -fps60", {{PARAM_PORT, "6112"}, {PARAM_FPS, "60"}}},
        {L"Ov.exe -port 0x17E0 -fps 074", {{PARAM_PORT, "6112"}, {PARAM_FPS, "60"}}},
        // Text after a number is an error that keeps the number and the parse going.
        {L"Ov.exe -port 80abc -mute", {{PARAM_PORT, "80"}, {PARAM_MUTE, "1"}}},
        {L"Ov.exe -bmp+ -mute- -perf -dsound -dsound-", {{PARAM_BMP, "1"}, {PARAM_PERF, "1"}}},
        // Combined flags, also by the rest of a name after a shared beginning.
        {L"Ov.exe -mutebmp -noshaderssound", {{PARAM_MUTE, "1"}, {PARAM_BMP, "1"}, {PARAM_NOSHADERS, "1"}, {PARAM_NOSOUND, "1"}}},
        {L"Ov.exe -character \"Big  Bob\" \"-email=a b@c.d\" -password -secret-",
         {{PARAM_CHARACTER, "Big  Bob"}, {PARAM_EMAIL, "a b@c.d"}, {PARAM_PASSWORD, "-secret-"}}},
        {L"Ov.exe -authsrv 127.0.0.1:6112 -portal portal.localhost -portaldll x.dll -map m1",
         {{PARAM_AUTHSRV, "127.0.0.1:6112"}, {PARAM_PORTAL, "portal.localhost"}, {PARAM_PORTALDLL, "x.dll"}, {PARAM_MAP, "m1"}}},
        {L"Ov.exe -map " + longValue, {{PARAM_MAP, std::string(259, 'm')}}},
        {L"Ov.exe -diag -dx8 -fqdn -nofqdn -lodfull -image -mce -newauth -oldauth -oldfov -repair -resetmap",
         {{PARAM_DIAG, "1"}, {PARAM_DX8, "1"}, {PARAM_FQDN, "1"}, {PARAM_NOFQDN, "1"}, {PARAM_LODFULL, "1"}, {PARAM_IMAGE, "1"},
          {PARAM_MCE, "1"}, {PARAM_NEWAUTH, "1"}, {PARAM_OLDAUTH, "1"}, {PARAM_OLDFOV, "1"}, {PARAM_REPAIR, "1"}, {PARAM_RESETMAP, "1"}}},
        {L"Ov.exe -noui -sndasio -sndfastbuf -sndwinmm -uninstall -update -prefresetlocal",
         {{PARAM_NOUI, "1"}, {PARAM_SNDASIO, "1"}, {PARAM_SNDFASTBUF, "1"}, {PARAM_SNDWINMM, "1"}, {PARAM_UNINSTALL, "1"},
          {PARAM_UPDATE, "1"}, {PARAM_PREFRESETLOCAL, "1"}}},
        {L"Ov.exe -bmp \"@" + response + L"\" -mute",
         {{PARAM_BMP, "1"}, {PARAM_WINDOWED, "1"}, {PARAM_CHARACTER, "Sir Knight"}, {PARAM_FPS, "30"}, {PARAM_MUTE, "1"}}},
        // The first fault ends the parse; what came before it stands.
        {L"Ov.exe -bmp -bogus -mute", {{PARAM_BMP, "1"}}},
        {L"Ov.exe -bmp stray -mute", {{PARAM_BMP, "1"}}},
        {L"Ov.exe -bmp @missing.rsp -mute", {{PARAM_BMP, "1"}}},
        {L"Ov.exe -bmp=yes -mute", {{PARAM_MUTE, "1"}}},
        {L"Ov.exe -character", {}},
        // -exit ends the run wherever it stands, also after a fault.
        {L"Ov.exe -bogus -exit", {{PARAM_EXIT, "1"}}},
        {L"Ov.exe foo --exit", {{PARAM_EXIT, "1"}}},
        {L"Ov.exe -bmp @missing.rsp /EXIT", {{PARAM_BMP, "1"}, {PARAM_EXIT, "1"}}},
        {L"Ov.exe -bogus -exitnow", {}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(TestNarrow(c.line.substr(0, 120)));
        ParseLine(c.line);
        std::vector<std::string> expected = Initial();
        for (const auto & [slot, value] : c.changed)
            expected[slot] = value;
        std::vector<std::string> actual = DumpSlots();
        for (uint32_t slot = 0; slot < PARAM_SLOT_COUNT; ++slot)
            EXPECT_EQ(actual[slot], expected[slot]) << "slot " << slot;
    }
    std::filesystem::remove_all(folder);
}

// What the log says of a fault: a trailing option without its value, and a response file of
// random units quoted in a short excerpt of printable characters.
TEST(Param, FaultsAreLoggedInShortPrintableExcerpts) {
    auto folder = std::filesystem::temp_directory_path() / L"ov param noise";
    std::mt19937 random(7);
    std::wstring noise(4000, L'x');
    for (wchar_t & unit : noise)
        unit = wchar_t(1 + random() % 0xFFFF);
    noise[0] = L'\x01';
    const std::wstring path = TestWriteUtf16File(folder / L"noise.rsp", noise);
    {
        CTestLogLines log;
        ParseLine(L"Ov.exe -bmp -fps");
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"Command line: -fps has no value"});
    }
    CTestLogLines log;
    ParseLine(L"Ov.exe -mute \"@" + path + L"\" -exit");
    EXPECT_EQ(ParamGetFlag(PARAM_MUTE), 1u);
    EXPECT_EQ(ParamGetFlag(PARAM_EXIT), 1u);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[1], "-exit stands after the error: the run ends as asked");
    const std::string & line = log.Lines()[0];
    EXPECT_EQ(line.rfind("Command line ignored from an error on: ", 0), 0u) << line;
    EXPECT_LE(line.size(), 300u);
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return uint8_t(c) >= 0x20 && c != 0x7F; })) << line;
    std::filesystem::remove_all(folder);
}

// Once the start record has taken the password, the kept command line no longer holds it nor
// its option, in any of the forms the parser takes; the other options still parse from it.
TEST(Param, WipedPasswordLeavesTheKeptCommandLine) {
    struct Case {
        const wchar_t * line;
        const wchar_t * password;
    };
    const Case cases[] = {
        {L"Ov.exe -email a@b.c -password s3cret -mute", L"s3cret"},
        {L"Ov.exe -email a@b.c -password=s3cret -mute", L"s3cret"},
        {L"Ov.exe -email a@b.c /PASSWORD:s3cret -mute", L"s3cret"},
        {L"Ov.exe -email a@b.c \"-password:two words\" -mute", L"two words"},
        {L"Ov.exe -email a@b.c -password \"two words\" -mute", L"two words"},
        {L"Ov.exe -email a@b.c -password -mute- -mute", L"-mute-"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(TestNarrow(c.line));
        ParamTestReset();
        OsCmdSetLineForTest(c.line);
        ParamParse();
        EXPECT_EQ(TestNarrow(ParamGetString(PARAM_PASSWORD)), TestNarrow(c.password));
        ParamWipeString(PARAM_PASSWORD);
        const std::wstring kept = OsCmdGetLine();
        EXPECT_EQ(kept.size(), std::wcslen(c.line));
        EXPECT_EQ(kept.find(c.password), std::wstring::npos) << TestNarrow(kept);
        std::wstring lower = kept;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::towlower);
        EXPECT_EQ(lower.find(L"password"), std::wstring::npos) << TestNarrow(kept);
        // What is left parses as before, the password aside.
        ParamTestReset();
        ParamParse();
        EXPECT_EQ(TestNarrow(ParamGetString(PARAM_EMAIL)), "a@b.c");
        EXPECT_EQ(ParamGetFlag(PARAM_MUTE), 1u);
        EXPECT_EQ(TestNarrow(ParamGetString(PARAM_PASSWORD)), "");
        OsCmdSetLineForTest(nullptr);
    }
}

// Start-up ends a run told to -exit with a failure code when its command line had a fault.
TEST(Param, AFaultIsKeptAfterTheParse) {
    const struct {
        const wchar_t * line;
        bool faulty;
    } cases[] = {
        {L"Ov.exe -bmp -exit", false},
        {L"Ov.exe -bogus -exit", true},
        {L"Ov.exe -exit -bogus", true},
        {L"Ov.exe -exit stray", true},
        {L"Ov.exe -fps", true},
        {L"Ov.exe -fps many -exit", true},
        {L"Ov.exe @missing.rsp", true},
    };
    for (const auto & c : cases) {
        ParseLine(c.line);
        EXPECT_EQ(ParamHadError(), c.faulty) << TestNarrow(c.line);
    }
    ParseLine(L"Ov.exe");
    EXPECT_FALSE(ParamHadError());
}

TEST(Param, ParsesOnce) {
    ParseLine(L"Ov.exe -bmp");
    OsCmdSetLineForTest(L"Ov.exe -mute");
    ParamParse();
    OsCmdSetLineForTest(nullptr);
    EXPECT_EQ(ParamGetFlag(PARAM_BMP), 1u);
    EXPECT_EQ(ParamGetFlag(PARAM_MUTE), 0u);
}

TEST(Param, SettersAndSlotRanges) {
    ParseLine(L"Ov.exe");
    EXPECT_EQ(ParamSetFlag(PARAM_FQDN, 1), 1u);
    EXPECT_EQ(ParamGetFlag(PARAM_FQDN), 1u);
    EXPECT_EQ(ParamSetString(PARAM_EMAIL, std::wstring(400, L'e').c_str()), 1u);
    EXPECT_EQ(std::wstring(ParamGetString(PARAM_EMAIL)), std::wstring(259, L'e'));
    // Slots that no option names.
    EXPECT_EQ(ParamGetFlag(17), 0u);
    EXPECT_STREQ(ParamGetString(46), L"");
    EXPECT_EQ(ParamGetNumber(52), 0u);

    EXPECT_ASSERTS(ParamGetFlag(39));
    EXPECT_ASSERTS(ParamSetFlag(39, 1));
    EXPECT_ASSERTS(ParamGetString(38));
    EXPECT_ASSERTS(ParamGetString(51));
    EXPECT_ASSERTS(ParamSetString(51, L"x"));
    EXPECT_ASSERTS(ParamGetNumber(50));
    EXPECT_ASSERTS(ParamGetNumber(55));
}
