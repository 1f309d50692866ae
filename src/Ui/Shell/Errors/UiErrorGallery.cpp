/*
 * Builds a test backdrop under the root with four sample dialogs on it and logs how they behave.
 * Creating the gallery frame runs OnCreate, which makes the boxes through the same entry points
 * other callers use and names each for the trace. Two extra procs are attached over existing
 * frames: one logs the countdown's texts, the other the link buttons of the error text. The
 * backdrop itself only paints and logs placements and child notifications; it acts on none of
 * them. All of it is compiled only when OV_DEV is defined.
 */
#include "Ui/Shell/Errors/UiErrorGallery.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Shell/Dialogs/DlgTimeout.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Root/UiRoot.h"

#include <string>

namespace IUiErrorGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF203040;
constexpr Vec2     GALLERY_SIZE{900, 600};
// A text whose first string parameter carries the raw words, so a plain literal can go where an
// encoded text is expected.
constexpr TextId   LITERAL_CARRIER = 8;
// The link numbers cover the nine entries of LINK_PAGES, so each page can be tried from one box.
constexpr wchar_t  LINKS[] = L"Pages: <a=1>one</a> <a=2>two</a> <a=3>three</a> <a=4>four</a> <a=5>five</a> "
                             L"<a=6>six</a> <a=7>seven</a> <a=8>eight</a> <a=9>nine</a>";
constexpr wchar_t  QUESTION[] = L"Keep this display mode?";
constexpr uint32_t COUNTDOWN_SECONDS = 15;
// Not one of the codes with a dialog of its own, so the plain box appears, with 007 as the number
// after the text.
constexpr uint32_t CODE_SHOWN = 7;
enum : uint32_t { CHILD_ERROR = 1, CHILD_CONFIRM = 2, CHILD_NET_CANCEL = 3, CHILD_COUNTDOWN = 4 };

// The mark-up text of a box, somewhere under it.
FrameId FindMarkup(FrameId frame) {
    // Depth first, with the frame itself tested before its children, so the first match on the way
    // down wins; 0 when there is none.
    if (FrHasProc(frame, CtlTextMlProc))
        return frame;
    for (FrameId child = FrGetRelative(frame, 1, 0); child; child = FrGetRelative(frame, 5, child))
        if (const FrameId found = FindMarkup(child))
            return found;
    return 0;
}

// Over the mark-up text: its link buttons are named in text order each time it lays itself out.
void LinksTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The default proc goes first so that the links are traced after this layout has been handled.
    // It may also destroy the frame, hence the validity test before the children are walked.
    FrDefaultProc(msg, data, result);
    if (msg->message != FR_MSG_LAYOUT || !FrIsValid(msg->frame))
        return;
    // Local on purpose: numbering restarts at link-1 with each layout, so a link keeps its name
    // while the text order stays the same.
    uint32_t links = 0;
    for (FrameId child = FrGetRelative(msg->frame, 1, 0); child; child = FrGetRelative(msg->frame, 5, child))
        if (FrGetChildId(child) == CTL_TEXT_ML_CHILD_LINK)
            UiDevTraceNamed("link-" + std::to_string(++links), child);
}

void TraceShown(uintptr_t, const wchar_t * text) {
    LogPrintW(0, L"UiCtlGallery: countdown shows %ls", text);
}

// Over the countdown: each text its box is given, decoded. Each request has a number of its own:
// a second request of the same callback and number would replace the first.
void CountdownTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    static uintptr_t s_requests;
    if (msg->message == DLG_MSG_SET_TEXT)
        TextDecodeRequest(reinterpret_cast<const uint16_t *>(data), TraceShown, ++s_requests);
    FrDefaultProc(msg, data, result);
}

const uint16_t * Literal(const wchar_t text[]) {
    return TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
}

class CErrorsGallery : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) { CtlSetBaseDefProc(data); }

    void OnCreate(uintptr_t) {
        // The trace is attached before DlgTimeoutStart because the start shows the first count at
        // once; attached later, it would miss that text.
        const FrameId countdown = FrCreate(m_frame, 0, CHILD_COUNTDOWN, DlgTimeoutProc,
                                           reinterpret_cast<uintptr_t>(Literal(QUESTION)), nullptr);
        UiDevTraceNamed("countdown", countdown);
        FrAttachProc(countdown, CountdownTraceProc, 0);
        DlgTimeoutStart(countdown, COUNTDOWN_SECONDS);
        UiDevTraceNamed("net-cancel", FrCreate(m_frame, 0, CHILD_NET_CANCEL, DlgNetCancelProc, 0, nullptr));
        // The entry point returns the host frame. The visible box is its child 0, and that is what
        // gets traced.
        UiDevTraceNamed("confirm", FrGetChild(UiShowErrorCode(m_frame, CHILD_CONFIRM, UI_ERROR_CODE_CONFIRM), 0));
        const FrameId error = FrGetChild(UiErrorShowText(m_frame, CHILD_ERROR, Literal(LINKS), CODE_SHOWN), 0);
        UiDevTraceNamed("error", error);
        // Without a mark-up frame the box still shows and just the link trace is left out.
        if (const FrameId markup = FindMarkup(error))
            FrAttachProc(markup, LinksTraceProc, 0);
    }

    void OnDrawBackground(uintptr_t data) {
        UiDevDrawSolid(m_frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
    }

    void OnChildNotify(uintptr_t data) { UiDevTraceNotify(TRACE, m_frame, *reinterpret_cast<const FrNotify *>(data)); }

    void OnRectChanged(uintptr_t) { UiDevTracePlacement(TRACE, m_frame); }
};

} // namespace
} // namespace IUiErrorGallery

void UiErrorGalleryCreate() {
    using namespace IUiErrorGallery;
    // Under the root, as the screens' dialogs are, so that the root's boxes come over them.
    const FrameId gallery = FrCreate(UiRootGet(), CTL_STYLE_POPUP, 0, CtlInstance<CErrorsGallery>, 0, nullptr);
    LogPrintA(0, "%s: container is frame %u, colour %08X", TRACE, gallery, BACKDROP_ARGB);
    const float halfWidth = GALLERY_SIZE.x / 2, halfHeight = GALLERY_SIZE.y / 2;
    // Half the size goes to each side of the centre: 900 by 600 gives 450, 300, 450, 300.
    FrSetPlacementRecord(gallery, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    FrBringToFront(gallery);
    FrBringToFront(FrGetChild(gallery, CHILD_ERROR));
}
#endif
