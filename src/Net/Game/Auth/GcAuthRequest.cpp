// The common form of the authentication server's requests.
#include "Net/Game/Auth/GcAuthRequest.h"

#include "Base/rtl/EdError.h"
#include "Net/Game/Auth/GcAccountInternal.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Conn/GcConn.h"

namespace IGcAuth {

// Collects a message as a row of words, sends it and posts its completion. The first word is the
// message code and the second is held free for the sequence, which Send fills in; the field
// methods append the rest. Replies pass through the optional callbacks into the zero-filled
// payload until Complete adds the result and posts it. Pointer words refer to texts and blobs the
// request owns, so it must outlive its sending.
CAuthRequest::CAuthRequest(uint32_t type, uint32_t message, uint32_t completion, uint32_t payloadBytes,
                           uint32_t flags)
    : CGcRequest(type, GC_SERVER_AUTH, flags), message(message), completion(completion),
      payload(payloadBytes), words{message, 0} {
    ASSERT(payloadBytes >= sizeof result);
}

CAuthRequest & CAuthRequest::Word(uintptr_t value) {
    words.push_back(value);
    return *this;
}

CAuthRequest & CAuthRequest::Text(const wchar_t text[]) {
    // Appending to a deque leaves its existing elements in place, so pointers taken for earlier
    // texts stay good. A vector could move short strings and break them.
    words.push_back(reinterpret_cast<uintptr_t>(texts.emplace_back(text ? text : L"").c_str()));
    return *this;
}

CAuthRequest & CAuthRequest::Bytes(const void * bytes, uint32_t size) {
    const auto * p = static_cast<const uint8_t *>(bytes);
    words.push_back(reinterpret_cast<uintptr_t>(blobs.emplace_back(p, p + size).data()));
    return *this;
}

CAuthRequest & CAuthRequest::List(const void * elements, uint32_t count, uint32_t elementSize) {
    // The count is in elements, not bytes: three 4-byte elements give the word 3 and a pointer to
    // 12 bytes.
    words.push_back(count);
    return Bytes(elements, count * elementSize);
}

void CAuthRequest::PutText(uint32_t offset, uint32_t units, const wchar_t text[]) {
    ASSERT(offset + units * sizeof(wchar_t) <= payload.size());
    IGcAccount::CopyText(reinterpret_cast<wchar_t *>(payload.data() + offset), units, text);
}

void CAuthRequest::PutBytes(uint32_t offset, const void * bytes, uint32_t size) {
    ASSERT(offset + size <= payload.size());
    std::memcpy(payload.data() + offset, bytes, size);
}

int CAuthRequest::Start() {
    if (!startsFresh)
        return CGcRequest::Start();
    GcConnConnect(0, IGcAuth::RememberedAddress());
    return 1;
}

void CAuthRequest::Send() {
    // A send step replaces the collected fields altogether and has to put in the sequence itself.
    if (onSend) {
        onSend(*this);
        return;
    }
    words[1] = sequence;
    GcAuthSend(words.data(), uint32_t(words.size()));
}

void CAuthRequest::Complete() {
    // The result goes in first and the post comes last, so onComplete can read the finished
    // payload and still change what is posted.
    std::memcpy(payload.data(), &result, sizeof result);
    if (onComplete)
        onComplete(*this);
    GcConnPost(0, completion, uint32_t(payload.size()), payload.data());
}

void CAuthRequest::OnText(const wchar_t text[]) {
    if (onText)
        onText(*this, text);
}

void CAuthRequest::OnAddress(const uint8_t address[24], int32_t territory) {
    if (onAddress)
        onAddress(*this, address, territory);
}

int CAuthRequest::OnReply(uint32_t code, const void * record) {
    return onReply ? onReply(*this, code, record) : CGcRequest::OnReply(code, record);
}

void AddRequest(CAuthRequest * request) {
    GcRequestAdd(request);
}

} // namespace IGcAuth
