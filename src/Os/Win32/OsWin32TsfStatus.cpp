// The IME status under text services: input profiles and the keyboard compartments.
#include "Base/rtl/Mem.h"
#include "Os/OsInput.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32TsfSinks.h"

namespace IIme {

// Turns profile activations and compartment changes into IME status records for the game.
// OnActivated stores the language in the shared Tsf state, renews the advice on both compartments
// and posts the status; later OnChange calls post it again for the stored language. The language
// decides which compartment tells open from closed: the conversion mode for Korean, open/close for
// the others.
const GUID TSF_COMPARTMENT_OPENCLOSE = {0x58273AAD, 0x01BB, 0x4164, {0x95, 0xC6, 0x75, 0x5B, 0xA0, 0xB5, 0x16, 0x2D}};
const GUID TSF_COMPARTMENT_CONVERSION = {0x91656349, 0x4BA9, 0x4143, {0xA1, 0xAE, 0x7F, 0xBC, 0x20, 0xB6, 0x31, 0xBC}};

namespace {

constexpr GUID KEYBOARD_CATEGORY = {0x34745C63, 0xB2F0, 0x4784, {0x8B, 0x67, 0x5E, 0x12, 0xC8, 0x70, 0x1A, 0x31}};
// The one profile whose reading runs down.
constexpr GUID VERTICAL_READING_PROFILE = {
    0x037B2C25, 0x480C, 0x4D7F, {0xB0, 0x27, 0xD6, 0xCA, 0x6B, 0x69, 0x78, 0x8A}};

// The primary language is the low 10 bits of a language id: 0x0412 & 0x3FF is 0x12.
constexpr uint16_t PRIMARY_KOREAN = 0x12;

// The value of a thread compartment; an empty variant when it cannot be read.
VARIANT CompartmentValue(REFGUID guid) {
    // VariantInit makes the value VT_EMPTY, so each early return hands back something that counts
    // as closed and can be cleared.
    VARIANT value;
    VariantInit(&value);
    ITfCompartmentMgr * manager = nullptr;
    ITfThreadMgr * threadMgr = TsfState().threadMgr;
    if (!threadMgr ||
        FAILED(threadMgr->QueryInterface(IID_ITfCompartmentMgr, reinterpret_cast<void **>(&manager))))
        return value;
    ITfCompartment * compartment = nullptr;
    if (SUCCEEDED(manager->GetCompartment(guid, &compartment))) {
        if (FAILED(compartment->GetValue(&value)))
            VariantInit(&value);
        compartment->Release();
    }
    manager->Release();
    return value;
}

} // namespace

uint32_t TsfLanguageOf(uint16_t languageId) {
    // The low word of a keyboard layout handle is its language id, so the id alone, widened to
    // pointer size, can stand in for a handle.
    return LanguageOf(reinterpret_cast<HKL>(uintptr_t(languageId)));
}

bool TsfCompartmentOpen(const VARIANT & value) {
    return value.vt == VT_I4 && value.lVal != 0;
}

void TsfPostStatus(uint16_t languageId) {
    bool open;
    if ((languageId & 0x3FF) == PRIMARY_KOREAN) {
        VARIANT mode = CompartmentValue(TSF_COMPARTMENT_CONVERSION);
        // The type is tested before lVal is read, so an unreadable compartment counts as closed.
        open = mode.vt == VT_I4 && mode.lVal == 1;
        VariantClear(&mode);
    } else {
        VARIANT openClose = CompartmentValue(TSF_COMPARTMENT_OPENCLOSE);
        open = TsfCompartmentOpen(openClose);
        VariantClear(&openClose);
    }
    TsfPostWhole(OS_INPUT_IME_STATUS, 1, open ? 1 : 0, TsfLanguageOf(languageId));
}

STDMETHODIMP CTsfProfileSink::QueryInterface(REFIID iid, void ** out) {
    return TsfQueryOne(static_cast<ITfInputProcessorProfileActivationSink *>(this), IID_ITfInputProcessorProfileActivationSink, iid, out);
}

STDMETHODIMP CTsfProfileSink::OnActivated(DWORD type, LANGID language, REFCLSID, REFGUID category, REFGUID profile,
                                          HKL, DWORD flags) {
    Tsf & tsf = TsfState();
    // Notices of a profile being deactivated, or of another category, leave the stored language as
    // it is.
    if (!(flags & TF_IPSINK_FLAG_ACTIVE) || !IsEqualGUID(category, KEYBOARD_CATEGORY))
        return S_OK;
    // A plain keyboard layout has no input processor behind it, so the language is cleared and a
    // closed status goes out without reading a compartment.
    if (type != TF_PROFILETYPE_INPUTPROCESSOR) {
        tsf.language = IME_LANG_NONE;
        tsf.languageId = 0;
        TsfPostWhole(OS_INPUT_IME_STATUS, 1, 0, IME_LANG_NONE);
        return S_OK;
    }
    // Stored before the advice is renewed, because OnChange takes the language from here.
    tsf.languageId = language;
    tsf.language = TsfLanguageOf(language);
    State().horizontalReading = !IsEqualGUID(profile, VERTICAL_READING_PROFILE);
    if (tsf.compartments) {
        tsf.compartments->Advise(tsf.threadMgr, TSF_COMPARTMENT_OPENCLOSE);
        tsf.compartments->Advise(tsf.threadMgr, TSF_COMPARTMENT_CONVERSION);
    }
    TsfPostStatus(language);
    return S_OK;
}

CTsfCompartmentSink::~CTsfCompartmentSink() {
    UnadviseAll();
}

STDMETHODIMP CTsfCompartmentSink::QueryInterface(REFIID iid, void ** out) {
    return TsfQueryOne(static_cast<ITfCompartmentEventSink *>(this), IID_ITfCompartmentEventSink, iid, out);
}

STDMETHODIMP CTsfCompartmentSink::OnChange(REFGUID compartment) {
    const Tsf & tsf = TsfState();
    // For Korean the open/close compartment does not enter the status, so its changes are skipped.
    const bool korean = (tsf.languageId & 0x3FF) == PRIMARY_KOREAN;
    if (!korean || IsEqualGUID(compartment, TSF_COMPARTMENT_CONVERSION))
        TsfPostStatus(tsf.languageId);
    return S_OK;
}

// Gives up the compartment's reference even when no advice was made. The entry is unusable
// afterwards, so the caller must drop it.
void CTsfCompartmentSink::Unadvise(Entry & entry) {
    ITfSource * source = nullptr;
    if (entry.cookie != TF_INVALID_COOKIE &&
        SUCCEEDED(entry.compartment->QueryInterface(IID_ITfSource, reinterpret_cast<void **>(&source)))) {
        source->UnadviseSink(entry.cookie);
        source->Release();
    }
    entry.compartment->Release();
}

void CTsfCompartmentSink::Advise(ITfThreadMgr * threadMgr, REFGUID guid) {
    for (size_t i = 0; i < m_entries.Count(); i++) {
        Entry & entry = m_entries[i];
        if (!IsEqualGUID(entry.guid, guid))
            continue;
        // Must come before RemoveAt, since entry refers into the array.
        Unadvise(entry);
        m_entries.RemoveAt(i);
        // Each GUID has at most one entry, so the search can end here.
        break;
    }
    ITfCompartmentMgr * manager = nullptr;
    // With a null thread manager the call only takes the old advice away.
    if (!threadMgr || FAILED(threadMgr->QueryInterface(IID_ITfCompartmentMgr, reinterpret_cast<void **>(&manager))))
        return;
    Entry entry{guid, nullptr, TF_INVALID_COOKIE};
    if (SUCCEEDED(manager->GetCompartment(guid, &entry.compartment))) {
        ITfSource * source = nullptr;
        if (SUCCEEDED(entry.compartment->QueryInterface(IID_ITfSource, reinterpret_cast<void **>(&source)))) {
            if (FAILED(source->AdviseSink(IID_ITfCompartmentEventSink, static_cast<ITfCompartmentEventSink *>(this),
                                          &entry.cookie)))
                entry.cookie = TF_INVALID_COOKIE;
            source->Release();
        }
        // Kept even if the advice failed: the invalid cookie makes Unadvise skip UnadviseSink but
        // still release the compartment.
        m_entries.Push(entry);
    }
    manager->Release();
}

void CTsfCompartmentSink::UnadviseAll() {
    for (size_t i = 0; i < m_entries.Count(); i++)
        Unadvise(m_entries[i]);
    // Emptying the array makes a second call harmless, such as the destructor's after an explicit
    // one.
    m_entries.Truncate(0);
}

} // namespace IIme
