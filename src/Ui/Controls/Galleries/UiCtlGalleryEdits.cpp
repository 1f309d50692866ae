// Development builds: the edit gallery. A name edit, a password edit and an edit that hosts the
// input method on a backdrop, each the product's edit box under a procedure that traces its
// placement; the password edit's Caps Lock warning is the product's tooltip, named in the trace
// once it is placed. Beside them a frame with a tooltip and a framed panel with a close button.
// The gallery traces the notifications it hears and, after each change, the texts of the edits
// but the password edit, whose length only is traced. The input-method edit also traces the
// states and compositions it is given, and names its candidate list, the list's rows and its page
// text where they are placed.
#include "Ui/Controls/Galleries/UiCtlGalleryEdits.h"
#ifdef OV_DEV
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Controls/Text/UiCtlTip.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Base/rtl/Log.h"

#include <cstdio>
#include <string>

namespace IUiCtlGalleryEdits {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF202020;
constexpr uint32_t TIP_HOST_ARGB = 0xFF405060;
// Drawn in art: the trace names them without a colour.
constexpr uint32_t ART_DRAWN = 0;
constexpr Vec2     GALLERY_SIZE{720, 300};
constexpr Vec2     EDIT_SIZE{280, 34};
constexpr Vec2     TIP_HOST_SIZE{140, 40}, TIP_SIZE{160, 50}, PANEL_SIZE{200, 80};
constexpr uint32_t NAME_STYLE = 0x92E000;
constexpr uint32_t NAME_CHILD = 1, PASSWORD_CHILD = 2, IME_CHILD = 3, TIP_HOST_CHILD = 4, PANEL_CHILD = 5;

FrameProc s_imeEditProc = UiCtlEditProc;
// The procedures the input-method windows' tracers name as their bases: the skin's answers.
FrameProc s_candidatesBase, s_rowBase, s_pageBase;

// A tracer above a procedure of the candidate list: named once created, traced where placed and
// when destroyed.
void TraceAbove(const FrameMsg * msg, uintptr_t data, uintptr_t result, FrameProc base, const char name[]) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = base; return;
    case FR_MSG_CREATE: LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, name, msg->frame, 0u); break;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case FR_MSG_DESTROY: LogPrintA(0, "%s: frame %u destroyed", TRACE, msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void CandRowTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    char name[16] = "";
    if (msg->message == FR_MSG_CREATE)
        std::snprintf(name, sizeof(name), "cand-row-%u", FrGetChildId(msg->frame) - CTL_IME_CAND_FIRST_ROW + 1);
    TraceAbove(msg, data, result, s_rowBase, name);
}

void CandPageTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    TraceAbove(msg, data, result, s_pageBase, "cand-page");
    if (msg->message == CTL_TEXT_SET_ALT && data)
        LogPrintW(0, L"UiCtlGallery: page text \"%ls\"", reinterpret_cast<const wchar_t *>(data));
}

void CandTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    TraceAbove(msg, data, result, s_candidatesBase, "candidates");
    if (msg->message != CTL_IME_CAND_MSG_QUERY_DESC)
        return;
    auto & desc = *reinterpret_cast<CtlImeCandDesc *>(result);
    s_rowBase = desc.rowProc;
    s_pageBase = desc.pageTextProc;
    desc.rowProc = CandRowTraceProc;
    desc.pageTextProc = CandPageTraceProc;
}

// What the input method hands the edit.
void TraceImeRecord(FrameId frame, uint32_t message, uintptr_t data) {
    if (message == FR_MSG_IME_STATE) {
        const auto & state = *reinterpret_cast<const FrImeStateRecord *>(data);
        LogPrintA(0, "%s: frame %u input state %u indicator %u", TRACE, frame, state.detail, state.state);
        return;
    }
    const auto & record = *reinterpret_cast<const FrImeCompositionRecord *>(data);
    LogPrintA(0, "%s: frame %u composition %u-%u composing %u clauses %u", TRACE, frame, record.selStart,
              record.selEnd, record.composing, record.clauseCount);
    for (uint32_t i = 0; record.clauses && i < record.clauseCount; ++i)
        LogPrintA(0, "%s: frame %u clause %u-%u attribute %u", TRACE, frame, record.clauses[i * 3],
                  record.clauses[i * 3 + 1], record.clauses[i * 3 + 2]);
}

// The warning wears the product's tooltip; named and traced where it is placed. The tooltip's
// class messages belong to its own procedure, which other frames of the gallery wear too.
void WarningProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PROC_INIT || msg->message == FR_MSG_PROC_SHUTDOWN)
        return;
    if (msg->message == FR_MSG_RECT_CHANGED) {
        LogPrintA(0, "%s: warning is frame %u, colour %08X", TRACE, msg->frame, ART_DRAWN);
        UiDevTracePlacement(TRACE, msg->frame);
    }
    UiCtlTipProc(msg, data, result);
}

// Above each edit: its placement, what the input method hands it, the product's warning
// procedure wrapped in the tracing one and the input-method edit's candidate list in its tracer.
void EditTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if ((msg->message == FR_MSG_IME_STATE || msg->message == FR_MSG_IME_COMPOSITION) && data)
        TraceImeRecord(msg->frame, msg->message, data);
    FrDefaultProc(msg, data, result);
    switch (msg->message) {
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case CTL_EDIT_MSG_QUERY_CAPS_WARNING: {
        auto & warning = *reinterpret_cast<CtlEditCapsWarning *>(result);
        if (warning.proc == UiCtlTipProc)
            warning.proc = WarningProc;
        break;
    }
    case CTL_EDIT_MSG_QUERY_CHILD_PROCS: {
        auto & procs = *reinterpret_cast<CtlEditChildProcs *>(result);
        if (FrGetChildId(msg->frame) == IME_CHILD && procs.candidates != CandTraceProc) {
            s_candidatesBase = procs.candidates;
            procs.candidates = CandTraceProc;
        }
        break;
    }
    default: break;
    }
}

// The tooltip window: the product's tooltip of a fixed size, named and traced where it is placed.
void TipWindowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_CREATE:
        FrAttachProc(msg->frame, UiCtlTipProc, 0);
        FrSetSize(msg->frame, TIP_SIZE);
        LogPrintA(0, "%s: tip is frame %u, colour %08X", TRACE, msg->frame, ART_DRAWN);
        break;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// A frame with a tooltip, in one colour.
void TipHostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), TIP_HOST_ARGB);
        return;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// A panel framed by the product's tooltip with its close button; its close is traced.
void PanelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case FR_MSG_DESTROY: LogPrintA(0, "%s: frame %u destroyed", TRACE, msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

class CEditsGallery : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) { CtlSetBaseDefProc(data); }

    void OnCreate(uintptr_t) {
        const struct {
            const char * name;
            uint32_t     child, style;
            Vec2         at;
        } EDITS[] = {{"name", NAME_CHILD, NAME_STYLE, {20, 200}},
                     {"password", PASSWORD_CHILD, CTL_EDIT_PASSWORD, {GALLERY_SIZE.x - 300, 120}},
                     {"ime", IME_CHILD, CTL_EDIT_IME, {20, 40}}};
        const uint32_t textStyle = UiDevTextStyle();
        for (const auto & edit : EDITS) {
            const FrameProc proc = edit.child == IME_CHILD ? s_imeEditProc : UiCtlEditProc;
            const FrameId frame = FrCreate(m_frame, edit.style, edit.child, proc, 0, nullptr);
            FrAttachProc(frame, EditTraceProc, 0);
            LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, edit.name, frame, ART_DRAWN);
            FrSetTextStyle(frame, textStyle);
            FrSetPosition(frame, edit.at, EDIT_SIZE);
        }
        const FrameId host = FrCreate(m_frame, 0, TIP_HOST_CHILD, TipHostProc, 0, nullptr);
        LogPrintA(0, "%s: tip-host is frame %u, colour %08X", TRACE, host, TIP_HOST_ARGB);
        FrSetPosition(host, {GALLERY_SIZE.x - 300, 230}, TIP_HOST_SIZE);
        FrSetTip(host, 0, TipWindowProc, nullptr, 0);
        const FrameId panel = FrCreate(m_frame, 0, PANEL_CHILD, PanelProc, 0, nullptr);
        FrAttachProc(panel, UiCtlTipProc, UI_TIP_CLOSE_BUTTON);
        LogPrintA(0, "%s: panel is frame %u, colour %08X", TRACE, panel, ART_DRAWN);
        FrSetPosition(panel, {GALLERY_SIZE.x - 300, 10}, PANEL_SIZE);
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
        if (notify.childId == PASSWORD_CHILD) {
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

void UiCtlGalleryEditsSetImeEditProc(FrameProc proc) {
    IUiCtlGalleryEdits::s_imeEditProc = proc;
}

void UiCtlGalleryEditsCreate() {
    using namespace IUiCtlGalleryEdits;
    const FrameId gallery = FrCreate(0, CTL_STYLE_POPUP, 0, CtlInstance<CEditsGallery>, 0, nullptr);
    LogPrintA(0, "%s: container is frame %u, colour %08X", TRACE, gallery, BACKDROP_ARGB);
    const float halfWidth = GALLERY_SIZE.x / 2, halfHeight = GALLERY_SIZE.y / 2;
    FrSetPlacementRecord(gallery, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    FrBringToFront(gallery);
}
#endif
