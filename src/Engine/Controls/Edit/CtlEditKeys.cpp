// The edit's keyboard: typed characters, the key actions and the clipboard.
#include "Engine/Controls/Edit/CtlEditInt.h"
#include "Base/rtl/Clipboard.h"

#include <algorithm>

namespace ICtlEdit {
namespace {

// Turns typed units, key actions and clipboard commands into edits of m_text, with m_caret and
// m_anchor as the two ends of the selection. Typing and pasting share one path: end a running
// composition, delete the selection, insert, normalise, redraw. OnKeyAction first applies the key
// and notes its effects in locals, then tells the parent, and touches the object again only if the
// frame outlived each notification.
constexpr uint32_t KEY_CAPS_LOCK = 5;
constexpr uint32_t KEY_ESCAPE = 9;
constexpr uint32_t KEY_BACKSPACE = 18;
constexpr uint32_t KEY_DELETE = 19;
constexpr uint32_t KEY_ENTER = 20;
constexpr uint32_t KEY_TAB = 22;
constexpr uint32_t KEY_END = 23;
constexpr uint32_t KEY_HOME = 24;
constexpr uint32_t KEY_LEFT = 29;
constexpr uint32_t KEY_RIGHT = 30;
constexpr uint32_t KEY_A = 65;
constexpr uint32_t KEY_C = 67;
constexpr uint32_t KEY_V = 86;
constexpr uint32_t KEY_X = 88;
constexpr uint32_t KEY_PAD_ENTER = 105;
constexpr uint32_t MOD_ALT = 1;
constexpr uint32_t MOD_CTRL = 2;
constexpr uint32_t MOD_SHIFT = 4;

// What a key action did.
struct CEffect {
    bool changed = false;  // the text: notification 6
    bool redraw = false;
    uint32_t notify = 0;   // a notification of its own
};

// A unit and the low half after it count as one character when deleting.
uint32_t UnitsBefore(const CUnits & text, uint32_t caret) {
    // Needs a caret above 0. With a surrogate pair in units 0 and 1, caret 2 gives 2 and caret 1
    // gives 1; the test for 2 comes first, so text[caret - 2] cannot wrap below the start.
    return caret >= 2 && IsLowSurrogate(text[caret - 1]) && IsHighSurrogate(text[caret - 2]) ? 2 : 1;
}

uint32_t UnitsAt(const CUnits & text, uint32_t caret) {
    // Needs a caret below the text's length: caret + 1 is then at most the index of the closing 0,
    // which is no low surrogate.
    return IsHighSurrogate(text[caret]) && IsLowSurrogate(text[caret + 1]) ? 2 : 1;
}

} // namespace

void CCtlEdit::Type(wchar_t unit) {
    if (m_readOnly)
        return;
    ShowCapsWarning(false);
    if (!Room())
        return;
    const wchar_t previous = m_caret ? m_text[m_caret - 1] : 0;
    // At the end of the text m_text[m_caret] is the closing 0, which the filter takes as no next
    // unit.
    const wchar_t c = FilterChar(m_style, unit, previous, m_text[m_caret]);
    if (!c)
        return;
    EndComposition();
    m_composing = false;
    DeleteSelection();
    Insert(&c, 1);
    Normalise(false);
    Redraw();
    // The notification comes last because the parent may destroy the edit while hearing it;
    // nothing here touches a member afterwards.
    FrNotifyParent(m_frame, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
}

bool CCtlEdit::Copy() {
    if (m_style & CTL_EDIT_PASSWORD)
        return false;
    if (HintShown())
        return ClipboardCopy(m_hint.data() + m_hintDecodedStart);
    const uint32_t low = std::min(m_caret, m_anchor), high = std::max(m_caret, m_anchor);
    // A CUnits rather than a plain vector, so the copy is wiped when it is freed or grows.
    CUnits copied(m_text.begin() + low, m_text.begin() + high);
    copied.push_back(0);
    return ClipboardCopy(copied.data());
}

bool CCtlEdit::Cut() {
    // Copy refuses a password field, so Cut leaves its text alone too.
    if (m_readOnly || !Copy())
        return false;
    return DeleteSelection();
}

bool CCtlEdit::Paste() {
    if (m_readOnly || (m_style & CTL_EDIT_NO_PASTE))
        return false;
    const uint32_t room = Room();
    if (!room)
        return false;
    EndComposition();
    m_composing = false;
    TArray<wchar_t> pasted;
    // One unit more than the room is asked for, for the terminator, which the count then leaves
    // out: room for 10 asks for 11.
    const size_t count = ClipboardPaste(size_t(room) + 1, &pasted) - 1;
    CUnits units(pasted.Data(), pasted.Data() + count);
    // TArray is not a CUnits, so its copy of the clipboard text is wiped by hand.
    MemWipe(pasted.Data(), count * sizeof(wchar_t));
    const bool deleted = DeleteSelection();
    Insert(units.data(), units.size());
    Normalise(true);
    Redraw();
    // True also when nothing was pasted but a selection went, since the text changed all the same.
    return deleted || !units.empty();
}

void CCtlEdit::OnKeyAction(const FrKeyRecord & key) {
    if (key.modifiers & MOD_ALT)
        return;
    const bool ctrl = key.modifiers & MOD_CTRL, shift = key.modifiers & MOD_SHIFT;
    const uint32_t length = Length();
    CEffect effect;
    bool moved = false;
    switch (key.action) {
    case KEY_A:
        if (ctrl) {
            // `moved` stays false here: without Shift it would pull the anchor to the caret and
            // lose the selection.
            m_caret = length;
            m_anchor = 0;
            effect.redraw = true;
        }
        break;
    case KEY_C:
        if (ctrl)
            Copy();
        break;
    case KEY_X:
        if (ctrl)
            effect.changed = effect.redraw = Cut();
        break;
    case KEY_V:
        if (ctrl)
            effect.changed = effect.redraw = Paste();
        break;
    case KEY_BACKSPACE:
    case KEY_DELETE:
        if (m_readOnly)
            break;
        // A selection is all that one press removes; a single character goes only when there was
        // none.
        if (!DeleteSelection()) {
            if (key.action == KEY_BACKSPACE && m_caret > 0) {
                const uint32_t units = UnitsBefore(m_text, m_caret);
                m_text.erase(m_text.begin() + (m_caret - units), m_text.begin() + m_caret);
                // erase moves the tail down but leaves old units in the slots past the new end.
                // Deleting a pair that ends the text leaves its low half there, for example.
                MemWipe(m_text.data() + m_text.size(), units * sizeof(wchar_t));
                m_caret = m_anchor = m_caret - units;
            } else if (key.action == KEY_DELETE && m_caret < length) {
                const uint32_t units = UnitsAt(m_text, m_caret);
                m_text.erase(m_text.begin() + m_caret, m_text.begin() + (m_caret + units));
                MemWipe(m_text.data() + m_text.size(), units * sizeof(wchar_t));
                m_anchor = m_caret;
            }
        }
        Normalise(false);
        effect.changed = effect.redraw = true;
        break;
    case KEY_HOME:
    case KEY_END:
        m_caret = key.action == KEY_HOME ? 0 : length;
        moved = true;
        break;
    case KEY_LEFT:
        if (ctrl) {
            if (m_caret > 0)
                m_caret = WordStartBefore(m_caret - 1);
        } else if (m_caret != m_anchor && !shift) {
            // An arrow without Shift only collapses a selection: with caret 7 and anchor 3, Left
            // goes to 3 and Right to 7.
            m_caret = std::min(m_caret, m_anchor);
        } else if (m_caret > 0) {
            --m_caret;
        }
        moved = true;
        break;
    case KEY_RIGHT:
        if (ctrl) {
            if (m_caret < length)
                m_caret = WordStartAfter(m_caret + 1);
        } else if (m_caret != m_anchor && !shift) {
            m_caret = std::max(m_caret, m_anchor);
        } else if (m_caret < length) {
            ++m_caret;
        }
        moved = true;
        break;
    case KEY_CAPS_LOCK:
        ShowCapsWarning(FrIsKeyToggled(KEY_CAPS_LOCK));
        effect.redraw = true;
        break;
    case KEY_ENTER:
    case KEY_PAD_ENTER:
        effect.notify = CTL_EDIT_NOTIFY_ENTER;
        break;
    case KEY_ESCAPE:
        effect.notify = CTL_EDIT_NOTIFY_ESCAPE;
        break;
    case KEY_TAB:
        effect.notify = CTL_EDIT_NOTIFY_TAB;
        break;
    default:
        break;
    }
    if (moved) {
        if (!shift)
            m_anchor = m_caret;
        effect.redraw = true;
    }
    // A parent may destroy the edit, and this object with it, while it hears a notification.
    const FrameId frame = m_frame;
    if (effect.notify)
        FrNotifyParent(frame, effect.notify, 0, 0);
    if (!FrIsValid(frame) || FrIsDestroying(frame))
        return;
    if (effect.changed) {
        FrNotifyParent(frame, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
        if (!FrIsValid(frame) || FrIsDestroying(frame))
            return;
    }
    if (effect.redraw)
        Redraw();
    if (moved)
        ImeSelection();
}

} // namespace ICtlEdit
