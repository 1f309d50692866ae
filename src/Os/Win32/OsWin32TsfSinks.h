// The sinks through which the text services tell the game what they do.
#pragma once
#include "Base/rtl/Array.h"
#include "Os/Win32/OsWin32Tsf.h"

#include <windows.h>

#include <msctf.h>

namespace IIme {

// Candidate and reading windows that the game draws itself.
class CTsfUiSink : public ITfUIElementSink, public CTsfObject {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return Ref(); }
    STDMETHODIMP_(ULONG) Release() override { return Unref(); }
    STDMETHODIMP BeginUIElement(DWORD id, BOOL * show) override;
    STDMETHODIMP UpdateUIElement(DWORD id) override;
    STDMETHODIMP EndUIElement(DWORD id) override;

    // The same for an element at hand.
    void Begin(ITfUIElement * element, DWORD id, BOOL * show);
    void Update(ITfUIElement * element);
    void End(ITfUIElement * element);

    bool CandidateShown() const { return m_candidateShown; }
    DWORD CandidateId() const { return m_candidateId; }
    DWORD cookie = TF_INVALID_COOKIE;

private:
    void UpdateCandidates(IUnknown * element);
    void UpdateReading(IUnknown * element);

    DWORD m_candidateId = 0;
    bool m_candidateShown = false;
    uint32_t m_openCount = 0;
    uint32_t m_vertical = 0;
    bool m_readingShown = false;
};

// Pages of at most 10 candidates: size 10 when any page holds 10 or more, else 9. pages: the
// element's page starts; count: its candidates. Returns the new page starts.
TArray<UINT> TsfNormalisePages(const UINT pages[], UINT pageCount, UINT count);

// Input profile changes: the status of the new profile.
class CTsfProfileSink : public ITfInputProcessorProfileActivationSink, public CTsfObject {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return Ref(); }
    STDMETHODIMP_(ULONG) Release() override { return Unref(); }
    STDMETHODIMP OnActivated(DWORD type, LANGID language, REFCLSID clsid, REFGUID category, REFGUID profile,
                             HKL layout, DWORD flags) override;
    DWORD cookie = TF_INVALID_COOKIE;
};

// Keyboard compartments (open/close and conversion mode) of the thread.
class CTsfCompartmentSink : public ITfCompartmentEventSink, public CTsfObject {
public:
    ~CTsfCompartmentSink() override;
    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return Ref(); }
    STDMETHODIMP_(ULONG) Release() override { return Unref(); }
    STDMETHODIMP OnChange(REFGUID compartment) override;

    // Advises on the compartment of the thread manager (again: the old advice goes first).
    void Advise(ITfThreadMgr * threadMgr, REFGUID compartment);
    void UnadviseAll();

private:
    struct Entry {
        GUID guid;
        ITfCompartment * compartment;
        DWORD cookie;
    };
    void Unadvise(Entry & entry);

    TArray<Entry> m_entries{10};
};

// The value of a thread compartment: open when a 32-bit integer other than 0; anything else
// (also an empty value) counts as closed. The value is in *value.
bool TsfCompartmentOpen(const VARIANT & value);

// Edits of the game's context.
class CTsfEditSink : public ITfTextEditSink, public CTsfObject {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return Ref(); }
    STDMETHODIMP_(ULONG) Release() override { return Unref(); }
    STDMETHODIMP OnEndEdit(ITfContext * context, TfEditCookie cookie, ITfEditRecord * record) override;
};

extern const GUID TSF_COMPARTMENT_OPENCLOSE;
extern const GUID TSF_COMPARTMENT_CONVERSION;

} // namespace IIme
