// The text store: attributes, the view and its extents, and what the store does not support.
#include "Os/Win32/OsWin32TsfStore.h"

namespace IIme {

// Changes only the number inside the VARIANT; its type tag is left as it is.
void CoTextStoreACP::SetModeBiasAtom(int32_t atom) {
    m_attributes[0].value.lVal = atom;
}

// Flags the slots whose id is in the list; unknown ids are ignored and a null list marks nothing.
// A later request for the same id replaces the earlier wish for a value.
void CoTextStoreACP::MarkAttributes(ULONG count, const TS_ATTRID * ids, DWORD flags) {
    for (ULONG i = 0; ids && i < count; i++) {
        for (Attribute & attribute : m_attributes) {
            if (IsEqualGUID(ids[i], attribute.id)) {
                attribute.requested = true;
                attribute.wantValue = (flags & TS_ATTR_FIND_WANT_VALUE) != 0;
            }
        }
    }
}

// Succeeds for unsupported ids too: the caller learns what is supported from what
// RetrieveRequestedAttrs returns.
STDMETHODIMP CoTextStoreACP::RequestSupportedAttrs(DWORD flags, ULONG count, const TS_ATTRID * ids) {
    MarkAttributes(count, ids, flags);
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::RequestAttrsAtPosition(LONG position, ULONG count, const TS_ATTRID * ids, DWORD flags) {
    // The end position itself is valid, as a caret can stand behind the last character. The
    // attributes are the same at every position, so it is only checked.
    if (position < 0 || position > LONG(Last()))
        return TS_E_INVALIDPOS;
    MarkAttributes(count, ids, flags);
    return S_OK;
}

// Hands out the marked attributes in slot order. Those that do not fit stay marked for the next
// call: with two requested and count 1, the first call returns one and the second call the other.
STDMETHODIMP CoTextStoreACP::RetrieveRequestedAttrs(ULONG count, TS_ATTRVAL * values, ULONG * fetched) {
    if (!values || !fetched)
        return E_INVALIDARG;
    *fetched = 0;
    for (Attribute & attribute : m_attributes) {
        if (!attribute.requested || *fetched >= count)
            continue;
        TS_ATTRVAL & value = values[(*fetched)++];
        value.idAttr = attribute.id;
        value.dwOverlapId = 0;
        // Leaves VT_EMPTY in the answer when only the presence of the attribute was asked for.
        VariantInit(&value.varValue);
        if (attribute.wantValue)
            value.varValue = attribute.value;
        attribute.requested = false;
    }
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::GetEndACP(LONG * end) {
    if (!m_locked)
        return TS_E_NOLOCK;
    if (!end)
        return E_INVALIDARG;
    *end = LONG(Last());
    return S_OK;
}

// The store has a single view with the cookie 0, and GetTextExt refuses other cookies.
STDMETHODIMP CoTextStoreACP::GetActiveView(TsViewCookie * view) {
    if (!view)
        return E_INVALIDARG;
    *view = 0;
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::GetWnd(TsViewCookie, HWND * window) {
    if (!window)
        return E_INVALIDARG;
    *window = m_window;
    return S_OK;
}

// The edit box's rectangle stands for any range: the IME places its windows beside it.
STDMETHODIMP CoTextStoreACP::GetTextExt(TsViewCookie view, LONG, LONG, RECT * rect, BOOL * clipped) {
    if (view != 0 || !rect || !clipped)
        return E_INVALIDARG;
    // Unlike GetScreenExt, this needs at least a read lock, as the positions refer to the locked
    // text.
    if (!Locked(TS_LF_READ))
        return TS_E_NOLOCK;
    RECT client;
    if (!m_window || !GetClientRect(m_window, &client))
        return TS_E_NOLAYOUT;
    *rect = m_rect;
    *clipped = !(m_rect.left >= client.left && m_rect.top >= client.top && m_rect.right <= client.right &&
                 m_rect.bottom <= client.bottom);
    // A null target window means the screen, and the two points are the corners of the RECT. This
    // must follow the clipping test, which compares client coordinates.
    MapWindowPoints(m_window, nullptr, reinterpret_cast<POINT *>(rect), 2);
    return S_OK;
}

// Reports the whole client area in screen coordinates, whatever the view cookie.
STDMETHODIMP CoTextStoreACP::GetScreenExt(TsViewCookie, RECT * rect) {
    if (!rect)
        return E_INVALIDARG;
    if (!m_window || !GetClientRect(m_window, rect))
        return TS_E_NOLAYOUT;
    MapWindowPoints(m_window, nullptr, reinterpret_cast<POINT *>(rect), 2);
    return S_OK;
}

// Answers FALSE with success, so a caller learns before trying that objects can't be embedded.
STDMETHODIMP CoTextStoreACP::QueryInsertEmbedded(const GUID *, const FORMATETC *, BOOL * insertable) {
    if (!insertable)
        return E_INVALIDARG;
    *insertable = FALSE;
    return S_OK;
}

// This and the methods below refuse the call without touching their output parameters.
STDMETHODIMP CoTextStoreACP::GetEmbedded(LONG, REFGUID, REFIID, IUnknown **) {
    return E_NOTIMPL;
}

STDMETHODIMP CoTextStoreACP::InsertEmbedded(DWORD, LONG, LONG, IDataObject *, TS_TEXTCHANGE *) {
    return E_NOTIMPL;
}

STDMETHODIMP CoTextStoreACP::InsertEmbeddedAtSelection(DWORD, IDataObject *, LONG *, LONG *, TS_TEXTCHANGE *) {
    return E_NOTIMPL;
}

STDMETHODIMP CoTextStoreACP::RequestAttrsTransitioningAtPosition(LONG, ULONG, const TS_ATTRID *, DWORD) {
    return E_NOTIMPL;
}

STDMETHODIMP CoTextStoreACP::FindNextAttrTransition(LONG, LONG, ULONG, const TS_ATTRID *, DWORD, LONG *, BOOL *,
                                                    LONG *) {
    return E_NOTIMPL;
}

STDMETHODIMP CoTextStoreACP::GetACPFromPoint(TsViewCookie, const POINT *, DWORD, LONG *) {
    return E_NOTIMPL;
}

} // namespace IIme
