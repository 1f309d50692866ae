// Requests the authentication server answers with a plain result (message 3).
#include "Net/Game/GcAuth.h"
#include "Net/Game/GcAuthInternal.h"
#include "Net/Game/GcConn.h"
#include "Net/Game/GcRequest.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

enum : uint32_t {
    MSG_REQUEST_23   = 23,
    MSG_EMAIL        = 24,
    MSG_STORE_SELECT = 29,
    MSG_STORE_CLOSE  = 45,
    MSG_REQUEST_50   = 50,
};

// Both sizes count the terminator, so an e-mail has at most 63 units and the text of request 50 at
// most 9.
constexpr uint32_t EMAIL_UNITS = 64;
constexpr uint32_t TEXT_50_UNITS = 10;

// Sends {sequence[, value][, text]}; completes with the result[, the text in textUnits units].
struct CResultRequest : CGcRequest {
    CResultRequest(uint32_t type, uint32_t message, uint32_t completion)
        : CGcRequest(type, GC_SERVER_AUTH), message(message), completion(completion) {}
    void Send() override {
        // The message code and the sequence come first; the sequence is what the result is later
        // matched by, so it must be set before Send runs.
        std::vector<uintptr_t> words = {message, sequence};
        if (hasValue)
            words.push_back(value);
        // The text goes in as a pointer to this request's own string, which must stay unchanged
        // until the send call is over.
        if (hasText)
            words.push_back(reinterpret_cast<uintptr_t>(text.c_str()));
        IGcAuth::Send(words.data(), uint32_t(words.size()));
    }
    void Complete() override {
        // With 2-byte units the e-mail request gives 4 + 64 * 2 = 132 bytes; with textUnits 0 just
        // the 4 of the result remain. The vector starts zeroed, which supplies the terminator and
        // the padding behind the text.
        std::vector<uint8_t> payload(sizeof result + textUnits * sizeof(wchar_t));
        std::memcpy(payload.data(), &result, sizeof result);
        // Copies without the terminator. The text must not be longer than textUnits, or the copy
        // would run past the payload.
        if (textUnits)
            std::memcpy(payload.data() + sizeof result, text.c_str(), text.size() * sizeof(wchar_t));
        GcConnPost(0, completion, uint32_t(payload.size()), payload.data());
    }
    uint32_t     message;
    uint32_t     completion;
    bool         hasValue = false;
    uint32_t     value = 0;
    bool         hasText = false;
    std::wstring text;
    uint32_t     textUnits = 0;
};

// Text headed for a field of `units` UTF-16 units keeps room for its terminator.
bool Fits(const wchar_t text[], uint32_t units) {
    // Null is refused too. For 10 units a text of 9 passes and one of 10 does not.
    return text && std::wcslen(text) < units;
}

// A request sending one text; false, and nothing queued, when the text does not fit.
bool AddTextRequest(uint32_t type, uint32_t message, uint32_t completion, const wchar_t text[], uint32_t units,
                    uint32_t payloadUnits) {
    // Checked before the request is created, so a refusal leaves nothing to free.
    if (!Fits(text, units))
        return false;
    auto * r = new CResultRequest(type, message, completion);
    r->hasText = true;
    r->text = text;
    r->textUnits = payloadUnits;
    GcRequestAdd(r);
    return true;
}

} // namespace

void GcAuthRequest23() {
    GcRequestAdd(new CResultRequest(3, MSG_REQUEST_23, GC_APP_REQUEST_23));
}

bool GcSendEmailRequest(const wchar_t email[]) {
    return AddTextRequest(4, MSG_EMAIL, GC_APP_EMAIL_REQUEST, email, EMAIL_UNITS, EMAIL_UNITS);
}

void GcStoreSendSelection(uint32_t value) {
    auto * r = new CResultRequest(28, MSG_STORE_SELECT, GC_APP_STORE_SELECTION);
    // The flag, not the value, decides whether the word is sent, so a selection of 0 still goes
    // out.
    r->hasValue = true;
    r->value = value;
    GcRequestAdd(r);
}

void GcStoreClose() {
    GcRequestAdd(new CResultRequest(36, MSG_STORE_CLOSE, GC_APP_STORE_CLOSED));
}

bool GcAuthRequest50(const wchar_t text[]) {
    // The 0 keeps the text out of the completion, which then holds the result alone.
    return AddTextRequest(38, MSG_REQUEST_50, GC_APP_REQUEST_50, text, TEXT_50_UNITS, 0);
}
