#include "Base/crypt/Sha.h"
#include "Base/crypt/ShaSteps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <bit>

using namespace ICpt;

namespace {

struct ShaParity {
    uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return x ^ y ^ z; }
};

struct ShaMaj {
    uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return (x & y) | (z & (x | y)); }
};

} // namespace

// Message words 16-79 are expanded into a ring of 16 just before the steps that use them;
// a precomputed schedule of all 80 words runs much slower.
inline uint32_t ScheduleWord(uint32_t ring[16], int t) {
    if (t >= 16) {
        uint32_t x = ring[(t - 3) & 15] ^ ring[(t - 8) & 15] ^ ring[(t - 14) & 15] ^ ring[t & 15];
        ring[t & 15] = std::rotl(x, 1);
    }
    return ring[t & 15];
}

// Steps t to t + 4; t is a constant wherever this is inlined.
template <class F>
inline void Group(uint32_t & a, uint32_t & b, uint32_t & c, uint32_t & d, uint32_t & e, uint32_t ring[16],
                  int t, uint32_t k) {
    const uint32_t w[5] = {ScheduleWord(ring, t), ScheduleWord(ring, t + 1), ScheduleWord(ring, t + 2),
                           ScheduleWord(ring, t + 3), ScheduleWord(ring, t + 4)};
    Sha1FiveSteps<F>(a, b, c, d, e, w, k);
}

void CptShaTransform(uint32_t h[5], const uint8_t block[CPT_SHA_BLOCK_SIZE]) {
    ASSERT(h && block);
    uint32_t ring[16];
    for (int t = 0; t < 16; ++t)
        ring[t] = LoadBe32(block + 4 * t);

    // Written out, so that every ring index is a constant.
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    Group<ShaCh>(a, b, c, d, e, ring, 0, SHA1_K1);
    Group<ShaCh>(a, b, c, d, e, ring, 5, SHA1_K1);
    Group<ShaCh>(a, b, c, d, e, ring, 10, SHA1_K1);
    Group<ShaCh>(a, b, c, d, e, ring, 15, SHA1_K1);
    Group<ShaParity>(a, b, c, d, e, ring, 20, 0x6ed9eba1);
    Group<ShaParity>(a, b, c, d, e, ring, 25, 0x6ed9eba1);
    Group<ShaParity>(a, b, c, d, e, ring, 30, 0x6ed9eba1);
    Group<ShaParity>(a, b, c, d, e, ring, 35, 0x6ed9eba1);
    Group<ShaMaj>(a, b, c, d, e, ring, 40, 0x8f1bbcdc);
    Group<ShaMaj>(a, b, c, d, e, ring, 45, 0x8f1bbcdc);
    Group<ShaMaj>(a, b, c, d, e, ring, 50, 0x8f1bbcdc);
    Group<ShaMaj>(a, b, c, d, e, ring, 55, 0x8f1bbcdc);
    Group<ShaParity>(a, b, c, d, e, ring, 60, 0xca62c1d6);
    Group<ShaParity>(a, b, c, d, e, ring, 65, 0xca62c1d6);
    Group<ShaParity>(a, b, c, d, e, ring, 70, 0xca62c1d6);
    Group<ShaParity>(a, b, c, d, e, ring, 75, 0xca62c1d6);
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
