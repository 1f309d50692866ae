// Cases computed by tools/crypt_vectors.py with Python's integers and hashlib. The script runs
// this program with the case file named in OV_CRYPT_VECTORS; without it these tests skip.
#include "Base/crypt/BigNum.h"
#include "Base/crypt/Crypt.h"
#include "CryptTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The script's test message: the top bytes of a 32-bit linear congruential sequence.
std::vector<uint8_t> Pattern(size_t length) {
    std::vector<uint8_t> bytes(length);
    uint32_t x = 1;
    for (auto & b : bytes) {
        // The unsigned product wraps modulo 2^32, which is the modulus of the sequence. From x = 1
        // the first value is 0x41c67ea6, so the first byte is 0x41. The script has to use the same
        // constants and the same start, or no digest will match.
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    return bytes;
}

// Reads comma-separated hex words in the order given, so "1,ff" becomes {1, 255}. A lone "-"
// stands for no words, because an empty field would vanish when the line is split at white space.
std::vector<uint32_t> ParseWords(const std::string & text) {
    std::vector<uint32_t> words;
    if (text == "-")
        return words;
    std::stringstream in(text);
    std::string word;
    while (std::getline(in, word, ','))
        words.push_back(uint32_t(std::stoul(word, nullptr, 16)));
    return words;
}

// Copies the words into a standard vector, which gtest can compare and print.
std::vector<uint32_t> Words(const BigNum & number) {
    return std::vector<uint32_t>(number.words.begin(), number.words.end());
}

// Stores the words exactly as given, lowest first, with no trimming, so a seed with zero words at
// the top keeps them.
BigNum FromWords(const std::vector<uint32_t> & words) {
    BigNum number;
    for (uint32_t w : words)
        number.words.Push(w);
    return number;
}

// Reads the case file afresh for each test and hands over the lines of the requested kinds as
// lists of text fields; each test knows the layout of its own kinds.
class CryptVectors : public testing::Test {
protected:
    // Lines of the case file whose first field is one of `kinds`.
    std::vector<std::vector<std::string>> Cases(std::initializer_list<const char *> kinds) {
        const char * path = std::getenv("OV_CRYPT_VECTORS");
        if (!path)
            return {};
        std::ifstream file(path);
        // A file that cannot be opened is recorded as a failure here; the reading loop then ends
        // at once and the list is empty.
        EXPECT_TRUE(file) << path;
        std::vector<std::vector<std::string>> cases;
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream in(line);
            std::vector<std::string> fields;
            // Splits at white space, so a field can never contain a blank and a blank line yields
            // no fields.
            for (std::string field; in >> field;)
                fields.push_back(field);
            for (const char * kind : kinds) {
                if (!fields.empty() && fields[0] == kind)
                    cases.push_back(fields);
            }
        }
        return cases;
    }

    // Skipping in SetUp keeps the test body from running, so the minimum case counts at the end of
    // each test are not checked against an empty list.
    void SetUp() override {
        if (!std::getenv("OV_CRYPT_VECTORS"))
            GTEST_SKIP() << "run through tools/crypt_vectors.py";
    }
};

} // namespace

// The fields after the kind are the operands, then the expected result. divmod lists the quotient
// before the remainder. Big numbers are in hex, while shift counts and bit positions are decimal.
TEST_F(CryptVectors, BigNumbersMatchPythonIntegers) {
    std::map<std::string, int> counts;
    for (const auto & c : Cases({"mul", "sqr", "divmod", "powmod", "shl", "shr", "bitrange"})) {
        const std::string & kind = c[0];
        ++counts[kind];
        BigNum result;
        std::string expected;
        if (kind == "mul") {
            BigNumMultiply(&result, BigFromHex(c[1]), BigFromHex(c[2]));
            expected = c[3];
        } else if (kind == "sqr") {
            BigNumSquare(&result, BigFromHex(c[1]));
            expected = c[2];
        } else if (kind == "divmod") {
            BigNum quotient;
            // result receives the remainder, which the shared check after the branches compares;
            // the quotient has to be checked here.
            BigNumDivMod(BigFromHex(c[1]), BigFromHex(c[2]), &result, &quotient);
            EXPECT_EQ(BigToHex(quotient), c[3]) << "quotient of " << c[1] << " / " << c[2];
            EXPECT_TRUE(BigIsTrimmed(quotient));
            expected = c[4];
        } else if (kind == "powmod") {
            BigNumPowMod(&result, BigFromHex(c[1]), BigFromHex(c[2]), BigFromHex(c[3]));
            expected = c[4];
        } else if (kind == "shl" || kind == "shr") {
            unsigned shift = unsigned(std::stoul(c[2]));
            if (kind == "shl")
                BigNumShiftLeft(&result, BigFromHex(c[1]), shift);
            else
                BigNumShiftRight(&result, BigFromHex(c[1]), shift);
            expected = c[3];
        } else {
            BigNumSetBitRange(&result, uint32_t(std::stoul(c[1])), uint32_t(std::stoul(c[2])));
            expected = c[3];
        }
        // The comparison is on text, so the script must write lower-case hex without leading
        // zeros, and "0" for zero.
        ASSERT_EQ(BigToHex(result), expected) << kind << " " << c[1] << " " << c[2];
        // Needed as a separate check because BigToHex strips leading zeros and would hide a zero
        // top word.
        ASSERT_TRUE(BigIsTrimmed(result)) << kind << " " << c[1];
    }
    // The minimum counts make a truncated or empty case file fail instead of passing with nothing
    // compared.
    EXPECT_GE(counts["mul"], 3000);
    EXPECT_GE(counts["divmod"], 5000);
    EXPECT_GE(counts["powmod"], 2000);
    EXPECT_GE(counts["bitrange"], 10);
}

// A "hash" line holds algorithm, length and digest; a "split" line holds algorithm, length, piece
// lengths and digest. All messages are prefixes of the same pattern, so a length is enough to name
// one.
TEST_F(CryptVectors, DigestsMatchHashlibForEveryLengthAndSplit) {
    const std::vector<uint8_t> message = Pattern(1000);
    int hashes = 0, splits = 0;
    for (const auto & c : Cases({"hash", "split"})) {
        const uint32_t algorithm = uint32_t(std::stoul(c[1]));
        const size_t length = std::stoul(c[2]);
        const size_t digestSize = algorithm == CPT_ALG_SHA1 ? CPT_SHA1_DIGEST_SIZE : CPT_SHA256_DIGEST_SIZE;
        // Sized for the longer SHA-256 digest; digestSize limits the comparison to what the
        // algorithm writes.
        uint8_t digest[CPT_SHA256_DIGEST_SIZE];
        if (c[0] == "hash") {
            ++hashes;
            CptHash(algorithm, digest, length, message.data());
            ASSERT_EQ(BytesHex(digest, digestSize), c[3]) << "algorithm " << algorithm << " length " << length;
            continue;
        }
        ++splits;
        // The same pieces through CptHashBuffers and through the init, update and final calls.
        std::vector<size_t> lengths;
        std::vector<const void *> buffers;
        std::stringstream in(c[3]);
        size_t offset = 0;
        // Turns the piece list into parallel arrays: "3,0,7" gives lengths 3, 0, 7 at offsets 0,
        // 3, 3. The pointers lead into message, which is not resized, so they stay valid.
        for (std::string piece; std::getline(in, piece, ',');) {
            lengths.push_back(std::stoul(piece));
            buffers.push_back(message.data() + offset);
            offset += lengths.back();
        }
        // The pieces must cover the message exactly, otherwise the expected digest belongs to
        // other bytes.
        ASSERT_EQ(offset, length);
        CptHashBuffers(algorithm, digest, lengths.size(), lengths.data(), buffers.data());
        EXPECT_EQ(BytesHex(digest, digestSize), c[4]) << "pieces " << c[3];

        if (algorithm == CPT_ALG_SHA1) {
            CptShaState state;
            CptShaInit(&state);
            for (size_t i = 0; i < lengths.size(); ++i)
                CptShaUpdate(&state, buffers[i], lengths[i]);
            CptShaFinal(&state, digest);
        } else {
            CptSha256State state;
            CptSha256Init(&state);
            for (size_t i = 0; i < lengths.size(); ++i)
                CptSha256Update(&state, buffers[i], lengths[i]);
            CptSha256Final(&state, digest);
        }
        EXPECT_EQ(BytesHex(digest, digestSize), c[4]) << "pieces " << c[3];
    }
    // An exact count: 1001 lengths, from 0 to 1000, for each of two algorithms.
    EXPECT_EQ(hashes, 2002);
    EXPECT_GE(splits, 600);
}

// A "fold" line holds the material length and the derived key. A "seed" line holds the bit count,
// the seed words before the call, the number produced and the seed words after it.
TEST_F(CryptVectors, KeyFoldingAndSeedExpansionMatchPythonModels) {
    const std::vector<uint8_t> message = Pattern(1000);
    int folds = 0, seeds = 0;
    for (const auto & c : Cases({"fold", "seed"})) {
        if (c[0] == "fold") {
            ++folds;
            const size_t length = std::stoul(c[1]);
            TArray<uint8_t> key;
            CptKeyDerive(CPT_ALG_RC4, length, message.data(), key);
            ASSERT_EQ(key.Count(), CPT_KEY_FOLD_SIZE);
            ASSERT_EQ(BytesHex(key.Data(), key.Count()), c[2]) << "material length " << length;
            continue;
        }
        ++seeds;
        // Built word by word, not through BigFromHex, so that the seed's exact word count reaches
        // the function.
        BigNum seed = FromWords(ParseWords(c[2]));
        BigNum result;
        BigNumFromSeed(&result, uint32_t(std::stoul(c[1])), &seed);
        ASSERT_EQ(BigToHex(result), c[3]) << "bits " << c[1] << " seed " << c[2];
        ASSERT_TRUE(BigIsTrimmed(result));
        // The call also changes the seed. It is compared as words, because hex text would not show
        // extra zero words at the top.
        ASSERT_EQ(Words(seed), ParseWords(c[4])) << "bits " << c[1] << " seed " << c[2];
    }
    EXPECT_GE(folds, 100);
    EXPECT_GE(seeds, 500);
}
