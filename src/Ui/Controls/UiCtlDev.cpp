// Development builds: the placement trace line and solid backgrounds of demo frames.
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/UiCtlFill.h"
#ifdef OV_DEV
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/Log.h"
#include "Const/ConstFont.h"
#include "Text/Text.h"

#include <set>

void UiDevTracePlacement(const char owner[], FrameId frame) {
    Vec2 position, size, parent;
    FrGetRect(frame, &position, &size, &parent, nullptr);
    // Frames below the root's children say where they are on the screen.
    const FrameId up = FrGetParent(frame);
    // Both a parent and a grandparent are needed. Without them the position and the parent size
    // stay as FrGetRect gave them.
    if (up && FrGetParent(up)) {
        // Position and reference size are replaced together, so that both halves of the trace line
        // speak of the same space.
        position = FrMapPoint(up, position, 0);
        parent = FrGetRootClientSize();
    }
    LogPrintA(0, "%s: frame %u at %.2f %.2f size %.2f %.2f in %.2f %.2f scale %.6f", owner, frame,
              double(position.x), double(position.y), double(size.x), double(size.y), double(parent.x),
              double(parent.y), double(FrGetUiScale()));
}

void UiDevTraceNotify(const char owner[], FrameId frame, const FrNotify & notify) {
    LogPrintA(0, "%s: frame %u notified by frame %u child %u code %u value %u", owner, frame, notify.frame,
              notify.childId, notify.code, notify.value);
}

void UiDevDrawSolid(FrameId frame, const FrBackgroundRecord & record, uint32_t argb) {
    UiCtlFillRect(frame, record.rect, argb, record.layer, record.model);
}

namespace IUiCtlDev {
namespace {

constexpr char   GALLERY_TRACE[] = "UiCtlGallery";
constexpr TextId LITERAL_CARRIER = 8;

// The colour is kept in the handler's parameter word.
void BackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    // The colour arrives as the creation parameter that UiDevCreateBackdrop hands to FrCreate. The
    // word holds the value and not a pointer, so there is nothing to free on destroy.
    case FR_MSG_CREATE: *msg->param = *reinterpret_cast<const uintptr_t *>(data); break;
    case FR_MSG_DESTROY: *msg->param = 0; break;
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), uint32_t(*msg->param));
        return;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(GALLERY_TRACE, msg->frame); break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Codes up to and including FR_NOTIFY_MOUSE stay out of the trace, but every notification
        // still goes on to FrDefaultProc.
        if (notify.code > FR_NOTIFY_MOUSE)
            UiDevTraceNotify(GALLERY_TRACE, msg->frame, notify);
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void PlacementTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(GALLERY_TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiCtlDev

void UiDevTraceNamed(const std::string & name, FrameId frame) {
    LogPrintA(0, "%s: %s is frame %u, colour %08X", IUiCtlDev::GALLERY_TRACE, name.c_str(), frame, 0u);
    // The procedure is attached to a frame that already exists, so placements from before this
    // call are not traced.
    FrAttachProc(frame, IUiCtlDev::PlacementTraceProc, 0);
}

FrameId UiDevCreateBackdrop(uint32_t argb) {
    const FrameId backdrop = FrCreate(0, CTL_STYLE_POPUP, 0, IUiCtlDev::BackdropProc, argb, nullptr);
    // All four edges are anchored with zero offsets, which keeps the backdrop as large as the root
    // when the root is resized.
    FrSetPlacementRecord(backdrop, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    FrSetTextStyle(backdrop, UiDevTextStyle());
    return backdrop;
}

std::wstring UiDevLiteral(const std::wstring & text) {
    // The encoded text is copied into the returned string, so the caller's copy does not depend on
    // how long the encoder's buffer lasts.
    return reinterpret_cast<const wchar_t *>(
        TextEncodeIdParams(IUiCtlDev::LITERAL_CARRIER, TEXT_PARAM_STR1, text.c_str(), TEXT_PARAM_END));
}

bool UiDevBackdrop(const char owner[], const FrameMsg * msg, uintptr_t data, uint32_t argb, bool held) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), argb);
        return true;
    }
    // The tick is only logged; the function still returns false, so the caller passes the message
    // on like any other it did not answer.
    if (msg->message == FR_MSG_UPDATE && held)
        LogPrintA(0, "%s: tick %.4f", owner, double(reinterpret_cast<const FrUpdateRecord *>(data)->raw));
    return false;
}

namespace IUiCtlDev {
namespace {
constexpr uint32_t DEV_FONT = 30;
} // namespace
} // namespace IUiCtlDev

uint32_t UiDevTextStyle() {
    using IUiCtlDev::DEV_FONT;
    constexpr uint32_t DEV_STYLE = 30;
    constexpr uint32_t DEV_FONT_SIZE[2] = {18, 21};
    // The style keeps a pointer to its name.
    static constexpr wchar_t DEV_STYLE_NAME[] = L"DevGalleryText";
    // Several galleries share it; the font entries may be set only once.
    if (FrFindTextStyle(DEV_STYLE_NAME) >= 0)
        return uint32_t(FrFindTextStyle(DEV_STYLE_NAME));
    // Several fonts can share a family and style pair, and the set reduces them to one each. Fonts
    // with the pairs (0, 1), (0, 1) and (2, 0) lead to two FrSetFontEntry calls, not three.
    std::set<std::pair<uint32_t, uint32_t>> lists;
    for (uint32_t i = 0; i < CONST_FONTS; ++i)
        lists.insert({ConstGetFont(i)->family, ConstGetFont(i)->style});
    for (const auto & [fontSet, sizeStep] : lists)
        FrSetFontEntry(fontSet, sizeStep, DEV_FONT, 0, DEV_FONT_SIZE, 0, nullptr, nullptr);
    // Registering the name is what lets the lookup at the top succeed next time; without it the
    // font entries would be set again.
    FrDefineTextStyle(DEV_STYLE, DEV_FONT, 0, 0xFFFFFFFF, DEV_STYLE_NAME);
    return DEV_STYLE;
}
void UiDevBuiltInFont(uint32_t style) {
    // Called for its side effect: DEV_FONT has its entries before another style is defined on it.
    UiDevTextStyle();
    FrDefineTextStyle(style, IUiCtlDev::DEV_FONT, 0, 0xFFFFFFFF, nullptr);
}
#endif
