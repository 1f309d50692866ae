// The common form of the authentication server's requests: the message's fields after the
// sequence, collected at creation (texts and bytes copied), and the completion payload.
#pragma once
#include "Net/Game/Conn/GcRequest.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace IGcAuth {

struct CAuthRequest : CGcRequest {
    CAuthRequest(uint32_t type, uint32_t message, uint32_t completion, uint32_t payloadBytes, uint32_t flags = 0);

    // Fields of the message in order: a word, a text (the caller checked it fits), bytes, a
    // counted list of 1, 2 or 4-byte elements.
    CAuthRequest & Word(uintptr_t value);
    CAuthRequest & Text(const wchar_t text[]);
    CAuthRequest & Bytes(const void * bytes, uint32_t size);
    CAuthRequest & List(const void * elements, uint32_t count, uint32_t elementSize);

    // The completion payload after the result word.
    template <class T> T * Payload(uint32_t offset = 4) {
        return reinterpret_cast<T *>(payload.data() + offset);
    }
    void PutText(uint32_t offset, uint32_t units, const wchar_t text[]);
    void PutBytes(uint32_t offset, const void * bytes, uint32_t size);

    int  Start() override;
    void Send() override;
    void Complete() override;
    void OnText(const wchar_t text[]) override;
    void OnAddress(const uint8_t address[24], int32_t territory) override;
    int  OnReply(uint32_t code, const void * record) override;

    uint32_t message;
    uint32_t completion;
    std::vector<uint8_t> payload;
    // Optional steps of the kinds that need more than the defaults.
    std::function<void(CAuthRequest &)> onSend;                              // null: the fields
    std::function<void(CAuthRequest &)> onComplete;                          // before posting
    std::function<void(CAuthRequest &, const wchar_t *)> onText;
    std::function<void(CAuthRequest &, const uint8_t *, int32_t)> onAddress;
    std::function<int(CAuthRequest &, uint32_t, const void *)> onReply;     // null: the base
    bool startsFresh = false;  // connects in generation 0
    std::vector<uint8_t> sentBlob;  // bytes the send steps keep (preference uploads)

private:
    std::vector<uintptr_t> words;
    std::deque<std::wstring> texts;
    std::deque<std::vector<uint8_t>> blobs;
};

// Queues and runs it.
void AddRequest(CAuthRequest * request);

} // namespace IGcAuth
