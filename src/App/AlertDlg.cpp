/*
 * Turns window input into changes of the controls' flag bits and gets the result redrawn. Input
 * finds a control by position or by flags, then Press, Activate, StepFocus and FocusOn update the
 * flags and mark the dialog dirty; the next Idle requests one redraw, and Paint draws the controls
 * in list order. Focused, pressed and shown-default state lives only in those flags, while
 * m_hovered also points at the hovered control so that it can be cleared without a search. Create
 * must succeed before the window is used, and must not be repeated until Destroy has run.
 */
#include "App/AlertDlg.h"
#include "Base/rtl/EdError.h"
#include "Os/OsKeyState.h"

namespace IAlertDlg {

constexpr size_t CONTROL_GROWTH = 64;
constexpr uint32_t HOVER_MS = 500;

} // namespace IAlertDlg

CAlertControl::CAlertControl(uint32_t id, uint32_t flags, const AlertRect & rect)
    : m_id(id), m_flags(flags), m_rect(rect) {}

bool CAlertControl::Is(uint32_t mask, uint32_t value) const {
    // A value bit outside the mask could never match, so such a call is stopped here instead of
    // quietly yielding false.
    ASSERT(!(value & ~mask));
    return (m_flags & mask) == value;
}

CAlertDialog::~CAlertDialog() {
    Destroy();
}

bool CAlertDialog::Create(const char title[], unsigned width, unsigned height, bool closeButton) {
    ASSERT(!m_created);
    if (!OsWindowCreate(this, title, width, height, closeButton))
        return false;
    m_created = true;
    m_width = width;
    m_height = height;
    m_controls.clear();
    m_hovered = nullptr;
    m_dirty = true;
    m_done = false;
    // The fonts belong to a window, so they are made only once OsWindowCreate has succeeded.
    m_context.CreateFonts(this);
    return true;
}

void CAlertDialog::AddControls(std::initializer_list<CAlertControl *> controls) {
    for (CAlertControl * control : controls) {
        ASSERT(control);
        // Room grows in fixed steps: with 64 controls in a full list, the next one reserves space
        // for 128.
        if (m_controls.size() == m_controls.capacity())
            m_controls.reserve(m_controls.size() + IAlertDlg::CONTROL_GROWTH);
        m_controls.push_back(control);
    }
    // With move false a control that already has the focus keeps it, so a later batch does not
    // steal it. The call also chooses the shown default button again and marks the dialog dirty.
    StepFocus(false, false);
}

void CAlertDialog::ClearControls() {
    for (size_t i = m_controls.size(); i-- > 0;)
        delete m_controls[i];
    m_controls.clear();
    // The pointer would otherwise refer to a deleted control, and the next mouse move would clear
    // a flag through it.
    m_hovered = nullptr;
    m_dirty = true;
}

void CAlertDialog::Destroy() {
    // After an explicit Destroy the list is empty and m_created is false, so the destructor's
    // second call does nothing to the window.
    ClearControls();
    if (m_created)
        OsWindowDestroy(this);
    m_created = false;
}

void CAlertDialog::Idle() {
    if (!m_dirty)
        return;
    // Cleared before the request, so that a change made during the redraw stays marked for the
    // next Idle.
    m_dirty = false;
    OsWindowRedraw(this);
}

void CAlertDialog::Paint(uint8_t pixels[], unsigned rowPixels) {
    m_context.Begin(pixels, rowPixels, m_width, m_height);
    for (CAlertControl * control : m_controls)
        control->Draw(m_context);
    m_context.End();
}

CAlertControl * CAlertDialog::HitTest(int32_t x, int32_t y) const {
    // Later controls are drawn over earlier ones, so the backward search returns the topmost where
    // they overlap.
    for (size_t i = m_controls.size(); i-- > 0;)
        if (m_controls[i]->Rect().Contains(x, y))
            return m_controls[i];
    return nullptr;
}

CAlertControl * CAlertDialog::Find(uint32_t mask, uint32_t value) const {
    for (CAlertControl * control : m_controls)
        if (control->Is(mask, value))
            return control;
    return nullptr;
}

CAlertControl * CAlertDialog::Focused() const {
    return Find(ALERT_CTL_FOCUSED, ALERT_CTL_FOCUSED);
}

void CAlertDialog::FocusOn(CAlertControl * focus) {
    CAlertControl * firstDefault = Find(ALERT_CTL_DEFAULT, ALERT_CTL_DEFAULT);
    // Both bits are taken from every control first, which leaves at most one focused and one shown
    // default afterwards.
    for (CAlertControl * control : m_controls)
        control->Clear(ALERT_CTL_FOCUSED | ALERT_CTL_SHOWN_DEFAULT);
    if (focus)
        focus->Set(ALERT_CTL_FOCUSED);
    if (focus && focus->Has(ALERT_CTL_ACTIVATABLE))
        focus->Set(ALERT_CTL_SHOWN_DEFAULT);
    else if (firstDefault)
        firstDefault->Set(ALERT_CTL_SHOWN_DEFAULT);
    m_dirty = true;
}

// One pass finds the tab stops nearest to the focus and the two ends of the list. `before` is
// overwritten until the focus is met, while `after` keeps its first hit. For stops A, B, C with C
// focused, `before` is B and `after` stays null, so a forward step wraps to A.
void CAlertDialog::StepFocus(bool move, bool backwards) {
    CAlertControl *focused = nullptr, *firstTab = nullptr, *lastTab = nullptr;
    CAlertControl *before = nullptr, *after = nullptr;
    for (CAlertControl * control : m_controls) {
        if (control->Has(ALERT_CTL_FOCUSED)) {
            focused = control;
        } else if (control->Has(ALERT_CTL_TAB_STOP)) {
            if (!focused)
                before = control;
            else if (!after)
                after = control;
        }
        if (control->Has(ALERT_CTL_TAB_STOP)) {
            if (!firstTab)
                firstTab = control;
            lastTab = control;
        }
    }
    CAlertControl * focus = !move ? focused : backwards ? before : after;
    // Without any tab stop this may still be null; FocusOn then leaves nothing focused and shows
    // the first default button.
    if (!focus)
        focus = backwards ? lastTab : firstTab;
    FocusOn(focus);
}

void CAlertDialog::Press(CAlertControl * control) {
    if (!control)
        return;
    control->Set(ALERT_CTL_PRESSED);
    m_dirty = true;
}

void CAlertDialog::Activate(CAlertControl * control) {
    // Command runs only if the press began on this same control; a release elsewhere just drops
    // the pressed flags.
    if (control && control->Has(ALERT_CTL_PRESSED))
        Command(control->Id());
    // Walks the list as it stands after Command, which may have cleared or added controls.
    for (CAlertControl * each : m_controls)
        each->Clear(ALERT_CTL_PRESSED);
    m_dirty = true;
}

void CAlertDialog::Input(const OsInputMsg & input) {
    constexpr uint32_t FOCUSED_ACTIVATABLE = ALERT_CTL_FOCUSED | ALERT_CTL_ACTIVATABLE;
    constexpr uint32_t SHOWN_DEFAULT = ALERT_CTL_SHOWN_DEFAULT | ALERT_CTL_ACTIVATABLE;
    constexpr uint32_t PRESSED_ACTIVATABLE = ALERT_CTL_PRESSED | ALERT_CTL_ACTIVATABLE;
    switch (input.kind) {
    case OS_INPUT_KEY_DOWN:
        switch (input.value) {
        case OS_KEY_ENTER: {
            // A pending hover timer would otherwise move the focus after the user has turned to
            // the keyboard.
            OsWindowKillTimer(this);
            CAlertControl * control = Find(FOCUSED_ACTIVATABLE, FOCUSED_ACTIVATABLE);
            // Enter falls back to the shown default button; Space below has no such fallback.
            // Press ignores null.
            Press(control ? control : Find(SHOWN_DEFAULT, SHOWN_DEFAULT));
            break;
        }
        case OS_KEY_SPACE:
            OsWindowKillTimer(this);
            Press(Find(FOCUSED_ACTIVATABLE, FOCUSED_ACTIVATABLE));
            break;
        case OS_KEY_TAB:
        case OS_KEY_DOWN:
        case OS_KEY_LEFT:
        case OS_KEY_RIGHT:
        case OS_KEY_UP: {
            OsWindowKillTimer(this);
            // Focus stays put while a control is held down.
            if (Find(ALERT_CTL_PRESSED, ALERT_CTL_PRESSED))
                break;
            bool backwards = input.value == OS_KEY_LEFT || input.value == OS_KEY_UP ||
                             (input.value == OS_KEY_TAB && OsKeyShiftDown());
            StepFocus(true, backwards);
            break;
        }
        }
        break;
    case OS_INPUT_KEY_UP:
        // Looks for the pressed control, not the focused one, because hovering can move the focus
        // between key down and key up.
        if (input.value == OS_KEY_ENTER || input.value == OS_KEY_SPACE)
            if (CAlertControl * control = Find(PRESSED_ACTIVATABLE, PRESSED_ACTIVATABLE))
                Activate(control);
        break;
    case OS_INPUT_MOUSE_DOWN:
        OsWindowKillTimer(this);
        Press(HitTest(input.x, input.y));
        break;
    case OS_INPUT_MOUSE_MOVE: {
        CAlertControl * control = HitTest(input.x, input.y);
        if (control && !control->Has(ALERT_CTL_HOVERS))
            control = nullptr;
        // Moving within one control must not restart the timer, so the delay counts from entering
        // it.
        if (control == m_hovered)
            break;
        if (m_hovered)
            m_hovered->Clear(ALERT_CTL_HOVERED);
        m_hovered = control;
        if (control) {
            control->Set(ALERT_CTL_HOVERED);
            OsWindowSetTimer(this, IAlertDlg::HOVER_MS);
        } else {
            OsWindowKillTimer(this);
        }
        m_dirty = true;
        break;
    }
    case OS_INPUT_MOUSE_UP:
        Activate(HitTest(input.x, input.y));
        break;
    case OS_INPUT_TIMER:
        // Resting on a hovering control for HOVER_MS gives it the keyboard focus.
        if (m_hovered && !m_hovered->Has(ALERT_CTL_FOCUSED))
            FocusOn(m_hovered);
        break;
    }
}
