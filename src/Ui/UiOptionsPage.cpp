// The option pages' re-layout: timer 0 at 0 seconds gathers the size reports of one frame.
#include "Ui/UiOptionsPage.h"

namespace IUiOptionsPage {
namespace {
constexpr uint32_t RELAYOUT_TIMER = 0;

} // namespace
} // namespace IUiOptionsPage

void CUiOptionPage::Start(uint32_t bound) {
    // Only children with ids below this bound can trigger a re-layout.
    m_bound = bound;
    m_relayoutPending = false;
    FrSubscribeMessage(m_frame, FR_MSG_DISPLAY_CHANGED);
}

void CUiOptionPage::OnChildNotify(uintptr_t data) {
    const FrNotify & notify = *reinterpret_cast<const FrNotify *>(data);
    // While a re-layout is pending, further size reports are dropped: three children resizing
    // together cause one Rebuild.
    if (notify.childId >= m_bound || notify.code != FR_NOTIFY_SIZE || m_relayoutPending)
        return;
    m_relayoutPending = true;
    FrSetTimer(m_frame, IUiOptionsPage::RELAYOUT_TIMER, 0);
}

void CUiOptionPage::OnTimer(uintptr_t data) {
    if (reinterpret_cast<const FrTimerRecord *>(data)->id != IUiOptionsPage::RELAYOUT_TIMER)
        return;
    Rebuild();
    // Cleared only after Rebuild, so size reports that arrive while it runs do not set the timer
    // again.
    m_relayoutPending = false;
}

void CUiOptionPage::OnDisplayChanged(uintptr_t) {
    // Refill comes first, so the layout is built from the refilled page.
    Refill();
    Rebuild();
}

void CUiOptionPage::Rebuild() {
    m_layout.Clear();
    BuildLayout(m_layout);
    FrInvalidateLayout(m_frame);
    FrContentSizeChanged(m_frame);
}
