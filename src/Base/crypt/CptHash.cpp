#include "Base/crypt/Crypt.h"
#include "Base/rtl/EdError.h"

void CptHashBuffers(uint32_t algorithm, uint8_t * digest, size_t count, const size_t lengths[],
                    const void * const buffers[]) {
    ASSERT(digest);
    ASSERT((lengths && buffers) || !count);
    switch (algorithm) {
        case CPT_ALG_SHA1: {
            CptShaState state;
            CptShaInit(&state);
            for (size_t i = 0; i < count; ++i)
                CptShaUpdate(&state, buffers[i], lengths[i]);
            CptShaFinal(&state, digest);
            break;
        }
        case CPT_ALG_SHA256: {
            CptSha256State state;
            CptSha256Init(&state);
            for (size_t i = 0; i < count; ++i)
                CptSha256Update(&state, buffers[i], lengths[i]);
            CptSha256Final(&state, digest);
            break;
        }
        default:
            FATAL("algorithm");
    }
}

void CptHash(uint32_t algorithm, uint8_t * digest, size_t length, const void * data) {
    CptHashBuffers(algorithm, digest, 1, &length, &data);
}
