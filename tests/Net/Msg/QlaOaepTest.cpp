/*
 * Checks the encryption of a credential pair, which is joined as UTF-8 "first:second" before it is
 * encrypted. The tests cover the size limit and the untouched output on refusal, the effect of the
 * seed, and files for an outside decryption. Encrypt wraps the call with a marked buffer so that
 * stray writes show. Since the usual call uses a fresh seed, its ciphertext cannot be compared
 * with a fixed value; the file-writing test leaves that check to the script that holds the private
 * key.
 */
#include "Net/Msg/Qla.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Cipher = std::vector<uint8_t>;

// The four spare bytes and the 0xEE fill reveal writes past the result, or any write at all when
// the text is refused.
Cipher Encrypt(const std::wstring & first, const std::wstring & second, size_t * written) {
    Cipher out(QLA_CIPHER_BYTES + 4, 0xEE);
    *written = QlaEncryptCredentials(out.size(), out.data(), first.c_str(), second.c_str());
    return out;
}

// Texts given twice: as UTF-16 and as the UTF-8 bytes "first:second" must encrypt.
struct TextCase {
    // Both forms have to be kept in step by hand: the wide pair is what gets encrypted, the UTF-8
    // text is what the decryption must give.
    std::wstring first, second;
    std::string utf8;
};

// Even two empty texts leave one byte to encrypt, the colon.
std::vector<TextCase> TextCases() {
    return {
        {L"", L"", ":"},
        {L"user@example.com", L"hunter2", "user@example.com:hunter2"},
        {L"J\u00fcrgen \u20ac", L"\u65e5\u672c", "J\xc3\xbcrgen \xe2\x82\xac:\xe6\x97\xa5\xe6\x9c\xac"},
        // Exactly the limit: 106 two-byte characters, the colon, one byte.
        {std::wstring(106, L'\u00e9'), L"b", [] {
             std::string text;
             for (int i = 0; i < 106; ++i)
                 text += "\xc3\xa9";
             return text + ":b";
         }()},
    };
}

} // namespace

// The limit counts UTF-8 bytes with the colon, not characters: 107 + 1 + 106 = 214 fits and one
// more does not, while 71 euro signs already take 213.
TEST(QlaOaep, RefusesTextBeyondTheLimitWithoutWriting) {
    struct Case {
        std::wstring first, second;
        bool fits;
    } cases[] = {
        {std::wstring(107, L'a'), std::wstring(106, L'b'), true},     // 214 bytes
        {std::wstring(107, L'a'), std::wstring(107, L'b'), false},    // 215
        {std::wstring(106, L'\u00e9'), L"b", true},                   // 212 + 1 + 1
        {std::wstring(106, L'\u00e9'), L"bb", false},
        {std::wstring(71, L'\u20ac'), L"", true},                     // 213 + 1
        {std::wstring(71, L'\u20ac'), L"x", false},
        {std::wstring(5000, L'x'), L"", false},
    };
    for (const Case & c : cases) {
        // Starts at a value that is neither result, so a refusal has to return 0 and not just
        // leave it alone.
        size_t written = 99;
        const Cipher out = Encrypt(c.first, c.second, &written);
        EXPECT_EQ(written, c.fits ? QLA_CIPHER_BYTES : 0u) << c.first.size() << "+" << c.second.size();
        // Nothing past the result; nothing at all on a refusal.
        EXPECT_EQ(out[QLA_CIPHER_BYTES], 0xEE);
        if (!c.fits) {
            EXPECT_EQ(out, Cipher(QLA_CIPHER_BYTES + 4, 0xEE));
        }
    }
    uint8_t out[QLA_CIPHER_BYTES];
    const uint8_t seed[QLA_SEED_BYTES] = {};
    // An empty message may come with a null pointer; one byte above the limit is refused.
    EXPECT_TRUE(QlaOaepEncrypt(nullptr, 0, seed, out));
    EXPECT_FALSE(QlaOaepEncrypt(out, QLA_MESSAGE_LIMIT + 1, seed, out));
}

TEST(QlaOaep, FreshSeedEachTimeAndTheSameSeedAlike) {
    size_t written = 0;
    // Equal credentials must not give equal ciphertexts, or a repeated login could be recognised
    // on the wire.
    EXPECT_NE(Encrypt(L"a", L"b", &written), Encrypt(L"a", L"b", &written));
    const uint8_t message[] = "a:b";
    uint8_t seed[QLA_SEED_BYTES] = {1, 2, 3};
    uint8_t one[QLA_CIPHER_BYTES], two[QLA_CIPHER_BYTES];
    ASSERT_TRUE(QlaOaepEncrypt(message, 3, seed, one));
    ASSERT_TRUE(QlaOaepEncrypt(message, 3, seed, two));
    EXPECT_EQ(Cipher(one, one + QLA_CIPHER_BYTES), Cipher(two, two + QLA_CIPHER_BYTES));
    // Changing one seed byte is enough to change the ciphertext for the same message.
    seed[19] = 1;
    ASSERT_TRUE(QlaOaepEncrypt(message, 3, seed, two));
    EXPECT_NE(Cipher(one, one + QLA_CIPHER_BYTES), Cipher(two, two + QLA_CIPHER_BYTES));
}

// Run by tools/oaep_check.py with a folder in OV_OAEP_DIR: the ciphertexts and the UTF-8 texts
// they must decrypt to with the test private key and openssl.
TEST(QlaOaepOpenssl, WritesCiphertexts) {
    const char * folder = std::getenv("OV_OAEP_DIR");
    if (!folder)
        GTEST_SKIP() << "run by tools/oaep_check.py";
    int n = 0;
    for (const TextCase & c : TextCases()) {
        size_t written = 0;
        const Cipher out = Encrypt(c.first, c.second, &written);
        ASSERT_EQ(written, QLA_CIPHER_BYTES) << n;
        // Numbers the pairs 0.cipher and 0.plain, 1.cipher and 1.plain and so on, one pair for
        // each text case.
        const std::filesystem::path base = std::filesystem::path(folder) / std::to_string(n++);
        // Writes just the reported length, leaving out the marked spare bytes; binary mode keeps
        // line-feed bytes as they are.
        std::ofstream(base.string() + ".cipher", std::ios::binary)
            .write(reinterpret_cast<const char *>(out.data()), std::streamsize(written));
        std::ofstream(base.string() + ".plain", std::ios::binary) << c.utf8;
    }
}
