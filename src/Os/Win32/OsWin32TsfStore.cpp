// The text store: sink, lock, text and selection.
#include "Os/Win32/OsWin32TsfStore.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/OsInput.h"
#include "Os/Win32/OsWin32Ime.h"

#include <olectl.h>

#include <algorithm>

namespace IIme {
namespace {

// Holds the edit text that the text services read and change, and guards it with one lock.
// RequestLock grants the lock by calling the sink's OnLockGranted, and during that call the sink
// comes back into the text and selection methods. Unlock then serves a write that had to wait and
// reports a changed layout. The game's own changes, through SetEditText and SetEditSelection, take
// the same lock and end in the same Unlock.
constexpr GUID ATTR_MODE_BIAS = {0x372E0716, 0x974F, 0x40AC, {0xA0, 0x88, 0x08, 0xCD, 0xC9, 0x2E, 0xBF, 0xBC}};
constexpr GUID ATTR_ORIENTATION = {0x6BAB707F, 0x8785, 0x4C39, {0x8B, 0x52, 0x96, 0xF8, 0x78, 0x30, 0x3F, 0xFB}};
constexpr GUID ATTR_VERTICAL = {0x6BBA8195, 0x046F, 0x4EA9, {0xB3, 0x11, 0x97, 0xFD, 0x66, 0xC4, 0x27, 0x4B}};

VARIANT IntValue(int32_t value) {
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_I4;
    variant.lVal = value;
    return variant;
}

} // namespace

CoTextStoreACP::CoTextStoreACP(HWND window) : m_window(window) {
    m_text.Push(0);
    m_attributes[0] = {false, false, ATTR_MODE_BIAS, IntValue(0)};
    m_attributes[1] = {false, false, ATTR_ORIENTATION, IntValue(0)};
    VARIANT vertical;
    VariantInit(&vertical);
    // A Boolean, unlike the two integer attributes above, so IntValue does not fit.
    vertical.vt = VT_BOOL;
    vertical.boolVal = VARIANT_FALSE;
    m_attributes[2] = {false, false, ATTR_VERTICAL, vertical};
}

CoTextStoreACP::~CoTextStoreACP() {
    TsfRelease(m_services);
    TsfRelease(m_sink);
    TsfRelease(m_sinkId);
}

STDMETHODIMP CoTextStoreACP::QueryInterface(REFIID iid, void ** out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // The object has two bases that derive from IUnknown. COM compares identities by this pointer,
    // so IUnknown must come from the same base each time.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITextStoreACP))
        *out = static_cast<ITextStoreACP *>(this);
    else if (IsEqualIID(iid, IID_ITfContextOwnerCompositionSink))
        *out = static_cast<ITfContextOwnerCompositionSink *>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::AdviseSink(REFIID iid, IUnknown * sink, DWORD mask) {
    if (!sink)
        return E_INVALIDARG;
    // Two interface pointers of one object may differ; only their IUnknown pointers tell whether
    // it is the same sink.
    IUnknown * identity = nullptr;
    if (FAILED(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identity))))
        return E_UNEXPECTED;
    // There is room for one sink. The same one advising again just changes its mask; another is
    // turned away.
    if (m_sinkId) {
        const bool same = identity == m_sinkId;
        identity->Release();
        if (!same)
            return CONNECT_E_ADVISELIMIT;
        m_mask = mask;
        return S_OK;
    }
    if (!IsEqualIID(iid, IID_ITextStoreACPSink) ||
        FAILED(sink->QueryInterface(IID_ITextStoreACPSink, reinterpret_cast<void **>(&m_sink)))) {
        identity->Release();
        m_sink = nullptr;
        return E_INVALIDARG;
    }
    // The services interface is optional: a sink without it is still accepted.
    if (FAILED(m_sink->QueryInterface(IID_ITextStoreACPServices, reinterpret_cast<void **>(&m_services))))
        m_services = nullptr;
    // The reference from QueryInterface moves into m_sinkId, so this path does not release it.
    m_sinkId = identity;
    m_mask = mask;
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::UnadviseSink(IUnknown * sink) {
    IUnknown * identity = nullptr;
    if (!sink || FAILED(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identity))))
        return E_INVALIDARG;
    // With no sink advised m_sinkId is null and matches nothing, which leads to
    // CONNECT_E_NOCONNECTION.
    const bool same = identity == m_sinkId;
    identity->Release();
    if (!same)
        return CONNECT_E_NOCONNECTION;
    TsfRelease(m_services);
    TsfRelease(m_sink);
    TsfRelease(m_sinkId);
    m_mask = 0;
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::RequestLock(DWORD flags, HRESULT * session) {
    if (!m_sink)
        return E_UNEXPECTED;
    if (!session)
        return E_INVALIDARG;
    if (!m_locked) {
        // Set before the sink is called, so that a request made from inside OnLockGranted takes
        // the branches below. The sink's own result goes into *session, while the request itself
        // returns S_OK.
        m_locked = true;
        m_lockFlags = flags & TS_LF_READWRITE;
        *session = m_sink->OnLockGranted(m_lockFlags);
        Unlock();
        return S_OK;
    }
    // A synchronous lock cannot be given while another is held. The refusal goes into *session;
    // the call still succeeds.
    if (flags & TS_LF_SYNC) {
        *session = TS_E_SYNCHRONOUS;
        return S_OK;
    }
    // A write wanted during a read is granted when the read ends.
    if ((m_lockFlags & TS_LF_READWRITE) == TS_LF_READ && (flags & TS_LF_READWRITE) == TS_LF_READWRITE) {
        // A single flag, so several writes asked for during one read end in one grant.
        m_pendingWrite = true;
        *session = TS_S_ASYNC;
        return S_OK;
    }
    // What remains is an asynchronous request that does not raise a read to a write, such as a
    // second read.
    return E_FAIL;
}

void CoTextStoreACP::Unlock() {
    // The lock has to be free before the waiting write is requested, or RequestLock would treat it
    // as nested.
    m_locked = false;
    m_lockFlags = 0;
    if (m_pendingWrite) {
        // Cleared first, because the request below runs Unlock again and would otherwise repeat
        // itself.
        m_pendingWrite = false;
        HRESULT session;
        RequestLock(TS_LF_READWRITE, &session);
    }
    // The nested Unlock of a waiting write may already have reported the change and cleared the
    // flag, so the sink hears of it once. Clearing it before the call keeps a lock taken inside
    // OnLayoutChange from reporting it again.
    if (m_textChanged && m_sink) {
        m_textChanged = false;
        m_sink->OnLayoutChange(TS_LC_CHANGE, 0);
    }
}

STDMETHODIMP CoTextStoreACP::GetStatus(TS_STATUS * status) {
    if (!status)
        return E_INVALIDARG;
    status->dwDynamicFlags = 0;
    status->dwStaticFlags = TS_SS_REGIONS;
    return S_OK;
}

uint32_t CoTextStoreACP::Last() const {
    return TextLast(m_text);
}

STDMETHODIMP CoTextStoreACP::QueryInsert(LONG start, LONG end, ULONG, LONG * resultStart, LONG * resultEnd) {
    // A range within the text is accepted unchanged, whatever the length of the text to be
    // inserted.
    if (start < 0 || start > end || end > LONG(Last()) || !resultStart || !resultEnd)
        return E_INVALIDARG;
    *resultStart = start;
    *resultEnd = end;
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::GetSelection(ULONG index, ULONG count, TS_SELECTION_ACP * selection, ULONG * fetched) {
    if (!Locked(TS_LF_READ))
        return TS_E_NOLOCK;
    if (!selection || !fetched || (index != ULONG(TS_DEFAULT_SELECTION) && index > 1))
        return E_INVALIDARG;
    *fetched = 0;
    if (!count)
        return S_OK;
    selection->acpStart = LONG(m_selStart);
    selection->acpEnd = LONG(m_selEnd);
    selection->style.fInterimChar = m_interim;
    // The caret decides the active end: for a selection from 2 to 5, a caret at 2 gives
    // TS_AE_START and one at 5 gives TS_AE_END.
    selection->style.ase = m_interim ? TS_AE_NONE : m_caret == m_selStart ? TS_AE_START : TS_AE_END;
    *fetched = 1;
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::SetSelection(ULONG count, const TS_SELECTION_ACP * selection) {
    if (!m_locked)
        return TS_E_NOLOCK;
    if (count > 1 || (count && !selection))
        return E_INVALIDARG;
    if (!count)
        return S_OK;
    const uint32_t last = Last();
    // Clamps to the text: with last 5, -3 becomes 0 and 9 becomes 5. The lower bound comes before
    // the cast, since a negative value would turn into a huge unsigned one and land at the end.
    m_selStart = std::min<uint32_t>(uint32_t(std::max<LONG>(selection->acpStart, 0)), last);
    m_selEnd = std::min<uint32_t>(uint32_t(std::max<LONG>(selection->acpEnd, 0)), last);
    m_interim = selection->style.fInterimChar != FALSE;
    // The caret sits at the end unless the start is named as the active end; an interim character
    // puts it at the end in either case.
    m_caret = m_interim || selection->style.ase != TS_AE_START ? m_selEnd : m_selStart;
    // Selection changes during a composition are not posted to the game.
    if (!m_composing)
        TsfPostWhole(OS_INPUT_TEXT_SERVICES, int32_t(m_caret), m_selStart, m_selEnd);
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::GetText(LONG start, LONG end, WCHAR * plain, ULONG plainSize, ULONG * plainCount,
                                     TS_RUNINFO * runs, ULONG runSize, ULONG * runCount, LONG * next) {
    if (!Locked(TS_LF_READ))
        return TS_E_NOLOCK;
    const LONG last = LONG(Last());
    if (start < 0 || start > last)
        return TS_E_INVALIDPOS;
    // -1 means up to the end of the text, and an end before start or past the text is treated
    // alike.
    if (end == -1 || end < start || end > last)
        end = last;
    // Limited by the caller's buffer: for 10 characters, start 2, end -1 and room for 4, count is
    // 4 and *next becomes 6, where the caller can go on. Without a buffer count is 0 and *next
    // stays at start.
    const ULONG count = plain ? std::min(ULONG(end - start), plainSize) : 0;
    if (count)
        MemCopy(plain, m_text.Data() + start, count * sizeof(WCHAR));
    if (plainCount)
        *plainCount = count;
    if (runCount)
        *runCount = 0;
    if (runs && runSize && count) {
        // The text has no hidden parts, so one plain run covers all that was copied.
        runs[0] = {count, TS_RT_PLAIN};
        if (runCount)
            *runCount = 1;
    }
    if (next)
        *next = start + LONG(count);
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::SetText(DWORD, LONG start, LONG end, const WCHAR * text, ULONG count,
                                     TS_TEXTCHANGE * change) {
    if (!Locked(TS_LF_READWRITE))
        return TS_E_NOLOCK;
    const uint32_t last = Last();
    // Replacing a range is done by selecting it and inserting over the selection, so the old
    // selection is lost.
    m_selStart = std::min<uint32_t>(uint32_t(std::max<LONG>(start, 0)), last);
    m_selEnd = std::min<uint32_t>(uint32_t(std::max<LONG>(end, 0)), last);
    m_interim = false;
    // Only there to fill the parameters: TS_IAS_NOQUERY keeps the insertion from writing them.
    LONG newStart, newEnd;
    return InsertTextAtSelection(TS_IAS_NOQUERY, text, count, &newStart, &newEnd, change);
}

STDMETHODIMP CoTextStoreACP::InsertTextAtSelection(DWORD flags, const WCHAR * text, ULONG count, LONG * start,
                                                   LONG * end, TS_TEXTCHANGE * change) {
    if (!m_locked)
        return TS_E_NOLOCK;
    if ((flags & TS_IAS_NOQUERY) && (flags & TS_IAS_QUERYONLY))
        return E_INVALIDARG;
    if ((flags & TS_IAS_NOQUERY) && !text && count)
        return E_INVALIDARG;
    // A query reports the present selection and leaves the text alone, so no text is needed.
    if (flags & TS_IAS_QUERYONLY) {
        if (start)
            *start = LONG(m_selStart);
        if (end)
            *end = LONG(m_selEnd);
        return S_OK;
    }
    if (count && !text)
        return E_INVALIDARG;
    // SetSelection stores the two ends as given, possibly reversed, so they are put in order here.
    const uint32_t from = std::min(m_selStart, m_selEnd);
    const uint32_t oldEnd = std::max(m_selStart, m_selEnd);
    // For "abcde" with 1 to 3 selected, inserting "XYZ" gives "aXYZde", a selection from 1 to 4
    // and the change {1, 3, 4}.
    TextReplace(m_text, from, oldEnd, text, uint32_t(count));
    m_selStart = from;
    m_selEnd = from + uint32_t(count);
    if (change)
        *change = {LONG(from), LONG(oldEnd), LONG(m_selEnd)};
    if (!(flags & TS_IAS_NOQUERY)) {
        if (start)
            *start = LONG(m_selStart);
        if (end)
            *end = LONG(m_selEnd);
    }
    // Only noted here; Unlock tells the sink once the lock is over.
    m_textChanged = true;
    return S_OK;
}

STDMETHODIMP CoTextStoreACP::GetFormattedText(LONG start, LONG end, IDataObject ** object) {
    if (!Locked(TS_LF_READ))
        return TS_E_NOLOCK;
    if (!object)
        return E_INVALIDARG;
    const LONG last = LONG(Last());
    if (start < 0 || start > last)
        return TS_E_INVALIDPOS;
    // Same rule for the end as in GetText. The new object's one reference goes to the caller.
    if (end == -1 || end < start || end > last)
        end = last;
    *object = TsfCreateDataObject(m_text.Data() + start, uint32_t(end - start));
    return S_OK;
}

bool CoTextStoreACP::SetEditText(const wchar_t text[], uint32_t count) {
    // False means that a lock is held and nothing was changed.
    if (m_locked)
        return false;
    // The lock is taken directly and not through RequestLock, so this works without a sink and
    // does not call OnLockGranted.
    m_locked = true;
    m_lockFlags = TS_LF_READWRITE;
    m_text.Truncate(0);
    m_text.Append(text, count);
    const uint32_t last = Last();
    // The new text may be shorter, so old positions are pulled back: a caret at 8 moves to 5 when
    // last is 5.
    m_selStart = std::min(m_selStart, last);
    m_selEnd = std::min(m_selEnd, last);
    m_caret = std::min(m_caret, last);
    m_textChanged = true;
    Unlock();
    return true;
}

bool CoTextStoreACP::SetEditSelection(uint32_t caret, uint32_t start, uint32_t end) {
    if (m_locked)
        return false;
    m_locked = true;
    m_lockFlags = TS_LF_READWRITE;
    m_caret = caret;
    // The ends may come in either order: 7 and 3 are stored as 3 to 7. The caret is kept
    // separately and still tells which end is active.
    m_selStart = std::min(start, end);
    m_selEnd = std::max(start, end);
    Unlock();
    return true;
}

} // namespace IIme
