// The Buttons folder: the product's buttons.
// The product's button skin: answers the engine button's requests for its square, frame,
// margins, caption and box metrics with the product's art and colours.
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"

#include <algorithm>

namespace IUiCtlBtn {
namespace {

// Dresses the engine button by answering some of its requests and passing the others to
// FrDefaultProc, with CtlBtnProc set as the base procedure at precreate. Art, margins and caption
// colour are worked out from the frame's state at each request, so no look is stored per button.
// The only shared state is the check-box image list, which is created at procedure init, drawn
// from by every button and closed at shutdown.
constexpr ImgSize  CHECK_BOX_CELL{21, 21}, CHECK_BOX_SHEET{128, 32};
// The check-box sheet's image-list settings: format, blend, flags.
constexpr ImgFormat CHECK_BOX_FORMAT = 17;
constexpr uint32_t  CHECK_BOX_BLEND = 7, CHECK_BOX_FLAGS = 18;
constexpr float     FRAME_TEXTURE[2] = {32, 32};
constexpr uint32_t  FRAME_BLEND = 7;
constexpr uint32_t  GLOW_BLEND = 14, GLOW_FLAGS = 0x100000;
constexpr uint32_t  CAPTION_LAYER = 6, CAPTION_EXTRA_FLAGS = 0x40;
constexpr uint32_t  CAPTION_GREY = 0xffa0a0a0, CAPTION_WHITE = 0xffffffff;
constexpr CtlBtnBoxMetrics BOX{18, 18, 4};
constexpr FrMargins MARGINS{10, 11, 10, 9}, MARGINS_COMPACT{6, 5, 8, 6};
// Left and upper grow by what right and lower lose, so a pressed caption moves without changing
// its room: 10, 11, 10, 9 becomes 11, 10, 9, 10. Compact buttons move only vertically, from 6, 5,
// 8, 6 to 6, 4, 8, 7.
constexpr FrMargins PRESSED_SHIFT{1, -1, -1, 1}, PRESSED_SHIFT_COMPACT{0, -1, 0, 1};
constexpr float     MIN_WIDTH_100 = 100, MIN_WIDTH_120 = 120;

// Valid only between procedure init and shutdown.
HFrameImageList s_checkBoxes;

struct CLook {
    bool enabled, active;  // active: checked or pressed
};

// Checked and pressed count as one here; CheckBoxEntry asks for them separately because its art
// tells them apart.
CLook LookOf(FrameId frame) {
    return {FrIsEnabled(frame) != 0, CtlQueryValue72(frame) || CtlQueryValue73(frame)};
}

void ArtName(uint32_t id, wchar_t name[FILE_NAME_CHARS]) {
    FileIdToName(id, name);
}

void CreateCheckBoxes() {
    // A second init without a shutdown between would overwrite the handle and leave the first list
    // unclosed.
    ASSERT(!s_checkBoxes);
    wchar_t name[FILE_NAME_CHARS];
    ArtName(UI_ART_CHECK_BOXES, name);
    // Six cells of 21 take 126 of the sheet's 128 across, one for each entry CheckBoxEntry can
    // pick.
    s_checkBoxes = FrCreateImageListFromFile(CHECK_BOX_FORMAT, CHECK_BOX_BLEND, CHECK_BOX_FLAGS, CHECK_BOX_CELL,
                                             CHECK_BOX_SHEET, name, UI_CHECK_BOX_ENTRIES);
}

void ReleaseCheckBoxes() {
    HandleCloseSafe(s_checkBoxes);
    // Cleared so that a later init passes its assertion.
    s_checkBoxes = nullptr;
}

uint32_t CheckBoxEntry(FrameId frame) {
    const bool checked = CtlQueryValue72(frame), pressed = CtlQueryValue73(frame);
    // Disabled is tested first, so a disabled box shows its check but never a press.
    if (!FrIsEnabled(frame))
        return checked ? UI_CHECK_BOX_DISABLED_ON : UI_CHECK_BOX_DISABLED_OFF;
    if (checked)
        return pressed ? UI_CHECK_BOX_ON_PRESSED : UI_CHECK_BOX_ON;
    return pressed ? UI_CHECK_BOX_OFF_PRESSED : UI_CHECK_BOX_OFF;
}

// Compact wins over the default look, and disabled wins over active. A disabled default button has
// no art of its own and shares the plain disabled one.
uint32_t FrameArt(const FrameMsg * msg) {
    const CLook look = LookOf(msg->frame);
    if (msg->flags & UI_CTL_BTN_COMPACT)
        return !look.enabled ? UI_ART_COMPACT_DISABLED : look.active ? UI_ART_COMPACT_PRESSED : UI_ART_COMPACT;
    if (msg->style & (CTL_BTN_DEFAULT | CTL_BTN_ENTER_PLAIN))
        return !look.enabled ? UI_ART_BUTTON_DISABLED : look.active ? UI_ART_BUTTON_DEFAULT_PRESSED
                                                                    : UI_ART_BUTTON_DEFAULT;
    return !look.enabled ? UI_ART_BUTTON_DISABLED : look.active ? UI_ART_BUTTON_PRESSED : UI_ART_BUTTON;
}

// True when answered here.
bool DrawBackground(const FrameMsg * msg, const FrBackgroundRecord & record) {
    // Kind 1 is the check box and is drawn whether or not the button is skinned. Kind 0, the
    // button's face, is drawn only for skinned buttons; anything else returns false and goes to
    // the default.
    if (record.kind == 1) {
        FrDrawImageListEntry(msg->frame, record.rect, s_checkBoxes, CheckBoxEntry(msg->frame), record.layer,
                             record.model);
        return true;
    }
    if (record.kind != 0 || !(msg->style & CTL_BTN_SKINNED))
        return false;
    wchar_t name[FILE_NAME_CHARS];
    ArtName(FrameArt(msg), name);
    FrDrawFrameBorder(msg->frame, record.rect, name, FRAME_TEXTURE, FRAME_BLEND, 0, record.layer, record.model);
    // Drawn after the border so that the glow adds to it; the name buffer is free for reuse by
    // then.
    if (FrIsHovered(msg->frame)) {
        ArtName(UI_ART_BUTTON_GLOW, name);
        const float origin[2] = {0, 0};
        FrDrawTexture(msg->frame, record.rect, name, FRAME_TEXTURE, origin, FRAME_TEXTURE, GLOW_BLEND, GLOW_FLAGS,
                      record.layer, nullptr);
    }
    return true;
}

void GetMargins(const FrameMsg * msg, FrMargins * margins) {
    const bool compact = msg->flags & UI_CTL_BTN_COMPACT;
    FrMargins m = compact ? MARGINS_COMPACT : MARGINS;
    if (LookOf(msg->frame).active) {
        const FrMargins & shift = compact ? PRESSED_SHIFT_COMPACT : PRESSED_SHIFT;
        // The shift is added side by side in the order left, lower, right, upper, which the
        // constants above must follow.
        m = {m.left + shift.left, m.lower + shift.lower, m.right + shift.right, m.upper + shift.upper};
    }
    *margins = m;
}

void DrawCaption(FrameId frame, const CtlBtnCaption & caption) {
    // The engine's record is const, so flags and colour are changed in a copy.
    FrTextDraw text = caption.text;
    text.drawFlags |= CAPTION_EXTRA_FLAGS;
    // A nonzero flash phase greys even an enabled caption, which makes it blink as the phase
    // changes.
    text.color = !FrIsEnabled(frame) || caption.flashPhase ? CAPTION_GREY : CAPTION_WHITE;
    FrDrawTextRecord(frame, text, CAPTION_LAYER);
}

void Measure(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The default fills in the size, so it has to run before the width can be raised.
    FrDefaultProc(msg, data, result);
    // The 120 bit is tested first and wins when both are set. With the 100 bit, a width of 84
    // becomes 100 and one of 130 stays; the height is left alone.
    const float least = (msg->flags & UI_CTL_BTN_MIN_120) ? MIN_WIDTH_120
                        : (msg->flags & UI_CTL_BTN_MIN_100) ? MIN_WIDTH_100
                                                             : 0;
    Vec2 * size = reinterpret_cast<const FrMeasureRecord *>(data)->result;
    size->x = std::max(size->x, least);
}

} // namespace
} // namespace IUiCtlBtn

// In this switch a return means the message is fully answered, while a break lets FrDefaultProc
// have it.
void UiCtlBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlBtn;
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlBtnProc;
        return;
    case FR_MSG_PROC_INIT:
        CreateCheckBoxes();
        return;
    case FR_MSG_PROC_SHUTDOWN:
        ReleaseCheckBoxes();
        return;
    case FR_MSG_DRAW_BACKGROUND:
        if (DrawBackground(msg, *reinterpret_cast<const FrBackgroundRecord *>(data)))
            return;
        // Reached when the skin declined the background, so the default draws it.
        break;
    case FR_MSG_GET_MARGINS:
        // Unskinned buttons keep the default margins, which suit the face they also leave to the
        // default.
        if (msg->style & CTL_BTN_SKINNED) {
            GetMargins(msg, reinterpret_cast<FrMargins *>(result));
            return;
        }
        break;
    case FR_MSG_MEASURE:
        Measure(msg, data, result);
        // Measure has already called the default; a break here would run it a second time and
        // overwrite the raised width.
        return;
    case CTL_BTN_DRAW_CAPTION:
        DrawCaption(msg->frame, *reinterpret_cast<const CtlBtnCaption *>(data));
        return;
    case CTL_BTN_BOX_METRICS:
        *reinterpret_cast<CtlBtnBoxMetrics *>(result) = BOX;
        return;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}
