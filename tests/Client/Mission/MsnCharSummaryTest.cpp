// The character summary record: the format's own cases, every short or damaged record placed
// against an inaccessible page, and agreement with the model in tools/char_summary.py (which
// runs this program with its cases in OV_CHAR_SUMMARY_CASES).
#include "Client/Mission/MsnCharSummary.h"
#include "Support/TestCaseFile.h"
#include "Support/TestGuardedBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Records are decoded where a no-access page follows them.
class CGuardedRecord {
public:
    // The size comes from the vector and the pointer from the placed copy, so a decoder that reads
    // past the size it was given faults at once instead of picking up neighbouring heap bytes.
    bool Decode(const Bytes & record, MsnCharSummary * summary, bool * upgraded) {
        return MsnCharSummaryDecode(record.size(), m_bytes.Place(record), summary, upgraded);
    }

private:
    CTestGuardedBytes m_bytes;
};

Bytes Encode(const MsnCharSummary & summary) {
    TArray<uint8_t> bytes;
    MsnCharSummaryEncode(&summary, &bytes);
    return Bytes(bytes.begin(), bytes.end());
}

// Takes two digits per byte and reads "-" as the empty record, the counterpart of Hex. An odd last
// digit is dropped, because the loop needs a full pair: "5a0" gives the single byte 0x5a.
Bytes FromHex(const std::string & hex) {
    Bytes bytes;
    if (hex == "-")
        return bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string Hex(const Bytes & bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes) {
        hex.push_back(DIGITS[b >> 4]);
        hex.push_back(DIGITS[b & 0xF]);
    }
    return hex.empty() ? "-" : hex;
}

std::vector<uint32_t> Values(const MsnCharSummary & s) {
    return std::vector<uint32_t>(std::begin(s.s), std::end(s.s));
}

TEST(CharSummary, FormatCases) {
    CGuardedRecord guard;
    MsnCharSummary summary{};
    // Starts as true so that the EXPECT_FALSE below proves the decoder wrote the flag.
    bool upgraded = true;
    const Bytes empty6 = Encode(summary);
    // 37 bytes is a record with no entries, since s[6] is 0 here; each entry adds 5 more.
    ASSERT_EQ(empty6.size(), 37u);
    EXPECT_TRUE(guard.Decode(empty6, &summary, &upgraded));
    EXPECT_FALSE(upgraded);

    // Version 3: 36 bytes fail, 41 with two entries decode.
    Bytes v3(41, 0);
    // A version 3 entry takes 4 bytes, so a count of 2 at byte 32 needs 33 + 2 * 4 = 41 bytes.
    // Values are stored low byte first: 0x34, 0x12 at 33 come back as 0x1234.
    v3[0] = 3;
    v3[32] = 2;
    v3[33] = 0x34;
    v3[34] = 0x12;
    v3[39] = 0x78;
    v3[40] = 0x56;
    EXPECT_FALSE(guard.Decode(Bytes(v3.begin(), v3.begin() + 36), &summary, &upgraded));
    EXPECT_TRUE(guard.Decode(v3, &summary, &upgraded));
    EXPECT_TRUE(upgraded);
    EXPECT_EQ(summary.s[6], 2u);
    EXPECT_EQ(summary.s[7], 0x1234u);
    EXPECT_EQ(summary.s[13], 0x5678u);
    // Version 3 has no bytes for the third value of an entry, so s[17] and s[18] must be filled
    // with 0.
    EXPECT_EQ(summary.s[17], 0u);
    EXPECT_EQ(summary.s[18], 0u);
    EXPECT_EQ(summary.s[1], 1u);    // bits 20-23 of the word at 8 are neither 7 nor 8
    EXPECT_EQ(summary.s[27], 1u);   // set by the step to version 5
    // Byte 10 holds bits 16-23 of the word at 8, so 0x70 puts 7 into bits 20-23 and s[1] changes
    // from 1 to 2.
    v3[10] = 0x70;
    EXPECT_TRUE(guard.Decode(v3, &summary, &upgraded));
    EXPECT_EQ(summary.s[1], 2u);

    // Differs from the accepted empty record in the version number alone, so only that can make it
    // fail.
    Bytes v7 = empty6;
    v7[0] = 7;
    EXPECT_FALSE(guard.Decode(v7, &summary, &upgraded));
    Bytes six = empty6;
    six[32] = 6;
    // 37 + 6 * 5 bytes is exactly enough for six entries. The failure therefore comes from the
    // count being above five and not from a short record.
    six.resize(37 + 30);
    EXPECT_FALSE(guard.Decode(six, &summary, &upgraded));
    EXPECT_FALSE(guard.Decode({}, &summary, &upgraded));
    EXPECT_FALSE(guard.Decode({6}, &summary, &upgraded));
}

TEST(CharSummary, RoundTripKeepsEachFieldWidth) {
    CGuardedRecord guard;
    MsnCharSummary in;
    // With all bits set, each value comes back as the mask of the width it has in the record.
    for (uint32_t & v : in.s)
        v = 0xFFFFFFFF;
    // The count has to be a real one, and five, the largest allowed, fills every entry slot.
    in.s[6] = 5;
    MsnCharSummary out;
    bool upgraded;
    const Bytes record = Encode(in);
    // 37 bytes plus five entries of 5 bytes.
    ASSERT_EQ(record.size(), 62u);
    ASSERT_TRUE(guard.Decode(record, &out, &upgraded));
    std::vector<uint32_t> want(28, 0xFFFFFFFF);
    want[1] = 0xF;
    want[22] = 0x1F;
    want[25] = want[27] = 1;
    want[26] = 0xF;
    want[23] = 0xFFFF;
    want[6] = 5;
    // Each entry spreads over three runs of five values: s[7] and s[12] onwards keep 16 bits,
    // s[17] onwards 8 bits, which makes the 5 bytes per entry.
    for (int i = 0; i < 5; ++i) {
        want[7 + i] = want[12 + i] = 0xFFFF;
        want[17 + i] = 0xFF;
    }
    EXPECT_EQ(Values(out), want);
    EXPECT_EQ(record[30] & 0x80, 0);   // bits 15-31 of the packed word stay clear
    EXPECT_EQ(record[31], 0);
}

// The real check is that no call faults on the guard page. The loops make 9 * 65 * 256 = 149,760
// decodes, many with a count that claims far more entries than the record holds.
TEST(CharSummary, EveryVersionSizeAndCountStaysInsideTheRecord) {
    CGuardedRecord guard;
    MsnCharSummary summary;
    bool upgraded;
    int decoded = 0;
    for (uint32_t version : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 0xFFFFu}) {
        // 64 goes past 62, the size of a full version 6 record.
        for (size_t size = 0; size <= 64; ++size) {
            for (uint32_t n = 0; n < 256; ++n) {
                Bytes record(size, 0xA5);
                if (size > 0)
                    record[0] = uint8_t(version);
                if (size > 1)
                    record[1] = uint8_t(version >> 8);
                if (size > 32)
                    record[32] = uint8_t(n);
                decoded += guard.Decode(record, &summary, &upgraded);
            }
        }
    }
    // Records of versions 3-6 with up to five entries that fit.
    EXPECT_GT(decoded, 0);
}

TEST(CharSummaryModel, AgreesWithThePythonModel) {
    const char * path = TestCaseFilePath("OV_CHAR_SUMMARY_CASES");
    if (!path)
        GTEST_SKIP() << "run through tools/char_summary.py";
    const char * outPath = TestCaseFilePath("OV_CHAR_SUMMARY_OUT");
    ASSERT_TRUE(outPath);
    FILE * out = std::fopen(outPath, "w");
    ASSERT_TRUE(out);
    CGuardedRecord guard;
    size_t decodes = 0, encodes = 0;
    for (const TestCase & c : TestReadCases(path, {"decode", "encode"})) {
        if (c[0] == "decode") {
            const Bytes record = FromHex(c[1]);
            MsnCharSummary summary;
            bool upgraded;
            const bool ok = guard.Decode(record, &summary, &upgraded);
            ASSERT_EQ(ok, c[2] == "ok") << c[1];
            if (ok) {
                // Checked before c[3] and the values from c[4] on are indexed. A decode case is
                // the kind, the record, the result, the upgraded flag and 28 values; a failing one
                // needs only the first three.
                ASSERT_EQ(c.size(), 4u + 28u);
                EXPECT_EQ(upgraded, c[3] == "1") << c[1];
                for (size_t i = 0; i < 28; ++i)
                    ASSERT_EQ(summary.s[i], std::stoul(c[4 + i])) << c[1] << " value " << i;
            }
            ++decodes;
        } else {
            ASSERT_EQ(c.size(), 1u + 28u + 1u);
            MsnCharSummary summary;
            for (size_t i = 0; i < 28; ++i)
                summary.s[i] = uint32_t(std::stoul(c[1 + i]));
            const std::string hex = Hex(Encode(summary));
            EXPECT_EQ(hex, c[29]);
            // The running count doubles as the line number, starting at 0.
            std::fprintf(out, "encoded %zu %s\n", encodes++, hex.c_str());
        }
    }
    std::fclose(out);
    // Exact totals catch a case file that was cut short, which would otherwise pass with fewer
    // comparisons.
    EXPECT_EQ(decodes, 10000u);
    EXPECT_EQ(encodes, 10000u);
}

} // namespace
