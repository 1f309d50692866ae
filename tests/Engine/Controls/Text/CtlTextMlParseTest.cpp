// The mark-up language as the pass reads it: tags by prefix in table order, parameters, value
// forms and their faults, each row with the runs a recording text procedure saw and the exact
// log lines.
#include "Engine/Controls/CtlTextMlTestSupport.h"

#include <cwctype>
#include <string>
#include <vector>

namespace {

// Runs mark-up strings through the fixture's Pass call and compares two results with what is
// expected: the text runs a recording procedure received, and the log lines the parse wrote. Most
// tests fill rows of text, runs and log and hand them to Check, while the last two call Pass
// directly because they look at one overlong value. Expected log lines are built from the constant
// message heads below plus the piece of mark-up the parser quotes as context, so a change to a
// message or to where its context starts shows up here.
struct MlParseCase {
    std::wstring             text;
    std::vector<std::string> runs;
    std::vector<std::string> log;
};

// The heads below stop at the opening quote of the context and a row appends the rest. For a
// closed tag the expected line ends at its '>'. Where the text runs out first, it ends in a quote
// and a full stop, as for "a<b x y".
const std::string SERIES = "CtlTextMl::ConvertParamSeries() ";
const std::string BAD_NAME = SERIES + "ERROR: Invalid parameter name detected. Context: \"";
const std::string BAD_UNSIGNED = SERIES + "ERROR: Invalid unsigned integer detected. Context: \"";
const std::string BAD_COLOR = SERIES + "ERROR: Invalid color detected. Context: \"";
const std::string BAD_PAIR = SERIES + "ERROR: Invalid coordinate format detected. Context: \"";
const std::string BAD_ALIGN = SERIES + "ERROR: Unknown alignment name detected. Context: \"";
const std::string BAD_TEXT = SERIES + "ERROR: Invalid text param. Context: \"";
// The context is the text after the tag name, leading space included. For a b tag with "color=1
// color=2" the second name is dropped but its value is not, so "2>" is then reported as an invalid
// name.
const std::string REDUNDANT = SERIES + "WARNING: Redundant tag parameter found and ignored. Full Context: \"";
const std::string BAD_TAG = "CtlTextMl::Markup() ERROR: Invalid tag name detected. Context: \"";
// A value converter logs first, quoting from the value itself ("#FF80>"). ConvertParamSeries then
// adds its own line, quoting from the "=" or the parameter name ("=#FF80>"). Rows must list the
// two in that order.
const std::string NON_HEX =
    "CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that should be a set of six "
    "hex digits. Both upper and lower case letters are accepted. Example of a correct number: \"#32F00d\". Context: \"";
// Only a warning: the digits before the separator stand as the value. "1,000" gives 1, and the
// remaining ",000>" is then reported as an invalid parameter name.
const std::string SEPARATOR =
    "CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of text for an "
    "unsigned integer. If this is because of a numerical substitution being made during text decoding, please use "
    "\"[nosep]\" to remove these digit serperators. Context: \"";
const std::string PAREN = "CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left "
                          "parenthesis. Example: \"(200, 100)\" Context: \"";
// Quotes the point where the comma was missed, so "(32)" gives ")>". The messages that count
// dimensions quote the coordinate from its left parenthesis instead.
const std::string DELIMITER = "CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, "
                              "but could not be found. Context: \"";
const std::string TOO_FEW = "CtlTextMl::ConvertParamCoordinateFloat() ERROR: 2 dimensions were expected, but only "
                            "1 dimension(s) could be parsed out. Context: \"";
const std::string NONE_PARSED = "CtlTextMl::ConvertParamCoordinateFloat() ERROR: 2 dimensions were expected, but "
                                "only 0 dimension(s) could be parsed out. Context: \"";
const std::string TOO_MANY = "CtlTextMl::ConvertParamCoordinateFloat() ERROR: 2 dimensions were expected, but the "
                             "coordinate's end was not found after 2 dimensions were parsed out. Context: \"";
// Quotes the whole tag. The image is checked before the size: "img size=32,32" has neither a
// usable size nor an image, yet this is the only tag message that follows the coordinate faults.
const std::string NO_IMAGE = "CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag "
                             "must be specified. Examples: \"img=3\" or \"img fileId=1337\". Context: \"";
const std::string NO_SIZE = "CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be "
                            "specified. Example: \"size=(32,32)\" Context: \"";

// Plain text outside links with the base state.
std::string Plain(const std::string & text) {
    // The form MlDescribe gives a run: c is the colour and e the style bits, both in hex, and f
    // the font, with -1 when no font tag is open. A run inside a link has a further "a=" part with
    // the link's number, colour, hover colour and text.
    return "'" + text + "' c=00000000 e=0 f=-1";
}

class CtlTextMlParse : public CCtlTextMlTest {
protected:
    // Both lists are compared whole, so an extra run, an extra log line or a different order fails
    // the row. The checks do not stop the loop, and the remaining rows still run.
    void Check(const std::vector<MlParseCase> & cases) {
        for (const MlParseCase & c : cases) {
            SCOPED_TRACE(TestNarrow(c.text));
            const MlPassResult result = Pass(c.text);
            std::vector<std::string> runs;
            for (const MlFakeRun & run : result.record.runs)
                runs.push_back(MlDescribe(run));
            EXPECT_EQ(runs, c.runs);
            EXPECT_EQ(result.log, c.log);
        }
    }
};

// A fault seldom drops the tag: a link with an unknown colour name still opens with the default
// colours, while an image without a usable size or image adds no run. In "size=(16,16>Hi there>"
// the first '>' is taken as the end of the coordinate, so the tag goes on to the second one and
// its words are read as parameter names.
TEST_F(CtlTextMlParse, EdgeCasesOfTheLanguage) {
    // A quote count is in characters: quote=3 passes "<b>" through as a run of its own and x
    // follows as normal text, while quote without a count takes the rest of the string. Decimal
    // reading stops at the first other character, so "12ab" gives 12, shown as 0000000C, and
    // leaves "ab" as a bad name.
    Check({
        {L"<C=@quest>x", {"'x' c=FF00FF00 e=0 f=-1"}, {}},
        {L"<c=@Quest>x", {"'x' c=FF00FF00 e=0 f=-1"}, {}},
        {L"<c=@NoSuchName>x", {"'x' c=FFFFFFFF e=0 f=-1"}, {BAD_UNSIGNED + "=@NoSuchName>"}},
        {L"<a color=@NoSuchName>x",
         {"'x' c=00000000 e=0 f=-1 a=-1/FF64BEEB/FF78D2FF/''"},
         {BAD_COLOR + "color=@NoSuchName>"}},
        {L"<img size=32,32>", {}, {PAREN + "32,32>", BAD_PAIR + "size=32,32>", NO_IMAGE + "<img size=32,32>"}},
        {L"<img=0 size=(32)>", {}, {DELIMITER + ")>", BAD_PAIR + "size=(32)>", NO_SIZE + "<img=0 size=(32)>"}},
        {L"<img=0 size=(32,)>", {}, {TOO_FEW + "(32,)>", BAD_PAIR + "size=(32,)>", NO_SIZE + "<img=0 size=(32,)>"}},
        {L"<b color=1 color=2>x", {"'x' c=00000000 e=1 f=-1"}, {REDUNDANT + " color=1 color=2>", BAD_NAME + "2>"}},
        {L"a<b x y", {Plain("a")}, {BAD_NAME + "x y\".", BAD_NAME + "y\"."}},
        {L"<c=12ab>x", {"'x' c=0000000C e=0 f=-1"}, {BAD_NAME + "ab>"}},
        {L"<a text=Hello there>x",
         {"'x' c=00000000 e=0 f=-1 a=-1/FF64BEEB/FF78D2FF/'Hello there'"},
         {}},
        {L"<img=0 size=(16,16>Hi there>x", {Plain("x")}, {BAD_NAME + "Hi there>", BAD_NAME + "there>"}},
        {L"<quote=3><b>x", {Plain("<b>"), Plain("x")}, {}},
        {L"<quote>a<b>c<i>", {Plain("a<b>c<i>")}, {}},
        {L"abc<b", {Plain("abc")}, {}},
    });
}

// A tag name needs only to begin with a known name, and what is left is read as parameters: "bold"
// is b plus the bad name "old". The br tag has to be tried before b, or a line break would turn on
// bold and report "r".
TEST_F(CtlTextMlParse, TagNamesMatchByPrefixInTableOrder) {
    // Closing tags undo only their own kind: with b and u open the bits are 101, and closing b
    // leaves 100. Colours nest, so closing the inner one brings back FF102030 and closing the
    // outer one the base colour. Closing a tag that was not open is silent.
    Check({
        {L"<BR>x", {Plain("x")}, {}},
        {L"<brx>x", {Plain("x")}, {}},
        {L"<b>x</b>y", {"'x' c=00000000 e=1 f=-1", Plain("y")}, {}},
        {L"<bold>x", {"'x' c=00000000 e=1 f=-1"}, {BAD_NAME + "old>"}},
        {L"<pre>x", {Plain("x")}, {BAD_NAME + "re>"}},
        {L"<span>x", {"'x' c=00000000 e=80 f=-1"}, {BAD_NAME + "pan>"}},
        {L"<U>x</U>y<s>z", {"'x' c=00000000 e=100 f=-1", Plain("y"), "'z' c=00000000 e=80 f=-1"}, {}},
        {L"<Font=5>x</font>y", {"'x' c=00000000 e=0 f=5", Plain("y")}, {}},
        {L"<i>x", {Plain("x")}, {BAD_TAG + "<i>"}},
        {L"</x>y", {Plain("y")}, {BAD_TAG + "</x>"}},
        {L"a<", {Plain("a")}, {BAD_TAG + "<\"."}},
        {L"<b><u>x</b>y</u>z",
         {"'x' c=00000000 e=101 f=-1", "'y' c=00000000 e=100 f=-1", Plain("z")},
         {}},
        {L"<c=#102030><c=#405060>x</c>y</c>z",
         {"'x' c=FF405060 e=0 f=-1", "'y' c=FF102030 e=0 f=-1", Plain("z")},
         {}},
        {L"</b>x", {Plain("x")}, {}},
    });
}

// A '#' value takes exactly six hex digits and gets alpha FF; a 0x value takes up to eight and
// carries its own alpha. Decimal wraps at 2^32, so 4294967297 becomes 1. A failed conversion
// yields FFFFFFFF, which appears as white for a colour and as -1 for a font.
TEST_F(CtlTextMlParse, ValueFormsAndTheirFaults) {
    // Without a hoverColor the hover colour is the link colour with 1E added to red, green and
    // blue, capped at FF: 102030 gives 2E3E4E and F0F0F0 gives FFFFFF. Alpha is kept, as 7F shows.
    // A given hoverColor wins even when it comes before color. The default pair 64BEEB and 78D2FF
    // does not follow the 1E step.
    Check({
        {L"<c=#ff8000>x", {"'x' c=FFFF8000 e=0 f=-1"}, {}},
        {L"<c=#FF80>x", {"'x' c=FFFFFFFF e=0 f=-1"}, {NON_HEX + "#FF80>", BAD_UNSIGNED + "=#FF80>"}},
        {L"<c=#FF80001>x", {"'x' c=FFFF8000 e=0 f=-1"}, {BAD_NAME + "1>"}},
        {L"<c=0x1F>x", {"'x' c=0000001F e=0 f=-1"}, {}},
        {L"<c=0x123456789>x", {"'x' c=12345678 e=0 f=-1"}, {BAD_NAME + "9>"}},
        {L"<c=0x>x", {"'x' c=00000000 e=0 f=-1"}, {}},
        {L"<c=0X1F>x", {"'x' c=00000000 e=0 f=-1"}, {BAD_NAME + "X1F>"}},
        {L"<c=4294967297>x", {"'x' c=00000001 e=0 f=-1"}, {}},
        {L"<c=1,000>x", {"'x' c=00000001 e=0 f=-1"}, {SEPARATOR + "1,000>", BAD_NAME + ",000>"}},
        {L"<c=2.5>x", {"'x' c=00000002 e=0 f=-1"}, {SEPARATOR + "2.5>", BAD_NAME + ".5>"}},
        {L"<c=-5>x", {"'x' c=FFFFFFFF e=0 f=-1"}, {BAD_UNSIGNED + "=-5>"}},
        {L"<font=$big>x", {"'x' c=00000000 e=0 f=5"}, {}},
        {L"<font=$Nope>x", {"'x' c=00000000 e=0 f=-1"}, {BAD_UNSIGNED + "=$Nope>"}},
        {L"<c=@Quest color=7>x", {"'x' c=FF00FF00 e=0 f=-1"}, {}},
        {L"<a=3 color=#102030>x", {"'x' c=00000000 e=0 f=-1 a=3/FF102030/FF2E3E4E/''"}, {}},
        {L"<a=3 color=#F0F0F0>x", {"'x' c=00000000 e=0 f=-1 a=3/FFF0F0F0/FFFFFFFF/''"}, {}},
        {L"<a=4 hoverColor=@Warning color=#000000>x",
         {"'x' c=00000000 e=0 f=-1 a=4/FF000000/FFED0002/''"},
         {}},
        {L"<a=5 color=0x7F102030>x", {"'x' c=00000000 e=0 f=-1 a=5/7F102030/7F2E3E4E/''"}, {}},
        {L"<a hoverColor=nope>x",
         {"'x' c=00000000 e=0 f=-1 a=-1/FF64BEEB/FF78D2FF/''"},
         {BAD_COLOR + "hoverColor=nope>"}},
        {L"<img=0 size=(8,8) halign=middle>", {}, {BAD_ALIGN + "halign=middle>"}},
        {L"<img=0 size=(8,8,8)>", {}, {TOO_MANY + "(8,8,8)>", BAD_PAIR + "size=(8,8,8)>", NO_SIZE + "<img=0 size=(8,8,8)>"}},
        {L"<img=0 size=()>", {}, {NONE_PARSED + "()>", BAD_PAIR + "size=()>", NO_SIZE + "<img=0 size=()>"}},
        {L"<img=0 size=(8,x)>", {}, {BAD_PAIR + "size=(8,x)>", NO_SIZE + "<img=0 size=(8,x)>"}},
        {L"<a text=abc", {}, {BAD_TEXT + "text=abc\"."}},
        {L"<a text=>x", {"'x' c=00000000 e=0 f=-1 a=-1/FF64BEEB/FF78D2FF/''"}, {}},
        {L"<c=%n%s%%>x", {"'x' c=FFFFFFFF e=0 f=-1"}, {BAD_UNSIGNED + "=%n%s%%>"}},
    });
}

// Builds three spellings for each of the 18 names, which makes 54 rows, and adds two near misses.
TEST_F(CtlTextMlParse, NamedColoursInEitherCase) {
    const std::pair<const wchar_t *, const char *> colours[] = {
        {L"CinName", "FFFFD373"},      {L"ItemCommon", "FFFFFFFF"},   {L"ItemEnhance", "FFA0F5F8"},
        {L"ItemUncommon", "FFB38AEC"}, {L"ItemRare", "FFFFD24F"},     {L"ItemUnique", "FF00FF00"},
        {L"ItemUniquePvp", "FFED1C24"}, {L"ItemDull", "FFA0A0A0"},    {L"ItemBasic", "FFFFFFFF"},
        {L"ItemBonus", "FFA0F5F8"},    {L"ItemAssign", "FF6CC16D"},   {L"ItemCustom", "FFA0A0A0"},
        {L"ItemRestrict", "FFF67D4D"}, {L"ItemSell", "FFFFFF00"},     {L"Label", "FFFFEAB8"},
        {L"Quest", "FF00FF00"},        {L"SkillDull", "FFA0A0A0"},    {L"Warning", "FFED0002"},
    };
    std::vector<MlParseCase> cases;
    for (const auto & [name, value] : colours) {
        std::wstring upper = name, lower = name;
        for (wchar_t & c : upper)
            c = towupper(c);
        for (wchar_t & c : lower)
            c = towlower(c);
        // As listed, all upper and all lower case must give the same colour without a log line.
        for (const std::wstring & written : {std::wstring(name), upper, lower})
            cases.push_back({L"<c=@" + written + L">x", {"'x' c=" + std::string(value) + " e=0 f=-1"}, {}});
    }
    // Exact names only: a prefix or a longer name is no colour.
    cases.push_back({L"<c=@Ques>x", {"'x' c=FFFFFFFF e=0 f=-1"}, {BAD_UNSIGNED + "=@Ques>"}});
    cases.push_back({L"<c=@Quests>x", {"'x' c=FFFFFFFF e=0 f=-1"}, {BAD_UNSIGNED + "=@Quests>"}});
    Check(cases);
}

// Link text is cut to 127 units without a log line. The 200 unit text checks the cut.
TEST_F(CtlTextMlParse, LinkTextKeeps127Units) {
    const std::wstring long200(200, L'k');
    const MlPassResult result = Pass(L"<a text=" + long200 + L">x");
    ASSERT_EQ(result.record.runs.size(), 1u);
    EXPECT_EQ(std::wstring(result.record.runs[0].state.linkText), std::wstring(127, L'k'));
    EXPECT_TRUE(result.log.empty());
    // Exactly 127 units is the longest text that comes through whole, which pins the limit from
    // the other side.
    const MlPassResult exact = Pass(L"<a text=" + std::wstring(127, L'j') + L">x");
    EXPECT_EQ(std::wstring(exact.record.runs[0].state.linkText), std::wstring(127, L'j'));
}

TEST_F(CtlTextMlParse, LogLinesAreCutToTheLineSize) {
    // An invalid tag name with a context longer than a log line: the line holds 1,023 units.
    const std::wstring context = L"<zz" + std::wstring(2000, L'q');
    const MlPassResult result = Pass(context);
    ASSERT_EQ(result.log.size(), 1u);
    EXPECT_EQ(result.log[0].size(), 1023u);
    // The message head counts towards the limit: it is 64 units long, so 959 units of the context
    // remain, and the closing quote is cut off with the rest.
    EXPECT_EQ(result.log[0], (BAD_TAG + TestNarrow(context)).substr(0, 1023));
}

} // namespace
