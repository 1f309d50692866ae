// Development builds: the mark-up text gallery. One mark-up text on a backdrop with bold words, a
// named colour, two list items with the bullet art the UI's start set, an image given with the
// text and a link. The control's image controls and link buttons trace their names and
// placements each time it lays itself out; the gallery traces the notifications it hears.
#include "Ui/Controls/Galleries/UiCtlGalleryMarkup.h"
#ifdef OV_DEV
#include "Ui/Controls/UiCtlDev.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Text/Text.h"

#include <string>

namespace IUiCtlGalleryMarkup {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF202020;
constexpr Vec2     GALLERY_SIZE{720, 380};
constexpr uint32_t IMAGE_FILE_ID = 192403;
// The string files' text that is its literal parameter alone.
constexpr TextId   LITERAL_CARRIER = 8;
constexpr wchar_t  SAMPLE[] = L"<b>Bold words</b> and <c=@Quest>a named colour</c>"
                              L"<li>First item</li><li>Second item</li>"
                              L"<img=0 size=(48,48)>Beside the picture<br>"
                              L"<a=12>Follow this link</a>";

void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

// Over the mark-up text: once it has built its children, each is named and traced: the images
// in text order (the two bullets, then the picture), then the link buttons.
void ChildrenTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
    if (msg->message != FR_MSG_LAYOUT || !FrIsValid(msg->frame))
        return;
    static constexpr const char * IMAGES[] = {"bullet-1", "bullet-2", "image"};
    uint32_t images = 0, links = 0;
    for (FrameId child = FrGetRelative(msg->frame, 1, 0); child; child = FrGetRelative(msg->frame, 5, child)) {
        std::string name;
        if (FrGetChildId(child) == CTL_TEXT_ML_CHILD_LINK)
            name = "link-" + std::to_string(++links);
        else if (images < std::size(IMAGES))
            name = IMAGES[images++];
        else
            continue;
        LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, name.c_str(), child, 0u);
        FrAttachProc(child, TraceProc, 0);
    }
}

class CMarkupGallery : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) { CtlSetBaseDefProc(data); }

    void OnCreate(uintptr_t) {
        const FrameId text = FrCreate(m_frame, 0, 1, CtlTextMlProc, 0, nullptr);
        FrAttachProc(text, TraceProc, 0);
        FrAttachProc(text, ChildrenTraceProc, 0);
        LogPrintA(0, "%s: markup is frame %u, colour %08X", TRACE, text, 0u);
        FrSetTextStyle(text, UiDevTextStyle());
        wchar_t image[FILE_NAME_CHARS];
        FileIdToName(IMAGE_FILE_ID, image);
        const wchar_t * names[] = {image};
        const std::wstring encoded = reinterpret_cast<const wchar_t *>(
            TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, SAMPLE, TEXT_PARAM_END));
        const CtlTextMlImages record{encoded.c_str(), 1, names};
        FrSendMessage(text, CTL_TEXT_ML_SET_TEXT_IMAGES, reinterpret_cast<uintptr_t>(&record), 0);
        FrSetPosition(text, {20, 20}, {GALLERY_SIZE.x - 40, GALLERY_SIZE.y - 40});
    }

    void OnDrawBackground(uintptr_t data) {
        UiDevDrawSolid(m_frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
    }

    void OnChildNotify(uintptr_t data) { UiDevTraceNotify(TRACE, m_frame, *reinterpret_cast<const FrNotify *>(data)); }

    void OnRectChanged(uintptr_t) { UiDevTracePlacement(TRACE, m_frame); }
};

} // namespace
} // namespace IUiCtlGalleryMarkup

void UiCtlGalleryMarkupCreate() {
    using namespace IUiCtlGalleryMarkup;
    const FrameId gallery = FrCreate(0, CTL_STYLE_POPUP, 0, CtlInstance<CMarkupGallery>, 0, nullptr);
    LogPrintA(0, "%s: container is frame %u, colour %08X", TRACE, gallery, BACKDROP_ARGB);
    const float halfWidth = GALLERY_SIZE.x / 2, halfHeight = GALLERY_SIZE.y / 2;
    FrSetPlacementRecord(gallery, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    FrBringToFront(gallery);
}
#endif
