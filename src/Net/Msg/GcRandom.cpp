/*
 * Fills buffers with random bytes from two sources. GcRandomBytes first XORs in the system
 * generator's output, then mixes the buffer into a 20-byte pool, stirs that with clocks and
 * counters, and XORs the pool's SHA-1 back into the buffer. The pool persists between calls and is
 * touched only under s_lock.
 */
#include "Base/crypt/Crypt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeTime.h"
#include "Net/Msg/GcIdentity.h"
#include "Os/OsCritSect.h"
#include "Os/OsSystem.h"

#include <bit>

namespace IGcRandom {

constexpr size_t POOL_BYTES = 20;

// Kept for the whole run; callers come from the socket thread and the application thread.
COsCritSect s_lock;
uint32_t s_pool[5];

uint8_t * PoolBytes() {
    return reinterpret_cast<uint8_t *>(s_pool);
}

// The caller holds s_lock. The order matters: words 1 and 3 take up word 0 after each of its two
// changes, so moving a line changes the result.
void Stir() {
    const uint32_t ms = ExeTimeGetMs();
    const uint32_t fileTime = uint32_t(ExeTimeGetFileTime());
    s_pool[0] ^= ms;
    s_pool[1] ^= std::rotl(s_pool[0], 1);
    s_pool[2] ^= fileTime;
    s_pool[3] ^= std::rotl(s_pool[0], 1);
    s_pool[0] ^= ExeIoGetCounter(5);
    s_pool[1] ^= std::rotl(s_pool[0], 1);
    s_pool[2] ^= ExeIoGetCounter(4);
    s_pool[3] ^= std::rotl(s_pool[0], 1);
}

} // namespace IGcRandom

void GcRandomBytes(size_t length, void * buffer) {
    using namespace IGcRandom;
    ASSERT(buffer || !length);
    if (!length)
        return;
    auto * out = static_cast<uint8_t *>(buffer);
    // The system's generator comes first, so keys and challenges never hang on the clocks alone.
    uint8_t system[POOL_BYTES];
    for (size_t at = 0; at < length; at += POOL_BYTES) {
        const size_t take = std::min(POOL_BYTES, length - at);
        // A failure ends only this step; the pool mixing below still covers the whole buffer.
        if (!OsGenRandom(system, uint32_t(take))) {
            LogErrorOnceA(LOG_LEVEL_ERROR, __FILE_NAME__, __LINE__, "System random generator failed");
            break;
        }
        for (size_t k = 0; k < take; ++k)
            out[at + k] ^= system[k];
    }
    MemWipe(system, sizeof system);

    // At least 20 steps, so a short buffer still reaches the whole pool: 4 bytes are gone through
    // five times here, and five digest bytes fold onto each of them below.
    const size_t n = length <= POOL_BYTES ? POOL_BYTES : length;
    COsLock hold(s_lock);
    uint8_t * pool = PoolBytes();
    for (size_t k = 0; k < n; ++k)
        pool[k % POOL_BYTES] ^= out[k % length];
    Stir();
    uint8_t digest[CPT_SHA1_DIGEST_SIZE];
    CptHash(CPT_ALG_SHA1, digest, POOL_BYTES, pool);
    for (size_t k = 0; k < n; ++k)
        out[k % length] ^= digest[k % POOL_BYTES];
    // The digest goes back into the pool, so the next call starts from a changed state.
    for (size_t i = 0; i < 5; ++i) {
        uint32_t word;
        MemCopy(&word, digest + 4 * i, 4);
        s_pool[i] ^= word;
    }
    MemWipe(digest, sizeof digest);
}
