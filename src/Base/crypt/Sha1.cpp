#include "Base/crypt/Sha.h"
#include "Base/crypt/ShaSteps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <bit>

using namespace ICpt;

namespace {

uint32_t ShaParity(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}

uint32_t ShaMaj(uint32_t x, uint32_t y, uint32_t z) {
    return (x & y) | (z & (x | y));
}

} // namespace

void CptShaTransform(uint32_t h[5], const uint8_t block[CPT_SHA_BLOCK_SIZE]) {
    ASSERT(h && block);
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = LoadBe32(block + 4 * t);
    for (int t = 16; t < 80; ++t)
        w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 20; t += 5)
        Sha1FiveSteps(a, b, c, d, e, w + t, SHA1_K1, ShaCh);
    for (int t = 20; t < 40; t += 5)
        Sha1FiveSteps(a, b, c, d, e, w + t, 0x6ed9eba1, ShaParity);
    for (int t = 40; t < 60; t += 5)
        Sha1FiveSteps(a, b, c, d, e, w + t, 0x8f1bbcdc, ShaMaj);
    for (int t = 60; t < 80; t += 5)
        Sha1FiveSteps(a, b, c, d, e, w + t, 0xca62c1d6, ShaParity);
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

void CptShaInit(CptShaState * state) {
    ASSERT(state);
    for (int i = 0; i < 5; ++i)
        state->h[i] = SHA1_INIT[i];
    state->byteCount = 0;
}

void CptShaUpdate(CptShaState * state, const void * data, size_t length) {
    ASSERT(state);
    ASSERT(data || !length);
    if (!length)
        return;
    auto * bytes = static_cast<const uint8_t *>(data);
    size_t fill = size_t(state->byteCount % CPT_SHA_BLOCK_SIZE);
    state->byteCount += length;
    if (fill) {
        size_t take = CPT_SHA_BLOCK_SIZE - fill;
        if (length < take) {
            MemCopy(state->block + fill, bytes, length);
            return;
        }
        MemCopy(state->block + fill, bytes, take);
        CptShaTransform(state->h, state->block);
        bytes += take;
        length -= take;
    }
    for (; length >= CPT_SHA_BLOCK_SIZE; bytes += CPT_SHA_BLOCK_SIZE, length -= CPT_SHA_BLOCK_SIZE)
        CptShaTransform(state->h, bytes);
    MemCopy(state->block, bytes, length);
}

void CptShaFinal(CptShaState * state, uint8_t digest[CPT_SHA1_DIGEST_SIZE]) {
    ASSERT(state && digest);
    const uint64_t bits = state->byteCount * 8;
    size_t fill = size_t(state->byteCount % CPT_SHA_BLOCK_SIZE);
    state->block[fill++] = 0x80;
    if (fill > CPT_SHA_BLOCK_SIZE - 8) {
        MemZero(state->block + fill, CPT_SHA_BLOCK_SIZE - fill);
        CptShaTransform(state->h, state->block);
        fill = 0;
    }
    MemZero(state->block + fill, CPT_SHA_BLOCK_SIZE - 8 - fill);
    StoreBe32(state->block + 56, uint32_t(bits >> 32));
    StoreBe32(state->block + 60, uint32_t(bits));
    CptShaTransform(state->h, state->block);
    for (int i = 0; i < 5; ++i)
        StoreLe32(digest + 4 * i, state->h[i]);
}
