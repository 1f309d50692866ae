// The text store: compositions, their display attributes and snapshots.
#include "Base/rtl/Mem.h"
#include "Os/OsInput.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32TsfSinks.h"
#include "Os/Win32/OsWin32TsfStore.h"

#include <algorithm>

namespace IIme {

// Turns a range object into a start and a length through its ITfRangeACP interface. Start and
// length may have been written even when the result is false, so a caller must test the result or
// accept those values.
bool CoTextStoreACP::RangeOf(ITfRange * range, LONG * start, LONG * length) {
    ITfRangeACP * acp = nullptr;
    if (!range || FAILED(range->QueryInterface(IID_ITfRangeACP, reinterpret_cast<void **>(&acp))))
        return false;
    const bool got = SUCCEEDED(acp->GetExtent(start, length));
    acp->Release();
    return got && *start >= 0 && *length >= 0;
}

// Accepts the composition in any case. A second start during a running composition leaves its
// state alone, so attributes already gathered are kept.
STDMETHODIMP CoTextStoreACP::OnStartComposition(ITfCompositionView *, BOOL * ok) {
    if (!m_composing) {
        m_composing = true;
        m_attrsPresent = false;
        m_interim = false;
    }
    if (ok)
        *ok = TRUE;
    return S_OK;
}

// Takes the composition's text from m_text. The view gives the extent so far and range the new
// one; without a range the view's own extent is used, and with neither there is nothing to read.
STDMETHODIMP CoTextStoreACP::OnUpdateComposition(ITfCompositionView * view, ITfRange * range) {
    ITfRange * viewRange = nullptr;
    if (!view || FAILED(view->GetRange(&viewRange)))
        return E_INVALIDARG;
    LONG oldStart = 0, oldLength = 0;
    const bool haveOld = RangeOf(viewRange, &oldStart, &oldLength);
    viewRange->Release();
    LONG start = oldStart, length = oldLength;
    if (range && !RangeOf(range, &start, &length))
        return E_INVALIDARG;
    if (!haveOld && !range)
        return E_INVALIDARG;
    // The composition lost text at its front, so the caret must not stay behind in the part that
    // was cut off. With an old extent of 0 to 6, a new start of 4 and length 2, a caret at 1 moves
    // to 4.
    if (haveOld && start > oldStart && length < oldLength)
        m_caret = std::max(m_caret, uint32_t(start));
    const uint32_t last = Last();
    const uint32_t from = std::min(uint32_t(start), last);
    // Clamped to the text and to the buffer: with Last() 10, start 8 and length 5, from is 8 and
    // count is 2.
    const uint32_t count = std::min({uint32_t(length), last - from, IME_CANDIDATE_MAX_CHARS});
    if (count == m_compLength && MemCompare(m_composition, m_text.Data() + from, count * sizeof(wchar_t)) == 0)
        return S_OK;
    MemCopy(m_composition, m_text.Data() + from, count * sizeof(wchar_t));
    m_composition[count] = 0;
    m_compLength = count;
    m_compStart = from;
    m_compEnd = from + count;
    return S_OK;
}

// The view still gives the final extent here. If it holds text, the caret goes to the end of the
// selection; if the extent can't be had, start and length keep their zeros.
STDMETHODIMP CoTextStoreACP::OnEndComposition(ITfCompositionView * view) {
    ITfRange * range = nullptr;
    LONG start = 0, length = 0;
    if (view && SUCCEEDED(view->GetRange(&range))) {
        RangeOf(range, &start, &length);
        range->Release();
    }
    if (length > 0)
        m_caret = m_selEnd;
    m_composing = false;
    m_compLength = 0;
    m_composition[0] = 0;
    m_attrsPresent = false;
    m_interim = false;
    // Leaves an empty range just behind the finished text, which makes SetAttribute refuse
    // positions past it until the next update.
    m_compStart = m_compEnd = std::min(uint32_t(start + length), Last());
    return S_OK;
}

void CoTextStoreACP::SetAttribute(uint32_t start, uint32_t length, uint32_t attribute) {
    // The sum is taken in 64 bits, since a 32-bit one could wrap and pass the test. Once it
    // passes, start + length below fits in 32 bits.
    if (uint64_t(start) + length > m_compEnd)
        return;
    // Values beyond the known range become IME_ATTR_OTHER; this includes TF_ATTR_OTHER, which is
    // -1 and turns into a huge number when made unsigned.
    for (uint32_t at = start; at < start + length && at < sizeof(m_attr); at++)
        m_attr[at] = uint8_t(attribute <= IME_ATTR_FIXED_CONVERTED ? attribute : IME_ATTR_OTHER);
}

void CoTextStoreACP::PostSnapshot() {
    ImeCompositionHeader header{};
    header.selStart = m_selStart;
    header.selEnd = m_selEnd;
    header.caret = m_caret;
    header.composing = m_composing;
    header.interim = m_interim;
    ImeClause clauses[MAX_CLAUSES];
    // Runs of equal attributes over the composition make its clauses.
    for (uint32_t at = m_compStart; m_attrsPresent && at < m_compEnd && at < sizeof(m_attr);) {
        // With attributes 0 0 1 1 1 at positions 3 to 7 the loop makes the clauses {3, 5, 0} and
        // {5, 8, 1}; the bounds are text positions with the end excluded.
        uint32_t end = at + 1;
        while (end < m_compEnd && end < sizeof(m_attr) && m_attr[end] == m_attr[at])
            end++;
        clauses[header.clauseCount++] = {at, end, m_attr[at]};
        at = end;
    }
    TsfPost(OS_INPUT_APP_COMPOSITION, SnapshotBlock(header, m_text, clauses));
}

// Walks the ranges the edit session changed, and within each the runs of the display attribute
// property, and stores what it can resolve in m_attr.
void CoTextStoreACP::OnEndEdit(ITfContext * context, TfEditCookie cookie, ITfEditRecord * record) {
    Tsf & tsf = TsfState();
    ITfProperty * property = nullptr;
    IEnumTfRanges * updates = nullptr;
    const GUID * wanted[] = {&GUID_PROP_ATTRIBUTE};
    // TF_GTP_INCL_TEXT also brings ranges where only the text changed, not just those with a new
    // attribute.
    if (context && record && SUCCEEDED(context->GetProperty(GUID_PROP_ATTRIBUTE, &property)) &&
        SUCCEEDED(record->GetTextAndPropertyUpdates(TF_GTP_INCL_TEXT, wanted, 1, &updates))) {
        ITfRange * updated = nullptr;
        while (updates->Next(1, &updated, nullptr) == S_OK) {
            IEnumTfRanges * runs = nullptr;
            if (SUCCEEDED(property->EnumRanges(cookie, &runs, updated))) {
                ITfRange * run = nullptr;
                while (runs->Next(1, &run, nullptr) == S_OK) {
                    VARIANT value;
                    VariantInit(&value);
                    GUID guid;
                    ITfDisplayAttributeInfo * info = nullptr;
                    TF_DISPLAYATTRIBUTE attribute;
                    LONG start, length;
                    // The property's value is an atom: the category manager turns it into a GUID,
                    // and the display attribute manager finds the attribute for that GUID. A run
                    // that fails at one of these steps is skipped.
                    if (SUCCEEDED(property->GetValue(cookie, run, &value)) && value.vt == VT_I4 &&
                        tsf.categoryMgr && tsf.displayAttrMgr &&
                        SUCCEEDED(tsf.categoryMgr->GetGUID(TfGuidAtom(value.lVal), &guid)) &&
                        SUCCEEDED(tsf.displayAttrMgr->GetDisplayAttributeInfo(guid, &info, nullptr)) &&
                        SUCCEEDED(info->GetAttributeInfo(&attribute)) && RangeOf(run, &start, &length))
                        SetAttribute(uint32_t(start), uint32_t(length), uint32_t(attribute.bAttr));
                    // Tested apart from the chain above, because info may be held although a later
                    // step failed.
                    if (info)
                        info->Release();
                    VariantClear(&value);
                    run->Release();
                }
                runs->Release();
            }
            updated->Release();
        }
    }
    if (updates)
        updates->Release();
    if (property)
        property->Release();
    // Set even when no attribute was found, and the snapshot goes out after any edit session,
    // since text or selection may have changed without attributes.
    m_attrsPresent = true;
    PostSnapshot();
}

STDMETHODIMP CTsfEditSink::QueryInterface(REFIID iid, void ** out) {
    return TsfQueryOne(static_cast<ITfTextEditSink *>(this), IID_ITfTextEditSink, iid, out);
}

STDMETHODIMP CTsfEditSink::OnEndEdit(ITfContext * context, TfEditCookie cookie, ITfEditRecord * record) {
    // The sink can outlast the store, so the store is looked up at each call.
    if (CoTextStoreACP * store = TsfState().store)
        store->OnEndEdit(context, cookie, record);
    return S_OK;
}

} // namespace IIme
