// Template codes: the documented layouts, and codes written and read by the independent model of
// tools/template_codes.py.
#include "Client/Account/AcctTemplate.h"
#include "Const/ConstAttrib.h"
#include "Const/ConstSkill.h"
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// stoul throws on a column that is not a number, which ends the test instead of comparing a
// made-up zero.
std::vector<uint32_t> Fields(const TestCase & c, size_t first, size_t count) {
    std::vector<uint32_t> out;
    for (size_t i = first; i < first + count; ++i)
        out.push_back(uint32_t(std::stoul(c.at(i))));
    return out;
}

// The leading fields of a bit stream, each `widths[i]` bits wide.
std::vector<uint32_t> ReadFields(const TArray<uint8_t> & bits, std::initializer_list<uint32_t> widths) {
    // The bits may be a temporary, as in SkillWidths; it lives until the call is over, and the
    // reader does not leave this function.
    BitReader reader;
    BitReaderInitArray(&reader, bits);
    std::vector<uint32_t> out;
    for (uint32_t width : widths)
        out.push_back(BitReaderRead(&reader, width));
    return out;
}

TArray<uint8_t> SkillBits(const AcctSkillTemplate & tmpl) {
    TArray<uint8_t> bits;
    BitWriter writer;
    BitWriterInit(&writer, &bits);
    AcctTemplateWriteSkill(&writer, tmpl);
    // Without the flush the bits of the last, partly filled byte would be missing from the array.
    BitWriterFlush(&writer);
    return bits;
}

TEST(AcctTemplate, SkillWidths) {
    AcctSkillTemplate tmpl = {};
    tmpl.primary = 3;
    // kind, version, p, primary, secondary, count, a, s
    EXPECT_EQ(ReadFields(SkillBits(tmpl), {4, 4, 2, 4, 4, 4, 4, 4}),
              (std::vector<uint32_t>{14, 0, 0, 3, 0, 0, 0, 0}));
    // The third number is the bits an attribute id needs beyond 4: 15 fits in 4 (0), 16 needs 5
    // (1), 50 needs 6 (2). The fourth is the bits a skill needs beyond 8: 255 fits (0), 256 and
    // 511 need 9 (1), 3421 needs 12 (4).
    const struct {
        uint32_t attribute;
        uint32_t skill;
        uint32_t a;
        uint32_t s;
    } cases[] = {{50, 255, 2, 0}, {15, 3421, 0, 4}, {16, 256, 1, 1}, {1, 511, 0, 1}};
    for (const auto & c : cases) {
        tmpl.attributeCount = 1;
        tmpl.attributes[0] = c.attribute;
        tmpl.skills[7] = c.skill;
        // A first read goes only as far as the attribute width, because that value decides how
        // many bits the id takes in the second read.
        const std::vector<uint32_t> head = ReadFields(SkillBits(tmpl), {4, 4, 2, 4, 4, 4, 4});
        EXPECT_EQ(head[6], c.a) << c.attribute;
        const uint32_t idBits = c.a + 4;
        // With one attribute, the id is followed by its own 4-bit value and then by the skill
        // width, which makes that width entry 9.
        const std::vector<uint32_t> all = ReadFields(SkillBits(tmpl), {4, 4, 2, 4, 4, 4, 4, idBits, 4, 4});
        EXPECT_EQ(all[7], c.attribute);
        EXPECT_EQ(all[9], c.s) << c.skill;
    }
}

TEST(AcctTemplate, Base64) {
    TArray<uint8_t> bits;
    AcctTemplateBase64ToBits(&bits, "+D");  // 62, then 3: bits 0-5 and 6-11
    ASSERT_EQ(bits.Count(), 2u);
    // The low bit comes first: 62 fills bits 0-5 and the two set bits of 3 land in bits 6 and 7,
    // so 62 + 192 = 0xFE.
    EXPECT_EQ(bits.Data()[0], 0xFE);
    EXPECT_EQ(bits.Data()[1], 0x00);
    TArray<char> text;
    AcctTemplateBitsToBase64(&text, bits);
    // Two bytes are 16 bits and need three characters of 6 bits, so the padding comes back as a
    // trailing "A".
    EXPECT_STREQ(text.Data(), "+DA");
    TArray<uint8_t> cut, whole;
    // Reading stops at the first character outside the alphabet, a space here and "=" below, and
    // ignores what follows.
    AcctTemplateBase64ToBits(&cut, "QQ AAAA");
    AcctTemplateBase64ToBits(&whole, "QQ");
    EXPECT_EQ(std::vector<uint8_t>(cut.begin(), cut.end()), std::vector<uint8_t>(whole.begin(), whole.end()));
    // Decoding into an array that already holds bits replaces them; otherwise the comparison would
    // fail.
    AcctTemplateBase64ToBits(&cut, "QQ=AAAA");
    EXPECT_EQ(std::vector<uint8_t>(cut.begin(), cut.end()), std::vector<uint8_t>(whole.begin(), whole.end()));
}

TEST(AcctTemplate, EquipmentEdges) {
    AcctEquipmentTemplate tmpl = {};
    tmpl.count = 1;
    // 339, 389 and 13 are accepted here; the bad items below go one past each of them with 340,
    // 390 and 14.
    tmpl.items[0] = {2, 339, 3, {389, 0, 12}, 13};
    wchar_t code[128];
    AcctTemplateEncodeEquipment(tmpl, code, 128);
    AcctEquipmentTemplate back;
    uint32_t status = ACCT_TEMPLATE_STATUS_OK;
    ASSERT_TRUE(AcctTemplateDecodeEquipment(code, &back, &status));
    EXPECT_EQ(std::memcmp(&back, &tmpl, sizeof tmpl), 0);
    EXPECT_EQ(status, ACCT_TEMPLATE_STATUS_OK);

    // Each item has one thing wrong. The first differs from an accepted item in its last value, 1,
    // so that value is not simply limited from above.
    const AcctEquipmentItem bad[] = {{2, 339, 0, {}, 1}, {2, 340, 0, {}, 0}, {2, 5, 3, {390, 390, 390}, 0},
                                     {2, 5, 1, {0}, 14}};
    for (const AcctEquipmentItem & item : bad) {
        tmpl.items[0] = item;
        // The encoder takes these values without complaint; the range check happens on reading.
        AcctTemplateEncodeEquipment(tmpl, code, 128);
        // Reset each time, so INVALID must come from this decode and not from the one before.
        status = ACCT_TEMPLATE_STATUS_OK;
        EXPECT_FALSE(AcctTemplateDecodeEquipment(code, &back, &status)) << item.item << " " << item.dye;
        EXPECT_EQ(status, ACCT_TEMPLATE_STATUS_INVALID);
    }
    // Cut short: every value read was in range, but the reader ran out.
    tmpl.items[0] = {2, 5, 0, {}, 0};
    tmpl.count = 2;
    tmpl.items[1] = {3, 6, 0, {}, 0};
    AcctTemplateEncodeEquipment(tmpl, code, 128);
    // Drops the last three characters, 18 bits, so the count still promises two items but the
    // second is incomplete.
    code[std::wcslen(code) - 3] = 0;
    EXPECT_FALSE(AcctTemplateDecodeEquipment(code, &back, &status));
    // An equipment code is no skill code.
    AcctTemplateEncodeEquipment(tmpl, code, 128);
    AcctSkillTemplate skill;
    EXPECT_FALSE(AcctTemplateDecodeSkill(code, &skill, &status));
}

TEST(AcctTemplate, OlderCodes) {
    // An older code of first nibble 1 reads as equipment: w 9, u 9, no items.
    TArray<uint8_t> bits;
    // The four fields make 15 bits, so the second byte is complete only after the flush.
    BitWriter writer;
    BitWriterInit(&writer, &bits);
    BitWriterWrite(&writer, 4, 1);
    BitWriterWrite(&writer, 4, 9);
    BitWriterWrite(&writer, 4, 9);
    BitWriterWrite(&writer, 3, 0);
    BitWriterFlush(&writer);
    BitReader reader;
    BitReaderInitArray(&reader, bits);
    AcctSkillTemplate skill;
    AcctEquipmentTemplate equipment;
    EXPECT_EQ(AcctTemplateReadAny(&skill, &equipment, &reader), ACCT_TEMPLATE_READ_EQUIPMENT);
    // The first read used up the bits, so the reader is set back to the start; ReadEquipment reads
    // the leading nibble itself.
    BitReaderInitArray(&reader, bits);
    EXPECT_TRUE(AcctTemplateReadEquipment(&equipment, &reader));
    // Version 1 is no code of the current form.
    const uint8_t version1[] = {0x1E, 0, 0, 0, 0, 0, 0, 0};
    BitReaderInit(&reader, version1, sizeof version1);
    EXPECT_EQ(AcctTemplateReadAny(&skill, &equipment, &reader), ACCT_TEMPLATE_READ_INVALID);
}

TEST(AcctTemplate, WriterRejectsValuesOutOfRange) {
    AcctSkillTemplate tmpl = {};
    tmpl.primary = 11;
    BitWriter writer;
    TArray<uint8_t> bits;
    BitWriterInit(&writer, &bits);
    EXPECT_ASSERTS(AcctTemplateWriteSkill(&writer, tmpl));
    // Made valid again, so that the second assertion can come only from the skill. 3422 is one
    // past 3421, which SkillWidths writes without trouble.
    tmpl.primary = 1;
    tmpl.skills[0] = 3422;
    EXPECT_ASSERTS(AcctTemplateWriteSkill(&writer, tmpl));
}

class TemplateCases : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = TestCaseFilePath("OV_TEMPLATE_CASES");
        // Skipping in SetUp keeps the test body from running, so the bodies can use m_path without
        // a null check.
        if (!m_path)
            GTEST_SKIP() << "run through tools/template_codes.py";
    }
    const char * m_path = nullptr;
};

// The column holds the code as hex digits; each parsed value is narrowed to one byte.
std::string Bytes(const std::string & field) {
    std::string out;
    for (wchar_t ch : TestParseHexText(field))
        out.push_back(char(ch));
    return out;
}

// Copies each char into one wchar_t, which is right only for ASCII; the codes compared here are
// Base64 text.
std::wstring Wide(const std::string & ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The case's template encodes to its code, and the code decodes to the template when valid.
template <class T>
void CheckBothDirections(const TestCase & c, const std::string & code, bool valid,
                         void (*encode)(const T &, wchar_t[], uint32_t), bool (*decode)(const wchar_t[], T *, uint32_t *),
                         size_t count) {
    // Columns 0 to 2 are kind, code and validity, and the template follows as one number for each
    // 32-bit word. The memcpy relies on T being nothing but such words, in the order the model
    // writes them.
    const std::vector<uint32_t> fields = Fields(c, 3, sizeof(T) / 4);
    T tmpl;
    std::memcpy(&tmpl, fields.data(), sizeof tmpl);
    wchar_t text[256];
    encode(tmpl, text, 256);
    ASSERT_EQ(std::wstring(text), Wide(code)) << "case " << count;
    T back;
    uint32_t status = ACCT_TEMPLATE_STATUS_OK;
    ASSERT_EQ(decode(text, &back, &status), valid) << "case " << count;
    // A refused code may leave the output partly filled, so it is compared only when the decode
    // should succeed.
    if (valid) {
        ASSERT_EQ(std::memcmp(&back, &tmpl, sizeof tmpl), 0) << "case " << count;
    }
    ASSERT_EQ(status, valid ? ACCT_TEMPLATE_STATUS_OK : ACCT_TEMPLATE_STATUS_INVALID) << "case " << count;
}

TEST_F(TemplateCases, BothDirectionsAgree) {
    CTestAssertCatcher catcher;
    size_t count = 0;
    for (const TestCase & c : TestReadCases(m_path, {"skill", "equip"})) {
        ++count;
        const std::string code = Bytes(c[1]);
        const bool valid = c[2] == "1";
        if (c[0] == "skill")
            CheckBothDirections(c, code, valid, AcctTemplateEncodeSkill, AcctTemplateDecodeSkill, count);
        else
            CheckBothDirections(c, code, valid, AcctTemplateEncodeEquipment, AcctTemplateDecodeEquipment, count);
        // A failed ASSERT leaves only the helper it stands in, so without this check the loop
        // would go on through the remaining cases.
        if (HasFatalFailure())
            return;
    }
    // The exact count fails the test when the case file is empty or cut short; the loop alone
    // would pass without running.
    EXPECT_EQ(count, 10000u);
}

TEST_F(TemplateCases, AnyCodeReadsLikeTheModel) {
    CTestAssertCatcher catcher;
    size_t count = 0;
    for (const TestCase & c : TestReadCases(m_path, {"read"})) {
        ++count;
        TArray<uint8_t> bits;
        AcctTemplateBase64ToBits(&bits, Bytes(c[1]).c_str());
        AcctSkillTemplate skill;
        AcctEquipmentTemplate equipment;
        BitReader reader;
        try {
            // Each of the three reads starts from the first bit again, since the one before has
            // moved the reader.
            BitReaderInitArray(&reader, bits);
            ASSERT_EQ(AcctTemplateReadSkill(&skill, &reader), c[2] == "1") << "case " << count;
            BitReaderInitArray(&reader, bits);
            ASSERT_EQ(AcctTemplateReadEquipment(&equipment, &reader), c[3] == "1") << "case " << count;
            BitReaderInitArray(&reader, bits);
            // The column holds ReadAny's result as a number, so the model and the
            // ACCT_TEMPLATE_READ values must agree.
            ASSERT_EQ(AcctTemplateReadAny(&skill, &equipment, &reader), std::stoul(c[4])) << "case " << count;
        } catch (const TestAssertion & failure) {
            FAIL() << "case " << count << " asserted at " << failure.file << ":" << failure.line;
        }
    }
    EXPECT_GT(count, 10000u);
}

} // namespace

namespace {

TEST(AcctTemplate, Secondary) {
    AcctSkillTemplate tmpl = {};
    tmpl.primary = 1;
    tmpl.secondary = 2;
    uint32_t cursor = 0;
    const uint32_t own = ConstNextProfessionAttribute(1, &cursor);
    // Back to 0, so that the walk starts at the first attribute of the other profession.
    cursor = 0;
    const uint32_t other = ConstNextProfessionAttribute(2, &cursor);
    ASSERT_NE(own, CONST_ATTRIBUTE_NONE);
    ASSERT_NE(other, CONST_ATTRIBUTE_NONE);
    tmpl.attributeCount = 1;
    tmpl.attributes[0] = other;
    EXPECT_TRUE(AcctTemplateFixSecondary(&tmpl));
    EXPECT_EQ(tmpl.secondary, 2u);
    tmpl.attributes[0] = own;
    // This check leaves the template alone, so the secondary is still 2 for the skill test below.
    EXPECT_FALSE(AcctTemplateUsesSecondary(tmpl));
    // Starts at 1 because 0 is an empty slot. If no skill of profession 2 turned up, the slot
    // would stay empty and the expectation after the loop would fail.
    for (uint32_t skill = 1; skill < CONST_SKILL_NONE; ++skill) {
        if (ConstGetSkill(skill)->profession == 2) {
            tmpl.skills[3] = skill;
            break;
        }
    }
    EXPECT_TRUE(AcctTemplateUsesSecondary(tmpl));
    // With neither an attribute nor a skill of profession 2 left, the fix returns false and clears
    // the secondary.
    tmpl.skills[3] = 0;
    EXPECT_FALSE(AcctTemplateFixSecondary(&tmpl));
    EXPECT_EQ(tmpl.secondary, 0u);
}

} // namespace
