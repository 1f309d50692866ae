// Messages from the authentication server.
#include "Base/rtl/Log.h"
#include "Net/Game/GcAuthInternal.h"
#include "Net/Game/GcProtocol.h"
#include "Net/Game/GcRequest.h"

namespace {

// Only these two codes have a case of their own besides 0; other codes reach the log line.
enum : uint32_t {
    MSG_HELLO  = 1,
    MSG_RESULT = 3,
};

// Laid over the raw record, so order and width of the fields must match it. OnHello gets only
// challenge and value.
struct HelloRecord {
    uint32_t code;
    uint32_t challenge;
    uint32_t value;
    uint32_t reserved[2];
};

struct ResultRecord {
    uint32_t code;
    uint32_t sequence;
    uint32_t result;
};

} // namespace

int GcAuthOnMessage(const void * record, void * user) {
    const uint32_t code = *static_cast<const uint32_t *>(record);
    switch (code) {
    case 0:
        return 1;
    case MSG_HELLO: {
        const auto * hello = static_cast<const HelloRecord *>(record);
        IGcAuth::OnHello(static_cast<IGcAuth::Record *>(user), hello->challenge, hello->value);
        return 1;
    }
    case MSG_RESULT: {
        const auto * reply = static_cast<const ResultRecord *>(record);
        // The sequence ties the result to the request that sent it; when no sent request has that
        // number, the result is dropped.
        if (CGcRequest * r = GcFindSentRequest(reply->sequence))
            r->Answer(reply->result);
        return 1;
    }
    default:
        LogPrintA(0, "Auth message %u not handled", code);
        return 1;
    }
}
