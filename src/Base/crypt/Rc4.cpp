#include "Base/crypt/Rc4.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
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

namespace {

// The output function in its plain order, as portable implementations have it, over a table of
// `Entry`. The only chain from one byte to the next is j's add: j runs unmasked and only its low
// byte indexes. Where indices meet, the processor's store forwarding hands over the swapped entries.
template <typename Entry>
void Crypt(Entry * s, uint32_t & i, uint32_t & j, size_t length, const uint8_t * in, uint8_t * out) {
    const auto step = [&] {
        i = (i + 1) & 255;
        const uint32_t si = s[i];
        j += si;
        const uint32_t jj = j & 255;
        const uint32_t sj = s[jj];
        s[i] = Entry(sj);
        s[jj] = Entry(si);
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
    j &= 255;
}

// Below this many bytes widening the table costs more than it saves.
constexpr size_t WIDE_FROM = 256;

} // namespace

void CptRc4Process(CptRc4State * state, size_t length, const void * input, void * output) {
    ASSERT(state);
    ASSERT((input && output) || !length);
    if (!length)
        return;
    auto * in = static_cast<const uint8_t *>(input);
    auto * out = static_cast<uint8_t *>(output);
    uint32_t i = state->i, j = state->j;
    if (length < WIDE_FROM) {
        Crypt(state->s, i, j, length, in, out);
    } else {
        // Word entries, as portable implementations keep them on this kind of processor: with
        // byte entries each byte costs about a third more.
        uint32_t wide[256];
        std::copy(state->s, state->s + 256, wide);
        Crypt(wide, i, j, length, in, out);
        std::copy(wide, wide + 256, state->s);
    }
    state->i = i;
    state->j = j;
}
