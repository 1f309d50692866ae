// Decode requests: the strings a text names are fetched from the cache innermost first and
// substituted step by step; the last step runs the fix-ups and hands the text to the requester.
#include "Text/TextDecode.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Text/TextCache.h"
#include "Text/TextContext.h"
#include "Text/TextDecodeState.h"
#include "Text/TextFixup.h"
#include "Text/TextParser.h"
#include "Text/TextWalk.h"

#include <memory>
#include <unordered_map>
#include <vector>

struct TextDecodeReq {
    TextDecodeProc callback = nullptr;
    uintptr_t      param = 0;
    unsigned       current = 0;  // the work buffer holding the string
    // Two buffers, because each substitution reads one and writes the other; `current` flips
    // between them.
    TextWords      work[2];
    // Deliveries still to come, plus one held by TextDecodeRequest while it sets the request up.
    uint32_t       pending = 0;
    uint32_t       language = 0;
    uint32_t       gender = 0;
    uintptr_t      key = 0;
    bool           listed = false;  // in the request table
};

struct TextDecodeState {
    // Owns the requests. The pointers in the free list, the table and the cache stay valid when
    // this vector grows, as only the owning pointers move.
    std::vector<std::unique_ptr<TextDecodeReq>>          records;
    std::vector<TextDecodeReq *>                         free;
    std::unordered_multimap<uintptr_t, TextDecodeReq *>  table;
    // Scratch shared by all requests of the thread; RequestIds empties it before anything else may
    // fill it.
    TArray<uint32_t>                                     ids;
    TArray<wchar_t>                                      rendered;
};

namespace IText {

TextDecodeState * Decode() {
    TextContext * context = TextGetContext();
    if (!context->decode)
        context->decode = new TextDecodeState;
    return context->decode;
}

// Different pairs can share a key: 0x1000 with 1 and 0x1001 with 0 both give 0x1001. Code that
// searches the table must therefore compare more than the key.
uintptr_t KeyOf(TextDecodeProc callback, uintptr_t param) {
    return reinterpret_cast<uintptr_t>(callback) ^ param;
}

void Unlist(TextDecodeState * state, TextDecodeReq * request) {
    if (!request->listed)
        return;
    auto [first, last] = state->table.equal_range(request->key);
    for (auto it = first; it != last; ++it) {
        if (it->second == request) {
            state->table.erase(it);
            break;
        }
    }
    request->listed = false;
}

// Makes the record reusable at once, so nothing may read its buffers afterwards.
void Release(TextDecodeState * state, TextDecodeReq * request) {
    request->callback = nullptr;
    request->param = 0;
    state->free.push_back(request);
}

// Registers the collected ids with the cache and empties the list.
void RequestIds(TextDecodeState * state, TextDecodeReq * request) {
    for (uint32_t id : state->ids) {
        ++request->pending;
        TextCacheRequest(request->language, id, request);
    }
    state->ids.Truncate(0);
}

// A finished text with a control character other than line feed is shown empty.
bool HasControl(const uint16_t * text) {
    for (; *text; ++text)
        if (*text < 32 && *text != L'\n')
            return true;
    return false;
}

// Settles one pending count; only the call that brings it to zero goes on to the fix-ups and the
// callback.
void Finish(TextDecodeState * state, TextDecodeReq * request) {
    ASSERT(request->pending);
    if (--request->pending)
        return;
    TextWords & from = request->work[request->current];
    TextWords & text = request->work[request->current ^ 1];
    request->current ^= 1;
    TextFixup(&text, from.Data(), request->language, request->gender);
    ASSERT(!text.Empty() && text[text.Count() - 1] == 0);
    if (HasControl(text.Data())) {
        LogPrintA(LOG_LEVEL_ERROR, "Invalid string:");
        TextDumpWords(text.Data(), text.Data() + text.Count() - 1);
        text.Truncate(0);
        text.Push(0);
    }
    // Off the table before the callback, so cancelling the same pair from inside it does not touch
    // this request. The release waits until after the callback, because the text lies in the
    // request's own buffer and a new request could otherwise reuse it.
    Unlist(state, request);
    // Null after a cancel: the request then ends without a call.
    if (TextDecodeProc callback = request->callback)
        callback(request->param, reinterpret_cast<const wchar_t *>(text.Data()));
    Release(state, request);
}

} // namespace IText

TextDecodeReq * TextDecodeRequest(const uint16_t * text, TextDecodeProc callback, uintptr_t param) {
    ASSERT(text && TextIsNumberWord(text[0]));
    TextValidateStrict(text);
    TextDecodeState * state = IText::Decode();
    TextDecodeReq * request;
    if (state->free.empty()) {
        state->records.push_back(std::make_unique<TextDecodeReq>());
        request = state->records.back().get();
    } else {
        request = state->free.back();
        state->free.pop_back();
    }
    request->callback = callback;
    request->param = param;
    request->key = IText::KeyOf(callback, param);
    request->listed = true;
    state->table.emplace(request->key, request);

    TextContext * context = TextGetContext();
    request->current = 0;
    TextWords & work = request->work[0];
    work.Truncate(0);
    work.Append(text, size_t(TextTerm(text) - text));
    // Language and gender are fixed here, so changing them later affects only new requests.
    request->language = context->language;
    request->gender = context->gender;
    // The extra count keeps deliveries during the tick below from finishing the request early.
    // With two cached strings it goes from 1 to 3, the tick brings it back to 1, and the final
    // Finish takes it to 0.
    request->pending = 1;
    TextParseCollectLeaves(work.Data(), work.end(), &state->ids);
    ASSERT(!state->ids.Empty());
    IText::RequestIds(state, request);
    // A tick of no time serves cached strings immediately and gives files that have not waited yet
    // their first poll.
    TextCacheTick(0);
    IText::Finish(state, request);
    // Finished at once: the record is already free for the next request.
    return request->pending ? request : nullptr;
}

// Replaces string `id` in the text with its record, writing into the other work buffer. Strings
// named by the new text are registered before Finish gives up this delivery's count: with one
// pending and one new id it goes 1, 2, 1, so the request stays alive.
void TextDecodeDeliver(TextDecodeReq * request, TextId id, const uint8_t * record, size_t size) {
    TextDecodeState * state = IText::Decode();
    TextWords & from = request->work[request->current];
    TextWords & to = request->work[request->current ^ 1];
    request->current ^= 1;
    TextValidateStrict(from.Data());
    // Has to be taken from the text before the substitution, and is needed to render the record.
    const uint64_t extra = TextParseFindExtra(from.Data(), from.end(), id);
    TextRenderRecord(record, size, extra, &state->rendered);
    TextParseSubstitute(from.Data(), from.end(), id, state->rendered.Data(), &to, &state->ids);
    IText::RequestIds(state, request);
    IText::Finish(state, request);
}

void TextDecodeCancel(TextDecodeProc callback, uintptr_t param) {
    TextDecodeState * state = IText::Decode();
    // Collected first, because Unlist erases from the table and would invalidate the iterator of a
    // direct walk.
    std::vector<TextDecodeReq *> found;
    auto [first, last] = state->table.equal_range(IText::KeyOf(callback, param));
    for (auto it = first; it != last; ++it)
        if (it->second->callback == callback && it->second->param == param)
            found.push_back(it->second);
    for (TextDecodeReq * request : found) {
        IText::Unlist(state, request);
        request->callback = nullptr;
        request->param = 0;
        // With deliveries still pending, the cache holds pointers to the request, so it must not
        // be reused yet. The last delivery releases it through Finish, with no callback.
        if (!request->pending)
            state->free.push_back(request);
    }
}

void TextDecodeDestroy(TextContext * context) {
    delete context->decode;
    context->decode = nullptr;
}

// Requests already running keep the language they started with.
void TextSetLanguage(uint32_t language) {
    ASSERT(language < TEXT_LANGUAGES);
    TextGetContext()->language = language;
}

uint32_t TextGetLanguage() {
    return TextGetContext()->language;
}

void TextSetPlayerGender(uint32_t gender) {
    ASSERT(gender <= 1);
    TextGetContext()->gender = gender;
}
