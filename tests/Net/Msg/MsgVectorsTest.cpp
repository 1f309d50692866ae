// Cases computed by tools/msg_vectors.py with the loopback servers' protocol package. The script
// runs this program with the case file named in OV_MSG_VECTORS; without it these tests skip.
#include "MsgTestSupport.h"
#include "Net/Msg/GcIdentity.h"
#include "Support/TestCaseFile.h"

#include <cstring>
#include <map>

namespace {

// Decoded records of the table test, sized by their formats (by channel and code).
std::map<std::pair<int32_t, uint32_t>, size_t> g_recordSizes;
// The handler is not told the channel, so the test stores it here before it feeds a message.
int32_t g_channel;
std::vector<Bytes> g_records;

// Copies as many bytes as the format's largest record. A pair missing from the map yields size 0
// and thus an empty record, which the later size check reports.
int KeepRecord(const void * record, void *) {
    uint32_t code;
    std::memcpy(&code, record, 4);
    auto * p = static_cast<const uint8_t *>(record);
    g_records.emplace_back(p, p + g_recordSizes[{g_channel, code}]);
    return 1;
}

class MsgVectors : public MsgTest {
protected:
    // The skip returns before the test channel is registered, and the test body does not run.
    void SetUp() override {
        if (!TestCaseFilePath("OV_MSG_VECTORS"))
            GTEST_SKIP() << "run through tools/msg_vectors.py";
        MsgTest::SetUp();
    }

    static std::vector<TestCase> Cases(const char kind[]) {
        std::vector<TestCase> cases = TestReadCases(TestCaseFilePath("OV_MSG_VECTORS"), {kind});
        // Without this check a kind missing from the case file would pass, as the loops over it
        // would test nothing.
        EXPECT_FALSE(cases.empty()) << kind;
        return cases;
    }

public:
    // A dash stands for an empty field.
    static Bytes Field(const std::string & hex) {
        return hex == "-" ? Bytes() : FromHex(hex);
    }

    // Joins byte pairs, low byte first, into UTF-16 units: "4100" gives "A". A single byte left at
    // the end is ignored.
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
        // The first 20 bytes of the shared value are what the key packet is XORed with; the client
        // value is compared over its full reported length.
        EXPECT_EQ(Hex(Bytes(shared, shared + 20)), c[2]) << c[1];
        EXPECT_EQ(Hex(Bytes(client, client + clientLength)), c[3]) << c[1];
    }
}

TEST_F(MsgVectors, MixedKeysGiveTheServersKeyStream) {
    for (const TestCase & c : Cases("mix")) {
        const Bytes key = Field(c[1]);
        MsgRc4State state;
        MsgRc4InitFromKey(&state, key.size(), key.data());
        // Encrypting zeros exposes the bare key stream, because RC4 only XORs it onto the data.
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
        // The digest of this step is an input from the case file, so an error in the password
        // digest does not spread into these cases.
        const Bytes digest = Field(c[3]);
        uint8_t out[GC_DIGEST_BYTES];
        GcChallengeDigest(uint32_t(std::stoul(c[1])), uint32_t(std::stoul(c[2])), digest.data(), out);
        EXPECT_EQ(Hex(Bytes(out, out + GC_DIGEST_BYTES)), c[4]);
    }
}

TEST_F(MsgVectors, TheServersTablesRoundTripWithTheirCodec) {
    // Formats as the codec writes them, registered like the real groups (auth 3, base game 0).
    std::vector<std::vector<uint32_t>> storage;
    std::map<int32_t, std::vector<MsgOutEntry>> out;
    std::map<int32_t, std::vector<MsgInEntry>> in;
    const std::vector<TestCase> formats = Cases("fmt");
    // The registered entries point into these vectors, so storage must stay alive and unchanged
    // until the channels are unregistered at the end.
    storage.reserve(formats.size());
    for (const TestCase & c : formats) {
        const int32_t channel = std::stoi(c[1]);
        std::vector<uint32_t> words;
        // Splits a comma list of hex words: "1,2a" gives 0x1 up to the comma at 1, then 0x2a up to
        // the end at 4, and at = 5 ends the loop.
        for (size_t at = 0; at < c[4].size();) {
            size_t end = c[4].find(',', at);
            end = end == std::string::npos ? c[4].size() : end;
            words.push_back(uint32_t(std::stoul(c[4].substr(at, end - at), nullptr, 16)));
            at = end + 1;
        }
        storage.push_back(words);
        const uint32_t * format = storage.back().data();
        const uint32_t count = uint32_t(words.size());
        const bool outgoing = c[2] == "out";
        // The limit depends on channel and direction, so the same format words may be measured
        // differently as incoming and outgoing.
        EXPECT_EQ(MsgFormatMaxSize(format, count, outgoing ? MsgOutgoingLimit(channel, 0) : MsgIncomingLimit(channel, 0)),
                  std::stoul(c[5])) << c[3];
        if (outgoing) {
            out[channel].push_back({format, count});
        } else {
            in[channel].push_back({format, count, KeepRecord});
            // The first format word is the message code. The largest size is kept because
            // KeepRecord cannot tell how much of a record was filled.
            g_recordSizes[{channel, words[0]}] = std::stoul(c[5]);
        }
    }
    // Indexing the incoming map creates an empty table for a channel that has just outgoing
    // formats.
    for (auto & [channel, entries] : out)
        MsgRegisterProtocol(channel, 0, entries.data(), entries.size(), in[channel].data(), in[channel].size());

    for (const TestCase & c : Cases("out")) {
        SCOPED_TRACE(c[1] + " out " + c[2]);
        // A new connection starts its key stream from the beginning, so the server's states have
        // to as well.
        ResetServer();
        CMsgConn * conn = OpenEncrypted(std::stoi(c[1]));
        // The case holds the record without its code, which is put in front as the 4 bytes MsgSend
        // expects.
        Bytes record = Cat({WireU32(uint32_t(std::stoul(c[2]))), Field(c[3])});
        MsgSend(conn, uint32_t(record.size()), record.data());
        MsgConnFlush(conn);
        EXPECT_EQ(Hex(SentPlain()), c[4]);
    }
    for (const TestCase & c : Cases("in")) {
        SCOPED_TRACE(c[1] + " in " + c[2]);
        ResetServer();
        g_records.clear();
        g_channel = std::stoi(c[1]);
        CMsgConn * conn = OpenEncrypted(g_channel);
        ASSERT_EQ(Feed(conn, Seal(FromHex(c[3]))), 1);
        ASSERT_EQ(g_records.size(), 1u);
        const Bytes expected = Cat({WireU32(uint32_t(std::stoul(c[2]))), Field(c[4])});
        // The code is compared in full; behind it the case's mask clears bytes that are not to be
        // compared. Only the received bytes are masked, so the expected ones must already be 0
        // there.
        const Bytes mask = Cat({Bytes(4, 0xFF), Field(c[5])});
        // The largest size counts one group element more than the record holds.
        ASSERT_GE(g_records[0].size(), expected.size());
        // Cut to the expected length, since the kept record has the format's largest size.
        Bytes got(g_records[0].begin(), g_records[0].begin() + std::ptrdiff_t(expected.size()));
        for (size_t k = 0; k < got.size(); ++k)
            got[k] &= mask[k];
        EXPECT_EQ(Hex(got), Hex(expected));
    }
    // Destroyed here because their channels are unregistered below; the list is then emptied so
    // that TearDown does not destroy them a second time.
    for (CMsgConn * conn : m_conns)
        MsgConnDestroy(conn, false, 0);
    m_conns.clear();
    for (auto & entry : out)
        MsgUnregisterProtocol(entry.first, 0);
}
