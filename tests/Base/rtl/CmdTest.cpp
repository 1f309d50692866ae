/*
 * Runs command lines through the parser and compares the slots, the return value and the reported
 * errors with the expected ones. RunCases makes a parser from the shared table for each case,
 * dumps it before and after the parse, and lists only the slots that should differ. Tests with
 * tables of their own cover positionals and name matching; others cover response files, the
 * process command line and calls that must assert. Each parser is a handle that the test closes.
 */
#include "Base/rtl/Cmd.h"
#include "Os/OsCmd.h"
#include "HandleTestObject.h"
#include "Support/TestAssert.h"
#include "Support/TestText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// What the error callback saw.
struct Errors {
    // Both lists grow together, so equal indexes belong to the same error.
    std::vector<std::string> messages;
    std::vector<uint32_t> kinds;
};

void RecordError(const wchar_t message[], uint32_t kind, const wchar_t argument[], const wchar_t value[], void * userData) {
    auto * errors = static_cast<Errors *>(userData);
    // Even an error without an argument or value must pass strings that are not null, so a
    // callback can print them unchecked.
    ASSERT_NE(argument, nullptr);
    ASSERT_NE(value, nullptr);
    errors->messages.push_back(TestNarrow(message));
    errors->kinds.push_back(kind);
}

// S_ARG lies far from the other slots, and the numbers 10 to 99 have no entry; both matter to
// tests on slot lookup.
enum : uint32_t { S_X, S_Y, S_QUIET, S_ABX, S_ABY, S_P, S_INT, S_SCALE, S_NAME, S_CASE, S_ARG = 100 };

const CmdOption s_table[] = {
    {CMD_TYPE_FLAG, L"x", S_X},
    {CMD_TYPE_FLAG, L"y", S_Y},
    {CMD_TYPE_FLAG | CMD_FLAG_INVERTED, L"quiet", S_QUIET},
    {CMD_TYPE_FLAG, L"abx", S_ABX},
    {CMD_TYPE_FLAG, L"aby", S_ABY},
    {CMD_TYPE_UNSIGNED, L"p", S_P},
    {CMD_TYPE_INT, L"int", S_INT},
    {CMD_TYPE_FLOAT, L"scale", S_SCALE},
    {CMD_TYPE_STRING, L"name", S_NAME},
    {CMD_TYPE_FLAG | CMD_FLAG_CASE, L"Q", S_CASE},
    // Beyond the direct slot map: found by the linear search.
    {CMD_TYPE_STRING | CMD_ARG_OPTIONAL, nullptr, S_ARG},
};

using Values = std::map<std::string, std::string>;

// Reads each slot of s_table as text, so one comparison also catches a slot that changed when it
// should not have. The parser must have been made from that table.
Values Dump(HCmdParser parser) {
    char scale[32];
    // The %g form drops trailing zeros, so a parsed 2.5 reads "2.5" in the expected values.
    std::snprintf(scale, sizeof(scale), "%g", double(CmdGetFloat(parser, S_SCALE)));
    return {
        {"x", std::to_string(CmdGetBool(parser, S_X))},
        {"y", std::to_string(CmdGetBool(parser, S_Y))},
        {"quiet", std::to_string(CmdGetBool(parser, S_QUIET))},
        {"abx", std::to_string(CmdGetBool(parser, S_ABX))},
        {"aby", std::to_string(CmdGetBool(parser, S_ABY))},
        {"p", std::to_string(CmdGetUnsigned(parser, S_P))},
        {"int", std::to_string(CmdGetInt(parser, S_INT))},
        {"scale", scale},
        {"name", TestNarrow(CmdGetString(parser, S_NAME))},
        {"Q", std::to_string(CmdGetBool(parser, S_CASE))},
        {"arg", TestNarrow(CmdGetString(parser, S_ARG))},
    };
}

struct ParseCase {
    const wchar_t * text;
    bool result;
    Values changed;  // slots that differ from their initial values
    std::vector<std::string> errors;
};

void RunCases(const std::vector<ParseCase> & cases) {
    for (const ParseCase & c : cases) {
        SCOPED_TRACE(TestNarrow(c.text));
        HCmdParser parser = CmdParserCreate(s_table, uint32_t(std::size(s_table)));
        // Taking the expected values from the unused parser keeps the cases free of default
        // values, such as that of the inverted flag.
        Values expected = Dump(parser);
        for (const auto & [slot, value] : c.changed)
            expected[slot] = value;
        Errors errors;
        // The null second argument means no callback takes surplus tokens, so a second positional
        // is an error.
        EXPECT_EQ(CmdParse(parser, nullptr, RecordError, c.text, &errors), c.result);
        EXPECT_EQ(Dump(parser), expected);
        // The texts are compared in order and number, so an additional error fails the case as
        // well.
        EXPECT_EQ(errors.messages, c.errors);
        HandleClose(parser);
    }
}

std::wstring WriteBytes(const std::filesystem::path & path, const std::string & bytes) {
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete when the path is returned. The folder must exist already,
    // since a stream does not create it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path.wstring();
}

std::filesystem::path TestFolder() {
    // The blanks in the name force the paths to be quoted on the command line.
    return std::filesystem::temp_directory_path() / L"ov cmd test";
}

} // namespace

TEST(Cmd, ValueForms) {
    // The number takes C prefixes: 0x17E0 and octal 013740 are both 6112. A string option takes
    // the next token even when it starts with a dash, so "-NAME -x" stores "-x" and leaves the
    // flag alone. Names match in either case, and a repeated option keeps the last value.
    RunCases({
        {L"", true, {}, {}},
        {L"-p 6112", true, {{"p", "6112"}}, {}},
        {L"-p=6112", true, {{"p", "6112"}}, {}},
        {L"-p:6112", true, {{"p", "6112"}}, {}},
        {L"-p6112", true, {{"p", "6112"}}, {}},
        {L"/P 6112", true, {{"p", "6112"}}, {}},
        {L"--p 6112", true, {{"p", "6112"}}, {}},
        {L"-p 0x17E0", true, {{"p", "6112"}}, {}},
        {L"-p 013740", true, {{"p", "6112"}}, {}},
        {L"-int -5 -scale=2.5", true, {{"int", "-5"}, {"scale", "2.5"}}, {}},
        {L"-name \"two  words\"", true, {{"name", "two  words"}}, {}},
        {L"\"-name=two words\" tail", true, {{"name", "two words"}, {"arg", "tail"}}, {}},
        {L"-NAME -x", true, {{"name", "-x"}}, {}},
        {L"-name=a -name=b", true, {{"name", "b"}}, {}},
        {L"-name", true, {}, {"Argument name invalid value: "}},  // the value never came
        {L"- \t\r\n", true, {}, {}},
    });
}

TEST(Cmd, Flags) {
    // Names can be run together in one token. In "-abxy" the flag abx matches first, and the
    // remaining y continues the shared "ab" as aby, so the plain flag y stays unset. In "-xp6112"
    // the flag x is followed by p with its value. For the inverted flag a bare name stores 0.
    RunCases({
        {L"-x+ -y-", true, {{"x", "1"}}, {}},
        {L"-x -x-", true, {}, {}},
        {L"-x=+ -y:+", true, {{"x", "1"}, {"y", "1"}}, {}},
        {L"-quiet", true, {{"quiet", "0"}}, {}},
        {L"-quiet-quiet+", true, {}, {}},
        {L"-xy", true, {{"x", "1"}, {"y", "1"}}, {}},
        {L"-abxy", true, {{"abx", "1"}, {"aby", "1"}}, {}},
        {L"-xp6112", true, {{"x", "1"}, {"p", "6112"}}, {}},
        {L"-xp 7", true, {{"x", "1"}, {"p", "7"}}, {}},
        {L"-Q", true, {{"Q", "1"}}, {}},
    });
}

TEST(Cmd, Errors) {
    // Bad names and values are reported, yet the parse goes on and returns true. A missing
    // response file or a surplus positional ends it with false, which is why the -x behind either
    // of them is not set.
    RunCases({
        // Unknown name: reported, then the whole token is the positional argument.
        {L"-q", true, {{"arg", "-q"}}, {"Invalid argument: q"}},
        {L"-xw=5 -y", true, {{"x", "1"}, {"y", "1"}, {"arg", "-xw=5"}}, {"Invalid argument: w"}},
        {L"@missing.rsp -x", false, {}, {"Invalid file: missing.rsp"}},
        // Bad values are reported; numbers keep what was read and the parse goes on.
        {L"-x=maybe -y", true, {{"y", "1"}}, {"Argument x invalid value: maybe"}},
        {L"-p=12ab", true, {{"p", "12"}}, {"Argument p invalid value: 12ab"}},
        {L"-p=", true, {}, {"Argument p invalid value: "}},
        // A valued option at the very end, its value never given, is said the same way.
        {L"-x -p", true, {{"x", "1"}}, {"Argument p invalid value: "}},
        {L"first second -x", false, {{"arg", "first"}}, {"Too many arguments: second"}},
    });
}

TEST(Cmd, Positionals) {
    // The required positional comes first although the table lists it second.
    const CmdOption table[] = {
        {CMD_TYPE_INT | CMD_ARG_OPTIONAL, nullptr, 1},
        {CMD_TYPE_STRING | CMD_ARG_REQUIRED, nullptr, 0},
        {CMD_TYPE_FLAG, L"v", 2},
    };
    HCmdParser parser = CmdParserCreate(table, 3);
    Errors errors;
    // The flag is valid, but the required positional is absent, which can be known only at the end
    // of the text.
    EXPECT_FALSE(CmdParse(parser, nullptr, RecordError, L"-v", &errors));
    EXPECT_EQ(errors.messages, std::vector<std::string>{"Too few arguments"});
    EXPECT_EQ(errors.kinds, std::vector<uint32_t>{CMD_ERROR_TOO_FEW});
    // The same parser is used again; the values of a new parse replace those of the one before.
    EXPECT_TRUE(CmdParse(parser, nullptr, RecordError, L"file.txt 7", &errors));
    EXPECT_STREQ(CmdGetString(parser, 0), L"file.txt");
    EXPECT_EQ(CmdGetInt(parser, 1), 7);
    EXPECT_TRUE(CmdGetEntry(parser, 1)->seen);

    // Tokens beyond the declared ones go to the extra-argument callback.
    static std::vector<std::wstring> extra;
    // Returning false refuses the token, which the parser then reports as one argument too many.
    auto accept = [](const wchar_t token[], void *) { extra.push_back(token); return token[0] != L'!'; };
    // Emptied because the error of the first parse would otherwise show up in the later
    // comparisons.
    errors = {};
    EXPECT_TRUE(CmdParse(parser, accept, RecordError, L"a 1 b c", &errors));
    EXPECT_EQ(extra, (std::vector<std::wstring>{L"b", L"c"}));
    EXPECT_FALSE(CmdParse(parser, accept, RecordError, L"a 1 !no", &errors));
    EXPECT_EQ(errors.messages, std::vector<std::string>{"Too many arguments: !no"});
    EXPECT_EQ(errors.kinds, std::vector<uint32_t>{CMD_ERROR_TOO_MANY});
    HandleClose(parser);
}

TEST(Cmd, MatchingRules) {
    const CmdOption table[] = {
        {CMD_TYPE_UNSIGNED, L"port", 0},
        {CMD_TYPE_STRING, L"portal", 1},
        {CMD_TYPE_FLAG, L"noshaders", 2},
        {CMD_TYPE_FLAG, L"nosound", 3},
        {CMD_TYPE_UNSIGNED, L"AB", 4},
        {CMD_TYPE_UNSIGNED, L"ab", 5},
    };
    // In "-PORT6112" the name portal does not fit, so port takes the rest as its value.
    // "-noshaderssound" appears twice because one text must set two slots and each row checks one.
    struct Case {
        const wchar_t * text;
        uint32_t slot;
        const wchar_t * value;
    } cases[] = {
        {L"-portal host", 1, L"host"},
        {L"-portalhost", 1, L"host"},   // the longest name wins
        {L"-PORT6112", 0, L"6112"},
        {L"-noshaderssound", 3, L"1"},  // "sound" continues the shared "no"
        {L"-noshaderssound", 2, L"1"},
        {L"-ab5", 5, L"5"},             // equal names: the later entry wins
        {L"-ab 5", 4, L"5"},            // a match of the whole text ends the search at once
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(TestNarrow(c.text));
        HCmdParser parser = CmdParserCreate(table, uint32_t(std::size(table)));
        // No callback is given at all, so these texts must parse without errors or surplus tokens.
        EXPECT_TRUE(CmdParse(parser, nullptr, nullptr, c.text, nullptr));
        const CmdEntry * entry = CmdGetEntry(parser, c.slot);
        EXPECT_TRUE(entry->seen);
        // kind holds the type together with other flags, so it is masked before the comparison.
        // Strings are read from string and the rest from value, where a set flag reads "1".
        std::wstring value = (entry->kind & CMD_TYPE_MASK) == CMD_TYPE_STRING ? entry->string : std::to_wstring(entry->value);
        EXPECT_EQ(value, c.value);
        HandleClose(parser);
    }
}

TEST(Cmd, ResponseFiles) {
    auto folder = TestFolder();
    std::wstring nested = TestWriteUtf16File(folder / L"nested.rsp", L"-p 80 -scale");
    // The nested file is named inside the main one, so its path is quoted with the @ inside the
    // quotes. The main file lies in a folder with a blank in its name for the same reason.
    std::wstring main = TestWriteUtf16File(folder / L"with blank" / L"main.rsp", L"-x\r\n-name \"Sir Knight\"\r\n\"@" + nested + L"\"");
    std::wstring noMark = TestWriteUtf16File(folder / L"nomark.rsp", L"-x", false);
    // The path is needed before the file is written, because the file's own text contains it.
    std::wstring self = (folder / L"self.rsp").wstring();
    TestWriteUtf16File(self, L"-y \"@" + self + L"\"");
    std::wstring onlyMark = TestWriteUtf16File(folder / L"empty.rsp", L"");
    std::wstring ansi = WriteBytes(folder / L"ansi.rsp", "-x -y");
    // The UTF-16 mark is followed by one whole character and half of another. The length is given
    // because the zero byte would otherwise end the string.
    std::wstring odd = WriteBytes(folder / L"odd.rsp", std::string("\xFF\xFE-\0x", 5));

    // ParseCase keeps only a pointer to the text, so these lines need names that live until
    // RunCases returns.
    std::wstring mainLine = L"\"@" + main + L"\" 2.5 word";
    std::wstring selfLine = L"-x \"@" + self + L"\"";
    std::wstring noMarkLine = L"\"@" + noMark + L"\"";
    std::wstring ansiLine = L"\"@" + ansi + L"\"";
    std::wstring oddLine = L"\"@" + odd + L"\"";
    std::wstring emptyLine = L"\"@" + onlyMark + L"\" -y";
    RunCases({
        // The nested file leaves -scale waiting; the command line's next token is its value.
        {mainLine.c_str(), true, {{"x", "1"}, {"name", "Sir Knight"}, {"p", "80"}, {"scale", "2.5"}, {"arg", "word"}}, {}},
        {emptyLine.c_str(), true, {{"y", "1"}}, {}},
        // A file naming itself stops at the depth limit.
        {selfLine.c_str(), false, {{"x", "1"}, {"y", "1"}}, {"Invalid file: " + TestNarrow(self)}},
        {noMarkLine.c_str(), false, {}, {"Invalid file: " + TestNarrow(noMark)}},
        {ansiLine.c_str(), false, {}, {"Invalid file: " + TestNarrow(ansi)}},
        {oddLine.c_str(), false, {}, {"Invalid file: " + TestNarrow(odd)}},
    });
    std::filesystem::remove_all(folder);
}

TEST(Cmd, ProcessCommandLine) {
    struct Case {
        const wchar_t * line;
        const wchar_t * arg;
    } cases[] = {
        {L"\"C:\\Program Files\\Ov\\Ov.exe\" -p 6112 word", L"word"},
        {L"Ov.exe    -p 6112 word", L"word"},
        {L"Ov.exe -p 6112", L""},
    };
    for (const Case & c : cases) {
        // Replaces the line that CmdParse reads when its text argument is null. The program name
        // has to be skipped whether it is quoted with blanks inside or followed by several blanks,
        // or it would become the positional argument.
        OsCmdSetLineForTest(c.line);
        HCmdParser parser = CmdParserCreate(s_table, uint32_t(std::size(s_table)));
        EXPECT_TRUE(CmdParse(parser, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(CmdGetUnsigned(parser, S_P), 6112u);
        EXPECT_STREQ(CmdGetString(parser, S_ARG), c.arg);
        HandleClose(parser);
    }
    // Null takes the replacement away, so it does not reach later tests.
    OsCmdSetLineForTest(nullptr);
}

TEST(Cmd, ProgrammingErrorsAssert) {
    HCmdParser parser = CmdParserCreate(s_table, uint32_t(std::size(s_table)));
    // Slot 20 lies inside the direct map but has no entry: never read as entry 0.
    EXPECT_ASSERTS(CmdGetEntry(parser, 20));
    // Slot 99 lies just below S_ARG and has no entry either, so the linear search must end without
    // a result.
    EXPECT_ASSERTS(CmdGetEntry(parser, 99));
    EXPECT_EQ(CmdGetEntry(parser, S_X)->slot, uint32_t(S_X));
    EXPECT_ASSERTS(CmdGetEntry(nullptr, S_X));
    HandleClose(parser);
    // The handle is closed but its old value is still in the variable; using it must assert
    // instead of reading the freed entries.
    EXPECT_ASSERTS(CmdGetEntry(parser, S_X));

    int destroyed = 0;
    // A valid handle of another kind, to show that the parser calls check what a handle refers to
    // and not just that it is open.
    HandleRec * other = HandleCreate(new CTestObject(&destroyed), "HOther", HandleKey("othr"), nullptr, nullptr);
    EXPECT_ASSERTS(CmdGetBool(other, S_X));
    EXPECT_ASSERTS(CmdParse(other, nullptr, nullptr, L"", nullptr));
    HandleClose(other);

    // Each table breaks one rule: a positional has no name, any other option needs one, a slot
    // belongs to one entry, and the type must be a known one.
    const CmdOption namedPositional[] = {{CMD_TYPE_STRING | CMD_ARG_REQUIRED, L"file", 0}};
    const CmdOption unnamed[] = {{CMD_TYPE_FLAG, nullptr, 0}};
    const CmdOption sharedSlot[] = {{CMD_TYPE_FLAG, L"a", 3}, {CMD_TYPE_FLAG, L"b", 3}};
    const CmdOption badType[] = {{0x500, L"a", 0}};
    EXPECT_ASSERTS(CmdParserCreate(namedPositional, 1));
    EXPECT_ASSERTS(CmdParserCreate(unnamed, 1));
    EXPECT_ASSERTS(CmdParserCreate(sharedSlot, 2));
    EXPECT_ASSERTS(CmdParserCreate(badType, 1));
}
