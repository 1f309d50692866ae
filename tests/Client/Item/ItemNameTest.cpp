// Item names and descriptions: one case per family of modifiers, the name templates, the header
// and closing lines, and modifier values outside the tables.
#include "Const/ConstAttrib.h"
#include "Const/ConstChar.h"
#include "Const/ConstItem.h"
#include "Const/ConstSkill.h"
#include "ItemNameTestSupport.h"
#include "Support/TestLog.h"

namespace {

std::string A(uint32_t attribute) {
    return S(ConstGetAttributeNameText(attribute));
}

std::string P(uint32_t part) {
    return S(ConstGetItemNameText(part));
}

// Joins expected lines with text 2, the line break: "a" and "b" become "a + 2 + b". A single line
// gets no separator.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string & line : lines)
        out += (out.empty() ? "" : " + 2 + ") + line;
    return out;
}

// Expected texts are in printed form. In "2436(10:[2372],1:5)" 2436 is the text id, parameter 10
// holds the nested text 2372 and parameter 1 the number 5; " + " joins texts, and "null" stands
// for no text at all.
struct DescCase {
    const char *          what;
    std::vector<uint32_t> modifiers;
    uint32_t              type;
    std::string           description;
};

// Runs each list with all options off, so no colour texts wrap the result and a row shows just
// what its words produce.
TEST_F(ItemNameTest, EachFamilyDescribesItsModifiers) {
    // The note that a Mod(3) word adds. It follows the line of its group even when Mod(3) comes
    // first in the list.
    const std::string note2477 = " + 2472(10:[2477])";
    // Some arguments are transformed on the way. The signed rows read 0x3FD as 1021 - 1024 = -3,
    // and the 18-bit 0x3FFFE as -2; a negative value selects text 2430 and prints without its
    // sign, a positive one selects 2436. In the "other template" row 30 prints as 70, and the
    // multiplier rows turn 4 into 12, or into 12, 8 and 4 over three lines. Bit 18 hides a word,
    // bit 19 ends its group, and the two top bits end the list.
    const DescCase cases[] = {
        {"annotation only", {Mod(3), Mod(528, 0, 5)}, 0, "2436(10:[2372],1:5)" + note2477},
        {"annotation with parameters", {Mod(1, 0, 7), Mod(523, 0, 9)}, 0,
         "2430(10:[2383],1:9) + 2472(10:[2473(10:[" + A(0) + "],1:7)])"},
        {"minus template", {Mod(513, 0, 9)}, 0, "2430(10:[2372],1:9) + 2472(10:[2484])"},
        {"plus template", {Mod(529, 2, 6)}, 0,
         "2436(10:[2372],1:6) + 2472(10:[2476(10:[" + S(ConstGetModifierTextC(2)) + "])])"},
        {"signed, negative", {Mod(527, 0x3FD)}, 0, "2430(10:[2372],1:3)"},
        {"signed, positive", {Mod(527, 4)}, 0, "2436(10:[2372],1:4)"},
        {"signed 18-bit", {649u << 20 | 0x3FFFE}, 0, "2430(10:[2069],1:2)"},
        {"other template", {Mod(515, 30)}, 0, "2431(10:[2374],1:70)"},
        {"fixed line", {Mod(555, 0, 12)}, 0, "2466(1:12)"},
        {"value table", {Mod(611, 2)}, 0, "2445"},
        {"attribute line", {Mod(542, 0, 2)}, 0, "2436(10:[" + A(0) + "]) + 2443(10:[2395]) + 2472(10:[2482])"},
        {"list", {Mod(623, 10)}, 0,
         Lines({"2436(10:[2372],1:10) + 2472(10:[31874(1:1)])", "2436(10:[2372],1:10) + 2472(10:[31874(1:2)])",
                "2436(10:[2372],1:10) + 2472(10:[31874(1:3)])"})},
        {"requirement", {Mod(633, 5, 3), Mod(635, 2)}, 0,
         "2438(10:[2372],1:2) + 2472(10:[2473(10:[" + A(5) + "],1:3)])"},
        {"class line over an attribute group", {Mod(633, 46, 2), Mod(634, 9, 7)}, 0,
         Lines({"2440(10:[2382],1:7,2:9) + 2472(10:[2473(10:[2078],1:2)])",
                "2440(10:[2382],1:7,2:9) + 2472(10:[2473(10:[2080],1:2)])",
                "2440(10:[2382],1:7,2:9) + 2472(10:[2473(10:[2082],1:2)])",
                "2440(10:[2382],1:7,2:9) + 2472(10:[2473(10:[2084],1:2)])"})},
        {"structure: the next word skipped", {Mod(7), Mod(528, 0, 5), Mod(555, 0, 12)}, 0, "2466(1:12)"},
        {"structure: class on an upgrade component", {Mod(587, 3)}, 8,
         "2443(10:[2380],11:[" + S(ConstGetModifierTextC(3)) + "])"},
        {"structure: dye", {Mod(589, 3)}, 0, "2442(10:[2378],11:[" + S(ConstGetDyeColorText(3)) + "])"},
        {"multiplier, one line", {Mod(620, 0, 4)}, 7, "2436(10:[2383],1:12)"},
        {"multiplier, three lines", {Mod(620, 0, 4)}, 0,
         Lines({"2436(10:[2383],1:12) + 2472(10:[51815])", "2436(10:[2383],1:8) + 2472(10:[51816])",
                "2436(10:[2383],1:4) + 2472(10:[51817])"})},
        {"a hidden word", {Mod(528, 0, 5) | 0x40000}, 0, "null"},
        {"a group ends after its bit-19 word", {Mod(528, 0, 5) | 0x80000, Mod(3)}, 0, "2436(10:[2372],1:5)"},
        {"list end words", {0xC0000000 | Mod(528, 0, 5)}, 0, "null"},
        {"an unlisted id", {Mod(700, 1, 1), Mod(21)}, 0, "null"},
        {"an unlisted id leaves the pending line to the phrase after it", {Mod(555, 0, 1), Mod(633, 2, 3), Mod(3)},
         0, "2466(1:1)" + note2477},
        {"two lines in one group", {Mod(555, 0, 1), Mod(3), Mod(528, 0, 5)}, 0,
         "2466(1:1)" + note2477 + " + 2 + 2436(10:[2372],1:5)"},
    };
    for (const DescCase & c : cases) {
        // Names the row in a failure message, since all rows share the same expectation line.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.modifiers, c.type).description, c.description);
    }
}

// The expected text is worked out from the skill's own constants, so the test follows the table if
// skill 5 changes.
TEST_F(ItemNameTest, SkillLineFillsTheDescription) {
    const uint32_t skill = 5;
    const ConstSkill & s = *ConstGetSkill(skill);
    std::string note;
    // Flag 0x10000 wins when both are set, and with neither the description ends after the skill
    // text. The outer 2366 is the colour text that the option puts around a note.
    if (s.flags & 0x10000)
        note = " + 2366(10:[2472(10:[2481])])";
    else if (s.flags & 0x20000)
        note = " + 2366(10:[2472(10:[2482])])";
    // Requirement rank 2 reads the skill at attribute rank 8.
    const int32_t value = ConstSkillValueAtRank(8, int32_t(s.scaled[0]), int32_t(s.scaled[1]));
    // The 633 word gives attribute 0 with requirement rank 2, and the 601 word carries the skill
    // id in its low 8 bits. The colour option then wraps the description in 2364 and the name in
    // 2367.
    const ItemNameResult r = Run({Mod(633, 0, 2), Mod(601, 0, skill)}, 0, 0, ITEM_NAME_OPT_COLOR);
    EXPECT_EQ(r.description,
              "2364(10:[8(10:[" + S(s.descriptions[0]) + "(1:" + S(uint32_t(value)) + ")])])" + note);
    // The skill's name takes the place of a suffix: template 2355 holds the base name as parameter
    // 10 and the skill name as parameter 11.
    EXPECT_EQ(r.singular, "2367(10:[2355(10:[1000],11:[" + S(s.name) + " + 2443(10:[2395])])])");
}

// Adds the inputs that shape the name. Rows give type, item flags, options and quantity in that
// order, so a swapped pair of numbers would still compile.
struct NameCase {
    const char *          what;
    std::vector<uint32_t> modifiers;
    uint32_t              type, itemFlags, options, quantity;
    std::string           name, description;
};

// The template depends on which parts are present, on the count and on the order of the parts.
// With both parts it is 2353 for one item and 2359 for several; a 589 word in front selects the
// alternative order, 2354 instead of 2353.
TEST_F(ItemNameTest, NameTemplates) {
    // The shared tail of the two-part templates, with its closing bracket. Each row supplies the
    // id and the opening bracket, and the plural one also the count, as in "2359(1:2,".
    const std::string both = "10:[1000],11:[" + P(1) + "],12:[" + P(2) + "])";
    // A replacing part takes over the name when the type is 8, and goes to the description for
    // type 0. Item flag 0x10 drops the parts altogether. With the colour option the flags choose
    // the wrapper: none gives 2365, 0x10 gives 2371, and 0x10 together with 0x10000000 gives
    // 65820. A 528 word turns the plain 2365 into 2367, but flag 0x400000 keeps its own 2370.
    const NameCase cases[] = {
        {"base name alone", {}, 0, 0, 0, 1, "1000", "null"},
        {"quantity 3", {}, 0, 0, 0, 3, "2357(1:3,10:[1000])", "null"},
        {"plural option", {}, 0, 0, ITEM_NAME_OPT_PLURAL, 1, "2357(1:1,10:[1000])", "null"},
        {"prefix", {Part(1)}, 0, 0, 0, 1, "2352(10:[1000],11:[" + P(1) + "])", "null"},
        {"prefix, plural", {Part(1)}, 0, 0, 0, 2, "2358(1:2,10:[1000],11:[" + P(1) + "])", "null"},
        {"suffix", {Part(1, 1)}, 0, 0, 0, 1, "2355(10:[1000],11:[" + P(1) + "])", "null"},
        {"suffix, plural", {Part(1, 1)}, 0, 0, 0, 2, "2361(1:2,10:[1000],11:[" + P(1) + "])", "null"},
        {"two suffixes: the first", {Part(1, 1), Part(2, 1)}, 0, 0, 0, 1, "2355(10:[1000],11:[" + P(1) + "])",
         "null"},
        {"both", {Part(1), Part(2, 1)}, 0, 0, 0, 1, "2353(" + both, "null"},
        {"both, plural", {Part(1), Part(2, 1)}, 0, 0, 0, 2, "2359(1:2," + both, "null"},
        {"both, alternative order", {Mod(589, 3), Part(1), Part(2, 1)}, 0, 0, 0, 1, "2354(" + both,
         "2442(10:[2378],11:[" + S(ConstGetDyeColorText(3)) + "])"},
        {"suffix, alternative order, plural", {Mod(589, 3), Part(2, 1)}, 0, 0, 0, 2,
         "2362(1:2,10:[1000],11:[" + P(2) + "])", "2442(10:[2378],11:[" + S(ConstGetDyeColorText(3)) + "])"},
        {"a unique item takes no parts", {Part(1), Part(2, 1)}, 0, 0x10, 0, 1, "1000", "null"},
        {"replacing part on an upgrade component", {Part(1, 0x20000)}, 8, 0, 0, 1, "56261(10:[" + P(1) + "])",
         "null"},
        {"replacing part elsewhere", {Part(1, 0x20000)}, 0, 0, 0, 1, "1000", "56261(10:[" + P(1) + "])"},
        {"replacing part on an upgrade component keeps its colours", {Part(1, 0x20000)}, 8, 0x400000,
         ITEM_NAME_OPT_COLOR, 1, "56261(10:[" + P(1) + "])", "null"},
        {"parts ignored: the next word is skipped", {Part(1), Mod(555, 0, 12)}, 0, 0, ITEM_NAME_OPT_NO_PARTS, 1,
         "1000", "null"},
        {"colour", {}, 0, 0, ITEM_NAME_OPT_COLOR, 1, "2365(10:[1000])", "null"},
        {"colour, flag 0x10", {}, 0, 0x10, ITEM_NAME_OPT_COLOR, 1, "2371(10:[1000])", "null"},
        {"colour, flags 0x10000010", {}, 0, 0x10000010, ITEM_NAME_OPT_COLOR, 1, "65820(10:[1000])", "null"},
        {"colour, flag 0x20000", {}, 0, 0x20000, ITEM_NAME_OPT_COLOR, 1, "2368(10:[1000])", "null"},
        {"colour, flag 0x400000", {}, 0, 0x400000, ITEM_NAME_OPT_COLOR, 1, "2370(10:[1000])", "null"},
        {"colour after a rarity line", {Mod(528, 0, 5)}, 0, 0, ITEM_NAME_OPT_COLOR, 1, "2367(10:[1000])",
         "2364(10:[2436(10:[2372],1:5)])"},
        {"colour, annotation", {Mod(3), Mod(528, 0, 5)}, 0, 0x400000, ITEM_NAME_OPT_COLOR, 1, "2370(10:[1000])",
         "2370(10:[2436(10:[2372],1:5)]) + 2366(10:[2472(10:[2477])])"},
    };
    for (const NameCase & c : cases) {
        SCOPED_TRACE(c.what);
        // Extra count and status keep their default of 0, so neither can affect these names.
        const ItemNameResult r = Run(c.modifiers, c.type, c.itemFlags, c.options, c.quantity);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.description, c.description);
    }
}

// Covers the lines that come from item flags, type and options instead of modifiers. They are
// separate blocks, joined to the modifier lines by text 2.
TEST_F(ItemNameTest, HeaderAndClosingLines) {
    // The type can change or suppress a flag's line: 0x200000 gives 2452 for type 0, 2451 for type
    // 32 and nothing for type 5. Type 17 drops the line its 555 word would otherwise give.
    const NameCase cases[] = {
        {"blocks joined by line breaks", {Mod(580, 4)}, 0, 0x800000, 0, 1, "1000", "2464(1:4) + 2 + 2453"},
        {"two-handed", {}, 0, 0x200000, 0, 1, "1000", "2452"},
        {"two-handed, type 32", {}, 32, 0x200000, 0, 1, "1000", "2451"},
        {"two-handed, type 5", {}, 5, 0x200000, 0, 1, "1000", "null"},
        {"type header", {}, 11, 0x20, ITEM_NAME_OPT_TYPE_HEADER, 1, "1000", "2458"},
        {"type header withheld", {}, 11, 0x100, ITEM_NAME_OPT_TYPE_HEADER, 1, "1000", "null"},
        {"type 17 describes no modifiers", {Mod(555, 0, 1)}, 17, 0, 0, 1, "1000", "null"},
        {"closing line", {}, 8, 0, ITEM_NAME_OPT_CLOSING, 1, "1000", "2455"},
        {"extra count", {}, 0, 0x1, ITEM_NAME_OPT_EXTRA_COUNT, 2, "2357(1:2,10:[1000])", "2393(1:6)"},
        {"line 55327", {}, 0, 0x8000000, 0, 1, "1000", "55327"},
        {"line 70534", {}, 4, 0x4002, 0, 1, "1000", "70534"},
    };
    for (const NameCase & c : cases) {
        SCOPED_TRACE(c.what);
        // Every row gets an extra count of 3, which shows just in the row with the matching
        // option: quantity 2 times 3 gives the 6 in "2393(1:6)".
        const ItemNameResult r = Run(c.modifiers, c.type, c.itemFlags, c.options, c.quantity, 3);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.description, c.description);
    }
    // The status option changes both texts: the name gains 71729, and the description shows the
    // status value 7 inside 71728.
    const ItemNameResult status = Run({}, 0, 0, ITEM_NAME_OPT_STATUS, 1, 0, 7);
    EXPECT_EQ(status.name, "1000 + 71729");
    EXPECT_EQ(status.description, "71728(1:7)");
    // Type 20 counts by the extra count.
    EXPECT_EQ(Run({}, 20, 0, 0, 1, 4).name, "2357(1:4,10:[1000])");
}

// Compares the encoded words themselves, so a mistake in the printer used by the other tests
// cannot hide a wrong encoding.
TEST_F(ItemNameTest, ComparedWordByWord) {
    const uint16_t * name = nullptr;
    // Outputs the caller does not want may be null, and so may the modifier list when its count is
    // 0.
    ItemNameBuild(&m_builder, m_base, 3, 0, 0, 0, 0, 0, 0, 0, nullptr, &name, nullptr, nullptr);
    // Parameters are passed as key and value pairs closed by a key of 0: 1 holds the quantity 3
    // and 10 the base name, which prints as "2357(1:3,10:[1000])".
    const uint16_t * want = TextEncodeIdParams(2357, 1u, 3u, 10u, m_base, 0u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(name)),
              std::u16string(reinterpret_cast<const char16_t *>(want)));
    const uint32_t modifiers[] = {Mod(513, 0, 9)};
    const uint16_t * description = nullptr;
    ItemNameBuild(&m_builder, m_base, 1, 0, 0, 0, 0, 0, 0, 1, modifiers, nullptr, nullptr, &description);
    // Builds the same text as the "minus template" row: the line is set first, then the note is
    // appended to it.
    TextWords expected;
    TextStrSetIdParams(&expected, 2430, 10u, TextEncodeId(2372), 1u, 9u, 0u);
    TextStrAppendIdParams(&expected, 2472, 10u, TextEncodeId(2484), 0u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(description)),
              std::u16string(reinterpret_cast<const char16_t *>(expected.Data())));
}

TEST_F(ItemNameTest, ValuesOutsideTheTablesAddNothingAndAreLoggedOnce) {
    // Each list holds at least one value its id has no entry for, such as dye 14 or attribute 51.
    // Two of the lists hold two words, to show that a build still logs a single line.
    const std::vector<uint32_t> cases[] = {
        {Mod(589, 14)},
        {Mod(589, 1023), Mod(8, 12)},
        {Mod(579, 0, 200), Mod(546, 1)},
        {Mod(1, 51, 3)},
        {Mod(542, 60, 1)},
        {Part(549)},
        {Mod(11, 46)},
        {Mod(611, 18)},
        {Mod(601, 0x3F, 0xFF)},
        {Mod(587, 14)},
        {Mod(631, 10, 1)},
        {Mod(634, 1, 1)},   // no requirement attribute
    };
    CTestLogLines log;
    // Refers to the catcher's live list, so its size grows as the builds below log.
    const std::vector<std::string> & lines = log.Lines();
    for (const std::vector<uint32_t> & modifiers : cases) {
        SCOPED_TRACE(modifiers[0]);
        const size_t before = lines.size();
        const ItemNameResult r = Run(modifiers);
        // A rejected word leaves the item usable: the base name stays as it was and the
        // description stays empty, even for the part number 549.
        EXPECT_EQ(r.name, "1000");
        EXPECT_EQ(r.description, "null");
        EXPECT_EQ(lines.size(), before + 1);
    }
    // The first list was Mod(589, 14), so the first log line has to name both the id and the
    // value.
    EXPECT_NE(lines[0].find("589"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("14"), std::string::npos) << lines[0];
}

TEST_F(ItemNameTest, AnInvalidBaseNameIsRefusedWithALogLine) {
    // Two malformed base names: a literal run that reaches the end of the text without being
    // closed, and a text that begins with a separator.
    const uint16_t unterminatedRun[] = {TEXT_CONCAT_LITERAL, 'a', 'b', 0};
    const uint16_t separatorFirst[] = {TEXT_SEPARATOR, 0x105, 0};
    for (const uint16_t * base : {unterminatedRun, separatorFirst}) {
        CTestLogLines log;
        // The outputs start out non-null, so the null checks below prove that a refused build
        // clears them instead of leaving them untouched.
        const uint16_t * name = m_base;
        const uint16_t * singular = m_base;
        const uint16_t * description = m_base;
        const uint32_t modifiers[] = {Mod(555, 0, 1)};
        EXPECT_EQ(ItemNameBuild(&m_builder, base, 1, 0, 0, 0, 0, 0, 0, 1, modifiers, &name, &singular, &description),
                  nullptr);
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(singular, nullptr);
        EXPECT_EQ(description, nullptr);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("base name"), std::string::npos);
    }
    // The builder still names the next item.
    EXPECT_EQ(Run({}).name, "1000");
}

// Amounts split at 1000: 1500 gives 1 and 500, 2000 gives just 2, and 999 stays whole. The flag
// picks between 2500 and 2501 and matters when both parts are present; 2000 gives 2499 either way.
// Zero still prints, as "2498(1:0)".
TEST(ItemName, FormatMoney) {
    // This test has no fixture, so it sets up its own text state and recycles the buffers itself
    // at the end.
    CTestPropContext context;
    const struct {
        uint32_t amount, flag;
        const char * want;
    } cases[] = {
        {1500, 0, "2501(1:1,2:500)"}, {1500, 1, "2500(1:1,2:500)"}, {2000, 0, "2499(1:2)"},
        {2000, 1, "2499(1:2)"},       {999, 1, "2498(1:999)"},      {0, 0, "2498(1:0)"},
    };
    for (const auto & c : cases)
        EXPECT_EQ(ItemPrint(ItemNameFormatMoney(c.amount, c.flag)), c.want) << c.amount;
    TextRecycleBuffers();
}

// Checks both ends of the range: 17 still has a text of its own, while 18 falls back to the text
// that 0 gives.
TEST(ItemName, ValueTexts) {
    EXPECT_EQ(ItemNameValueText(0), 100298u);
    EXPECT_EQ(ItemNameValueText(7), 2447u);
    EXPECT_EQ(ItemNameValueText(17), 69420u);
    EXPECT_EQ(ItemNameValueText(18), 100298u);
}

} // namespace
