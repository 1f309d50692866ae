// Strings built by tools/content/formats/textenc.py and built here from the same recipe must be
// the same words; on mutated word arrays both validators must agree. The script
// tools/text_vectors.py runs this program with its case file in OV_TEXT_VECTORS; without it
// these tests skip.
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"
#include "Text/TextEncode.h"
#include "TextTestSupport.h"

#include <list>
#include <sstream>
#include <string>

namespace {

// A lone "-" stands for an empty list. No terminator is added, so a final zero has to be among the
// listed words.
Words ParseHex(const std::string & text) {
    Words words;
    if (text == "-")
        return words;
    std::stringstream in(text);
    for (std::string word; std::getline(in, word, ',');)
        words.push_back(uint16_t(std::stoul(word, nullptr, 16)));
    return words;
}

// Builds a recipe's string through the encoder, varying the entry points by position.
class CRecipe {
public:
    // The fields are kept by reference and must outlive the recipe. `first` is the index of the
    // field holding the segment count.
    CRecipe(const TestCase & fields, size_t first) : m_fields(fields), m_at(first) {}

    // Reads a segment count, then each segment: "x" with id words or another mark with a decimal
    // id, a parameter count, and for each parameter its form, kind and value. A nested value is
    // again a whole string, so this method and Segment call each other. A count of 0 gives the
    // terminator alone.
    Words String() {
        const size_t count = Count();
        if (!count)
            return {TEXT_WORD_END};
        TextWords out;
        for (size_t k = 0; k < count; ++k)
            Segment(&out, k);
        return Words(out.begin(), out.end());
    }

    bool AtEnd() const { return m_at == m_fields.size(); }

private:
    // EXPECT_LT records a failure but goes on; the at() below then throws, so a recipe that is too
    // short does not read past its fields.
    const std::string & Next() {
        EXPECT_LT(m_at, m_fields.size());
        return m_fields.at(m_at++);
    }
    size_t Count() { return std::stoul(Next()); }

    void Segment(TextWords * out, size_t k) {
        const bool fromWords = Next() == "x";
        TextId id = 0;
        Words idWords;
        if (fromWords)
            idWords = ParseHex(Next());
        else
            id = TextId(std::stoul(Next()));
        // Values live in lists: their addresses stay put while more are added.
        std::list<std::wstring> texts;
        std::list<Words> nested;
        TextParamList params;
        const size_t count = Count();
        for (size_t i = 0; i < count; ++i) {
            const std::string form = Next();
            TextParam & param = params.items[params.count++];
            param.kind = uint32_t(std::stoul(Next()));
            if (form == "n") {
                param.number = uint32_t(std::stoul(Next()));
            } else if (form == "t") {
                const Words units = ParseHex(Next());
                param.text = texts.emplace_back(units.begin(), units.end()).c_str();
            } else {
                // The nested string is built completely before its address is taken, and `nested`
                // keeps it alive until the segment has been written.
                param.encoded = nested.emplace_back(String()).data();
            }
        }
        // The position picks the entry point. Segment 1 is built alone and appended in place, 3 is
        // built alone and joined by TextConcat, 5 is like 1 again. Even positions append directly,
        // except that a plain id without parameters goes through TextConcatId from segment 2 on;
        // segment 0 has nothing before it to join.
        if (k % 2) {
            // Built on its own, then appended as a whole string.
            TextWords alone;
            Append(&alone, fromWords, id, idWords, params);
            if (k % 4 == 1)
                TextStrAppend(out, alone.Data());
            else
                Assign(out, TextConcat(out->Data(), alone.Data()));
        } else if (!fromWords && !params.count && k) {
            Assign(out, TextConcatId(out->Data(), id));
        } else {
            Append(out, fromWords, id, idWords, params);
        }
    }

    static void Append(TextWords * out, bool fromWords, TextId id, const Words & idWords, const TextParamList & params) {
        if (fromWords)
            TextAppendWordsSegment(out, idWords.data(), params.items, params.count);
        else
            TextAppendSegment(out, id, params.items, params.count);
    }

    static void Assign(TextWords * out, const uint16_t * text) {
        // The copy is made before `out` is emptied, so the result holds even if `text` points into
        // it. The terminator is copied along.
        const Words words = TextWordsOf(text);
        out->Truncate(0);
        out->Append(words.data(), words.size());
    }

    const TestCase & m_fields;
    size_t           m_at;
};

class TextVectors : public TextTest {
protected:
    void SetUp() override {
        m_path = TestCaseFilePath("OV_TEXT_VECTORS");
        if (!m_path)
            GTEST_SKIP() << "run through tools/text_vectors.py";
        TextTest::SetUp();
    }
    void TearDown() override {
        // TearDown runs after a skip in SetUp as well, and then there is no context to put back or
        // destroy.
        if (m_path)
            TextTest::TearDown();
    }
    const char * m_path = nullptr;
};

} // namespace

TEST_F(TextVectors, EncoderWritesWhatTheModelWrites) {
    // While the catcher lives, a failed assertion in the text code arrives as a TestAssertion, so
    // it can be reported with its case number.
    CTestAssertCatcher catcher;
    size_t cases = 0;
    for (const TestCase & c : TestReadCases(m_path, {"enc"})) {
        ++cases;
        CRecipe recipe(c, 2);
        try {
            const Words built = recipe.String();
            ASSERT_EQ(built, ParseHex(c[1])) << "case " << cases;
            ASSERT_TRUE(TextIsValidEncoded(built.data())) << "case " << cases;
        } catch (const TestAssertion & failure) {
            FAIL() << "case " << cases << " asserted: " << failure.expression << " at " << failure.file << ":" << failure.line;
        }
        // Fields left over mean that the recipe was read differently from how it was written, even
        // if the words happen to match.
        EXPECT_TRUE(recipe.AtEnd()) << "case " << cases;
        // `built` is a copy of its own, so the encoder's buffers can be reused after each case.
        TextRecycleBuffers();
    }
    // A lower bound on the count, so that an empty or cut-off case file fails instead of passing
    // with little checked.
    EXPECT_GE(cases, 10000u);
}

TEST_F(TextVectors, ValidatorsAgreeOnMutatedStrings) {
    CTestAssertCatcher catcher;
    size_t cases = 0, valid = 0;
    for (const TestCase & c : TestReadCases(m_path, {"valid"})) {
        ++cases;
        const Words words = ParseHex(c[1]);
        const bool expected = c[2] == "1";
        valid += expected;
        try {
            ASSERT_EQ(TextIsValidEncoded(words.data()), expected) << "case " << cases << ": " << c[1];
        } catch (const TestAssertion & failure) {
            FAIL() << "case " << cases << " asserted: " << failure.expression << ": " << c[1];
        }
    }
    EXPECT_GE(cases, 100000u);
    // Both verdicts must occur among the cases; otherwise a validator with one fixed answer could
    // pass.
    EXPECT_GT(valid, 0u);
    EXPECT_LT(valid, cases);
}
