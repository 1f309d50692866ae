// The product's input-method windows: borders instead of the engine's boxes, the candidate
// list's descriptor with the product children, and the selectable-text entry's colours and
// selection art.
#include "Ui/Controls/Edit/UiCtlIme.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/EdError.h"

namespace IUiCtlIme {
namespace {

// Dresses the engine's input-method windows and selectable entries by naming engine procedures as
// bases and intercepting chosen messages. The candidate window answers the descriptor query with
// procedures for page buttons, rows, scroll bar and page text; each row in turn hands
// UiCtlImeCandEntryProc to the engine's row helper. Entry and button looks are worked out from the
// frame's current state at each draw, so no state is kept here.
constexpr float     FRAME_TEXTURE[2] = {32, 32};
constexpr float     CHECK_TEXTURE[2] = {64, 64}, CHECK_ORIGIN[2] = {32, 0}, CHECK_EXTENT[2] = {32, 32};
constexpr uint32_t  BLEND = 7;
constexpr uint32_t  FRAME_LAYER = 0, CHECK_LAYER = 4;
// Each margin moves by 2 when pressed while the sum stays 16 (4+4+4+4 against 6+2+2+6), so the
// caption shifts rather than being squeezed.
constexpr FrMargins BTN_MARGINS{4, 4, 4, 4}, BTN_MARGINS_PRESSED{6, 2, 2, 6};
constexpr CtlBtnBoxMetrics BTN_BOX{32, 32, 8};
constexpr float     SCROLL_GAP = 3;
constexpr uint32_t  PAGE_TEXT_FLAGS = 17;
// Entries: text layers of the text and the number, and the selection art's layer under them.
constexpr uint32_t  ENTRY_TEXT_LAYER = 6, ENTRY_NUMBER_LAYER = 8, ENTRY_STATE_LAYER = 5;
constexpr uint32_t  ENTRY_LAYOUT_FLAGS = FR_TEXT_MIDDLE, ENTRY_DRAW_FLAGS = 6;
constexpr FrMargins ENTRY_MARGINS{1, 0, 1, 2};

void AttachBorder(FrameId frame) {
    FrAttachProc(frame, UiCtlBorderProc, UI_BORDER_4);
}

// True when answered here.
bool PageBtnBackground(FrameId frame, const FrBackgroundRecord & record) {
    // Kind 0 is the button's box: pressed takes precedence over hovered, and an idle button draws
    // nothing. True is returned even then, which keeps the default box from appearing.
    if (record.kind == 0) {
        const bool pressed = CtlQueryValue73(frame);
        if (pressed || FrIsHovered(frame))
            UiArtDrawFrame(frame, record.rect, pressed ? UI_ART_BORDER_PLAIN : UI_ART_BORDER_2, FRAME_TEXTURE, BLEND,
                           FRAME_LAYER, record.model);
        return true;
    }
    // Kind 1 is the check mark, likewise reported as handled when nothing is drawn.
    if (record.kind == 1) {
        if (CtlQueryValue72(frame))
            UiArtDrawTexturePart(frame, record.rect, UI_ART_IME_CHECK, CHECK_TEXTURE, CHECK_ORIGIN, CHECK_EXTENT,
                                 BLEND, 0, CHECK_LAYER, record.model);
        return true;
    }
    return false;
}

// The page buttons: the product button with a caption of its own once created.
void PageBtn(const FrameMsg * msg, uintptr_t data, uintptr_t result, const wchar_t caption[]) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = UiCtlBtnProc; return;
    case FR_MSG_CREATE:
        // The caption is set only after create has passed through the base, so the button exists
        // by the time it receives its text.
        FrDefaultProc(msg, data, result);
        CtlBtnSetHotkeyText(msg->frame, caption);
        return;
    case FR_MSG_DRAW_BACKGROUND:
        if (PageBtnBackground(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data)))
            return;
        break;
    // Answered from the pressed state at the time of asking, matching the border chosen in
    // PageBtnBackground.
    case FR_MSG_GET_MARGINS:
        *reinterpret_cast<FrMargins *>(result) = CtlQueryValue73(msg->frame) ? BTN_MARGINS_PRESSED : BTN_MARGINS;
        return;
    case CTL_BTN_BOX_METRICS: *reinterpret_cast<CtlBtnBoxMetrics *>(result) = BTN_BOX; return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void NextBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    PageBtn(msg, data, result, L">");
}

void PrevBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    PageBtn(msg, data, result, L"<");
}

// A row centres its label over the product's entry.
void RowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The engine helper does the row's work for every message; this wrapper only supplies the
    // entry procedure, since a descriptor's row procedure has no parameter for it.
    CtlImeCandRow(msg, data, result, UiCtlImeCandEntryProc);
}

void PageTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlTextProc;
        return;
    }
    // The default runs first for all messages, so on create the text control is set up before it
    // is sent its flags.
    FrDefaultProc(msg, data, result);
    if (msg->message == FR_MSG_CREATE)
        FrSendMessage(msg->frame, CTL_TEXT_SET_FLAGS, PAGE_TEXT_FLAGS, 0);
}

void EntryText(FrameId frame, uint32_t message, const FrTextDraw & record) {
    // Disabled is tested first, so an entry both disabled and selected shows the disabled colour.
    const uint32_t argb = !FrIsEnabled(frame)                 ? UI_ENTRY_DISABLED_ARGB
                          : CtlTextSelectableQuery74(frame) ? UI_ENTRY_SELECTED_ARGB
                                                              : UI_ENTRY_ARGB;
    FrTextDraw text = record;
    // Replaces the style that came with the record, on a copy because the record is const.
    text.style = -1;
    // The text goes to layer 6 and the number to layer 8, both above the selection art on layer 5.
    UiArtDrawText(frame, text, ENTRY_LAYOUT_FLAGS, ENTRY_DRAW_FLAGS, argb,
                  message == CTL_SEL_TEXT_DRAW_TEXT ? ENTRY_TEXT_LAYER : ENTRY_NUMBER_LAYER);
}

void EntryState(FrameId frame, const FrContentRecord & record) {
    // The record's layers are a bit mask; layer 5 is bit 0x20. Without that bit this pass does not
    // include the selection art, and drawing is skipped.
    if (!(record.layers & (1u << ENTRY_STATE_LAYER)) || !CtlTextSelectableQuery73(frame))
        return;
    UiArtDrawState(frame, record.frame, ENTRY_STATE_LAYER, CtlTextSelectableQuery74(frame), FrIsHovered(frame),
                   nullptr);
}

} // namespace
} // namespace IUiCtlIme

void UiCtlImeReadingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlImeReadingProc; return;
    case FR_MSG_CREATE:
        FrDefaultProc(msg, data, result);
        IUiCtlIme::AttachBorder(msg->frame);
        return;
    case FR_MSG_DRAW_BACKGROUND:
        // Swallows only the window's own box, which the attached border replaces; other background
        // kinds still reach the default.
        if (reinterpret_cast<const FrBackgroundRecord *>(data)->kind == 0)
            return;
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiCtlImeCandProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlIme;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlImeCandProc; return;
    case FR_MSG_CREATE:
        FrDefaultProc(msg, data, result);
        AttachBorder(msg->frame);
        return;
    // Dropped entirely, so the base never paints its content over the bordered window; the
    // children draw through their own procedures.
    case FR_MSG_DRAW_CONTENT: return;
    // Fills the caller's descriptor in place and returns without the default, so these values are
    // the ones the base gets back. RowProc leads on to UiCtlImeCandEntryProc, the same entry the
    // auto-complete list uses.
    case CTL_IME_CAND_MSG_QUERY_DESC: {
        ASSERT(result);
        auto & desc = *reinterpret_cast<CtlImeCandDesc *>(result);
        desc.nextProc = NextBtnProc;
        desc.prevProc = PrevBtnProc;
        desc.rowProc = RowProc;
        desc.scrollProc = UiCtlScrollProc;
        desc.pageTextProc = PageTextProc;
        desc.scrollGap = SCROLL_GAP;
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiCtlImeCandEntryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlIme;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlTextSelectableProc; return;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = ENTRY_MARGINS; return;
    case CTL_SEL_TEXT_DRAW_TEXT:
    // Text and number share one handler, which tells them apart by the message and changes only
    // the layer.
    case CTL_SEL_TEXT_DRAW_NUMBER:
        EntryText(msg->frame, msg->message, *reinterpret_cast<const FrTextDraw *>(data));
        return;
    case CTL_SEL_TEXT_DRAW_HIGHLIGHT: EntryState(msg->frame, *reinterpret_cast<const FrContentRecord *>(data)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
