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

FrameId UiStandInFrameCreate() {
    const FrameId frame = FrCreate(0, FR_STYLE_CLIP | FR_STYLE_FILL, 0, IUiStandInFrame::Proc, 0, nullptr);
    FrSubscribeMessage(frame, FR_MSG_RENDER_DONE);
    return frame;
}
