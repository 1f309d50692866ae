// The Edit folder: the edit box and its input-method windows.
// The edit control's procedure: creation and style checks, the commands, focus, the hint, the
// Caps Lock warning of password edits, the mouse, measuring and the plain text line it draws.
#include "Engine/Controls/Edit/CtlEditInt.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Base/rtl/EdError.h"
#include "Engine/Events/Evt.h"

#include <algorithm>
#include <cwchar>

// Turns frame messages into operations on one edit object, which CtlEditProc creates with the
// frame, finds again through the handler entry's parameter word and deletes when the frame is
// destroyed. Text, caret, anchor and scroll offset live in that object; the mouse, focus and
// command handlers change them and ask for a redraw. What is shown can differ from the text:
// DisplayString puts the hint or asterisks in its place, and measuring and caret placement work on
// that string. One frame id, held by ImeEdit, is shared between edits and names the one with the
// focus.
static_assert(sizeof(wchar_t) == sizeof(uint16_t), "encoded texts and the edit's text share their units");

namespace ICtlEdit {
namespace {

constexpr uint32_t KEY_CAPS_LOCK = 5;
constexpr uint32_t MOD_SHIFT = 4;
constexpr float    MARGIN = 4.0f;
constexpr float    CAPS_WARNING_WIDTH = 200.0f;
constexpr float    CAPS_WARNING_GAP = 16.0f;
constexpr float    CAPS_WARNING_FADE = 0.15f;
constexpr uint32_t CAPS_WARNING_STYLE = FR_STYLE_POPUP | FR_STYLE_SIZE_LAYOUT;
// Squared distance a drag must leave the press point by before it selects.
constexpr float    DRAG_START = 1.1920929e-7f;

// Runs before the frame is created, so a wrong combination stops at once. Input-method and
// password edits exclude each other; single spacing needs the letters or the digits style and
// cannot go with the one that bars spaces.
void CheckStyle(uint32_t style) {
    ASSERT(!((style & CTL_EDIT_IME) && (style & CTL_EDIT_PASSWORD)));
    ASSERT(!(style & CTL_EDIT_SINGLE_SPACES) || (style & (CTL_EDIT_LETTERS | CTL_EDIT_DIGITS)));
    ASSERT(!((style & CTL_EDIT_SINGLE_SPACES) && (style & CTL_EDIT_NO_SPACES)));
}

CCtlEdit & EditOf(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CCtlEdit *>(*msg->param);
}

} // namespace

// Returned by reference so that callers assign through it; 0 when no edit has the focus. An edit
// clears it only while it still holds its own id, since another edit may have taken it over.
FrameId & ImeEdit() {
    static FrameId edit = 0;
    return edit;
}

CCtlEdit::CCtlEdit(FrameId frame, uint32_t style) : m_frame(frame), m_style(style) {}

// Drops the hold in case the edit is destroyed while it still has the focus; when the hold is
// already off, the call does nothing.
CCtlEdit::~CCtlEdit() {
    HoldSecretInput(false);
    ClearText();
}

// Keys typed while a password field has the focus reach recordings blanked.
void CCtlEdit::HoldSecretInput(bool on) {
    // m_secretHeld keeps the calls in pairs: a second gain of focus sends nothing, so one release
    // is enough.
    if (!(m_style & CTL_EDIT_PASSWORD) || m_secretHeld == on)
        return;
    m_secretHeld = on;
    EvtRecSetSecretInput(on);
}

void CCtlEdit::Redraw() {
    m_dirty = true;
    FrInvalidate(m_frame);
}

void CCtlEdit::OnCreated() {
    m_scrollX = 0;
    FrSetScrollPos(m_frame, {0, 0});
}

bool CCtlEdit::HintShown() const {
    return Length() == 0 && !m_composing && !m_hint.empty() && m_hintDecodedStart >= 0;
}

// The result always ends in a zero and callers count on it: "abc" gives four units, an empty text
// one. m_text carries its own terminator, which is left off in the copy and added back at the end.
// A password gives one asterisk per unit, so an index into the shown string is also an index into
// the text.
void CCtlEdit::DisplayString(CUnits * out) const {
    if (HintShown())
        out->assign(m_hint.begin() + m_hintDecodedStart, m_hint.end());
    else if (m_style & CTL_EDIT_PASSWORD)
        out->assign(Length(), L'*');
    else
        out->assign(m_text.begin(), m_text.end() - 1);
    if (out->empty() || out->back() != 0)
        out->push_back(0);
}

void CCtlEdit::Measure(const FrMeasureRecord & record) const {
    CUnits shown;
    DisplayString(&shown);
    const float line = FrGetTextHeight(m_frame);
    // Only the terminator is there, so there is nothing to measure; a square of one line height
    // keeps an empty edit from collapsing.
    if (shown.size() == 1) {
        *record.result = {line, line};
        return;
    }
    const FrRect bounds = FrMeasureText(m_frame, shown.data(), uint32_t(shown.size() - 1),
                                        {0, 0, record.width, record.height}, FR_TEXT_SINGLE_LINE, -1, 0);
    *record.result = {std::max(0.0f, bounds.x1 - bounds.x0), std::max(0.0f, bounds.y1 - bounds.y0)};
}

bool CCtlEdit::PositionCaretAt(Vec2 point) {
    if (HintShown()) {
        m_caret = 0;
        return true;
    }
    Vec2 size{};
    FrGetRect(m_frame, nullptr, &size, nullptr, nullptr);
    const FrMargins margins = FrGetMargins(m_frame);
    const float x = point.x - m_scrollX;
    const uint32_t length = Length();
    if (x <= 0) {
        m_caret = 0;
        return true;
    }
    // Tests the point before the scroll offset is taken off, so a press beyond the visible width
    // goes to the end of the whole text.
    if (point.x > size.x - margins.left - margins.right) {
        m_caret = length;
        return true;
    }
    CUnits shown;
    DisplayString(&shown);
    m_caret = length;
    float before = 0;
    for (uint32_t i = 1; i <= length; ++i) {
        const float after = UnitsWidth(m_frame, shown.data(), i);
        if (x < after) {
            // The nearer edge of the unit wins and a tie goes right: with edges at 10 and 18, x =
            // 13 leaves the caret before the unit and x = 14 puts it after. If no unit matches,
            // the caret keeps the length set above.
            m_caret = (x - before < after - x) ? i - 1 : i;
            break;
        }
        before = after;
    }
    return true;
}

void CCtlEdit::OnMouseDown(const FrMouseRecord & mouse) {
    // A press during composition, with whichever button, only ends the composition; the point
    // pressed is not used to place the caret.
    if (m_composing) {
        EndComposition();
        m_composing = false;
        return;
    }
    if (mouse.button != 0)
        return;
    m_press = {mouse.x, mouse.y};
    if (mouse.doubleClick & 1) {
        // The word is looked for around the caret that the earlier press left, not around the
        // mouse point.
        const uint32_t caret = m_caret;
        m_anchor = WordStartBefore(caret);
        m_caret = WordStartAfter(caret);
    } else {
        PositionCaretAt(m_press);
        if (!(mouse.modifiers & MOD_SHIFT))
            m_anchor = m_caret;
    }
    Redraw();
    ImeSelection();
}

void CCtlEdit::OnMouseMove(const FrMouseRecord & mouse) {
    if (m_composing || !(mouse.pressed & 1))
        return;
    const float dx = mouse.x - m_press.x, dy = mouse.y - m_press.y;
    // A move message at the press point itself changes nothing, which also keeps a word just
    // selected by a double click; a move of one unit gives 1, far above the threshold.
    if (dx * dx + dy * dy <= DRAG_START)
        return;
    if (PositionCaretAt({mouse.x, mouse.y})) {
        Redraw();
        ImeSelection();
    }
}

void CCtlEdit::Focus(bool gained) {
    // Copied because the parent, told below, may destroy the edit and this object with it; after
    // that only the local id may be used.
    const FrameId frame = m_frame;
    HoldSecretInput(gained);
    if (gained) {
        ImeEdit() = frame;
        ShowCapsWarning(FrIsKeyToggled(KEY_CAPS_LOCK));
        // Gaining the focus selects the whole text, from anchor 0 to a caret at the length, unless
        // the edit is read-only or keeps its selection.
        if (!m_readOnly && !(m_style & CTL_EDIT_KEEP_SELECTION)) {
            m_caret = Length();
            m_anchor = 0;
        }
        Redraw();
        FrNotifyParent(frame, CTL_EDIT_NOTIFY_FOCUS_GAINED, 0, 0);
        // The parent may have destroyed the edit, or moved the focus on.
        if (FrIsValid(frame) && !FrIsDestroying(frame) && FrHasFocus(frame))
            ImeAttach();
        return;
    }
    if (ImeEdit() == frame)
        ImeEdit() = 0;
    ShowCapsWarning(false);
    ImeRelease(true);
    // The frame may be gone after ImeRelease, so no member is touched until the id is known to be
    // alive.
    if (!FrIsValid(frame) || FrIsDestroying(frame))
        return;
    if (!(m_style & CTL_EDIT_KEEP_SELECTION))
        m_anchor = m_caret;
    Redraw();
    FrNotifyParent(frame, CTL_EDIT_NOTIFY_FOCUS_LOST, 0, 0);
}

// m_hint holds two strings end to end: the encoded hint with its zero, then the decoded one,
// starting at m_hintDecodedStart. Three encoded units take four places with the zero; when "Name"
// arrives it starts at 4 and the size becomes 9.
void CCtlEdit::SetHint(const uint16_t encoded[]) {
    m_hint.clear();
    m_hintDecodedStart = -1;
    if (!encoded || !encoded[0]) {
        Redraw();
        return;
    }
    FrSubscribeMessage(m_frame, FR_MSG_DISPLAY_CHANGED);
    const auto * units = reinterpret_cast<const wchar_t *>(encoded);
    m_hint.assign(units, units + std::wcslen(units) + 1);
    FrSetText(m_frame, encoded, 0);
}

void CCtlEdit::HintDecoded(uint32_t key, const wchar_t text[]) {
    if (key != 0 || m_hint.size() < 2 || !text)
        return;
    // Cuts off an earlier decoded text, so that a repeated reply replaces it and does not pile up
    // behind it.
    if (m_hintDecodedStart >= 0)
        m_hint.resize(size_t(m_hintDecodedStart));
    m_hintDecodedStart = int32_t(m_hint.size());
    m_hint.insert(m_hint.end(), text, text + std::wcslen(text) + 1);
    if (Length() == 0)
        Redraw();
}

// Goes back to the encoded part and asks for its text again. The start is -1 in the meantime,
// which hides the hint until the new text comes.
void CCtlEdit::HintDisplayChanged() {
    if (m_hint.empty())
        return;
    if (m_hintDecodedStart >= 0)
        m_hint.resize(size_t(m_hintDecodedStart));
    m_hintDecodedStart = -1;
    FrSetText(m_frame, reinterpret_cast<const uint16_t *>(m_hint.data()), 0);
}

void CCtlEdit::ShowCapsWarning(bool show) {
    if (!(m_style & CTL_EDIT_PASSWORD))
        return;
    FrameId child = FrGetChild(m_frame, CTL_EDIT_CHILD_CAPS_WARNING);
    if (!show) {
        if (child)
            FrFadeContent(child, 1, 1.0f, 0.0f, CAPS_WARNING_FADE);
        return;
    }
    if (!child) {
        CtlEditCapsWarning warning{};
        // Zeroed so that an unanswered query leaves the text null; no warning is made then, and
        // the next call that shows it asks again.
        FrSendMessage(m_frame, CTL_EDIT_MSG_QUERY_CAPS_WARNING, 0, reinterpret_cast<uintptr_t>(&warning));
        if (!warning.text)
            return;
        child = FrCreate(m_frame, CAPS_WARNING_STYLE, CTL_EDIT_CHILD_CAPS_WARNING, CtlTextProc,
                         reinterpret_cast<uintptr_t>(warning.text), nullptr);
        if (warning.proc)
            FrAttachProc(child, warning.proc, 0);
        FrSetAlpha(child, 0);
        FrInvalidateLayout(m_frame);
    }
    FrFadeContent(child, 0, 0.0f, 1.0f, CAPS_WARNING_FADE);
}

void CCtlEdit::Layout(const FrLayoutRecord & record) {
    m_textWidth = record.clientWidth;
    PlaceImeWindows();
    const FrameId child = FrGetChild(m_frame, CTL_EDIT_CHILD_CAPS_WARNING);
    if (!child)
        return;
    const Vec2 size = FrMeasure(child, {CAPS_WARNING_WIDTH, 0});
    // Left of the edit, below its lower edge (y grows upwards).
    FrSetPosition(child, {record.frame.x0 - size.x - CAPS_WARNING_GAP, record.frame.y0 - size.y}, size);
}

void CCtlEdit::Command(uint32_t message, uintptr_t data, uintptr_t result) {
    switch (message) {
    case CTL_EDIT_MSG_GET_READ_ONLY:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = m_readOnly;
        break;
    case CTL_EDIT_MSG_GET_TEXT: {
        ASSERT(result);
        if (!data)
            break;
        auto * buffer = reinterpret_cast<wchar_t *>(result);
        // The data word counts units with the terminator, so 4 on "hello" gives "hel" and a zero.
        // The copy comes from m_text, so neither the hint nor the asterisks are returned.
        size_t count = std::min<size_t>(data - 1, Length());
        std::copy_n(m_text.data(), count, buffer);
        if ((m_style & CTL_EDIT_SINGLE_SPACES) && count && IsWhite(buffer[count - 1]))
            --count;
        buffer[count] = 0;
        break;
    }
    case CTL_EDIT_MSG_GET_LENGTH: {
        // The same command removes a row of other controls and asks for nothing.
        if (!result)
            break;
        // Leaves off the same trailing space as the text command, so the length agrees with the
        // text that a large enough buffer gets.
        uint32_t length = Length();
        if ((m_style & CTL_EDIT_SINGLE_SPACES) && length && IsWhite(m_text[length - 1]))
            --length;
        *reinterpret_cast<uint32_t *>(result) = length;
        break;
    }
    case CTL_EDIT_MSG_SET_MARKS: {
        ASSERT(data);
        const auto & pair = *reinterpret_cast<const CtlEditMarks *>(data);
        const auto * marks = reinterpret_cast<const uint32_t *>(pair.marks);
        ASSERT(marks || !pair.count);
        const std::vector<uint32_t> next(marks, marks + pair.count);
        if (next != m_marks) {
            m_marks = next;
            Redraw();
        }
        break;
    }
    case CTL_EDIT_MSG_SET_MAX_LENGTH:
        ASSERT(data);
        m_maxLength = uint32_t(std::min<uintptr_t>(data, UINT32_MAX));
        // The size counts the terminator, so a maximum of 8 leaves a text of 7 units as it is.
        if (m_text.size() > m_maxLength) {
            Normalise(false);
            Redraw();
        }
        break;
    case CTL_EDIT_MSG_SET_READ_ONLY:
        EndComposition();
        m_readOnly = data != 0;
        m_composing = false;
        Redraw();
        break;
    case CTL_EDIT_MSG_SET_HINT:
        SetHint(reinterpret_cast<const uint16_t *>(data));
        break;
    case CTL_EDIT_MSG_SET_SELECTION: {
        ASSERT(data);
        const auto & selection = *reinterpret_cast<const CtlEditSelection *>(data);
        ASSERT(selection.caret <= Length() && selection.anchor <= Length());
        m_caret = selection.caret;
        m_anchor = selection.anchor;
        Redraw();
        ImeSelection();
        break;
    }
    case CTL_EDIT_MSG_SET_TEXT:
        ASSERT(data);
        SetText(reinterpret_cast<const wchar_t *>(data));
        break;
    case CTL_EDIT_MSG_DRAW_TEXT:
        ASSERT(data);
        FrDrawTextRecord(m_frame, *reinterpret_cast<const FrTextDraw *>(data), LAYER_TEXT);
        break;
    default:
        break;
    }
}

} // namespace ICtlEdit

void CtlEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlEdit;
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        CheckStyle(*precreate->style);
        precreate->baseProc = CtlDefProc;
        *precreate->style |= CTL_STYLE_FOCUSABLE;
        return;
    }
    case FR_MSG_CREATE:
        // The word must still be empty here. Both branches below give a CCtlEdit pointer, even for
        // the multi-line class, and that is the type EditOf casts the word back to.
        ASSERT(msg->param && !*msg->param);
        *msg->param = reinterpret_cast<uintptr_t>((msg->style & CTL_EDIT_MULTILINE)
                                                      ? new CCtlEditMultiLine(msg->frame, msg->style)
                                                      : new CCtlEdit(msg->frame, msg->style));
        break;
    case FR_MSG_CREATED:
        EditOf(msg).OnCreated();
        break;
    case FR_MSG_DESTROY:
        // The input method is released while the object still exists; only afterwards is it
        // deleted and the word cleared.
        EditOf(msg).ImeRelease(false);
        if (ImeEdit() == msg->frame)
            ImeEdit() = 0;
        delete &EditOf(msg);
        *msg->param = 0;
        break;
    case FR_MSG_DRAW_BACKGROUND:
        EditOf(msg).DrawBackground(*reinterpret_cast<const FrBackgroundRecord *>(data));
        return;
    case FR_MSG_IME_CANDIDATE_CHANGE:
    case FR_MSG_IME_CANDIDATE_CLOSE:
    case FR_MSG_IME_CANDIDATE_OPEN:
    case FR_MSG_IME_STATE:
    case FR_MSG_IME_READING_CLOSE:
    case FR_MSG_IME_READING:
    case FR_MSG_IME_COMPOSITION_CURSOR:
    case FR_MSG_IME_COMPOSITION:
        EditOf(msg).ImeMessage(msg->message, data);
        break;
    case FR_MSG_DRAW_CONTENT:
        EditOf(msg).DrawContent(*reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_CHAR:
        EditOf(msg).Type(wchar_t(reinterpret_cast<const FrKeyRecord *>(data)->action & 0xFFFF));
        break;
    case FR_MSG_KEY_ACTION:
        EditOf(msg).OnKeyAction(*reinterpret_cast<const FrKeyRecord *>(data));
        break;
    case FR_MSG_FOCUS:
        EditOf(msg).Focus(data != 0);
        break;
    case FR_MSG_MOUSE_DOWN:
        EditOf(msg).OnMouseDown(*reinterpret_cast<const FrMouseRecord *>(data));
        break;
    case FR_MSG_MOUSE_MOVE:
        EditOf(msg).OnMouseMove(*reinterpret_cast<const FrMouseRecord *>(data));
        break;
    case FR_MSG_MOUSE_WHEEL:
        EditOf(msg).OnMouseWheel(*reinterpret_cast<const FrMouseRecord *>(data));
        break;
    case FR_MSG_CHILD_NOTIFY:
        EditOf(msg).OnChildNotify(*reinterpret_cast<const FrNotify *>(data));
        break;
    case FR_MSG_GET_MARGINS:
        *reinterpret_cast<FrMargins *>(result) = {MARGIN, MARGIN, MARGIN, MARGIN};
        return;
    case FR_MSG_MEASURE:
        EditOf(msg).Measure(*reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    case FR_MSG_LAYOUT:
        EditOf(msg).Layout(*reinterpret_cast<const FrLayoutRecord *>(data));
        break;
    case FR_MSG_TEXT_STYLE_CHANGED:
        EditOf(msg).Redraw();
        break;
    case FR_MSG_TEXT_CHANGED:
        EditOf(msg).HintDecoded(uint32_t(data), reinterpret_cast<const wchar_t *>(result));
        break;
    case FR_MSG_DISPLAY_CHANGED:
        EditOf(msg).HintDisplayChanged();
        break;
    default:
        if (msg->message >= CTL_EDIT_MSG_GET_READ_ONLY && msg->message <= CTL_EDIT_MSG_DRAW_TEXT) {
            EditOf(msg).Command(msg->message, data, result);
            return;
        }
        break;
    }
    FrDefaultProc(msg, data, result);
}

uint32_t CtlEditGetStateWord(FrameId frame) {
    // Starts at 0, so a frame that does not answer reads as not read-only.
    uint32_t word = 0;
    FrSendMessage(frame, CTL_EDIT_MSG_GET_READ_ONLY, 0, reinterpret_cast<uintptr_t>(&word));
    return word;
}

void CtlEditGetText(FrameId frame, size_t size, wchar_t buffer[]) {
    ASSERT(buffer);
    FrSendMessage(frame, CTL_EDIT_MSG_GET_TEXT, size, reinterpret_cast<uintptr_t>(buffer));
}

uint32_t CtlEditGetLength(FrameId frame) {
    return CtlQueryValue72(frame);
}

// Command copies the list into m_marks, so neither the pair nor the array it points at has to
// outlive the call.
void CtlEditSetFilter(FrameId frame, uintptr_t a, uintptr_t b) {
    const CtlEditMarks pair{a, b};
    FrSendMessage(frame, CTL_EDIT_MSG_SET_MARKS, reinterpret_cast<uintptr_t>(&pair), 0);
}

// When both text and selection change, the text goes first: the two positions are checked against
// the current length.
void CtlEditSetSelection(FrameId frame, uint32_t caret, uint32_t anchor) {
    const CtlEditSelection selection{caret, anchor};
    FrSendMessage(frame, CTL_EDIT_MSG_SET_SELECTION, reinterpret_cast<uintptr_t>(&selection), 0);
}

void CtlEditSetText(FrameId frame, const wchar_t text[]) {
    ASSERT(text);
    FrSendMessage(frame, CTL_EDIT_MSG_SET_TEXT, reinterpret_cast<uintptr_t>(text), 0);
}
