/*
 * Encrypts a pair of credential texts with RSA-OAEP. QlaEncryptCredentials joins them, converts
 * the result to UTF-8, draws a random seed and calls QlaOaepEncrypt, which builds the padded
 * block, masks it and raises it to the public exponent. The padding works on big-endian bytes
 * while the number type takes little-endian ones, so the block, the modulus and the result are
 * reversed on the way.
 */
#include "Base/crypt/BigNum.h"
#include "Base/crypt/Sha.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Net/Msg/GcIdentity.h"
#include "Net/Msg/MsgKeyParams.h"
#include "Net/Msg/Qla.h"

#include <algorithm>
#include <string>

namespace IQlaOaep {

constexpr size_t HASH = CPT_SHA1_DIGEST_SIZE;
constexpr size_t DB_BYTES = QLA_CIPHER_BYTES - HASH - 1;
constexpr uint32_t PUBLIC_EXPONENT = 65537;
static_assert(sizeof(MSG_STORE_RSA_MODULUS) == QLA_CIPHER_BYTES);

// SHA-1 in the standard byte order (the digest here keeps each word little-endian).
void Sha1(const uint8_t * a, size_t aLength, const uint8_t * b, size_t bLength, uint8_t out[HASH]) {
    CptShaState sha;
    CptShaInit(&sha);
    CptShaUpdate(&sha, a, aLength);
    CptShaUpdate(&sha, b, bLength);
    CptShaFinal(&sha, out);
    // Reverses the bytes within each 32-bit word; the order of the words stays.
    for (size_t i = 0; i < HASH; i += 4) {
        std::swap(out[i], out[i + 3]);
        std::swap(out[i + 1], out[i + 2]);
    }
}

// XORs MGF1-SHA-1 of the seed into `target`.
void Mgf1Xor(const uint8_t * seed, size_t seedLength, uint8_t * target, size_t length) {
    uint8_t block[HASH];
    // Block number counter is the hash of the seed and the counter as four big-endian bytes. For
    // 235 bytes this makes 12 blocks, and the last gives 15 of its 20 bytes.
    for (uint32_t counter = 0; size_t(counter) * HASH < length; ++counter) {
        const uint8_t be[4] = {uint8_t(counter >> 24), uint8_t(counter >> 16), uint8_t(counter >> 8), uint8_t(counter)};
        Sha1(seed, seedLength, be, sizeof be, block);
        const size_t at = size_t(counter) * HASH;
        for (size_t k = 0; k < HASH && at + k < length; ++k)
            target[at + k] ^= block[k];
    }
    MemWipe(block, sizeof block);
}

} // namespace IQlaOaep

bool QlaOaepEncrypt(const uint8_t message[], size_t length, const uint8_t seed[QLA_SEED_BYTES],
                    uint8_t out[QLA_CIPHER_BYTES]) {
    using namespace IQlaOaep;
    if (length > QLA_MESSAGE_LIMIT)
        return false;
    ASSERT(message || !length);
    // EM = 0 || masked seed || masked (label hash || zeros || 1 || message)
    uint8_t em[QLA_CIPHER_BYTES] = {};
    // The leading zero byte stays in front, the seed takes bytes 1 to 20 and the data block the
    // remaining 235.
    uint8_t * maskedSeed = em + 1;
    uint8_t * db = em + 1 + HASH;
    Sha1(nullptr, 0, nullptr, 0, db);
    // The marker sits right before the message: for 10 bytes it is at 224 and the message at 225
    // to 234. At the limit of 214 it is at 20, directly behind the label hash.
    db[DB_BYTES - length - 1] = 1;
    if (length)
        MemCopy(db + DB_BYTES - length, message, length);
    // The order matters: the data block is masked with the plain seed, then the seed with the
    // masked block. Decryption undoes the two in reverse.
    Mgf1Xor(seed, QLA_SEED_BYTES, db, DB_BYTES);
    MemCopy(maskedSeed, seed, QLA_SEED_BYTES);
    Mgf1Xor(db, DB_BYTES, maskedSeed, HASH);

    // The numbers take little-endian bytes.
    uint8_t reversed[QLA_CIPHER_BYTES];
    std::reverse_copy(em, em + QLA_CIPHER_BYTES, reversed);
    BigNum base(sizeof reversed, reversed);
    std::reverse_copy(MSG_STORE_RSA_MODULUS, MSG_STORE_RSA_MODULUS + QLA_CIPHER_BYTES, reversed);
    const BigNum modulus(sizeof reversed, reversed);
    BigNum cipher;
    BigNumPowMod(&cipher, base, BigNum(PUBLIC_EXPONENT), modulus);
    size_t size = 0;
    const auto * bytes = static_cast<const uint8_t *>(BigNumGetBytes(cipher, &size));
    MemSet(out, 0, QLA_CIPHER_BYTES);
    // A result with fewer bytes is aligned to the end: with 255 bytes, out[0] keeps the zero set
    // above.
    for (size_t i = 0; i < size && i < QLA_CIPHER_BYTES; ++i)
        out[QLA_CIPHER_BYTES - 1 - i] = bytes[i];
    // The masks come off without a key, so this block reveals the message.
    MemWipe(em, sizeof em);
    MemWipe(reversed, sizeof reversed);
    return true;
}

size_t QlaEncryptCredentials(size_t outSize, uint8_t out[], const wchar_t first[], const wchar_t second[]) {
    ASSERT(first && second);
    ASSERT(out && outSize >= QLA_CIPHER_BYTES);
    std::wstring text = std::wstring(first) + L":" + second;
    // The size includes the terminator, which is not encrypted but needs the extra byte in utf8.
    const size_t length = StrUtf8Size(text.c_str()) - 1;
    if (length > QLA_MESSAGE_LIMIT) {
        MemWipe(text.data(), text.size() * sizeof(wchar_t));
        return 0;
    }
    char utf8[QLA_MESSAGE_LIMIT + 1];
    StrWideToUtf8(utf8, text.c_str(), sizeof utf8);
    uint8_t seed[QLA_SEED_BYTES] = {};
    // A fresh seed makes equal texts encrypt differently.
    GcRandomBytes(sizeof seed, seed);
    // The length was checked above, so the result needs no check.
    QlaOaepEncrypt(reinterpret_cast<const uint8_t *>(utf8), length, seed, out);
    MemWipe(utf8, sizeof utf8);
    MemWipe(seed, sizeof seed);
    MemWipe(text.data(), text.size() * sizeof(wchar_t));
    return QLA_CIPHER_BYTES;
}
