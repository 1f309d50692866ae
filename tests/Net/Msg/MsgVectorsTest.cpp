// Cases computed by tools/msg_vectors.py with the loopback servers' protocol package. The script
// runs this program with the case file named in OV_MSG_VECTORS; without it these tests skip.
#include "MsgTestSupport.h"
#include "Net/Msg/GcIdentity.h"
#include "Support/TestCaseFile.h"

#include <cstring>

namespace {

class MsgVectors : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TestCaseFilePath("OV_MSG_VECTORS"))
            GTEST_SKIP() << "run through tools/msg_vectors.py";
    }

    static std::vector<TestCase> Cases(const char kind[]) {
        std::vector<TestCase> cases = TestReadCases(TestCaseFilePath("OV_MSG_VECTORS"), {kind});
        EXPECT_FALSE(cases.empty()) << kind;
        return cases;
    }

    static Bytes Field(const std::string & hex) {
        return hex == "-" ? Bytes() : FromHex(hex);
    }

    static std::wstring Text(const std::string & hex) {
        const Bytes bytes = Field(hex);
        std::wstring text;
        for (size_t k = 0; k + 1 < bytes.size(); k += 2)
            text += wchar_t(bytes[k] | bytes[k + 1] << 8);
        return text;
    }
};

} // namespace

TEST_F(MsgVectors, KeyAgreementMeetsTheServersWithTheStoredBlock) {
    size_t length = 0;
    const uint8_t * params = MsgGetKeyParams(&length);
    for (const TestCase & c : Cases("agree")) {
        const Bytes seed = Field(c[1]);
        uint8_t shared[64], client[64];
        size_t sharedLength = 0, clientLength = 0;
        MsgKeyAgreement(length, params, seed.size(), seed.data(), shared, &sharedLength, client, &clientLength);
        EXPECT_EQ(Hex(Bytes(shared, shared + 20)), c[2]) << c[1];
        EXPECT_EQ(Hex(Bytes(client, client + clientLength)), c[3]) << c[1];
    }
}

TEST_F(MsgVectors, MixedKeysGiveTheServersKeyStream) {
    for (const TestCase & c : Cases("mix")) {
        const Bytes key = Field(c[1]);
        MsgRc4State state;
        MsgRc4InitFromKey(&state, key.size(), key.data());
        Bytes stream(64, 0);
        MsgRc4Crypt(&state, stream.size(), stream.data(), stream.data());
        EXPECT_EQ(Hex(stream), c[2]) << c[1];
    }
}

TEST_F(MsgVectors, DigestsEqualTheServers) {
    for (const TestCase & c : Cases("password")) {
        uint8_t digest[GC_DIGEST_BYTES];
        GcPasswordDigest(Text(c[1]).c_str(), Text(c[2]).c_str(), digest);
        EXPECT_EQ(Hex(Bytes(digest, digest + GC_DIGEST_BYTES)), c[3]) << c[1] << " " << c[2];
    }
    for (const TestCase & c : Cases("challenge")) {
        const Bytes digest = Field(c[3]);
        uint8_t out[GC_DIGEST_BYTES];
        GcChallengeDigest(uint32_t(std::stoul(c[1])), uint32_t(std::stoul(c[2])), digest.data(), out);
        EXPECT_EQ(Hex(Bytes(out, out + GC_DIGEST_BYTES)), c[4]);
    }
}
