// The edit as the input method's host: attaching on focus and releasing it again, the
// composition the input method writes into the text, and the candidate list and reading window
// it opens beside the caret.
#include "Engine/Controls/Edit/CtlEditInt.h"
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Os/OsIme.h"
#include "Os/OsInput.h"
#include "Engine/Frame/FrCtlCalls.h"

#include <algorithm>
#include <cmath>

namespace ICtlEdit {
namespace {

// Codes of the device's input-method call.
constexpr uint32_t IME_RELEASE = 0;
constexpr uint32_t IME_ATTACH = 1;
constexpr uint32_t IME_CLOSE_LIST = 2;
constexpr uint32_t IME_CANCEL = 5;
constexpr uint32_t IME_COMPLETE = 6;
// The second value of the input-method status while attached.
constexpr uint32_t IME_STATUS_ATTACHED = 5;
constexpr uint32_t IME_CHILD_STYLE = FR_STYLE_POPUP | FR_STYLE_SIZE_LAYOUT;

void ImeControl(uint32_t code) {
    // The device may already be gone when the UI is taken down.
    if (GrDeviceExists())
        GrDeviceImeControl(nullptr, code, 0, 0);
}

} // namespace

// ImeEdit() names a single frame, so of several edits with the style only that one is the host.
bool CCtlEdit::ImeHost() const {
    return ImeEdit() == m_frame && (m_style & CTL_EDIT_IME);
}

void CCtlEdit::ImeSelection() {
    // The caret is passed as it is, the selection in ascending order: caret 2 with anchor 5 and
    // caret 5 with anchor 2 both send the range 2-5.
    if (ImeHost() && m_imeOpen)
        ImeSetSelection(m_caret, std::min(m_caret, m_anchor), std::max(m_caret, m_anchor));
}

// May be called repeatedly: the device is attached only the first time, while text and selection
// are sent on every call.
void CCtlEdit::ImeAttach() {
    if (!ImeHost())
        return;
    if (!m_imeOpen) {
        // Must be set before ImeSelection below, which does nothing while the flag is false.
        m_imeOpen = true;
        ImeControl(IME_ATTACH);
        EvtSetImeStatus(m_imeState, IME_STATUS_ATTACHED);
    }
    // Sent before the selection, whose positions refer to this text. The count includes the
    // terminator kept at the end of m_text.
    ImeSetText(m_text.data(), uint32_t(m_text.size()));
    ImeSelection();
}

// Unwinds in order: the composition is cancelled and the candidate list closed while the device is
// still attached, and the release follows. A second call returns at once because m_imeOpen is
// false by then.
void CCtlEdit::ImeRelease(bool focusLost) {
    if (!m_imeOpen)
        return;
    if (m_composing) {
        m_composing = false;
        m_clauses.clear();
        ImeControl(IME_CANCEL);
    }
    if (FrGetChild(m_frame, CTL_EDIT_CHILD_CANDIDATES)) {
        UiCtlDestroyChild1(m_frame);
        ImeControl(IME_CLOSE_LIST);
    }
    if (const FrameId reading = FrGetChild(m_frame, CTL_EDIT_CHILD_READING))
        FrDestroy(reading);
    m_imeOpen = false;
    ImeControl(IME_RELEASE);
    // Clearing this also makes Compose ignore records that arrive after the release.
    m_imeIndicator = 0;
    EvtSetImeStatus(m_imeState, 0);
    Redraw();
    if (focusLost)
        FrNotifyParent(m_frame, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
}

// Asks the input method to complete the composition, where ImeRelease cancels it. The composing
// flag is left alone here: Compose sets it from each record and ImeRelease clears it.
void CCtlEdit::EndComposition() {
    if (ImeEdit() == m_frame && m_imeOpen && m_composing)
        ImeControl(IME_COMPLETE);
}

// The record comes from the input method: positions past the text are clamped, clauses that
// are reversed or run past the text are dropped and unknown attributes draw as "other".
void CCtlEdit::Compose(const FrImeCompositionRecord & record) {
    // A zero indicator state means composition records are not accepted, just as in a read-only
    // edit.
    if (m_readOnly || !m_imeIndicator)
        return;
    const wchar_t * text = record.text;
    uint32_t units = 0;
    // Stops at the first zero unit or the stated count, whichever comes first; a null text counts
    // as empty.
    while (text && units < record.units && text[units])
        ++units;
    CUnits next(text, text + units);
    next.push_back(0);
    m_text.swap(next);
    // After the swap this vector holds the old text, which may be a password, so it is overwritten
    // before its memory is freed.
    MemWipe(next.data(), next.size() * sizeof(wchar_t));
    if (record.selStart > units || record.selEnd > units)
        LogPrintA(LOG_LEVEL_INFO, "CtlEdit: composition selection %u..%u past its %u units", record.selStart,
                  record.selEnd, units);
    // With 4 units, a selection end of 6 becomes 4, whereas a clause 3-6 is dropped whole further
    // down.
    m_caret = std::min(record.selStart, units);
    m_anchor = std::min(record.selEnd, units);
    m_composing = record.composing != 0;
    m_cursorAsSelection = record.interim != 0;
    m_clauses.clear();
    bool dropped = false, other = false;
    for (uint32_t i = 0; record.clauses && i < record.clauseCount; ++i) {
        // Clauses arrive as a flat array of threes: start, end, attribute.
        CClause clause{record.clauses[3 * i], record.clauses[3 * i + 1], record.clauses[3 * i + 2]};
        if (clause.start > clause.end || clause.end > units) {
            dropped = true;
            continue;
        }
        // Keeps the attribute within the drawing code's colour table, which has IME_ATTR_OTHER as
        // its last index.
        if (clause.attribute > IME_ATTR_OTHER) {
            other = true;
            clause.attribute = IME_ATTR_OTHER;
        }
        m_clauses.push_back(clause);
    }
    if (dropped)
        LogPrintA(LOG_LEVEL_INFO, "CtlEdit: composition clauses reversed or past its %u units left out", units);
    if (other)
        LogPrintA(LOG_LEVEL_INFO, "CtlEdit: composition clause attributes above %u drawn as %u", IME_ATTR_OTHER,
                  IME_ATTR_OTHER);
    Normalise(true);
    // The length limit may have cut the text.
    const uint32_t length = Length();
    // The clauses were checked against the length before Normalise, so those that now end past the
    // text are removed; drawing relies on their positions.
    std::erase_if(m_clauses, [length](const CClause & clause) { return clause.end > length; });
    Redraw();
    FrNotifyParent(m_frame, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
}

void CCtlEdit::ImeMessage(uint32_t message, uintptr_t data) {
    switch (message) {
    case FR_MSG_IME_STATE: {
        ASSERT(data);
        const auto & record = *reinterpret_cast<const FrImeStateRecord *>(data);
        // Redraws only when something changed, since the same state may be reported repeatedly.
        if (record.detail != m_imeState || record.state != m_imeIndicator) {
            m_imeState = record.detail;
            m_imeIndicator = record.state;
            Redraw();
        }
        return;
    }
    case FR_MSG_IME_COMPOSITION:
        ASSERT(data);
        Compose(*reinterpret_cast<const FrImeCompositionRecord *>(data));
        return;
    case FR_MSG_IME_COMPOSITION_CURSOR: {
        ASSERT(data);
        const auto & record = *reinterpret_cast<const FrImeCursorRecord *>(data);
        const uint32_t length = Length();
        // Clamped as a signed 64-bit value, so a negative position becomes 0 instead of wrapping
        // to a huge unsigned one.
        const uint32_t a = uint32_t(std::clamp<int64_t>(record.x, 0, length));
        m_caret = a;
        // The record's flags and value are the two ends of the range, and x is at one of them; the
        // anchor takes the other. For ends 2 and 5, x 2 gives anchor 5 and x 5 gives anchor 2.
        m_anchor = std::min(uint32_t(record.x) == record.flags ? record.value : record.flags, length);
        Redraw();
        return;
    }
    case FR_MSG_IME_CANDIDATE_OPEN:
    case FR_MSG_IME_CANDIDATE_CHANGE:
    case FR_MSG_IME_READING: {
        ASSERT(data);
        const uint32_t id = message == FR_MSG_IME_READING ? CTL_EDIT_CHILD_READING : CTL_EDIT_CHILD_CANDIDATES;
        FrameId child = FrGetChild(m_frame, id);
        // Only an open or reading message creates its window; a change for a candidate list that
        // is not there is ignored.
        if (!child && message != FR_MSG_IME_CANDIDATE_CHANGE) {
            // Filled with the defaults first, so a chain that leaves the query unanswered still
            // yields usable procedures.
            CtlEditChildProcs procs{CtlImeCandProc, CtlImeReadingProc, CtlScrollProc};
            FrSendMessage(m_frame, CTL_EDIT_MSG_QUERY_CHILD_PROCS, 0, reinterpret_cast<uintptr_t>(&procs));
            child = FrCreate(m_frame, IME_CHILD_STYLE, id, id == CTL_EDIT_CHILD_READING ? procs.reading : procs.candidates,
                             0, nullptr);
        }
        if (child) {
            FrSendMessage(child, CTL_IME_MSG_SET_RECORD, data, 0);
            // The new record may change the window's size, so the layout is done again.
            FrInvalidateLayout(m_frame);
        }
        return;
    }
    case FR_MSG_IME_CANDIDATE_CLOSE:
        UiCtlDestroyChild1(m_frame);
        return;
    case FR_MSG_IME_READING_CLOSE:
        if (const FrameId reading = FrGetChild(m_frame, CTL_EDIT_CHILD_READING))
            FrDestroy(reading);
        return;
    default:
        return;
    }
}

// The text area right of the caret, above the caret's line, in the window's pixels (y down).
void CCtlEdit::SendTextRect() {
    if (!ImeHost() || !m_imeOpen)
        return;
    Vec2 size{};
    FrGetRect(m_frame, nullptr, &size, nullptr, nullptr);
    const FrMargins margins = FrGetMargins(m_frame);
    // The height of the text area, with the margins taken off.
    const float top = size.y - margins.lower - margins.upper;
    const Vec2 upperLeft = FrMapPoint(m_frame, {m_caretX, top}, 0);
    const Vec2 lowerRight = FrMapPoint(m_frame, {m_textWidth, m_caretLineY}, 0);
    const float rootHeight = FrGetRootClientSize().y, scale = FrGetUiScale();
    // Subtracting from the root height turns y over: at scale 1 and height 768, y 700 becomes 68.
    // The lower edge is rounded to the nearest pixel, the other three are cut.
    ImeSetTextRect(int32_t(upperLeft.x / scale), int32_t((rootHeight - upperLeft.y) / scale),
                   int32_t(lowerRight.x / scale), int32_t((rootHeight - lowerRight.y) / scale + 0.5f));
}

} // namespace ICtlEdit
