// The option pages' re-layout: timer 0 at 0 seconds gathers the size reports of one frame.
#include "Ui/Shell/Options/UiOptionsPage.h"
#ifdef OV_DEV
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#endif

namespace IUiOptionsPage {
namespace {
constexpr uint32_t RELAYOUT_TIMER = 0;

} // namespace
} // namespace IUiOptionsPage

// Has to run before size reports count: m_bound is 0 until then, and no child id is below 0.
void CUiOptionPage::Start(uint32_t bound) {
    m_bound = bound;
    m_relayoutPending = false;
    FrSubscribeMessage(m_frame, FR_MSG_DISPLAY_CHANGED);
}

void CUiOptionPage::OnChildNotify(uintptr_t data) {
    const FrNotify & notify = *reinterpret_cast<const FrNotify *>(data);
    if (notify.childId >= m_bound || notify.code != FR_NOTIFY_SIZE || m_relayoutPending)
        return;
    // The flag lets the first report of a burst set the timer and makes the later ones return
    // early, so ten resized children cost one rebuild.
    m_relayoutPending = true;
    FrSetTimer(m_frame, IUiOptionsPage::RELAYOUT_TIMER, 0);
}

void CUiOptionPage::OnTimer(uintptr_t data) {
    if (reinterpret_cast<const FrTimerRecord *>(data)->id != IUiOptionsPage::RELAYOUT_TIMER)
        return;
    Rebuild();
    // Cleared after Rebuild, so size reports that arrive while the page rebuilds don't start
    // another timer.
    m_relayoutPending = false;
}

void CUiOptionPage::OnDisplayChanged(uintptr_t) {
    // The refill comes first because the new layout must be built from the refilled controls.
    Refill();
    Rebuild();
}

// Empties the layout before BuildLayout fills it, or the old entries would stay beside the new
// ones. The frame is then laid out again and its changed content size is reported.
void CUiOptionPage::Rebuild() {
    m_layout.Clear();
    BuildLayout(m_layout);
    FrInvalidateLayout(m_frame);
    FrContentSizeChanged(m_frame);
}

void CUiOptionPage::TraceOpened([[maybe_unused]] const char owner[], [[maybe_unused]] const FrNotify & notify) {
#ifdef OV_DEV
    // A notification other than the opened one gives 0 here and ends the trace at once.
    const FrameId popup = notify.code == CTL_DROP_LIST_NOTIFY_OPENED ? FrGetChild(notify.frame, 0) : 0;
    if (!popup)
        return;
    ActLoginDevName(owner, L"Popup", popup);
    // Its rows share the client area evenly: the checks find a row's place from these.
    uint32_t rows = 0;
    FrSendMessage(notify.frame, CTL_DROP_LIST_GET_COUNT, 0, reinterpret_cast<uintptr_t>(&rows));
    const FrMargins m = FrGetMargins(popup);
    LogPrintA(0, "%s: popup margins %.2f %.2f %.2f %.2f rows %u", owner, double(m.left), double(m.right),
              double(m.lower), double(m.upper), rows);
#endif
}
