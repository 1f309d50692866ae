/*
 * Computes SHA-256 over data that arrives in pieces, with CptSha256Init, any number of
 * CptSha256Update calls and CptSha256Final in that order. Update and Final leave the block
 * handling to ShaFeed and ShaPad, which call back into CptSha256Transform for each complete block.
 * The state carries the chaining words, the message length in bits and the number of bytes waiting
 * in the buffer between calls.
 */
#include "Base/crypt/Sha.h"
#include "Base/crypt/ShaSteps.h"
#include "Base/rtl/EdError.h"

#include <bit>

using namespace ICpt;

namespace {

// Entry t belongs to step t, so the order of the table is part of the result.
constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t INIT[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// Message words 16-63 are expanded into a ring of 16 just before their step; a precomputed
// schedule of all 64 words runs slower. Word t lives at t mod 16.
template <int T>
inline uint32_t ScheduleWord(uint32_t ring[16]) {
    constexpr int i = T % 16;
    if constexpr (T >= 16) {
        // Word 16 is made from slots 1, 14, 9 and 0, the words 15, 2, 7 and 16 back; slot 0 holds
        // the oldest until the sum replaces it.
        uint32_t w15 = ring[(i + 1) & 15], w2 = ring[(i + 14) & 15];
        uint32_t s0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
        uint32_t s1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
        ring[i] += s0 + ring[(i + 9) & 15] + s1;
    }
    return ring[i];
}

// One step with the variables renamed instead of moved: d and h receive the new values.
// Inlined everywhere: the compiler gives up on the later steps otherwise.
[[gnu::always_inline]] inline void Step(uint32_t a, uint32_t b, uint32_t c, uint32_t & d, uint32_t e,
                                        uint32_t f, uint32_t g, uint32_t & h, uint32_t kw) {
    uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ShaCh()(e, f, g) + kw;
    // The last term is the bitwise majority of a, b and c: where a and b agree it gives b, and
    // where they differ it gives c, which then decides.
    uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + (((a ^ b) & (b ^ c)) ^ b);
    d += t1;
    h = t1 + t2;
}

// Steps T to T + 7: every index is a constant.
template <int T>
inline void EightSteps(uint32_t v[8], uint32_t ring[16]) {
    uint32_t &a = v[0], &b = v[1], &c = v[2], &d = v[3], &e = v[4], &f = v[5], &g = v[6], &h = v[7];
    // The h just written plays a in the next step, so each call shifts the arguments by one place,
    // and after eight calls the names fit their roles again. The calls must stay in sequence, as
    // word T + 2 is built from word T.
    Step(a, b, c, d, e, f, g, h, K[T] + ScheduleWord<T>(ring));
    Step(h, a, b, c, d, e, f, g, K[T + 1] + ScheduleWord<T + 1>(ring));
    Step(g, h, a, b, c, d, e, f, K[T + 2] + ScheduleWord<T + 2>(ring));
    Step(f, g, h, a, b, c, d, e, K[T + 3] + ScheduleWord<T + 3>(ring));
    Step(e, f, g, h, a, b, c, d, K[T + 4] + ScheduleWord<T + 4>(ring));
    Step(d, e, f, g, h, a, b, c, K[T + 5] + ScheduleWord<T + 5>(ring));
    Step(c, d, e, f, g, h, a, b, K[T + 6] + ScheduleWord<T + 6>(ring));
    Step(b, c, d, e, f, g, h, a, K[T + 7] + ScheduleWord<T + 7>(ring));
}

} // namespace

void CptSha256Transform(uint32_t h[8], const uint8_t block[CPT_SHA_BLOCK_SIZE]) {
    ASSERT(h && block);
    uint32_t ring[16];
    for (int t = 0; t < 16; ++t)
        ring[t] = LoadBe32(block + 4 * t);

    uint32_t v[8] = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]};
    EightSteps<0>(v, ring);
    EightSteps<8>(v, ring);
    EightSteps<16>(v, ring);
    EightSteps<24>(v, ring);
    EightSteps<32>(v, ring);
    EightSteps<40>(v, ring);
    EightSteps<48>(v, ring);
    EightSteps<56>(v, ring);
    // The chaining words stayed untouched during the steps because those worked on the copy in v.
    for (int i = 0; i < 8; ++i)
        h[i] += v[i];
}

void CptSha256Init(CptSha256State * state) {
    ASSERT(state);
    for (int i = 0; i < 8; ++i)
        state->h[i] = INIT[i];
    state->bitCount = 0;
    state->fill = 0;
}

void CptSha256Update(CptSha256State * state, const void * data, size_t length) {
    ASSERT(state);
    ASSERT(data || !length);
    if (!length)
        return;
    state->bitCount += uint64_t(length) * 8;
    // With 60 bytes waiting and 10 arriving, 4 complete the block and the other 6 become the new
    // fill, which stays below 64.
    state->fill = uint32_t(ShaFeed(state->block, state->fill, static_cast<const uint8_t *>(data), length,
                                   [state](const uint8_t * block) { CptSha256Transform(state->h, block); }));
}

void CptSha256Final(CptSha256State * state, uint8_t digest[CPT_SHA256_DIGEST_SIZE]) {
    ASSERT(state && digest);
    // A fill of 55 still leaves room for the marker and the length in one block; a fill of 56
    // takes a second block.
    ShaPad(state->block, state->fill, state->bitCount,
           [state](const uint8_t * block) { CptSha256Transform(state->h, block); });
    // Only the fill is reset. The chaining words and bitCount keep their old values, so another
    // message needs CptSha256Init.
    state->fill = 0;
    for (int i = 0; i < 8; ++i)
        StoreBe32(digest + 4 * i, state->h[i]);
}
