#include "Base/crypt/Rc4.h"
#include "Base/rtl/EdError.h"

#include <cstring>
#include <utility>

void CptRc4Init(CptRc4State * state, size_t keyLength, const void * key) {
    ASSERT(state);
    ASSERT(key && keyLength);
    auto * bytes = static_cast<const uint8_t *>(key);
    for (unsigned k = 0; k < 256; ++k)
        state->s[k] = uint8_t(k);
    uint8_t j = 0;
    size_t keyIndex = 0;
    for (unsigned k = 0; k < 256; ++k) {
        j = uint8_t(j + state->s[k] + bytes[keyIndex]);
        std::swap(state->s[k], state->s[j]);
        if (++keyIndex == keyLength)
            keyIndex = 0;
    }
    state->i = 0;
    state->j = 0;
}

void CptRc4Process(CptRc4State * state, size_t length, const void * input, void * output) {
    ASSERT(state);
    ASSERT((input && output) || !length);
    if (!length)
        return;
    auto * in = static_cast<const uint8_t *>(input);
    auto * out = static_cast<uint8_t *>(output);
    uint8_t * s = state->s;
    // The next byte's S[i] is read before this byte's swap is stored, so the chain from one j to
    // the next is a single add (j runs unmasked; only its low byte indexes). Where the swap lands
    // on that entry (1 in 256) a branch, predicted not taken, takes it from the swap; a select
    // there would put a compare and a move on that chain and cost a quarter of the speed. The
    // output entry is read after the stores: reading it ahead, with its own fix-ups, was slower.
    uint32_t i = (state->i + 1) & 255, j = state->j;
    uint32_t si = s[i];
    const auto step = [&] {
        j += si;
        const uint32_t jj = j & 255;
        const uint32_t sj = s[jj];
        const uint32_t next = (i + 1) & 255;
        uint32_t nextS = s[next];
        s[i] = uint8_t(sj);
        s[jj] = uint8_t(si);
        const uint32_t key = s[(si + sj) & 255];
        if (next == jj) [[unlikely]] {
            // Keeps the compiler from turning the branch into a select.
            asm volatile("" ::: "memory");
            nextS = si;
        }
        i = next;
        si = nextS;
        return key;
    };
    size_t k = 0;
    for (; k + 8 <= length; k += 8) {
        uint64_t keys = 0;
        for (int b = 0; b < 8; ++b)
            keys |= uint64_t(step()) << (8 * b);
        uint64_t bytes;
        std::memcpy(&bytes, in + k, 8);
        bytes ^= keys;
        std::memcpy(out + k, &bytes, 8);
    }
    for (; k < length; ++k)
        out[k] = uint8_t(in[k] ^ step());
    state->i = (i - 1) & 255;
    state->j = j & 255;
}
