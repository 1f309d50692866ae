/*
 * Builds the SHA-1 digests used at login. GcPasswordDigest hashes password and e-mail into one
 * digest, and GcChallengeDigest hashes such a digest again behind two 32-bit words. Input is laid
 * out byte by byte, so the result does not depend on the host's byte order.
 */
#include "Base/crypt/Sha.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Net/Msg/GcIdentity.h"

namespace IGcDigest {

constexpr size_t PASSWORD_CHARS = 100;
constexpr size_t EMAIL_CHARS = 63;

// UTF-16LE units of at most `maximum` characters; `lower` folds ASCII letters.
void HashUnits(CptShaState * sha, const wchar_t text[], size_t maximum, bool lower) {
    for (size_t i = 0; i < maximum && text[i]; ++i) {
        uint16_t unit = uint16_t(text[i]);
        // Only A to Z fold: 'A' (0x41) is hashed as the bytes 61 00, while an accented capital
        // keeps its own code.
        if (lower && unit >= 'A' && unit <= 'Z')
            unit = uint16_t(unit + ('a' - 'A'));
        const uint8_t le[2] = {uint8_t(unit), uint8_t(unit >> 8)};
        CptShaUpdate(sha, le, 2);
    }
}

} // namespace IGcDigest

bool GcPasswordLengthOk(const wchar_t password[]) {
    ASSERT(password);
    size_t length = 0;
    // Counting stops at 7, enough to decide: six characters give 6 and fail, seven or more give 7
    // and pass.
    while (password[length] && length <= 6)
        ++length;
    return length > 6;
}

// The servers' digests: unsalted SHA-1, which is what they check against.
void GcPasswordDigest(const wchar_t email[], const wchar_t password[], uint8_t digest[GC_DIGEST_BYTES]) {
    using namespace IGcDigest;
    ASSERT(email && password && digest);
    CptShaState sha;
    CptShaInit(&sha);
    HashUnits(&sha, password, PASSWORD_CHARS, false);
    HashUnits(&sha, email, EMAIL_CHARS, true);
    CptShaFinal(&sha, digest);
    MemWipe(&sha, sizeof sha);
}

void GcChallengeDigest(uint32_t randomWord, uint32_t challengeWord, const uint8_t digest[GC_DIGEST_BYTES],
                       uint8_t out[GC_DIGEST_BYTES]) {
    ASSERT(digest && out);
    uint8_t input[8 + GC_DIGEST_BYTES];
    for (unsigned k = 0; k < 4; ++k) {
        // Low byte first: 0x11223344 becomes 44 33 22 11. Both words and the digest make 28 bytes.
        input[k] = uint8_t(randomWord >> (8 * k));
        input[4 + k] = uint8_t(challengeWord >> (8 * k));
    }
    MemCopy(input + 8, digest, GC_DIGEST_BYTES);
    CptShaState sha;
    CptShaInit(&sha);
    CptShaUpdate(&sha, input, sizeof input);
    CptShaFinal(&sha, out);
    MemWipe(input, sizeof input);
    MemWipe(&sha, sizeof sha);
}
