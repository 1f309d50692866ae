// Text requests: a frame asks for an encoded text and receives the decoded string as
// FR_MSG_TEXT_CHANGED; one request per frame and key, none outliving its frame.
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrText.h"
#include "Base/rtl/EdError.h"
#include "Text/TextDecode.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace IFrame {
namespace {

using CRequestKey = std::pair<FrameId, uint32_t>;

// Requests by frame and key, and the serial each was sent to the text system with; serials are
// never reused, so a late or cancelled decode cannot reach a newer request.
struct CRequests {
    std::map<CRequestKey, uintptr_t>           byKey;
    std::unordered_map<uintptr_t, CRequestKey> bySerial;
    uintptr_t                                  serial = 0;
};

CRequests & Requests() {
    static CRequests s_requests;
    return s_requests;
}

void Decoded(uintptr_t serial, const wchar_t * text) {
    CRequests & requests = Requests();
    const auto found = requests.bySerial.find(serial);
    if (found == requests.bySerial.end())
        return;
    const CRequestKey key = found->second;
    requests.bySerial.erase(found);
    requests.byKey.erase(key);
    if (FrMsgIsValidId(key.first))
        FrMsgSendInternal(FrMsgGetFrame(key.first), FR_MSG_TEXT_CHANGED, key.second,
                          reinterpret_cast<uintptr_t>(text));
}

void Cancel(std::map<CRequestKey, uintptr_t>::iterator it) {
    CRequests & requests = Requests();
    TextDecodeCancel(Decoded, it->second);
    requests.bySerial.erase(it->second);
    requests.byKey.erase(it);
}

} // namespace

void TextLeave(CFrame * frame) {
    std::map<CRequestKey, uintptr_t> & byKey = Requests().byKey;
    const FrameId id = frame->msg.id;
    for (auto it = byKey.lower_bound({id, 0}); it != byKey.end() && it->first.first == id;)
        Cancel(it++);
}

} // namespace IFrame

void FrSetText(FrameId frame, const uint16_t encoded[], uint32_t key) {
    ASSERT(encoded);
    FrMsgGetFrame(frame);
    IFrame::CRequests & requests = IFrame::Requests();
    const IFrame::CRequestKey pair{frame, key};
    if (const auto found = requests.byKey.find(pair); found != requests.byKey.end())
        IFrame::Cancel(found);
    const uintptr_t serial = ++requests.serial;
    requests.byKey.emplace(pair, serial);
    requests.bySerial.emplace(serial, pair);
    // A cached text is delivered inside this call and leaves no request behind.
    TextDecodeRequest(encoded, IFrame::Decoded, serial);
}

#ifdef OV_DEV
uint32_t FrTestPendingTexts(FrameId frame) {
    const auto & byKey = IFrame::Requests().byKey;
    if (!frame)
        return uint32_t(byKey.size());
    uint32_t count = 0;
    for (auto it = byKey.lower_bound({frame, 0}); it != byKey.end() && it->first.first == frame; ++it)
        ++count;
    return count;
}
#endif
