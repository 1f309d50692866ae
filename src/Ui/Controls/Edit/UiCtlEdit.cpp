// The Edit folder: the product's edit boxes and input-method skins.
// The product's edit box skin: box art by focus, caret and selection in its two materials, the
// input-mode icon, the text colours and the product procedures of the edit's children.
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Edit/UiCtlIme.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Ui/Controls/Text/UiCtlTip.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrBuild.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Text/Text.h"

namespace IUiCtlEdit {
namespace {

// Layers the product's look over the engine's edit control. UiCtlEditProc names the engine
// procedure as its base and, once create has gone through FrDefaultProc, attaches
// UiCtlEditBoxProc, which answers the drawing, margin and child queries and hands other messages
// on. The two solid materials and the icon list are file-wide, shared by the frames that use the
// box procedure: its init message builds them and its shutdown message releases them, so drawing
// relies on init having run.
constexpr float    BOX_TEXTURE[2] = {32, 16};
constexpr uint32_t BOX_BLEND = 7;
// LIGHT_ARGB serves both the caret and enabled text. The selection's alpha is 0x60, 96 of 255 or
// about 38 percent, while the other two colours have full alpha.
constexpr uint32_t LIGHT_ARGB = 0xfff0f0f0, SELECTION_ARGB = 0x60a096dc, DISABLED_ARGB = 0xffa0a0a0;
constexpr uint32_t SOLID_MATERIAL_FLAGS = 0x3E0;
constexpr uint32_t TEXT_LAYER = 6;
constexpr FrMargins MARGINS{6, 3, 6, 3};
constexpr TextId   CAPS_WARNING_TEXT = 42;
constexpr UiArtList MODES{ImgFormat(17), 7, 0, {17, 17}, {128, 128}, UI_ART_IME_MODES, UI_IME_MODE_ENTRIES};
// Input states that show no icon.
constexpr uint32_t STATE_OFF = 0, STATE_HIDDEN = 5;
// Above a plain layout the language word's upper half counts entries from these, by state.
constexpr uint32_t STATE_FIRST_BASE = 2, FIRST_BASE = 4, SECOND_BASE = 15;

HGrMaterial     s_light;
HGrMaterial     s_selection;
HFrameImageList s_modes;

void Quad(FrameId frame, const FrBackgroundRecord & record, HGrMaterial material) {
    const float start[2] = {0, 0}, end[2] = {1, 1};
    FrDrawQuad(frame, record.rect, material, start, end, record.layer, record.model);
}

// State and language are read anew at each draw, so the icon is only as current as the last
// repaint. Without focus nothing is drawn.
void DrawMode(FrameId frame, const FrBackgroundRecord & record) {
    const uint32_t state = EvtGetImeStatus();
    if (!FrHasFocus(frame) || state == STATE_OFF || state == STATE_HIDDEN)
        return;
    const uint32_t mode = UiCtlEditImeMode(state, EvtGetImeLanguage());
    if (mode != UI_IME_MODE_NONE)
        UiArtDrawCell(frame, record, s_modes, mode);
}

// True when drawn here.
bool DrawBackground(FrameId frame, const FrBackgroundRecord & record) {
    switch (record.kind) {
    case CTL_EDIT_BG_BOX: {
        // Focus alone does not light the box; the control's state word must be 0 as well.
        const bool lit = FrHasFocus(frame) && CtlEditGetStateWord(frame) == 0;
        UiArtDrawFrame(frame, record.rect, lit ? UI_ART_EDIT_BOX_FOCUSED : UI_ART_EDIT_BOX, BOX_TEXTURE, BOX_BLEND,
                       record.layer, record.model);
        return true;
    }
    case CTL_EDIT_BG_CARET: Quad(frame, record, s_light); return true;
    case CTL_EDIT_BG_IME_INDICATOR: DrawMode(frame, record); return true;
    case CTL_EDIT_BG_SELECTION: Quad(frame, record, s_selection); return true;
    // False makes the caller pass the record to FrDefaultProc, so a background kind not listed
    // here keeps its default drawing.
    default: return false;
    }
}

void Init() {
    // A second init without a shutdown between would overwrite live handles and lose them.
    ASSERT(!s_light && !s_selection);
    s_light = GrBuildSolidMaterialEx(LIGHT_ARGB, SOLID_MATERIAL_FLAGS, 0);
    s_selection = GrBuildSolidMaterialEx(SELECTION_ARGB, SOLID_MATERIAL_FLAGS, 0);
    UiArtCreateList(&s_modes, MODES);
}

void Shutdown() {
    HandleCloseSafe(s_light);
    HandleCloseSafe(s_selection);
    // Cleared so that the assertion in Init holds if the procedure is initialised again.
    s_light = s_selection = nullptr;
    UiArtCloseList(&s_modes);
}

} // namespace
} // namespace IUiCtlEdit

// The state and language come from the OS: what the icon list has no entry for draws nothing,
// logged once per change.
uint32_t UiCtlEditImeMode(uint32_t state, uint32_t language) {
    using namespace IUiCtlEdit;
    // Stays at this value for a language word of 0x10000 or more in a state other than 2 or 3, and
    // then fails the range test below. Otherwise a plain word gives the state itself, and 0 gives
    // entry 0. With language 0x00030411, state 2 gives 3 + 4 = 7 and state 3 gives 3 + 15 = 18; an
    // upper half of 9 in state 3 gives 24, one past the last entry.
    uint32_t mode = UI_IME_MODE_NONE;
    if (language < 0x10000)
        mode = language ? state : 0;
    else if (state == STATE_FIRST_BASE || state == STATE_FIRST_BASE + 1)
        mode = (language >> 16) + (state == STATE_FIRST_BASE ? FIRST_BASE : SECOND_BASE);
    if (mode < UI_IME_MODE_ENTRIES)
        return mode;
    // The starting zeros cannot swallow a first report: state 0 with language 0 yields entry 0 and
    // returns above. Only the last pair is remembered, so two unknown pairs that alternate are
    // logged each time.
    static uint32_t s_lastState = 0, s_lastLanguage = 0;
    if (state != s_lastState || language != s_lastLanguage) {
        s_lastState = state;
        s_lastLanguage = language;
        LogPrintA(LOG_LEVEL_INFO, "UiCtlEdit: no input-mode icon for state %u language %08X", state, language);
    }
    return UI_IME_MODE_NONE;
}

void UiCtlEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlEditProc; return;
    case FR_MSG_CREATE:
        // Create goes down the chain before the box procedure is attached; the return then keeps
        // it from being forwarded a second time.
        FrDefaultProc(msg, data, result);
        FrAttachProc(msg->frame, UiCtlEditBoxProc, 0);
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Also attached by the auto-complete edit, so a change here shows in both kinds of edit.
void UiCtlEditBoxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlEdit;
    switch (msg->message) {
    case FR_MSG_PROC_INIT: Init(); return;
    case FR_MSG_PROC_SHUTDOWN: Shutdown(); return;
    case FR_MSG_DRAW_BACKGROUND:
        if (DrawBackground(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data)))
            return;
        break;
    // The text colour is chosen from the enabled state at draw time, so a change needs a repaint;
    // the message still goes on to the default.
    case FR_MSG_ENABLE: FrInvalidate(msg->frame); break;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = MARGINS; return;
    case CTL_EDIT_MSG_DRAW_TEXT:
        UiArtDrawText(msg->frame, *reinterpret_cast<const FrTextDraw *>(data), 0, 0,
                      FrIsEnabled(msg->frame) ? LIGHT_ARGB : DISABLED_ARGB, TEXT_LAYER);
        return;
    case CTL_EDIT_MSG_QUERY_CAPS_WARNING:
        ASSERT(result);
        *reinterpret_cast<CtlEditCapsWarning *>(result) = {
            reinterpret_cast<const wchar_t *>(TextEncodeId(CAPS_WARNING_TEXT)), UiCtlTipProc};
        return;
    // The engine control gets its candidate, reading and scroll procedures from this answer, which
    // is how the product's windows come to replace its own.
    case CTL_EDIT_MSG_QUERY_CHILD_PROCS:
        ASSERT(result);
        *reinterpret_cast<CtlEditChildProcs *>(result) = {UiCtlImeCandProc, UiCtlImeReadingProc, UiCtlScrollProc};
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
