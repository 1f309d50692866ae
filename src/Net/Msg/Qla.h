// RSA-OAEP encryption of the store's credential texts under the public key compiled into the
// program (2,048 bits, exponent 65,537): RSAES-OAEP with SHA-1, MGF1 with SHA-1, empty label.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t QLA_CIPHER_BYTES = 256;
constexpr size_t QLA_SEED_BYTES = 20;
// The longest message: the modulus length less twice the digest length and two.
constexpr size_t QLA_MESSAGE_LIMIT = QLA_CIPHER_BYTES - 2 * QLA_SEED_BYTES - 2;

// Encrypts `length` bytes with the given seed into 256 big-endian bytes; false (and nothing
// written) when the message is longer than QLA_MESSAGE_LIMIT.
bool QlaOaepEncrypt(const uint8_t message[], size_t length, const uint8_t seed[QLA_SEED_BYTES],
                    uint8_t out[QLA_CIPHER_BYTES]);

// Encrypts "first:second" as UTF-8 with a random seed. Returns the bytes written (256), or 0
// when that text is longer than QLA_MESSAGE_LIMIT bytes: user text is refused, never fatal.
// An output buffer shorter than 256 bytes is a fault of the caller.
size_t QlaEncryptCredentials(size_t outSize, uint8_t out[], const wchar_t first[], const wchar_t second[]);
