// Damaged streams, before and after encryption, fed in random pieces after the whole key packet:
// nothing may assert or crash, a refused read latches the connection, and damage that cannot be
// valid always ends there.
#include "MsgTestSupport.h"
#include "Support/TestAssert.h"

#include <random>

namespace {

// A fixed seed makes every run repeat the same rounds. Adding or removing a draw anywhere changes
// all the rounds after it.
constexpr uint32_t SEED = 0x4D7574;
constexpr int ROUNDS = 2000;

struct Stream {
    Bytes plain;
    // Offsets into plain, which let a message's code be replaced without parsing the stream.
    std::vector<size_t> starts;  // where each message begins
};

// Gives 0 to maxUnits - 1 units, each from 1 to 0xD7FF, so the text holds neither a zero nor a
// surrogate.
std::u16string RandomText(std::mt19937 & rng, uint32_t maxUnits) {
    std::u16string text(rng() % maxUnits, u'x');
    for (char16_t & unit : text)
        unit = char16_t(1 + rng() % 0xD7FF);
    return text;
}

// Joins one to six messages of random kinds in their wire form, before encryption. The draws
// inside each braced list happen from left to right, which keeps the streams the same with every
// compiler.
Stream RandomMessages(std::mt19937 & rng) {
    Stream s;
    const int count = 1 + int(rng() % 6);
    for (int m = 0; m < count; ++m) {
        s.starts.push_back(s.plain.size());
        Bytes message;
        switch (rng() % 4) {
        case 0: message = WireU16(CODE_EMPTY); break;
        case 1: {
            const uint32_t n = rng() % 5;
            message = Cat({WireU16(CODE_MIXED), WireU32(rng()), WireU16(rng()), Bytes(3, uint8_t(rng())), WireU16(n),
                           Bytes(2 * n, uint8_t(rng())), WireString(RandomText(rng, 8))});
            break;
        }
        case 2: {
            const uint32_t n = rng() % 4;
            // The number of group elements is a single byte on the wire, while the array counts in
            // the other messages take two.
            message = Cat({WireU16(CODE_GROUP), WireU32(rng()), {uint8_t(n)}});
            for (uint32_t k = 0; k < n; ++k)
                message = Cat({message, WireU32(rng()), WireString(RandomText(rng, 4))});
            break;
        }
        default: {
            const uint32_t n = rng() % 3;
            message = Cat({WireU16(CODE_WIDE), Bytes(20, uint8_t(rng())), {uint8_t(rng())}, Bytes(3, uint8_t(rng())),
                           Bytes(2, uint8_t(rng())), WireU16(n), Bytes(4 * n, uint8_t(rng()))});
            break;
        }
        }
        s.plain.insert(s.plain.end(), message.begin(), message.end());
    }
    return s;
}

// DAMAGE_KINDS is the number of kinds and the modulus of the draw, so it must stay last.
enum Damage {
    FLIP_SEALED,    // bits flipped after encryption
    FLIP_PLAIN,     // bits flipped before encryption
    CUT_PLAIN,      // bytes removed or inserted
    UNKNOWN_CODE,   // a message's code replaced by one nobody registered: must fail
    BAD_KEY_PACKET, // the key packet's type or length byte: must fail
    GARBAGE,        // random bytes after the key packet
    DAMAGE_KINDS,
};

} // namespace

TEST_F(MsgTest, DamagedStreamsNeverAssertAndEndInTheLatch) {
    std::printf("mutation seed %#x, %d rounds\n", SEED, ROUNDS);
    std::mt19937 rng(SEED);
    // Turns a failed assertion into a TestAssertion exception, which is caught below and reported
    // with its round.
    CTestAssertCatcher catcher;
    int latched = 0, mustFail = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ResetServer();
        const auto damage = Damage(rng() % DAMAGE_KINDS);
        Stream s = RandomMessages(rng);
        Bytes key = ServerKeyPacket(22);
        bool invalid = false;
        switch (damage) {
        case FLIP_PLAIN:
            // One to four flips, which may hit the same bit twice and undo each other, so this
            // damage need not make the stream invalid.
            for (uint32_t k = 1 + rng() % 4; k; --k)
                s.plain[rng() % s.plain.size()] ^= uint8_t(1 << (rng() % 8));
            break;
        case CUT_PLAIN: {
            const size_t at = rng() % s.plain.size();
            // Either removes up to 8 bytes, stopping at the end of the stream, or inserts 1 to 8
            // copies of one random byte.
            if (rng() % 2)
                s.plain.erase(s.plain.begin() + std::ptrdiff_t(at),
                              s.plain.begin() + std::ptrdiff_t(std::min(s.plain.size(), at + 1 + rng() % 8)));
            else
                s.plain.insert(s.plain.begin() + std::ptrdiff_t(at), 1 + rng() % 8, uint8_t(rng()));
            break;
        }
        case UNKNOWN_CODE: {
            const size_t at = s.starts[rng() % s.starts.size()];
            // Gives 8 to 0xFFFF, written below with the low byte first. The start offset makes
            // sure that it replaces a code and not data.
            const uint32_t code = 8 + rng() % 0xFFF8;
            s.plain[at] = uint8_t(code);
            s.plain[at + 1] = uint8_t(code >> 8);
            invalid = true;
            break;
        }
        // The type becomes 0 or 3 to 255, which avoids the key packet's 1 and the refusal's 2. The
        // length becomes 0 to 21 or 23 to 255, so the only good value, 22, cannot come up.
        case BAD_KEY_PACKET:
            if (rng() % 2)
                key[0] = uint8_t(rng() % 2 ? 0 : 3 + rng() % 253);
            else
                key[1] = uint8_t(rng() % 2 ? rng() % 22 : 23 + rng() % 233);
            invalid = true;
            break;
        case GARBAGE:
            s.plain.resize(1 + rng() % 64);
            for (uint8_t & b : s.plain)
                b = uint8_t(rng());
            break;
        default: break;
        }
        mustFail += invalid;
        // Plain damage is done by now and gets encrypted like good data. The key packet goes in
        // front unsealed.
        Bytes wire = Cat({key, Seal(s.plain)});
        // These flips come after sealing and start behind the key packet, so the exchange itself
        // still succeeds.
        if (damage == FLIP_SEALED) {
            for (uint32_t k = 1 + rng() % 4; k; --k)
                wire[key.size() + rng() % (wire.size() - key.size())] ^= uint8_t(1 << (rng() % 8));
        }
        try {
            CMsgConn * conn = Open();
            // The key packet arrives whole, as a server sends it; what follows comes in pieces.
            int result = MsgReceive(conn, wire.data(), key.size(), nullptr);
            EXPECT_TRUE(result == 1 || result == 0);
            bool failed = !result;
            for (size_t at = key.size(); at < wire.size();) {
                const size_t take = std::min<size_t>(wire.size() - at, 1 + rng() % 40);
                result = MsgReceive(conn, wire.data() + at, take, nullptr);
                EXPECT_TRUE(result == 1 || result == 0);
                // Once a piece is refused, every later one must be refused too, even if it would
                // be valid alone.
                EXPECT_FALSE(failed && result) << "a refused connection read again";
                failed |= !result;
                at += take;
            }
            if (failed) {
                EXPECT_EQ(MsgReceive(conn, wire.data(), 2, nullptr), 0);
            }
            // Only an unknown code or a bad key packet has to fail. Other damage may happen to
            // leave a readable stream, so either outcome is accepted.
            EXPECT_TRUE(failed || !invalid) << "damage kind " << damage;
            latched += failed;
            MsgConnDestroy(conn, false, 0);
            // Keeps the fixture's list free of destroyed connections over the 2,000 rounds.
            m_conns.pop_back();
        } catch (const TestAssertion & a) {
            ADD_FAILURE() << "assertion at " << a.file << ":" << a.line << " for damage kind " << damage;
            return;
        }
        // Stops at the first bad round, so its messages are not buried under those of later ones.
        if (HasFailure())
            return;
    }
    std::printf("%d of %d streams latched (%d had to)\n", latched, ROUNDS, mustFail);
}
