// The hover fade: the fade runs only when the mouse crosses the frame's outer edge, not when it
// moves between its children.
#include "Ui/Controls/Text/UiCtlHoverFade.h"
#include "Engine/Controls/CtlInstance.h"

namespace IUiCtlHoverFade {
namespace {

constexpr float RESTING = 0.7f, HOVERED = 1.0f, SECONDS = 0.2f;

class CHoverFade : public CCtl {
public:
    void OnCreate(uintptr_t) {
        FrSetAlpha(m_frame, RESTING);
        FrSubscribeMessage(m_frame, FR_MSG_HOVER_CHANGED);
    }

    void OnHoverChanged(uintptr_t data) {
        const FrameId hover = reinterpret_cast<const FrHoverChangedRecord *>(data)->hover;
        const bool inside = hover && FrIsAncestor(m_frame, hover);
        if (inside == m_inside)
            return;
        m_inside = inside;
        if (inside)
            FrFadeContent(m_frame, 0, RESTING, HOVERED, SECONDS);
        else
            FrFadeContent(m_frame, 0, HOVERED, RESTING, SECONDS);
    }

private:
    bool m_inside = false;
};

} // namespace
} // namespace IUiCtlHoverFade

void UiCtlHoverFadeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlInstance<IUiCtlHoverFade::CHoverFade>(msg, data, result);
}
