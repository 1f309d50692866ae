// Text services (through COM): the IME layer's mechanism on systems that offer it. Everything runs
// in the game window's thread's single-threaded apartment.
#pragma once
#include <windows.h>

#include <msctf.h>

#include <cstdint>

namespace IIme {

class CoTextStoreACP;
class CTsfUiSink;
class CTsfProfileSink;
class CTsfCompartmentSink;
class CTsfEditSink;

struct Tsf {
    ITfThreadMgr * threadMgr = nullptr;
    ITfThreadMgrEx * threadMgrEx = nullptr;
    ITfCategoryMgr * categoryMgr = nullptr;
    ITfKeystrokeMgr * keystrokeMgr = nullptr;
    ITfMessagePump * messagePump = nullptr;
    ITfDisplayAttributeMgr * displayAttrMgr = nullptr;
    ITfInputProcessorProfiles * profiles = nullptr;
    ITfDocumentMgr * emptyDocument = nullptr;
    ITfDocumentMgr * gameDocument = nullptr;
    ITfContext * context = nullptr;
    TfClientId clientId = 0;
    TfEditCookie editCookie = 0;
    CoTextStoreACP * store = nullptr;
    CTsfEditSink * editSink = nullptr;
    DWORD editCookieSink = TF_INVALID_COOKIE;
    CTsfUiSink * uiSink = nullptr;
    CTsfProfileSink * profileSink = nullptr;
    CTsfCompartmentSink * compartments = nullptr;
    bool comStarted = false;
    bool enabled = false;           // the game's document has the focus
    bool suspended = false;         // nothing is posted (shut-down)
    bool systemDrawsUi = false;
    uint32_t language = 0;          // ImeLanguage of the active input profile
    uint16_t languageId = 0;
};

Tsf & TsfState();

bool TsfInitialize();
void TsfAttachWindow(HWND window);
void TsfEnable();
void TsfDisable();
void TsfOnSetFocus();
void TsfShutdown();
void TsfSetText(const wchar_t text[], uint32_t count);
void TsfSetSelection(uint32_t caret, uint32_t start, uint32_t end);
void TsfSetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void TsfSetOwnDrawnUi(bool fullScreen);
void TsfEndComposition();
void TsfCloseCandidate();
void TsfSelectCandidate(uint32_t value);
bool TsfPeekMessage(MSG * msg);
bool TsfGetMessage(MSG * msg, bool * eaten);

// Posts an application record with its block (freed when posting is suspended).
void TsfPost(uint32_t message, void * block);
// Posts a whole translated record (kinds 8 and 11; only while enabled).
void TsfPostWhole(uint32_t kind, int32_t x, uint32_t value, uint32_t flags);
// Posts the status of a language (from its compartments).
void TsfPostStatus(uint16_t languageId);
// The ImeLanguage of a language id.
uint32_t TsfLanguageOf(uint16_t languageId);

// COM objects of the program: a reference count that frees the object at zero.
class CTsfObject {
public:
    virtual ~CTsfObject() = default;
    ULONG Ref() { return ULONG(InterlockedIncrement(&m_refs)); }
    // Frees the object at zero.
    ULONG Unref();

private:
    LONG m_refs = 1;
};

// QueryInterface of an object with one interface besides IUnknown.
template <class Interface>
HRESULT TsfQueryOne(Interface * self, REFIID own, REFIID iid, void ** out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, own))
        return E_NOINTERFACE;
    *out = self;
    self->AddRef();
    return S_OK;
}

template <class T>
void TsfRelease(T *& object) {
    if (object)
        object->Release();
    object = nullptr;
}

} // namespace IIme
