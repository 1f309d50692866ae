// The Dialogs folder: the standard window and the message box skin.
// The standard window's procedure: Esc registration by flags and preference 69, margins, the
// non-client parts under the pointer, the close button's states, the placement broadcast and
// the tint.
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"

namespace IUiCtlDlg {
namespace {

// Answers a window's messages from its handler flags, working out margins, hit codes and the close
// square afresh each time, after Flags has added the title bit where needed. Esc is a registered
// key action, settled at creation and again when its preference changes. Draw paints the art,
// using a close-button list that lives from procedure init to shutdown. The tint is kept per
// window in the frame's parameter word.
constexpr uint32_t KEY_ESC = 9;
constexpr uint32_t CLOSE_LAYER = 2;
constexpr float    GRIP_WIDTH = 28, GRIP_HEIGHT = 24, CAPTION_HEIGHT = 20;
constexpr FrMargins MARGINS{14, 16, 14, 10}, MARGINS_COMPACT{9, 10, 9, 3};
constexpr float    TITLE_MARGIN = 20, UNTITLED_CLOSE_MARGIN = 16;

// The lower bounds belong to the rectangle and the upper ones do not.
bool Inside(const FrRect & r, float x, float y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

// A title adds to the upper margin, 10 + 20 = 30 or compact 3 + 20 = 23, and takes precedence over
// the close button, which sets it to 16 outright.
FrMargins Margins(uint32_t flags) {
    FrMargins m = (flags & UI_DLG_COMPACT) ? MARGINS_COMPACT : MARGINS;
    if (flags & UI_DLG_TITLE)
        m.upper += TITLE_MARGIN;
    else if (flags & UI_DLG_CLOSE_BUTTON)
        m.upper = UNTITLED_CLOSE_MARGIN;
    return m;
}

void HitTest(uint32_t flags, const FrHitRecord & hit) {
    const float x = hit.x, y = hit.y, w = hit.width, h = hit.height;
    const uint32_t resize = flags & (UI_DLG_RESIZE_A | UI_DLG_RESIZE_B);
    // The order matters, because the close square lies within the caption strip: in a titled 200
    // by 100 window it covers x 176 to 192 and y 82 to 98, the caption y 80 to 100. Heights count
    // up from the lower edge, so the grip is at the lower right. On a miss the code is left
    // untouched.
    if (resize && x >= w - GRIP_WIDTH && x < w && y >= 0 && y < GRIP_HEIGHT) {
        *hit.code = resize == (UI_DLG_RESIZE_A | UI_DLG_RESIZE_B) ? FR_HIT_LOWER_RIGHT
                    : resize == UI_DLG_RESIZE_A                   ? FR_HIT_RIGHT
                                                                  : FR_HIT_LOWER;
    } else if ((flags & UI_DLG_CLOSE_BUTTON) && Inside(CloseSquare(flags, w, h), x, y)) {
        *hit.code = FR_HIT_CLOSE;
    } else if ((flags & UI_DLG_TITLE) && x >= 0 && x < w && y >= h - CAPTION_HEIGHT && y < h) {
        *hit.code = FR_HIT_CAPTION;
    }
}

uint32_t NoEscPreference() {
    // Without loaded preferences (a playback) the preference has its default, 0.
    return PrefIsLoaded() ? PrefGetNumber(UI_PREF_NUMBER_NO_ESC_CLOSE) : 0;
}

void ApplyCloseKey(const FrameMsg * msg) {
    const uint32_t flags = Flags(msg->flags);
    UiCtlDlgSetCloseKey(msg->frame, flags & UI_DLG_CLOSE_BUTTON, !(flags & UI_DLG_NO_ESC));
}

void SetTint(const FrameMsg * msg, uint32_t tint) {
    if (uint32_t(*msg->param) == tint)
        return;
    *msg->param = tint;
    // The whole frame is redrawn because the tint can change the choice of body art as well as the
    // fill.
    FrInvalidate(msg->frame);
}

} // namespace

uint32_t Flags(uint32_t handlerFlags) {
    return (handlerFlags & (UI_DLG_RESIZE_A | UI_DLG_RESIZE_B)) ? handlerFlags | UI_DLG_TITLE : handlerFlags;
}

FrRect CloseSquare(uint32_t flags, float width, float height) {
    constexpr float SIDE = 16;
    const bool titled = flags & UI_DLG_TITLE;
    // Without a title the square reaches 2 above the frame: at 200 by 100 it covers x 174 to 190
    // and y 86 to 102.
    const float right = width - (titled ? 8 : 10), top = height + (titled ? -2 : 2);
    return {right - SIDE, top - SIDE, right, top};
}

} // namespace IUiCtlDlg

void UiCtlDlgSetCloseKey(FrameId frame, bool closeButton, bool escAllowed) {
    // Failing any condition unregisters the key, so calling this again after a change works in
    // both directions.
    if (closeButton && escAllowed && IUiCtlDlg::NoEscPreference() == 0)
        FrRegisterKeyAction(frame, IUiCtlDlg::KEY_ESC, 0);
    else
        FrUnregisterKeyAction(frame, IUiCtlDlg::KEY_ESC, 0);
}

void UiCtlDlgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlDlg;
    switch (msg->message) {
    case FR_MSG_PROC_INIT: CreateCloseList(); return;
    case FR_MSG_PROC_SHUTDOWN: ReleaseCloseList(); return;
    case FR_MSG_CREATE:
        ApplyCloseKey(msg);
        FrSubscribeMessage(msg->frame, UI_MSG_PREF_NUMBER_CHANGED);
        break;
    case FR_MSG_DRAW_CONTENT: Draw(msg, *reinterpret_cast<const FrContentRecord *>(data)); break;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = Margins(Flags(msg->flags)); return;
    case FR_MSG_HIT_TEST: HitTest(Flags(msg->flags), *reinterpret_cast<const FrHitRecord *>(data)); return;
    case FR_MSG_KEY_ACTION:
        if (reinterpret_cast<const FrKeyRecord *>(data)->action == KEY_ESC) {
            FrClose(msg->frame);
            return;
        }
        break;
    case FR_MSG_NONCLIENT_STATE:
        // Only a change at the close button matters here, and only its layer is redrawn; the
        // number must match the layer Draw uses for it.
        if (reinterpret_cast<const FrNonClientRecord *>(data)->changed & (1u << FR_HIT_CLOSE))
            FrInvalidateLayers(msg->frame, 1u << CLOSE_LAYER);
        break;
    case FR_MSG_MOVE_END:
    case FR_MSG_SIZE_END:
        if (!(msg->flags & UI_DLG_NOT_REPORTED)) {
            // Listeners get the address of this local, which is good only until the block ends, so
            // they must copy the id.
            const FrameId frame = msg->frame;
            FrBroadcastMessage(UI_MSG_WINDOW_PLACED, &frame, 0);
        }
        break;
    case UI_MSG_PREF_NUMBER_CHANGED:
        if (reinterpret_cast<const uintptr_t *>(data)[0] == UI_PREF_NUMBER_NO_ESC_CLOSE)
            ApplyCloseKey(msg);
        break;
    case UI_DLG_SET_TINT: SetTint(msg, *reinterpret_cast<const uint32_t *>(data)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
