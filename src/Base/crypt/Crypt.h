// Digests, RC4 key handles and key folding.
#pragma once
#include "Base/crypt/Sha.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

#include <cstddef>
#include <cstdint>

enum : uint32_t {
    CPT_ALG_SHA1   = 0,  // digest of CPT_SHA1_DIGEST_SIZE bytes, words little-endian
    CPT_ALG_SHA256 = 1,  // digest of CPT_SHA256_DIGEST_SIZE bytes
    CPT_ALG_RC4    = 2,  // key
};

using HCryptKey = HandleRec *;
constexpr uint32_t CPT_KEY_ACCESS = HandleKey("cryp");
constexpr size_t CPT_KEY_FOLD_SIZE = 20;

// `digest` receives the digest size of the algorithm.
void CptHash(uint32_t algorithm, uint8_t * digest, size_t length, const void * data);
// Digest of the concatenation of `count` buffers.
void CptHashBuffers(uint32_t algorithm, uint8_t * digest, size_t count, const size_t lengths[],
                    const void * const buffers[]);

// An RC4 key keyed directly with the given bytes; closed with HandleClose.
HCryptKey CptKeyCreate(uint32_t algorithm, size_t length, const void * bytes);
// Runs the key stream over `input` into `output`, which gets `length` bytes. The input may
// lie inside `output`.
void      CptKeyProcess(HCryptKey key, TArray<uint8_t> & output, size_t length, const void * input);
// Folds key material into the CPT_KEY_FOLD_SIZE-byte key form, stored in `output`.
void      CptKeyDerive(uint32_t algorithm, size_t length, const void * material, TArray<uint8_t> & output);
void      CptKeyFoldMix(size_t length, const void * material, uint8_t out[CPT_KEY_FOLD_SIZE]);
