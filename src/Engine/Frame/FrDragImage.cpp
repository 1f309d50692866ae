// The drag image: a popup child of the root (child id -2) that takes no mouse input and keeps
// its lower-left corner at the pointer minus its hot spot.
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

namespace IFrame {
namespace {

constexpr uint32_t DRAG_IMAGE_CHILD_ID = 0xFFFFFFFEu;

struct CDragImage {
    CFrame * frame = nullptr;
    Vec2     hot{0, 0};
    Vec2     size{0, 0};  // kept: the pointer may move before the first layout
};

CDragImage s_image;

Vec2 Corner(Vec2 pointer) {
    const FrRect screen = ScreenRect();
    return {pointer.x * screen.x1 - s_image.hot.x, pointer.y * screen.y1 - s_image.hot.y};
}

} // namespace

void DragImageFollow(Vec2 pointer) {
    if (s_image.frame)
        FrSetPosition(s_image.frame->msg.id, Corner(pointer), s_image.size);
}

void DragImageLeave(CFrame * frame) {
    if (s_image.frame == frame)
        s_image = CDragImage{};
}

void DragImageDestroy() {
    FrDestroyDragImage();
}

} // namespace IFrame

FrameId FrCreateDragImage(uint32_t style, FrameProc proc, uintptr_t param, Vec2 size, Vec2 hot) {
    ASSERTMSG(proc, "A drag image needs a procedure.");
    ASSERTMSG(!IFrame::s_image.frame, "There is a drag image already.");
    const FrameId id = FrCreate(0, style | FR_STYLE_POPUP, IFrame::DRAG_IMAGE_CHILD_ID, proc, param, nullptr);
    // Its procedure may have destroyed it at once.
    if (!FrMsgIsValidId(id))
        return 0;
    FrSetMouseFlags(id, 0, ~0u);
    IFrame::s_image = {FrMsgGetFrame(id), hot, size};
    FrSetPosition(id, IFrame::Corner(IFrame::CursorPointer()), size);
    return id;
}

void FrDestroyDragImage() {
    IFrame::CFrame * frame = IFrame::s_image.frame;
    if (!frame)
        return;
    IFrame::s_image = IFrame::CDragImage{};
    FrClose(frame->msg.id);
}
