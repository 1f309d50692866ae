/*
 * Computes SHA-1 over data that arrives in pieces. CptShaInit loads the starting words,
 * CptShaUpdate sends full blocks through CptShaTransform and keeps the remainder in the state's
 * buffer, and CptShaFinal pads that remainder and writes the digest. The buffer's fill is not
 * stored but derived from byteCount, so the count must be right before either of the last two
 * runs.
 */
#include "Base/crypt/Sha.h"
#include "Base/crypt/ShaSteps.h"
#include "Base/rtl/EdError.h"

#include <bit>

using namespace ICpt;

namespace {

struct ShaParity {
    uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return x ^ y ^ z; }
};

// Bitwise majority: each result bit is the value that at least two of the inputs have there.
struct ShaMaj {
    uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return (x & y) | (z & (x | y)); }
};

// Message words 16-79 are expanded into a ring of 16 just before their step; a precomputed
// schedule of all 80 words runs much slower. Word t lives at t mod 16.
template <int T>
inline uint32_t ScheduleWord(uint32_t ring[16]) {
    constexpr int i = T % 16;
    // For word 16 the slots read are 13, 8, 2 and 0, the words 3, 8, 14 and 16 back; slot 0 still
    // holds the oldest and is then overwritten.
    if constexpr (T >= 16)
        ring[i] = std::rotl(ring[(i + 13) & 15] ^ ring[(i + 8) & 15] ^ ring[(i + 2) & 15] ^ ring[i], 1);
    return ring[i];
}

// Steps T to T + 4: every index is a constant.
template <class F, int T>
inline void Group(uint32_t & a, uint32_t & b, uint32_t & c, uint32_t & d, uint32_t & e, uint32_t ring[16],
                  uint32_t k) {
    // Braced initialisers run left to right, and the order matters: word T + 3 is built from word
    // T, which must already be in the ring.
    const uint32_t w[5] = {ScheduleWord<T>(ring), ScheduleWord<T + 1>(ring), ScheduleWord<T + 2>(ring),
                           ScheduleWord<T + 3>(ring), ScheduleWord<T + 4>(ring)};
    Sha1FiveSteps<F>(a, b, c, d, e, w, k);
}

} // namespace

void CptShaTransform(uint32_t h[5], const uint8_t block[CPT_SHA_BLOCK_SIZE]) {
    ASSERT(h && block);
    uint32_t ring[16];
    for (int t = 0; t < 16; ++t)
        ring[t] = LoadBe32(block + 4 * t);

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    Group<ShaCh, 0>(a, b, c, d, e, ring, SHA1_K1);
    Group<ShaCh, 5>(a, b, c, d, e, ring, SHA1_K1);
    Group<ShaCh, 10>(a, b, c, d, e, ring, SHA1_K1);
    Group<ShaCh, 15>(a, b, c, d, e, ring, SHA1_K1);
    Group<ShaParity, 20>(a, b, c, d, e, ring, 0x6ed9eba1);
    Group<ShaParity, 25>(a, b, c, d, e, ring, 0x6ed9eba1);
    Group<ShaParity, 30>(a, b, c, d, e, ring, 0x6ed9eba1);
    Group<ShaParity, 35>(a, b, c, d, e, ring, 0x6ed9eba1);
    Group<ShaMaj, 40>(a, b, c, d, e, ring, 0x8f1bbcdc);
    Group<ShaMaj, 45>(a, b, c, d, e, ring, 0x8f1bbcdc);
    Group<ShaMaj, 50>(a, b, c, d, e, ring, 0x8f1bbcdc);
    Group<ShaMaj, 55>(a, b, c, d, e, ring, 0x8f1bbcdc);
    Group<ShaParity, 60>(a, b, c, d, e, ring, 0xca62c1d6);
    Group<ShaParity, 65>(a, b, c, d, e, ring, 0xca62c1d6);
    Group<ShaParity, 70>(a, b, c, d, e, ring, 0xca62c1d6);
    Group<ShaParity, 75>(a, b, c, d, e, ring, 0xca62c1d6);
    // Adding in the words from before the block matters: the steps alone could be run backwards.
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
    // Taken before byteCount grows: after 70 bytes the buffer holds 6.
    const size_t fill = size_t(state->byteCount % CPT_SHA_BLOCK_SIZE);
    state->byteCount += length;
    ShaFeed(state->block, fill, static_cast<const uint8_t *>(data), length,
            [state](const uint8_t * block) { CptShaTransform(state->h, block); });
}

void CptShaFinal(CptShaState * state, uint8_t digest[CPT_SHA1_DIGEST_SIZE]) {
    ASSERT(state && digest);
    // The count is not reset, so another message needs CptShaInit first.
    ShaPad(state->block, size_t(state->byteCount % CPT_SHA_BLOCK_SIZE), state->byteCount * 8,
           [state](const uint8_t * block) { CptShaTransform(state->h, block); });
    // A word 0x67452301 goes out as the bytes 01 23 45 67.
    for (int i = 0; i < 5; ++i)
        StoreLe32(digest + 4 * i, state->h[i]);
}
