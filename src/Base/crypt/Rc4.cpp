#include "Base/crypt/Rc4.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Eight key bytes as the word lanes of a vector, in the order `step` gives them.
template <typename Step>
__m128i KeyWords(const Step & step) {
    __m128i words = _mm_cvtsi32_si128(int(step()));
    words = _mm_insert_epi16(words, int(step()), 1);
    words = _mm_insert_epi16(words, int(step()), 2);
    words = _mm_insert_epi16(words, int(step()), 3);
    words = _mm_insert_epi16(words, int(step()), 4);
    words = _mm_insert_epi16(words, int(step()), 5);
    words = _mm_insert_epi16(words, int(step()), 6);
    return _mm_insert_epi16(words, int(step()), 7);
}
#endif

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
#if defined(__SSE2__)
    // Each key byte goes into a vector lane straight from the table, one instruction that also
    // loads, instead of a shift and an or into a general register that the steps need.
    const auto block = [&] {
        const __m128i low = KeyWords(step);
        const __m128i keys = _mm_packus_epi16(low, KeyWords(step));
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + k));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), _mm_xor_si128(bytes, keys));
        k += 16;
    };
    // Two blocks a round: about two per cent on long inputs, from less loop work between the steps.
    while (k + 32 <= length) {
        block();
        block();
    }
    if (k + 16 <= length)
        block();
#else
    for (; k + 8 <= length; k += 8) {
        uint64_t keys = 0;
        for (int b = 0; b < 8; ++b)
            keys |= uint64_t(step()) << (8 * b);
        uint64_t bytes;
        std::memcpy(&bytes, in + k, 8);
        bytes ^= keys;
        std::memcpy(out + k, &bytes, 8);
    }
#endif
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
