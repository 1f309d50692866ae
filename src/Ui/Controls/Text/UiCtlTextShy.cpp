// The shy text: fades back while the mouse is over a watched sibling or anything inside it.
#include "Engine/Controls/CtlState.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Ui/Controls/UiCtlSmall.h"

namespace IUiCtlTextShy {
namespace {

// Fades a text out when the mouse enters one chosen sibling and back in when it leaves.
// UI_TEXT_SHY_WATCH stores the sibling's child id, and both that message and the hover changes
// reduce to a before and after pair given to Fade. The hover subscription is made on create,
// together with the state.
constexpr float FADE_OUT_SECONDS = 0.2f, FADE_IN_SECONDS = 0.6f;

struct CState {
    int32_t watched = -1;
};

// Looked up from the id at each use, so no frame handle is stored; a negative id gives 0, which
// Inside takes as not inside.
FrameId Watched(FrameId frame, int32_t childId) {
    const FrameId parent = FrGetParent(frame);
    ASSERT(parent);
    return childId < 0 ? 0 : FrGetChild(parent, uint32_t(childId));
}

bool Inside(FrameId hover, FrameId watched) {
    return hover && watched && (hover == watched || FrIsAncestor(watched, hover));
}

// Equal values start nothing, so moving between the sibling's children does not restart the fade.
void Fade(FrameId frame, bool wasInside, bool isInside) {
    if (!wasInside && isInside)
        FrFadeContent(frame, 0, 1.0f, UI_TEXT_SHY_FADED, FADE_OUT_SECONDS);
    else if (wasInside && !isInside)
        FrFadeContent(frame, 0, UI_TEXT_SHY_FADED, 1.0f, FADE_IN_SECONDS);
}

void HoverChanged(const FrameMsg * msg, const FrHoverChangedRecord & record) {
    const FrameId watched = Watched(msg->frame, CtlStateOf<CState>(msg).watched);
    Fade(msg->frame, Inside(record.old, watched), Inside(record.hover, watched));
}

void Watch(const FrameMsg * msg, int32_t childId) {
    CState & state = CtlStateOf<CState>(msg);
    const FrameId hover = FrGetHoverFrame();
    // Must be taken before watched is overwritten; going from a hovered sibling to -1 then fades
    // the text back in.
    const bool wasInside = Inside(hover, Watched(msg->frame, state.watched));
    state.watched = childId;
    Fade(msg->frame, wasInside, Inside(hover, Watched(msg->frame, childId)));
}

} // namespace
} // namespace IUiCtlTextShy

void UiCtlTextShyProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlTextShy;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlTextProc; return;
    case FR_MSG_CREATE:
        CtlStateCreate<CState>(msg);
        FrSubscribeMessage(msg->frame, FR_MSG_HOVER_CHANGED);
        break;
    case FR_MSG_DESTROY: CtlStateDestroy<CState>(msg); break;
    case FR_MSG_HOVER_CHANGED: HoverChanged(msg, *reinterpret_cast<const FrHoverChangedRecord *>(data)); break;
    case UI_TEXT_SHY_WATCH: Watch(msg, int32_t(data)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
