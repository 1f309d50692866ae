// The bullet: a small image of the shared bullet list, its entry chosen by a flag.
#include "Engine/Controls/CtlImage.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtlSmall.h"

namespace IUiCtlBullet {
namespace {

constexpr UiArtList  BULLETS{ImgFormat(2), 7, 18, {13, 13}, {32, 16}, UI_ART_BULLETS, 2};
constexpr FrMargins  MARGINS = {0, 0, 2, 0};
constexpr Vec2       SIZE = {10, 10};

// One list serves every bullet. It is created at FR_MSG_PROC_INIT and closed at
// FR_MSG_PROC_SHUTDOWN, so a bullet frame must not outlive that span.
HFrameImageList s_bullets;

} // namespace
} // namespace IUiCtlBullet

void UiCtlBulletProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlBullet;
    switch (msg->message) {
    // The image list control becomes the base procedure, and the CTL_IMAGE_LIST messages that a
    // bullet sends to its own frame are meant for it.
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlImageListProc; return;
    case FR_MSG_PROC_INIT: UiArtCreateList(&s_bullets, BULLETS); return;
    case FR_MSG_PROC_SHUTDOWN: UiArtCloseList(&s_bullets); return;
    case FR_MSG_CREATED: {
        const CtlImageListEntry entry{s_bullets, 0};
        FrSendMessage(msg->frame, CTL_IMAGE_LIST_SET, reinterpret_cast<uintptr_t>(&entry), 0);
        break;
    }
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = MARGINS; return;
    case FR_MSG_MEASURE: *reinterpret_cast<const FrMeasureRecord *>(data)->result = SIZE; return;
    // The comparison turns the flag into an index: data 0 selects entry 1, and any other value
    // selects entry 0, the one a new bullet starts with.
    case UI_BULLET_SET: FrSendMessage(msg->frame, CTL_IMAGE_LIST_SET_INDEX, data == 0, 0); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
