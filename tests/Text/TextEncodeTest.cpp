// The encoder's words against the documented vectors, and validation of broken strings.
#include "Support/TestAssert.h"
#include "Text/TextParser.h"
#include "TextTestSupport.h"

#include <iterator>

namespace {

// Checks the encoder's output word for word and makes sure damaged strings are refused. One table
// pairs encoder calls with the exact words they must give, and those words must also pass
// TextIsValidEncoded. A second table holds strings that both this check and TextParseValidate must
// reject. The other tests cover arrays extended in place, what may open a decodable string, the id
// limit, secured ids and misuse that asserts.
struct Vector {
    const char * name;
    Words        expected;
    // A function pointer instead of a ready string, so the encoder runs inside the test body,
    // after the fixture's setup, and not while the table is initialised.
    const uint16_t * (*encode)();
};

// Numbers are written in base 32512, highest digit first. Each digit is stored as 0x100 plus its
// value, with 0x8000 added on every word but the number's last. So 32511 is 0x100 + 0x7EFF =
// 0x7FFF, and 100297 = 3 * 32512 + 2761 becomes 0x8103, 0x0BC9.
const Vector VECTORS[] = {
    {"one word holds 32511", {0x7FFF, 0}, [] { return TextEncodeId(32511); }},
    {"32512 takes two words", {0x8101, 0x0100, 0}, [] { return TextEncodeId(32512); }},
    {"the last id", {0x8103, 0x0BC9, 0}, [] { return TextEncodeId(100297); }},
    {"32512 squared takes three words", {0x0105, 0x0101, 0x8101, 0x8100, 0x0100, 0},
     [] { return TextEncodeIdParams(5, TEXT_PARAM_NUM1, 1057030144u, TEXT_PARAM_END); }},
    {"the largest number", {0x0105, 0x0106, 0x8104, 0x8908, 0x08FF, 0},
     [] { return TextEncodeIdParams(5, 6u, 4294967295u, TEXT_PARAM_END); }},
    {"brackets and backslashes are escaped", {0x0105, 0x0107, 'a', '\\', '[', 'b', '\\', ']', '\\', '\\', 1, 0},
     [] { return TextEncodeIdParams(5, TEXT_PARAM_STR1, L"a[b]\\", TEXT_PARAM_END); }},
    {"an empty literal", {0x0105, 0x0109, 1, 0}, [] { return TextEncodeIdParams(5, 9u, L"", TEXT_PARAM_END); }},
    {"5 concatenated onto 7", {0x0107, 2, 0x0105, 0}, [] { return TextConcatId(TextEncodeId(7), 5); }},
    {"a nested string", {0x0105, 0x010A, 0x0107, 0x0101, 0x0103, 1, 0x010F, 0x0109, 0},
     [] {
         return TextEncodeIdParams(5, TEXT_PARAM_TEXT1, TextEncodeIdParams(7, 1u, 3u, 0u), TEXT_PARAM_PLAYER1 + 2,
                                   9u, TEXT_PARAM_END);
     }},
    {"concatenating two strings", {0x0107, 2, 0x0105, 0x0101, 0x0100, 0},
     [] { return TextConcat(TextEncodeId(7), TextEncodeIdParams(5, 1u, 0u, 0u)); }},
    {"concatenating onto an empty string gives the second", {0x0105, 0x0101, 0x0102, 0},
     [] {
         static const uint16_t empty[] = {0};
         return TextConcatIdParams(empty, 5, 1u, 2u, 0u);
     }},
    {"id words carry their extra value", {0x8101, 0x0100, 0x8100, 0x8105, 0x0106, 0x0107, ' ', 1, 0},
     [] {
         // The array has no terminator; the 0x8000 bits tell where the id (0x0100) and the value
         // (0x0106) end. The last 0x0107 is not copied: the one expected is the code of the
         // literal parameter.
         static const uint16_t idWords[] = {0x8101, 0x0100, 0x8100, 0x8105, 0x0106, 0x0107};
         return TextEncodeWordsParams(idWords, 7u, L" ", 0u);
     }},
    {"id words without an extra value", {0x0109, 0x0101, 0x0102, 0},
     [] {
         // 0x0105 lacks the 0x8000 bit, so it is not taken as an extra value and is dropped. This
         // is why a small value is written with a leading zero digit, like the 0x8100 above.
         static const uint16_t idWords[] = {0x0109, 0x0105};
         return TextEncodeWordsParams(idWords, 1u, 2u, 0u);
     }},
};

// Strings every walk must refuse.
struct Broken {
    const char * name;
    Words        words;
};

// The words include the final 0, because the test passes the vector's end as the limit. 0x100 and
// 0x110 lie just outside the parameter words 0x101 to 0x10F. The 33-bit id is 8 * 32512 * 32512 +
// 8 * 32512 = 8456501248, past 4294967295.
const Broken BROKEN[] = {
    {"trailing separator", {0x0105, 2, 0}},
    {"trailing literal-run word", {0x0105, 3, 0}},
    {"word 4 after a segment", {0x0105, 4, 0}},
    {"word 9 after a segment", {0x0105, 9, 0}},
    {"word 5 inside a literal run", {0x0105, 3, 'a', 5, 1, 0}},
    {"word 5 inside a literal parameter", {0x0105, 0x0107, 'a', 5, 1, 0}},
    {"parameter word 0x110", {0x0105, 0x0110, 0x0101, 0}},
    {"parameter word 0x100", {0x0105, 0x0100, 0}},
    {"a number word in parameter position", {0x0105, 0x0101, 0x0101, 0x4000, 0}},
    {"top-level end of a nested body", {0x0105, 1, 0x0106, 0}},
    {"literal run without its end", {0x0105, 3, 'a', 0}},
    {"literal parameter without its end", {0x0105, 0x0108, 'a', 0}},
    {"nested body without its end", {0x0105, 0x010A, 0x0106, 0}},
    {"number cut off by the terminator", {0x8105, 0}},
    {"numeric parameter without a value", {0x0105, 0x0101, 0}},
    {"separator before a literal run", {0x0105, 2, 3, 'a', 1, 0}},
    {"id of 33 bits", {0x8108, 0x8108, 0x0100, 0}},
    {"parameter value of 33 bits", {0x0105, 0x0101, 0x8108, 0x8108, 0x0100, 0}},
    {"extra value of 65 bits", {0x0105, 0x8100, 0x8108, 0x8108, 0x8108, 0x8108, 0x8108, 0x0100, 0}},
};

class TextEncode : public TextTest {};

} // namespace

TEST_F(TextEncode, WordsMatchTheVectors) {
    for (const Vector & v : VECTORS) {
        const uint16_t * text = v.encode();
        EXPECT_EQ(TextWordsOf(text), v.expected) << v.name;
        EXPECT_TRUE(TextIsValidEncoded(text)) << v.name;
    }
}

TEST_F(TextEncode, ArraysGrowSegmentBySegment) {
    TextWords words;
    TextStrAppendId(&words, 7);  // an empty array takes the segment without a separator
    TextStrAppendIdParams(&words, 5, TEXT_PARAM_NUM1, 2u, TEXT_PARAM_END);
    TextStrAppend(&words, TextEncodeId(32512));
    EXPECT_EQ(Words(words.begin(), words.end()), (Words{0x0107, 2, 0x0105, 0x0101, 0x0102, 2, 0x8101, 0x0100, 0}));
    // Set replaces the whole content, where the appends above extend it.
    TextStrSetIdParams(&words, 9, TEXT_PARAM_STR1, L"x", TEXT_PARAM_END);
    EXPECT_EQ(Words(words.begin(), words.end()), (Words{0x0109, 0x0107, 'x', 1, 0}));
    EXPECT_EQ(TextWordsOf(TextStrSetId(&words, 3)), (Words{0x0103, 0}));
}

TEST_F(TextEncode, BrokenStringsFailEveryValidation) {
    for (const Broken & b : BROKEN) {
        const uint16_t * data = b.words.data();
        const uint16_t * term = data + b.words.size();
        EXPECT_FALSE(TextIsValidEncoded(data)) << b.name;
        EXPECT_EQ(TextParseValidate(data, term, false), nullptr) << b.name;
        // With true a refusal asserts instead of quietly returning nullptr. An empty expression
        // would mean that no assertion fired.
        const TestAssertion failure = TestCatchAssert([&] { TextParseValidate(data, term, true); });
        EXPECT_FALSE(failure.expression.empty()) << b.name;
    }
}

TEST_F(TextEncode, DecodingNeedsASegmentFirst) {
    const Words starts[] = {{2, 0x0105, 0}, {3, 'a', 1, 0}, {0}, {1, 0}};
    for (const Words & words : starts)
        EXPECT_FALSE(TextIsValidEncoded(words.data())) << words[0];
    EXPECT_FALSE(TextIsValidEncoded(nullptr));
    // The grammar itself allows them: a literal run, then a segment after an optional separator.
    const Words grammatical = {3, 'a', 1, 2, 0x0105, 0};
    // Success returns the position after the terminator, here the limit itself, so the walk has
    // consumed every word.
    EXPECT_EQ(TextParseValidate(grammatical.data(), grammatical.data() + grammatical.size(), true),
              grammatical.data() + grammatical.size());
}

TEST_F(TextEncode, IdsPastTheStringFilesAreRefusedFromOutside) {
    const Words none = {0x8103, 0x0BCA, 0};   // 100298, the no-text value
    const Words past = {0x8103, 0x0BCB, 0};   // 100299
    EXPECT_TRUE(TextIsValidEncoded(none.data()));
    EXPECT_FALSE(TextIsValidEncoded(past.data()));
    // Only TextIsValidEncoded applies the id limit. The parser checks form and number width, so
    // 100299 passes here even with assertions on.
    EXPECT_NE(TextParseValidate(past.data(), past.data() + past.size(), true), nullptr);
    // The program's own encoder writes any 32-bit id.
    EXPECT_EQ(TextWordsOf(TextEncodeId(4294967295u)), (Words{0x8104, 0x8908, 0x08FF, 0}));
}

TEST_F(TextEncode, SecuredIdsEncodeAsIdZeroWithAWarning) {
    // One bit per id, 32 to a word: id 35 is word 35 / 32 = 1, bit 35 % 32 = 3. Three words cover
    // 96 ids.
    static const uint32_t mask[] = {0, 1u << 3, 0};   // id 35
    TextSetSecureStrings(96, mask);
    CTextLogLines log;
    TextWords words;
    TextStrSetIdParams(&words, 35, TEXT_PARAM_NUM1, 7u, TEXT_PARAM_END);
    // Only the id turns into 0 (word 0x0100); the parameter is still written, so the string stays
    // well formed.
    EXPECT_EQ(Words(words.begin(), words.end()), (Words{0x0100, 0x0101, 0x0107, 0}));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Text: Encoding encrypted string (35). Check this string's security field."});
    // Neighbours and ids past the set are untouched.
    EXPECT_EQ(TextWordsOf(TextConcatId(TextEncodeId(34), 36)), (Words{0x0122, 2, 0x0124, 0}));
    // 4000 lies beyond the 96 mask bits, so it must be judged by the count and not by reading the
    // mask.
    EXPECT_EQ(TextWordsOf(TextEncodeId(4000)), TextWordsOf(TextEncodeIdParams(4000, TEXT_PARAM_END)));
    EXPECT_EQ(log.Lines().size(), 1u);
    // A second installation covers the same ids.
    TextSetSecureStrings(96, mask);
    EXPECT_ASSERTS(TextSetSecureStrings(64, mask));
}

TEST_F(TextEncode, MisuseAsserts) {
    static const uint16_t empty[] = {0};
    static const uint16_t broken[] = {0x0105, 4, 0};
    EXPECT_ASSERTS(TextConcat(TextEncodeId(1), empty));
    EXPECT_ASSERTS(TextConcat(TextEncodeId(1), nullptr));
    EXPECT_ASSERTS(TextConcat(nullptr, TextEncodeId(1)));
    EXPECT_ASSERTS(TextConcatId(broken, 1));
    EXPECT_ASSERTS(TextEncodeIdParams(1, TEXT_PARAM_STR1, static_cast<const wchar_t *>(nullptr), 0u));
    EXPECT_ASSERTS(TextEncodeIdParams(1, TEXT_PARAM_TEXT1, broken, 0u));
    // 16 would become the word 0x0110, which the parser refuses as a parameter.
    EXPECT_ASSERTS(TextEncodeIdParams(1, 16u, 0u, 0u));
    // Text below the first character cannot stand in a literal.
    EXPECT_ASSERTS(TextEncodeIdParams(1, TEXT_PARAM_STR1, L"a\tb", 0u));
    static const uint16_t notANumber[] = {0x0005, 0};
    EXPECT_ASSERTS(TextEncodeWordsParams(notANumber, 0u));
    TextWords words;
    // Appending to a non-empty array relies on a final 0, which is absent here.
    words.Push(0x0105);
    EXPECT_ASSERTS(TextStrAppendId(&words, 1));
}
