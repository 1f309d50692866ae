// Requests answered by the authentication server with a plain result.
#include "Net/Game/GcAuth.h"
#include "Net/Game/GcAuthInternal.h"
#include "Net/Game/GcConn.h"
#include "Net/Game/GcRequest.h"

namespace {

constexpr uint32_t MSG_REQUEST_23 = 23;

// Sends its message with the sequence alone; completes with the result alone.
struct CResultRequest : CGcRequest {
    CResultRequest(uint32_t type, uint32_t message, uint32_t completion)
        : CGcRequest(type, GC_SERVER_AUTH), message(message), completion(completion) {}
    void Send() override {
        const uintptr_t words[] = {message, sequence};
        IGcAuth::Send(words, 2);
    }
    void Complete() override {
        GcConnPost(0, completion, sizeof result, &result);
    }
    uint32_t message;
    uint32_t completion;
};

} // namespace

void GcAuthRequest23() {
    GcRequestAdd(new CResultRequest(3, MSG_REQUEST_23, GC_APP_REQUEST_23));
}
