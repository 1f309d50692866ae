// Development builds: the edit gallery. A name edit, a password edit and an edit that hosts the
// input method on a backdrop, each under a skin that draws its box in one colour and traces its
// placement; the password edit's skin
// answers the Caps Lock warning's query with a text and a procedure that gives the warning a size
// and a colour of its own, as the product's edit box will. The gallery traces the notifications
// it hears and, after each change, the name edit's text and the other edits' lengths only.
#include "Ui/Controls/UiCtlGalleryEdits.h"
#ifdef OV_DEV
#include "Ui/Controls/UiCtlDev.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlInstance.h"
#include "Base/rtl/Log.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"

#include <string>

namespace IUiCtlGalleryEdits {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF202020;
constexpr uint32_t NAME_ARGB = 0xFF304060;
constexpr uint32_t PASSWORD_ARGB = 0xFF603040;
constexpr uint32_t IME_ARGB = 0xFF306040;
constexpr uint32_t WARNING_ARGB = 0xFFC08020;
constexpr Vec2     GALLERY_SIZE{720, 300};
constexpr Vec2     EDIT_SIZE{280, 34};
constexpr Vec2     WARNING_SIZE{180, 30};
constexpr uint32_t NAME_STYLE = 0x92E000;
constexpr uint32_t NAME_CHILD = 1, PASSWORD_CHILD = 2, IME_CHILD = 3;
// The string files' text that is its literal parameter alone.
constexpr TextId   LITERAL_CARRIER = 8;
void WarningProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), WARNING_ARGB);
        return;
    case FR_MSG_MEASURE:
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = WARNING_SIZE;
        return;
    case FR_MSG_RECT_CHANGED:
        // Attached after the warning was created: named where it is first placed.
        LogPrintA(0, "%s: warning is frame %u, colour %08X", TRACE, msg->frame, WARNING_ARGB);
        UiDevTracePlacement(TRACE, msg->frame);
        break;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}

void EditSkinProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlEditProc;
        return;
    case FR_MSG_DRAW_BACKGROUND: {
        // The box in the gallery's colour; caret, selection and the rest in the edit's own.
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind != CTL_EDIT_BG_BOX)
            break;
        const uint32_t child = FrGetChildId(msg->frame);
        UiDevDrawSolid(msg->frame, record,
                       child == PASSWORD_CHILD ? PASSWORD_ARGB : child == IME_CHILD ? IME_ARGB : NAME_ARGB);
        return;
    }
    case FR_MSG_RECT_CHANGED:
        UiDevTracePlacement(TRACE, msg->frame);
        break;
    case CTL_EDIT_MSG_QUERY_CAPS_WARNING: {
        static const std::wstring text = reinterpret_cast<const wchar_t *>(
            TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, L"Caps Lock is on", TEXT_PARAM_END));
        *reinterpret_cast<CtlEditCapsWarning *>(result) = {text.c_str(), WarningProc};
        return;
    }
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}

class CEditsGallery : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) { CtlSetBaseDefProc(data); }

    void OnCreate(uintptr_t) {
        const struct {
            const char * name;
            uint32_t     child, style, argb;
            Vec2         at;
        } EDITS[] = {{"name", NAME_CHILD, NAME_STYLE, NAME_ARGB, {20, 200}},
                     {"password", PASSWORD_CHILD, CTL_EDIT_PASSWORD, PASSWORD_ARGB, {GALLERY_SIZE.x - 300, 120}},
                     {"ime", IME_CHILD, CTL_EDIT_IME, IME_ARGB, {20, 40}}};
        const uint32_t textStyle = UiDevTextStyle();
        for (const auto & edit : EDITS) {
            const FrameId frame = FrCreate(m_frame, edit.style, edit.child, EditSkinProc, 0, nullptr);
            LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, edit.name, frame, edit.argb);
            FrSetTextStyle(frame, textStyle);
            FrSetPosition(frame, edit.at, EDIT_SIZE);
        }
    }

    void OnDrawBackground(uintptr_t data) {
        UiDevDrawSolid(m_frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
    }

    // The password edit's text never reaches the trace: its length only.
    void OnChildNotify(uintptr_t data) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        UiDevTraceNotify(TRACE, m_frame, notify);
        if (notify.code != CTL_EDIT_NOTIFY_CHANGED)
            return;
        if (notify.childId != NAME_CHILD) {
            LogPrintA(0, "%s: frame %u length %u", TRACE, notify.frame, CtlEditGetLength(notify.frame));
            return;
        }
        wchar_t text[80];
        CtlEditGetText(notify.frame, std::size(text), text);
        LogPrintW(0, L"UiCtlGallery: frame %u text \"%ls\"", notify.frame, text);
    }

    void OnRectChanged(uintptr_t) { UiDevTracePlacement(TRACE, m_frame); }
};

} // namespace
} // namespace IUiCtlGalleryEdits

void UiCtlGalleryEditsCreate() {
    using namespace IUiCtlGalleryEdits;
    const FrameId gallery = FrCreate(0, CTL_STYLE_POPUP, 0, CtlInstance<CEditsGallery>, 0, nullptr);
    LogPrintA(0, "%s: container is frame %u, colour %08X", TRACE, gallery, BACKDROP_ARGB);
    const float halfWidth = GALLERY_SIZE.x / 2, halfHeight = GALLERY_SIZE.y / 2;
    FrSetPlacementRecord(gallery, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    FrBringToFront(gallery);
}
#endif
