/*
 * Checks SHA-1 and SHA-256 against published examples at three levels: the one-call hash, the hash
 * over a list of buffers, and the single-block transforms. Expected SHA-1 values are kept in their
 * usual printed order and passed through WordsReversed, since the digest here stores each word low
 * byte first, while SHA-256 values are compared as printed. The last test covers null pointers and
 * unknown algorithms, and shows that a state is still usable after rejected calls.
 */
#include "Base/crypt/Crypt.h"
#include "CryptTestUtil.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// FIPS 180 examples: message, SHA-1 and SHA-256 in their usual byte order.
struct FipsVector {
    std::string message;
    const char * sha1;
    const char * sha256;
};

// Entry 1 must stay the empty message: other tests take its SHA-1 value through FIPS[1].
const FipsVector FIPS[] = {
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "a49b2446a02c645bf419f995b67091253a04a259", "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

// This program's SHA-1 digest stores each chaining word little-endian.
std::string WordsReversed(const std::string & hex) {
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 8) {
        // Copies the four digit pairs of a word from last to first: b = 8, 6, 4, 2 turns
        // "a9993e36" into "363e99a9". The input length must be a multiple of 8, as the 40 digits
        // of a SHA-1 digest are.
        for (size_t b = 8; b > 0; b -= 2)
            out += hex.substr(i + b - 2, 2);
    }
    return out;
}

std::string Digest(uint32_t algorithm, const std::string & message) {
    uint8_t digest[CPT_SHA256_DIGEST_SIZE];
    CptHash(algorithm, digest, message.size(), message.data());
    return BytesHex(digest, algorithm == CPT_ALG_SHA1 ? CPT_SHA1_DIGEST_SIZE : CPT_SHA256_DIGEST_SIZE);
}

} // namespace

// Spells out the reversed digest so that the byte order is fixed without relying on WordsReversed.
TEST(Sha, Sha1DigestIsTheChainingWordsLittleEndian) {
    // a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d
    EXPECT_EQ(Digest(CPT_ALG_SHA1, "abc"), "363e99a9" "6a810647" "71253eba" "6cc25078" "9dd8d09c");
}

TEST(Sha, FipsExamples) {
    for (const FipsVector & v : FIPS) {
        // Shortened because one of the messages is a million characters long.
        SCOPED_TRACE(v.message.substr(0, 20));
        EXPECT_EQ(Digest(CPT_ALG_SHA1, v.message), WordsReversed(v.sha1));
        EXPECT_EQ(Digest(CPT_ALG_SHA256, v.message), v.sha256);
    }
}

// The empty piece in the middle must add nothing, so the three pieces hash like "abc".
TEST(Sha, BuffersDigestTheirConcatenation) {
    const char * pieces[] = {"a", "", "bc"};
    const size_t lengths[] = {1, 0, 2};
    const void * buffers[] = {pieces[0], pieces[1], pieces[2]};
    for (uint32_t algorithm : {CPT_ALG_SHA1, CPT_ALG_SHA256}) {
        uint8_t digest[CPT_SHA256_DIGEST_SIZE];
        CptHashBuffers(algorithm, digest, 3, lengths, buffers);
        const size_t size = algorithm == CPT_ALG_SHA1 ? CPT_SHA1_DIGEST_SIZE : CPT_SHA256_DIGEST_SIZE;
        EXPECT_EQ(BytesHex(digest, size), Digest(algorithm, "abc"));
    }
    // No buffers at all digest the empty message.
    uint8_t digest[CPT_SHA1_DIGEST_SIZE];
    CptHashBuffers(CPT_ALG_SHA1, digest, 0, nullptr, nullptr);
    EXPECT_EQ(BytesHex(digest, CPT_SHA1_DIGEST_SIZE), WordsReversed(FIPS[1].sha1));
}

TEST(Sha, TransformIsOneCompressionStep) {
    // "abc" padded to one block.
    uint8_t block[CPT_SHA_BLOCK_SIZE] = {'a', 'b', 'c', 0x80};
    // SHA padding ends with the message length in bits as a big-endian 64-bit number: 3 bytes are
    // 24 bits, which fits in the last byte. The initialiser has already zeroed the bytes between
    // 0x80 and here.
    block[63] = 24;
    // The standard's initial values. The transform works on words as numbers, so the results are
    // compared directly, with no byte reversal.
    uint32_t h1[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    CptShaTransform(h1, block);
    EXPECT_EQ(h1[0], 0xa9993e36u);
    EXPECT_EQ(h1[4], 0x9cd0d89du);
    uint32_t h256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    CptSha256Transform(h256, block);
    EXPECT_EQ(h256[0], 0xba7816bfu);
    EXPECT_EQ(h256[7], 0xf20015adu);
}

// The states are initialised first, so each assertion can only come from the one bad argument in
// its call.
TEST(Sha, ArgumentFaultsAssert) {
    uint8_t digest[CPT_SHA256_DIGEST_SIZE];
    CptShaState sha1;
    CptSha256State sha256;
    CptShaInit(&sha1);
    CptSha256Init(&sha256);
    EXPECT_ASSERTS(CptShaInit(nullptr));
    EXPECT_ASSERTS(CptSha256Init(nullptr));
    EXPECT_ASSERTS(CptShaUpdate(&sha1, nullptr, 1));
    EXPECT_ASSERTS(CptSha256Update(&sha256, nullptr, 1));
    EXPECT_ASSERTS(CptShaFinal(&sha1, nullptr));
    EXPECT_ASSERTS(CptSha256Final(&sha256, nullptr));
    EXPECT_ASSERTS(CptHash(CPT_ALG_SHA1, nullptr, 3, "abc"));
    EXPECT_ASSERTS(CptHash(CPT_ALG_RC4, digest, 3, "abc"));
    EXPECT_ASSERTS(CptHash(7, digest, 3, "abc"));
    // A null buffer of length 0 is an empty piece.
    CptShaUpdate(&sha1, nullptr, 0);
    // This is the state that went through the rejected calls above, so the empty-message digest
    // also shows that they added no input.
    CptShaFinal(&sha1, digest);
    EXPECT_EQ(BytesHex(digest, CPT_SHA1_DIGEST_SIZE), WordsReversed(FIPS[1].sha1));
}
