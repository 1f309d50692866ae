// The text store of the game's edit box: the text services read and edit the edit box's text
// through it, under its lock.
#pragma once
#include "Base/rtl/Array.h"
#include "Os/OsIme.h"
#include "Os/Win32/OsWin32Tsf.h"

#include <windows.h>

#include <msctf.h>
#include <textstor.h>

namespace IIme {

// Keeps the store's own copy of the text, selection and composition, with ranges given as
// positions in m_text. Calls from the text services arrive through ITextStoreACP and the
// composition sink, calls from the edit control through the Set methods. OnEndEdit then collects
// the display attributes and posts the resulting state as a snapshot.
class CoTextStoreACP : public ITextStoreACP, public ITfContextOwnerCompositionSink, public CTsfObject {
public:
    explicit CoTextStoreACP(HWND window);
    ~CoTextStoreACP() override;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void ** out) override;
    // Both COM interfaces share the one count of CTsfObject, so a reference taken through either
    // keeps the whole object alive.
    STDMETHODIMP_(ULONG) AddRef() override { return Ref(); }
    STDMETHODIMP_(ULONG) Release() override { return Unref(); }

    // ITextStoreACP
    STDMETHODIMP AdviseSink(REFIID iid, IUnknown * sink, DWORD mask) override;
    STDMETHODIMP UnadviseSink(IUnknown * sink) override;
    STDMETHODIMP RequestLock(DWORD flags, HRESULT * session) override;
    STDMETHODIMP GetStatus(TS_STATUS * status) override;
    STDMETHODIMP QueryInsert(LONG start, LONG end, ULONG count, LONG * resultStart, LONG * resultEnd) override;
    STDMETHODIMP GetSelection(ULONG index, ULONG count, TS_SELECTION_ACP * selection, ULONG * fetched) override;
    STDMETHODIMP SetSelection(ULONG count, const TS_SELECTION_ACP * selection) override;
    STDMETHODIMP GetText(LONG start, LONG end, WCHAR * plain, ULONG plainSize, ULONG * plainCount,
                         TS_RUNINFO * runs, ULONG runSize, ULONG * runCount, LONG * next) override;
    STDMETHODIMP SetText(DWORD flags, LONG start, LONG end, const WCHAR * text, ULONG count,
                         TS_TEXTCHANGE * change) override;
    STDMETHODIMP GetFormattedText(LONG start, LONG end, IDataObject ** object) override;
    STDMETHODIMP GetEmbedded(LONG position, REFGUID service, REFIID iid, IUnknown ** object) override;
    STDMETHODIMP QueryInsertEmbedded(const GUID * service, const FORMATETC * format, BOOL * insertable) override;
    STDMETHODIMP InsertEmbedded(DWORD flags, LONG start, LONG end, IDataObject * object,
                                TS_TEXTCHANGE * change) override;
    STDMETHODIMP InsertTextAtSelection(DWORD flags, const WCHAR * text, ULONG count, LONG * start, LONG * end,
                                       TS_TEXTCHANGE * change) override;
    STDMETHODIMP InsertEmbeddedAtSelection(DWORD flags, IDataObject * object, LONG * start, LONG * end,
                                           TS_TEXTCHANGE * change) override;
    STDMETHODIMP RequestSupportedAttrs(DWORD flags, ULONG count, const TS_ATTRID * ids) override;
    STDMETHODIMP RequestAttrsAtPosition(LONG position, ULONG count, const TS_ATTRID * ids, DWORD flags) override;
    STDMETHODIMP RequestAttrsTransitioningAtPosition(LONG position, ULONG count, const TS_ATTRID * ids,
                                                     DWORD flags) override;
    STDMETHODIMP FindNextAttrTransition(LONG start, LONG halt, ULONG count, const TS_ATTRID * ids, DWORD flags,
                                        LONG * next, BOOL * found, LONG * offset) override;
    STDMETHODIMP RetrieveRequestedAttrs(ULONG count, TS_ATTRVAL * values, ULONG * fetched) override;
    STDMETHODIMP GetEndACP(LONG * end) override;
    STDMETHODIMP GetActiveView(TsViewCookie * view) override;
    STDMETHODIMP GetACPFromPoint(TsViewCookie view, const POINT * point, DWORD flags, LONG * position) override;
    STDMETHODIMP GetTextExt(TsViewCookie view, LONG start, LONG end, RECT * rect, BOOL * clipped) override;
    STDMETHODIMP GetScreenExt(TsViewCookie view, RECT * rect) override;
    STDMETHODIMP GetWnd(TsViewCookie view, HWND * window) override;

    // ITfContextOwnerCompositionSink
    STDMETHODIMP OnStartComposition(ITfCompositionView * view, BOOL * ok) override;
    STDMETHODIMP OnUpdateComposition(ITfCompositionView * view, ITfRange * range) override;
    STDMETHODIMP OnEndComposition(ITfCompositionView * view) override;

    // The edit control's side; false when the text services hold the lock.
    bool SetEditText(const wchar_t text[], uint32_t count);
    bool SetEditSelection(uint32_t caret, uint32_t start, uint32_t end);
    // The rectangle is in client coordinates of m_window: GetTextExt compares it with the client
    // area before mapping it to the screen.
    void SetTextRect(const RECT & rect) { m_rect = rect; }
    // After an edit session: display attributes of the composition, then a snapshot is posted.
    void OnEndEdit(ITfContext * context, TfEditCookie cookie, ITfEditRecord * record);
    // Stores the attribute of positions [start, start + length) when they end inside the composition.
    void SetAttribute(uint32_t start, uint32_t length, uint32_t attribute);
    // Sends selection, caret, composition flags and clauses with the text in one block, so they
    // describe the same moment.
    void PostSnapshot();
    // The atom of the null GUID for the mode-bias attribute.
    void SetModeBiasAtom(int32_t atom);

    // For tests.
    bool Composing() const { return m_composing; }
    uint32_t Caret() const { return m_caret; }
    const TArray<wchar_t> & Text() const { return m_text; }

private:
    // An attribute the text services may ask for. MarkAttributes records the request and
    // RetrieveRequestedAttrs answers it and clears requested, so a request is answered once.
    struct Attribute {
        bool requested;
        bool wantValue;
        TS_ATTRID id;
        // Handed out only when wantValue is set; otherwise the answer carries an empty VARIANT.
        VARIANT value;
    };

    // All bits of need must be held: a TS_LF_READWRITE lock includes the TS_LF_READ bit and passes
    // a check for reading, while a read lock fails a check for TS_LF_READWRITE.
    bool Locked(DWORD need) const { return m_locked && (m_lockFlags & need) == need; }
    // End position of the text, which GetEndACP reports and the composition code clamps ranges to
    // before it reads m_text.
    uint32_t Last() const;
    void Unlock();
    void MarkAttributes(ULONG count, const TS_ATTRID * ids, DWORD flags);
    bool RangeOf(ITfRange * range, LONG * start, LONG * length);

    HWND m_window;
    IUnknown * m_sinkId = nullptr;
    ITextStoreACPSink * m_sink = nullptr;
    DWORD m_mask = 0;
    bool m_locked = false;
    // Counts only while m_locked is set, which is why Locked tests both.
    DWORD m_lockFlags = 0;
    bool m_pendingWrite = false;
    bool m_textChanged = false;
    ITextStoreACPServices * m_services = nullptr;
    // SetModeBiasAtom reaches the mode bias by its index 0, so that slot must keep its place.
    Attribute m_attributes[3];
    bool m_composing = false;
    // The composition text last taken over by OnUpdateComposition, kept to tell a change from a
    // repeated notice; the extra element holds the terminating zero.
    wchar_t m_composition[IME_CANDIDATE_MAX_CHARS + 1] = {};
    uint32_t m_compLength = 0;
    // With m_compEnd the half-open range [m_compStart, m_compEnd) in m_text; ending a composition
    // leaves it empty.
    uint32_t m_compStart = 0;
    uint32_t m_compEnd = 0;
    // Cleared when a composition starts or ends and set by OnEndEdit. While it is false
    // PostSnapshot sends no clauses, so old entries of m_attr do not show up in a new composition.
    bool m_attrsPresent = false;
    // Indexed by position in the text, not by offset into the composition: for a composition at 10
    // the first attribute is m_attr[10]. Positions from 256 on have no attribute.
    uint8_t m_attr[256] = {};
    TArray<wchar_t> m_text{256};
    uint32_t m_selStart = 0;
    uint32_t m_selEnd = 0;
    // Held apart from the selection, because a composition update can move it while m_selStart and
    // m_selEnd stay.
    uint32_t m_caret = 0;
    bool m_interim = false;
    RECT m_rect{};
};

// Formatted text for the text services: the text as CF_UNICODETEXT in global memory.
IDataObject * TsfCreateDataObject(const wchar_t text[], uint32_t count);

} // namespace IIme
