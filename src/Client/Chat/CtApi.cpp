// Start and stop of the chat module, its application-message handler, and name extraction.
#include "Client/Chat/Ct.h"
#include "App/Inst.h"
#include "Base/rtl/Str.h"
#include "Client/Chat/CtInternal.h"
#include "Base/rtl/EdError.h"
#include "Engine/Events/Evt.h"
#include "Net/Game/Auth/GcAuth.h"

namespace ICtApi {

// After the friend list (priority 0), so that its changes are in the table.
constexpr int32_t kPriority = -1;

#ifdef OV_DEV
// When not empty, replaces the system's documents path in CtGetDocumentsFolder.
std::wstring s_documents;
#endif

bool IsSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

} // namespace ICtApi

using namespace ICtApi;

void CtOnServerEvent(const EvtDispatch *, const void * data) {
    const auto * header = static_cast<const EvtAppMessage *>(data);
    switch (header->messageId) {
    case GC_APP_FRIEND:
    case GC_APP_FRIEND_STATUS: CtChatEditRefreshA(); break;
    case 45:
    case 46:
    case 47:
    case 48:
    case 49:
    case 50: CtChatLogOnMessage(header); break;
    default: break;
    }
}

void CtStartup() {
    CtChatLogCreate();
    CtChatEditStartup();
    // Registered last, so both pieces are set up before the first message is handled.
    EvtRegisterHandler(EVT_APP_MESSAGE, CtOnServerEvent, kPriority);
}

void CtShutdown() {
    CtChatLogDestroy();
    CtChatEditShutdown();
    EvtUnregisterHandler(EVT_APP_MESSAGE, CtOnServerEvent);
}

// Copies word by word, holding blanks back until another word follows, so "Ann Lee [Tag]" gives
// "Ann Lee" and answers "[". A bracket inside a word does not stop it: "Ann(x)" is copied whole.
// The output is terminated after every character, so it is a valid string on each return.
wchar_t CtApiExtractName(wchar_t out[], const wchar_t text[], uint32_t size) {
    ASSERT(out && text && size);
    uint32_t used = 0;
    out[0] = 0;
    const wchar_t * at = text;
    for (;;) {
        const wchar_t * word = at;
        while (IsSpace(*word))
            ++word;
        if (!*word)
            return 0;
        if (*word == L'(' || *word == L'[')
            return *word;
        const wchar_t * end = word;
        while (*end && !IsSpace(*end))
            ++end;
        // The blanks before the word, except before the first.
        for (const wchar_t * c = used ? at : word; c < end; ++c) {
            // Keeps one place for the terminator: with size 4, "Ann Lee" leaves "Ann" and answers
            // 1.
            if (used + 1 >= size)
                return 1;
            out[used++] = *c;
            out[used] = 0;
        }
        at = end;
    }
}

void CtGetDocumentsFolder(wchar_t out[], uint32_t size) {
    ASSERT(out && size);
#ifdef OV_DEV
    if (!s_documents.empty()) {
        StrCopyW(out, s_documents.c_str(), size);
        return;
    }
#endif
    InGetDocumentsPath(out, size);
}

#ifdef OV_DEV
void CtDevSetDocumentsFolder(const wchar_t folder[]) {
    // Null clears the override, so the system path is used again.
    s_documents = folder ? folder : L"";
}
#endif
