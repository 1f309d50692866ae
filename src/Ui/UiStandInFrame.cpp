// The stand-in's full-screen frame: its own drawing of the first frame, under whatever frames
// come later, and the development shot once everything is drawn.
#include "Ui/UiStandInFrame.h"
#include "Ui/UiFirstFrame.h"
#include "Engine/Frame/Frame.h"

namespace IUiStandInFrame {

void Proc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_CACHE_DRAW: UiFirstFrameDraw(nullptr); break;
#ifdef OV_DEV
    case FR_MSG_RENDER_DONE: UiFirstFrameShot(nullptr); break;
#endif
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace IUiStandInFrame

FrameId UiStandInFrameCreate(FrameId parent, uint32_t childId) {
    const FrameId frame = FrCreate(parent, FR_STYLE_CLIP | FR_STYLE_FILL, childId, IUiStandInFrame::Proc, 0, L"Game");
    FrSubscribeMessage(frame, FR_MSG_RENDER_DONE);
    return frame;
}
