#include "Base/crypt/Rc4.h"
#include "Base/rtl/EdError.h"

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
    auto * in = static_cast<const uint8_t *>(input);
    auto * out = static_cast<uint8_t *>(output);
    uint8_t * s = state->s;
    uint8_t i = uint8_t(state->i);
    uint8_t j = uint8_t(state->j);
    for (size_t k = 0; k < length; ++k) {
        i = uint8_t(i + 1);
        uint8_t si = s[i];
        j = uint8_t(j + si);
        uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        out[k] = in[k] ^ s[uint8_t(si + sj)];
    }
    state->i = i;
    state->j = j;
}
