// The tooltip: an optional tint inside a nine-part border and a close button of three cells.
#include "Ui/Controls/Text/UiCtlTip.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/UiCtlFill.h"
#include "Engine/Gr/GrModel.h"

namespace IUiCtlTip {
namespace {

// Draws a tooltip in up to three layers, tint, border and close button, and lends the button's
// geometry, drawing, hit test and redraw to the hint. CloseSquare is the one source of the square,
// so drawing and hit testing agree as long as both get the same distances. The tint lives in the
// frame's param word, and its alpha byte decides whether the tint layer is filled and which border
// art is used. The close image list is shared and exists between FR_MSG_PROC_INIT and
// FR_MSG_PROC_SHUTDOWN.
constexpr uint32_t TINT_LAYER = 0, BORDER_LAYER = 1, CLOSE_LAYER = 2;
constexpr float    BORDER_TEXTURE[2] = {32, 32};
constexpr uint32_t BORDER_BLEND = 7;
constexpr float    TINT_INSET = 2;
constexpr float    CLOSE_RIGHT = 4, CLOSE_UPPER = 4, CLOSE_SIDE = 16;
// With the button the last margin is 20, CLOSE_UPPER 4 plus CLOSE_SIDE 16.
constexpr FrMargins MARGINS{7, 9, 7, 9}, MARGINS_CLOSE{7, 9, 7, 20};
constexpr UiArtList CLOSE_LIST{ImgFormat(0), 7, 18, {16, 16}, {64, 16}, UI_ART_DLG_CLOSE, 3};
enum : uint32_t { CLOSE_NORMAL, CLOSE_HOVERED, CLOSE_PRESSED };

HFrameImageList s_close;

bool Redrawn(const FrContentRecord & record, uint32_t layer) {
    return record.layers & (1u << layer);
}

void DrawBorder(FrameId frame, const FrRect & rect, uint32_t tint) {
    // An alpha byte of 0 means no tint, whatever the colour bytes: 0x00FF0000 gets the plain
    // border.
    if (!(tint >> 24)) {
        UiArtDrawFrame(frame, rect, UI_ART_TIP_BORDER, BORDER_TEXTURE, BORDER_BLEND, BORDER_LAYER, nullptr);
        return;
    }
    // The layer keeps the model; the pointer is only borrowed.
    HandleRec * model = nullptr;
    UiArtDrawFrame(frame, rect, UI_ART_TIP_BORDER_TINTED, BORDER_TEXTURE, BORDER_BLEND, BORDER_LAYER, &model);
    // Colouring is skipped when no model came back.
    if (model)
        GrModelSetColor(model, tint);
}

void Draw(const FrameMsg * msg, const FrContentRecord & record) {
    const uint32_t tint = uint32_t(*msg->param);
    const FrRect & f = record.frame;
    if (Redrawn(record, TINT_LAYER) && (tint >> 24))
        UiCtlFillRect(msg->frame, {f.x0 + TINT_INSET, f.y0 + TINT_INSET, f.x1 - TINT_INSET, f.y1 - TINT_INSET}, tint,
                      TINT_LAYER, nullptr);
    if (Redrawn(record, BORDER_LAYER))
        DrawBorder(msg->frame, f, tint);
    if (!(msg->flags & UI_TIP_CLOSE_BUTTON) || !Redrawn(record, CLOSE_LAYER))
        return;
    uint32_t cell = CLOSE_NORMAL;
    // Pressed is tested first, so it wins when the part is hovered as well.
    if (record.pressedPart == FR_HIT_CLOSE)
        cell = CLOSE_PRESSED;
    else if (record.hoverPart == FR_HIT_CLOSE)
        cell = CLOSE_HOVERED;
    DrawClose(msg->frame, f, s_close, cell, CLOSE_LAYER, CLOSE_RIGHT, CLOSE_UPPER, CLOSE_SIDE);
}

void SetTint(const FrameMsg * msg, uint32_t tint) {
    // An unchanged tint costs no redraw; a new one affects both the tint and the border, so the
    // whole frame is invalidated.
    if (uint32_t(*msg->param) == tint)
        return;
    *msg->param = tint;
    FrInvalidate(msg->frame);
}

} // namespace

// Measured back from the far edges and relative to the frame's origin: 100 by 50 with 4, 4 and 16
// gives {80, 30, 96, 46}.
FrRect CloseSquare(float width, float height, float right, float upper, float side) {
    return {width - right - side, height - upper - side, width - right, height - upper};
}

void DrawClose(FrameId frame, const FrRect & outer, HFrameImageList list, uint32_t cell, uint32_t layer, float right,
               float upper, float side) {
    const FrRect square = CloseSquare(outer.x1 - outer.x0, outer.y1 - outer.y0, right, upper, side);
    // The square is relative, so the outer rectangle's origin is added back.
    const FrBackgroundRecord record{
        0, 0, {outer.x0 + square.x0, outer.y0 + square.y0, outer.x0 + square.x1, outer.y0 + square.y1}, layer, nullptr};
    UiArtDrawCell(frame, record, list, cell);
}

void HitTest(bool closeButton, const FrHitRecord & hit, float right, float upper, float side) {
    if (!closeButton)
        return;
    const FrRect square = CloseSquare(hit.width, hit.height, right, upper, side);
    // Half-open, so with a square from 80 to 96 x = 80 hits and 96 does not; on a miss the
    // caller's code stays untouched.
    if (hit.x >= square.x0 && hit.x < square.x1 && hit.y >= square.y0 && hit.y < square.y1)
        *hit.code = FR_HIT_CLOSE;
}

void NonClientState(FrameId frame, const FrNonClientRecord & record, uint32_t layer) {
    // The hit code serves as a bit number here; changes to other parts redraw nothing.
    if (record.changed & (1u << FR_HIT_CLOSE))
        FrInvalidateLayers(frame, 1u << layer);
}

} // namespace IUiCtlTip

void UiCtlTipProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlTip;
    switch (msg->message) {
    case FR_MSG_PROC_INIT: UiArtCreateList(&s_close, CLOSE_LIST); return;
    case FR_MSG_PROC_SHUTDOWN: UiArtCloseList(&s_close); return;
    case FR_MSG_DRAW_CONTENT: Draw(msg, *reinterpret_cast<const FrContentRecord *>(data)); break;
    case FR_MSG_GET_MARGINS:
        *reinterpret_cast<FrMargins *>(result) = (msg->flags & UI_TIP_CLOSE_BUTTON) ? MARGINS_CLOSE : MARGINS;
        return;
    case FR_MSG_HIT_TEST:
        HitTest(msg->flags & UI_TIP_CLOSE_BUTTON, *reinterpret_cast<const FrHitRecord *>(data), CLOSE_RIGHT,
                CLOSE_UPPER, CLOSE_SIDE);
        return;
    case FR_MSG_NONCLIENT_STATE:
        NonClientState(msg->frame, *reinterpret_cast<const FrNonClientRecord *>(data), CLOSE_LAYER);
        break;
    case UI_TIP_SET_TINT: SetTint(msg, *reinterpret_cast<const uint32_t *>(data)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
