// SHA-1 and SHA-256 digests over data given in pieces.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t CPT_SHA_BLOCK_SIZE = 64;
constexpr size_t CPT_SHA1_DIGEST_SIZE = 20;
constexpr size_t CPT_SHA256_DIGEST_SIZE = 32;

// The SHA-1 digest of this program is the five chaining words, each stored
// little-endian: every group of four bytes is reversed against the usual order.
struct CptShaState {
    uint32_t h[5];
    uint64_t byteCount;
    uint8_t  block[CPT_SHA_BLOCK_SIZE];
};

struct CptSha256State {
    uint32_t h[8];
    uint64_t bitCount;
    uint8_t  block[CPT_SHA_BLOCK_SIZE];
    uint32_t fill;
};

void CptShaInit(CptShaState * state);
void CptShaUpdate(CptShaState * state, const void * data, size_t length);
void CptShaFinal(CptShaState * state, uint8_t digest[CPT_SHA1_DIGEST_SIZE]);
void CptShaTransform(uint32_t h[5], const uint8_t block[CPT_SHA_BLOCK_SIZE]);

void CptSha256Init(CptSha256State * state);
void CptSha256Update(CptSha256State * state, const void * data, size_t length);
void CptSha256Final(CptSha256State * state, uint8_t digest[CPT_SHA256_DIGEST_SIZE]);
void CptSha256Transform(uint32_t h[8], const uint8_t block[CPT_SHA_BLOCK_SIZE]);
