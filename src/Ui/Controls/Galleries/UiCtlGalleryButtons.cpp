// Development builds: the button gallery. Engine buttons (push, disabled, check box), product
// buttons (push, default, disabled, checked, the "_Save" hot key), a product check box, a radio
// row, a product text and a letterboxed picture of the check-box art, in rows on a backdrop.
// Every control traces its placement; the gallery traces the notifications it hears and, after
// each, the radio row's checked states.
#include "Ui/Controls/Galleries/UiCtlGalleryButtons.h"
#ifdef OV_DEV
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Text/UiCtlText.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrTexture.h"

#include <iterator>
#include <string>

namespace IUiCtlGalleryButtons {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF202020;
constexpr Vec2     GALLERY_SIZE{720, 380};
constexpr Vec2     BUTTON{120, 36};
constexpr uint32_t SKINNED = CTL_BTN_SKINNED;

enum class Kind { ENGINE, PRODUCT, TEXT, IMAGE };

struct CControl {
    const char *    name;
    Kind            kind;
    uint32_t        style;
    const wchar_t * caption;
    Vec2            place;
    Vec2            size;
};

// Child ids are the index plus one; the radio buttons stand next to each other.
constexpr CControl CONTROLS[] = {
    {"engine", Kind::ENGINE, 0, L"Engine", {20, 310}, BUTTON},
    {"engine-disabled", Kind::ENGINE, FR_STYLE_DISABLED, L"Off", {160, 310}, BUTTON},
    {"engine-check", Kind::ENGINE, CTL_BTN_CHECK_BOX, L"Box", {300, 310}, BUTTON},
    {"push", Kind::PRODUCT, SKINNED, L"Push", {20, 240}, BUTTON},
    {"default", Kind::PRODUCT, SKINNED | CTL_BTN_DEFAULT, L"Default", {160, 240}, BUTTON},
    {"disabled", Kind::PRODUCT, SKINNED | FR_STYLE_DISABLED, L"Disabled", {300, 240}, BUTTON},
    {"checked", Kind::PRODUCT, SKINNED | CTL_BTN_CHECK_BOX, L"Checked", {440, 240}, BUTTON},
    {"save", Kind::PRODUCT, SKINNED, L"_Save", {580, 240}, BUTTON},
    {"checkbox", Kind::PRODUCT, CTL_BTN_CHECK_BOX, L"Check", {20, 170}, BUTTON},
    {"radio-1", Kind::PRODUCT, CTL_BTN_RADIO | CTL_BTN_GROUP_FIRST, L"One", {160, 170}, BUTTON},
    {"radio-2", Kind::PRODUCT, CTL_BTN_RADIO, L"Two", {300, 170}, BUTTON},
    {"radio-3", Kind::PRODUCT, CTL_BTN_RADIO, L"Three", {440, 170}, BUTTON},
    {"text", Kind::TEXT, CTL_TEXT_MIDDLE, L"Gallery text", {20, 30}, {240, 60}},
    {"image", Kind::IMAGE, CTL_IMG_LETTERBOX, nullptr, {300, 20}, {160, 120}},
};
constexpr uint32_t RADIO_FIRST = 10, RADIO_COUNT = 3;
constexpr Vec2     PICTURE_SIZE{128, 32};

// Over each control: its placement in the trace.
void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

FrameProc ProcOf(Kind kind) {
    switch (kind) {
    case Kind::ENGINE: return CtlBtnProc;
    case Kind::PRODUCT: return UiCtlBtnProc;
    case Kind::TEXT: return UiCtlTextProc;
    default: return CtlImgProc;
    }
}

// The check-box sheet, letterboxed.
void ShowPicture(FrameId frame) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(UI_ART_CHECK_BOXES, name);
    HandleRec * texture = GrTextureLoad(name, 0);
    CtlImgSetTexture(frame, texture, PICTURE_SIZE, {1, 1}, {0, 0});
    HandleClose(texture);
}

class CButtonGallery : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) { CtlSetBaseDefProc(data); }

    void OnCreate(uintptr_t) {
        for (uint32_t i = 0; i < std::size(CONTROLS); ++i) {
            const CControl & c = CONTROLS[i];
            const FrameId frame = FrCreate(m_frame, c.style, i + 1, ProcOf(c.kind), 0, nullptr);
            FrAttachProc(frame, TraceProc, 0);
            LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, c.name, frame, 0u);
            if (c.kind == Kind::TEXT) {
                FrSetTextStyle(frame, UiDevTextStyle());
                CtlTextSetTextAlt(frame, c.caption);
            }
            else if (c.kind == Kind::IMAGE)
                ShowPicture(frame);
            else
                CtlBtnSetHotkeyText(frame, c.caption);
            if (c.style & CTL_BTN_CHECK_BOX && c.kind == Kind::PRODUCT && (c.style & SKINNED))
                CtlBtnSetCheck(frame, 1);
            FrSetPosition(frame, c.place, c.size);
        }
    }

    void OnDrawBackground(uintptr_t data) {
        UiDevDrawSolid(m_frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
    }

    void OnChildNotify(uintptr_t data) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        UiDevTraceNotify(TRACE, m_frame, *notify);
        // The controls' own notifications; the framework's come while the row is being built.
        if (notify->code < CTL_BTN_CLICKED)
            return;
        std::string radios;
        for (uint32_t i = 0; i < RADIO_COUNT; ++i)
            radios += CtlQueryValue72(FrGetChild(m_frame, RADIO_FIRST + i)) ? '1' : '0';
        LogPrintA(0, "%s: radio states %s", TRACE, radios.c_str());
    }

    void OnRectChanged(uintptr_t) { UiDevTracePlacement(TRACE, m_frame); }
};

} // namespace
} // namespace IUiCtlGalleryButtons

void UiCtlGalleryButtonsCreate() {
    using namespace IUiCtlGalleryButtons;
    const FrameId gallery = FrCreate(0, CTL_STYLE_POPUP, 0, CtlInstance<CButtonGallery>, 0, nullptr);
    LogPrintA(0, "%s: container is frame %u, colour %08X", TRACE, gallery, BACKDROP_ARGB);
    const float halfWidth = GALLERY_SIZE.x / 2, halfHeight = GALLERY_SIZE.y / 2;
    FrSetPlacementRecord(gallery, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    FrBringToFront(gallery);
}
#endif
