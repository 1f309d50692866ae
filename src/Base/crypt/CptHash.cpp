/*
 * Computes a digest over a list of buffers by passing them in order through one hash state: init,
 * one update per buffer, then final. The algorithm number selects the three functions, from which
 * the template deduces its state type.
 */
#include "Base/crypt/Crypt.h"
#include "Base/rtl/EdError.h"

namespace {

template <class State>
void Digest(void (*init)(State *), void (*update)(State *, const void *, size_t), void (*final)(State *, uint8_t *),
            uint8_t * digest, size_t count, const size_t lengths[], const void * const buffers[]) {
    State state;
    init(&state);
    // With count 0 no update runs, and the result is the digest of the empty message.
    for (size_t i = 0; i < count; ++i)
        update(&state, buffers[i], lengths[i]);
    final(&state, digest);
}

} // namespace

void CptHashBuffers(uint32_t algorithm, uint8_t * digest, size_t count, const size_t lengths[],
                    const void * const buffers[]) {
    ASSERT(digest);
    ASSERT((lengths && buffers) || !count);
    switch (algorithm) {
        case CPT_ALG_SHA1:
            Digest(CptShaInit, CptShaUpdate, CptShaFinal, digest, count, lengths, buffers);
            break;
        case CPT_ALG_SHA256:
            Digest(CptSha256Init, CptSha256Update, CptSha256Final, digest, count, lengths, buffers);
            break;
        // CPT_ALG_RC4 also ends here, being a key algorithm without a digest.
        default:
            FATAL("algorithm");
    }
}

void CptHash(uint32_t algorithm, uint8_t * digest, size_t length, const void * data) {
    // The two parameters serve as arrays of one element.
    CptHashBuffers(algorithm, digest, 1, &length, &data);
}
