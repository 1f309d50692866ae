// Text services: start-up, the game's document and context, focus, posting and the pump.
#include "Os/Win32/OsWin32Tsf.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/OsInput.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32TsfElements.h"
#include "Os/Win32/OsWin32TsfSinks.h"
#include "Os/Win32/OsWin32TsfStore.h"

namespace IIme {
namespace {

// The one state that the functions here share. TsfInitialize and TsfAttachWindow fill it, and
// TsfShutdown resets it.
Tsf s_tsf;
// Activation flag: only text services that let the program draw their UI elements.
constexpr DWORD TMAE_UI_ELEMENTS_ONLY = 0x4;

// Failures of the framework are traced; this build's trace writes nothing.
void Trace(const char *, HRESULT) {}

// The caller owns the reference it gets.
template <class T>
HRESULT Create(REFCLSID clsid, REFIID iid, T ** out) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void **>(out));
}

// Clears the output first, so callers can hand it to TsfRelease whatever happened. A null object
// gives E_POINTER rather than a crash.
template <class T>
HRESULT Query(IUnknown * object, REFIID iid, T ** out) {
    *out = nullptr;
    return object ? object->QueryInterface(iid, reinterpret_cast<void **>(out)) : E_POINTER;
}

// Connects a sink to an object's event source. On failure the cookie becomes TF_INVALID_COOKIE,
// which tells UnadviseOn that there is nothing to disconnect.
HRESULT AdviseOn(IUnknown * object, REFIID iid, IUnknown * sink, DWORD * cookie) {
    ITfSource * source = nullptr;
    HRESULT result = Query(object, IID_ITfSource, &source);
    if (SUCCEEDED(result))
        result = source->AdviseSink(iid, sink, cookie);
    TsfRelease(source);
    if (FAILED(result))
        *cookie = TF_INVALID_COOKIE;
    return result;
}

// The cookie is invalid afterwards, so a second call does nothing.
void UnadviseOn(IUnknown * object, DWORD & cookie) {
    ITfSource * source = nullptr;
    if (cookie != TF_INVALID_COOKIE && SUCCEEDED(Query(object, IID_ITfSource, &source)))
        source->UnadviseSink(cookie);
    TsfRelease(source);
    cookie = TF_INVALID_COOKIE;
}

// Typing is kept from the game by focusing an empty document, which has no context to receive
// text.
void Focus(bool game) {
    if (s_tsf.threadMgr)
        s_tsf.threadMgr->SetFocus(game ? s_tsf.gameDocument : s_tsf.emptyDocument);
}

// Finds the candidate list now on show, by the id the UI sink recorded. Null means that none is
// shown or that it does not offer this interface. The caller must release the result.
ICandidateListUIElementBehavior * ShownCandidates() {
    if (!s_tsf.uiSink || !s_tsf.uiSink->CandidateShown())
        return nullptr;
    ITfUIElementMgr * manager = nullptr;
    ITfUIElement * element = nullptr;
    ICandidateListUIElementBehavior * behaviour = nullptr;
    if (SUCCEEDED(Query(s_tsf.threadMgr, IID_ITfUIElementMgr, &manager)) &&
        SUCCEEDED(manager->GetUIElement(s_tsf.uiSink->CandidateId(), &element)))
        Query(element, IID_CandidateListUIElementBehavior, &behaviour);
    TsfRelease(element);
    TsfRelease(manager);
    return behaviour;
}

} // namespace

ULONG CTsfObject::Unref() {
    // The count is kept in a local because m_refs is gone once the object deletes itself.
    const LONG refs = InterlockedDecrement(&m_refs);
    if (!refs)
        delete this;
    return ULONG(refs);
}

Tsf & TsfState() {
    return s_tsf;
}

// First of the two start-up steps. Failing to get the thread, category, message pump, display
// attribute or profile object, or the empty document, undoes everything through TsfShutdown, which
// copes with a half-filled state. The keystroke manager, the game's document and the sinks may
// fail, and start-up goes on without them.
bool TsfInitialize() {
    Tsf & tsf = s_tsf;
    const HRESULT com = CoInitialize(nullptr);
    // Remembered so that TsfShutdown calls CoUninitialize only to balance a successful start. A
    // failure here does not stop the start-up by itself.
    tsf.comStarted = SUCCEEDED(com);
    tsf.suspended = false;
    HRESULT result = Create(CLSID_TF_ThreadMgr, IID_ITfThreadMgr, &tsf.threadMgr);
    if (FAILED(result)) {
        Trace("Creating CLSID_TF_ThreadMgr failed (%d)", result);
        TsfShutdown();
        return false;
    }
    result = Create(CLSID_TF_CategoryMgr, IID_ITfCategoryMgr, &tsf.categoryMgr);
    if (FAILED(result)) {
        Trace("Creating CLSID_TF_CategoryMgr failed (%d)", result);
        TsfShutdown();
        return false;
    }
    result = Query(tsf.threadMgr, IID_ITfKeystrokeMgr, &tsf.keystrokeMgr);
    if (FAILED(result))
        Trace("Creating KeyMgr failed (%d)", result);
    result = Query(tsf.threadMgr, IID_ITfMessagePump, &tsf.messagePump);
    if (FAILED(result)) {
        Trace("Creating MsgPump failed (%d)", result);
        TsfShutdown();
        return false;
    }
    result = Create(CLSID_TF_DisplayAttributeMgr, IID_ITfDisplayAttributeMgr, &tsf.displayAttrMgr);
    if (FAILED(result)) {
        Trace("Create Display AttrMgr failed (%d)", result);
        TsfShutdown();
        return false;
    }
    result = tsf.threadMgr->CreateDocumentMgr(&tsf.emptyDocument);
    if (FAILED(result)) {
        Trace("Create Empty DocumentMgr failed (%d)", result);
        TsfShutdown();
        return false;
    }
    result = tsf.threadMgr->CreateDocumentMgr(&tsf.gameDocument);
    if (FAILED(result)) {
        Trace("Create DocumentMgr failed (%d)", result);
        // TsfAttachWindow tests this pointer and makes no context without a document.
        tsf.gameDocument = nullptr;
    }
    tsf.uiSink = new CTsfUiSink;
    result = AdviseOn(tsf.threadMgr, IID_ITfUIElementSink, static_cast<ITfUIElementSink *>(tsf.uiSink),
                      &tsf.uiSink->cookie);
    if (FAILED(result))
        Trace("UIElementSink failed (%d)", result);
    result = Create(CLSID_TF_InputProcessorProfiles, IID_ITfInputProcessorProfiles, &tsf.profiles);
    if (FAILED(result)) {
        Trace("Create CLSID_TF_InputProcessorProfiles failed (%d)", result);
        TsfShutdown();
        return false;
    }
    tsf.profileSink = new CTsfProfileSink;
    result = AdviseOn(tsf.threadMgr, IID_ITfInputProcessorProfileActivationSink,
                      static_cast<ITfInputProcessorProfileActivationSink *>(tsf.profileSink), &tsf.profileSink->cookie);
    if (FAILED(result))
        Trace("Create ITfInputProcessorProfileActivationSink Advise failed (%d)", result);
    return true;
}

// Second start-up step, to be called after TsfInitialize has succeeded, since it uses the managers
// made there. An early return leaves the store null, and the text functions below then do nothing.
void TsfAttachWindow(HWND window) {
    Tsf & tsf = s_tsf;
    HRESULT result = Query(tsf.threadMgr, IID_ITfThreadMgrEx, &tsf.threadMgrEx);
    if (FAILED(result)) {
        Trace("Creating ThreadMgrEx failed (%d)", result);
        return;
    }
    // Activation yields the client id that CreateContext needs, so it comes first.
    result = tsf.threadMgrEx->ActivateEx(&tsf.clientId, TMAE_UI_ELEMENTS_ONLY);
    if (FAILED(result)) {
        Trace("Activate ThreadMgr failed (%d)", result);
        return;
    }
    tsf.language = State().language;
    // The low word of a keyboard layout handle is its language: 0x04110411 gives 0x0411.
    tsf.languageId = uint16_t(uintptr_t(State().layout) & 0xFFFF);
    // The store must exist before CreateContext, which connects the new context to it.
    tsf.store = new CoTextStoreACP(window);
    TfGuidAtom atom = 0;
    if (SUCCEEDED(tsf.categoryMgr->RegisterGUID(GUID_NULL, &atom)))
        tsf.store->SetModeBiasAtom(int32_t(atom));
    if (tsf.gameDocument) {
        result = tsf.gameDocument->CreateContext(tsf.clientId, 0, static_cast<ITextStoreACP *>(tsf.store),
                                                 &tsf.context, &tsf.editCookie);
        if (FAILED(result)) {
            Trace("CreateContext failed (%d)", result);
            // A null context skips the edit sink's connection below.
            tsf.context = nullptr;
        } else if (FAILED(result = tsf.gameDocument->Push(tsf.context))) {
            Trace("Push context failed (%d)", result);
        }
    }
    // Made even without a context; TsfShutdown tests this pointer before it disconnects and
    // releases.
    tsf.editSink = new CTsfEditSink;
    if (tsf.context) {
        result = AdviseOn(tsf.context, IID_ITfTextEditSink, static_cast<ITfTextEditSink *>(tsf.editSink),
                          &tsf.editCookieSink);
        if (FAILED(result))
            Trace("Create TextEditNotifySink Advise failed (%d)", result);
    }
    tsf.compartments = new CTsfCompartmentSink;
    tsf.compartments->Advise(tsf.threadMgr, TSF_COMPARTMENT_OPENCLOSE);
    tsf.compartments->Advise(tsf.threadMgr, TSF_COMPARTMENT_CONVERSION);
}

// Gives the game's document the focus and opens the way for TsfPostWhole, which drops messages
// while enabled is false.
void TsfEnable() {
    Focus(true);
    s_tsf.enabled = true;
    TsfPostStatus(s_tsf.languageId);
}

void TsfDisable() {
    Focus(false);
    s_tsf.enabled = false;
}

// Puts the focus back on the document that matches the last TsfEnable or TsfDisable.
void TsfOnSetFocus() {
    Focus(s_tsf.enabled);
}

// Takes down whatever start-up managed to make, so it also serves after a partial failure. Sinks
// are disconnected while the object they listen to is still held, which is why the thread manager
// is released near the end.
void TsfShutdown() {
    Tsf & tsf = s_tsf;
    // Set first so that callbacks during the teardown post nothing more: TsfPost frees its block
    // and TsfPostWhole returns.
    tsf.suspended = true;
    if (tsf.editSink) {
        UnadviseOn(tsf.context, tsf.editCookieSink);
        TsfRelease(tsf.editSink);
    }
    TsfRelease(tsf.context);
    TsfRelease(tsf.store);
    TsfRelease(tsf.displayAttrMgr);
    TsfRelease(tsf.emptyDocument);
    // Contexts are popped off the document's stack before the document is released.
    if (tsf.gameDocument)
        tsf.gameDocument->Pop(TF_POPF_ALL);
    TsfRelease(tsf.gameDocument);
    TsfRelease(tsf.messagePump);
    TsfRelease(tsf.keystrokeMgr);
    TsfRelease(tsf.categoryMgr);
    if (tsf.uiSink) {
        UnadviseOn(tsf.threadMgr, tsf.uiSink->cookie);
        TsfRelease(tsf.uiSink);
    }
    if (tsf.profileSink) {
        UnadviseOn(tsf.threadMgr, tsf.profileSink->cookie);
        TsfRelease(tsf.profileSink);
    }
    if (tsf.compartments) {
        tsf.compartments->UnadviseAll();
        TsfRelease(tsf.compartments);
    }
    TsfRelease(tsf.profiles);
    // Deactivates after the sinks are gone but while the thread manager is still held.
    if (tsf.threadMgrEx || tsf.clientId) {
        if (tsf.threadMgr)
            tsf.threadMgr->Deactivate();
    }
    TsfRelease(tsf.threadMgrEx);
    TsfRelease(tsf.threadMgr);
    // COM must outlive the interfaces, so this follows the last release.
    if (tsf.comStarted)
        CoUninitialize();
    // Returns the state to its defaults, so a later TsfInitialize starts afresh.
    tsf = {};
}

void TsfSetText(const wchar_t text[], uint32_t count) {
    if (s_tsf.store)
        s_tsf.store->SetEditText(text, count);
}

void TsfSetSelection(uint32_t caret, uint32_t start, uint32_t end) {
    if (s_tsf.store)
        s_tsf.store->SetEditSelection(caret, start, end);
}

void TsfSetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (s_tsf.store)
        s_tsf.store->SetTextRect({left, top, right, bottom});
}

// The system draws the text service windows unless the game is full screen. A change of mode ends
// the composition in progress; a call that changes nothing leaves it alone.
void TsfSetOwnDrawnUi(bool fullScreen) {
    if (s_tsf.systemDrawsUi == !fullScreen)
        return;
    s_tsf.systemDrawsUi = !fullScreen;
    TsfEndComposition();
}

void TsfEndComposition() {
    ITfContextOwnerCompositionServices * services = nullptr;
    // Without a context Query fails and nothing happens. The null argument ends all compositions
    // in the context, not a particular one.
    if (SUCCEEDED(Query(s_tsf.context, IID_ITfContextOwnerCompositionServices, &services)))
        services->TerminateComposition(nullptr);
    TsfRelease(services);
}

// Aborts the list on show, if there is one, without choosing a candidate.
void TsfCloseCandidate() {
    ICandidateListUIElementBehavior * behaviour = ShownCandidates();
    if (behaviour)
        behaviour->Abort();
    TsfRelease(behaviour);
}

// Moves the selection to the given index but does not finalize it.
void TsfSelectCandidate(uint32_t value) {
    ICandidateListUIElementBehavior * behaviour = ShownCandidates();
    if (behaviour)
        behaviour->SetSelection(value);
    TsfRelease(behaviour);
}

// The message stays in the queue for TsfGetMessage. The framework's pump is used when there is
// one, so that text services see the traffic; otherwise the plain Windows call does the work.
bool TsfPeekMessage(MSG * msg) {
    BOOL got = FALSE;
    if (!s_tsf.messagePump)
        return PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE) != 0;
    return SUCCEEDED(s_tsf.messagePump->PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE, &got)) && got;
}

// False means an error. WM_QUIT still returns true, so the caller has to look for it in msg. When
// eaten is set, a text service has used the key.
bool TsfGetMessage(MSG * msg, bool * eaten) {
    *eaten = false;
    BOOL got = FALSE;
    if (!s_tsf.messagePump)
        return GetMessageW(msg, nullptr, 0, 0) >= 0;
    if (FAILED(s_tsf.messagePump->GetMessageW(msg, nullptr, 0, 0, &got)) || got == -1)
        return false;
    if (s_tsf.keystrokeMgr && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
        BOOL wanted = FALSE;
        const bool down = msg->message == WM_KEYDOWN;
        // The test asks whether a text service wants the key; the key is delivered to it only
        // after a yes. It may still decline, so eaten follows the second answer.
        const HRESULT test = down ? s_tsf.keystrokeMgr->TestKeyDown(msg->wParam, msg->lParam, &wanted)
                                  : s_tsf.keystrokeMgr->TestKeyUp(msg->wParam, msg->lParam, &wanted);
        if (SUCCEEDED(test) && wanted) {
            BOOL taken = FALSE;
            const HRESULT key = down ? s_tsf.keystrokeMgr->KeyDown(msg->wParam, msg->lParam, &taken)
                                     : s_tsf.keystrokeMgr->KeyUp(msg->wParam, msg->lParam, &taken);
            *eaten = SUCCEEDED(key) && taken;
        }
    }
    return true;
}

// Takes ownership of block: it is freed here while suspended, and otherwise travels with the
// event.
void TsfPost(uint32_t message, void * block) {
    if (s_tsf.suspended) {
        FREE(block);
        return;
    }
    const OsInputEvent record{State().window, message, 0, 0, block};
    OsInputPostEvent(&record);
}

// Builds a message block and posts it, but only while text input is enabled, a condition TsfPost
// itself does not check. Fields not set here stay zero.
void TsfPostWhole(uint32_t kind, int32_t x, uint32_t value, uint32_t flags) {
    if (s_tsf.suspended || !s_tsf.enabled)
        return;
    auto * msg = static_cast<OsInputMsg *>(ALLOC(sizeof(OsInputMsg), MEM_FLAG_ZERO));
    msg->kind = kind;
    msg->x = x;
    msg->value = value;
    msg->flags = flags;
    TsfPost(OS_INPUT_APP_WHOLE_MSG, msg);
}

} // namespace IIme
