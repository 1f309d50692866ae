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
    // The plain order of the output function, as portable implementations have it. The only chain
    // from one byte to the next is j's add: j runs unmasked and only its low byte indexes. Where
    // indices meet, the processor's store forwarding hands over the swapped entries; no fix-ups of
    // ours sit on the chain, and no branch whose form depends on the compiler's choice.
    uint32_t i = state->i, j = state->j;
    const auto step = [&] {
        i = (i + 1) & 255;
        const uint32_t si = s[i];
        j += si;
        const uint32_t jj = j & 255;
        const uint32_t sj = s[jj];
        s[i] = uint8_t(sj);
        s[jj] = uint8_t(si);
        return uint32_t(s[(si + sj) & 255]);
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
    state->i = i;
    state->j = j & 255;
}
