// The account preference blob kept by the authentication server: uploaded in chunks.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Net/Game/Auth/GcAccountInternal.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Auth/GcAuthRequest.h"
#include "Net/Game/Auth/GcPrefs.h"
#include "Net/Msg/GcIdentity.h"

#include <algorithm>
#include <cstring>

namespace IGcPrefs {

// Keeps the server's copy of the account preferences up to date. An upload is compared with the
// copy in the account state, stored there and queued as a request, whose send step announces the
// size and then sends the bytes in chunks. The result ends up in prefsState, which the next upload
// checks first.
enum : uint32_t {
    MSG_CHUNK = 32,
    MSG_SIZE  = 33,
};
constexpr uint32_t CHUNK_BYTES = 512;

#ifdef OV_DEV
GcTestUploadHook s_uploadHook;
#endif

// All messages share the request's sequence. A blob of 1300 bytes gives the size message, then
// chunks of 512, 512 and 276; an empty blob gives the size message alone.
void SendChunks(IGcAuth::CAuthRequest & r) {
    const uintptr_t size[] = {MSG_SIZE, r.sequence, r.sentBlob.size()};
    GcAuthSend(size, 3);
    for (size_t at = 0; at < r.sentBlob.size(); at += CHUNK_BYTES) {
        const size_t n = std::min<size_t>(CHUNK_BYTES, r.sentBlob.size() - at);
        const uintptr_t chunk[] = {MSG_CHUNK, r.sequence, n, reinterpret_cast<uintptr_t>(r.sentBlob.data() + at)};
        GcAuthSend(chunk, 4);
    }
}

} // namespace IGcPrefs

int32_t GcUploadPrefs(uint32_t size, const void * bytes) {
    ASSERT(size <= GC_PREFS_MAX_BYTES && (bytes || !size));
    LogPrintA(0, "GcUploadPrefs(%u)", size);
#ifdef OV_DEV
    if (IGcPrefs::s_uploadHook)
        IGcPrefs::s_uploadHook(size, bytes);
#endif
    IGcAccount::State & s = IGcAccount::TheState();
    if (s.prefsState == -1)
        return 0;
    const auto * p = static_cast<const uint8_t *>(bytes);
    // Comparing sizes first keeps memcmp inside both buffers. An unchanged blob returns 1 with no
    // request, so no completion is posted for it.
    if (s.prefs.size() == size && (!size || !std::memcmp(s.prefs.data(), p, size)))
        return 1;
    s.prefs.assign(p, p + size);
    auto * r = new IGcAuth::CAuthRequest(7, IGcPrefs::MSG_SIZE, GC_APP_PREFS_UPLOADED, 4);
    // The request sends its own copy, so a later upload can replace the state's blob while this
    // one waits.
    r->sentBlob = s.prefs;
    r->onSend = IGcPrefs::SendChunks;
    r->onComplete = [](IGcAuth::CAuthRequest & q) { IGcAccount::TheState().prefsState = int32_t(q.result); };
    IGcAuth::AddRequest(r);
    return 1;
}

uint32_t GcGetDistrictLanguage(int32_t territory, uint32_t language) {
    // The cast picks the unsigned overload; without it this function would call itself.
    return territory < 0 ? 0 : GcGetDistrictLanguage(uint32_t(territory), language);
}

#ifdef OV_DEV
void GcTestSetUploadHook(GcTestUploadHook hook) {
    IGcPrefs::s_uploadHook = hook;
}

void GcTestSetAccountTerritory(int32_t territory) {
    IGcAccount::TheState().accountTerritory = territory;
}
#endif
