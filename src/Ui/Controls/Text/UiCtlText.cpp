// The product's text skin: its defaults on create, its margins and the optional panel frame.
#include "Ui/Controls/Text/UiCtlText.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Base/rtl/File.h"

namespace IUiCtlText {
namespace {

// Dresses the engine's text control: CtlTextProc is named as base before creation, the colour,
// flags and style are set on create, and drawing adds a panel border only on request. Apart from
// the precreate answer, messages go on to FrDefaultProc after this procedure's own step.
constexpr uint32_t  COLOR = 0xffffffff;
constexpr uint32_t  TEXT_FLAGS = 16;
constexpr uint32_t  TEXT_STYLE = 8;
constexpr FrMargins MARGINS{12, 8, 12, 8};
constexpr uint32_t  PANEL_LAYER = 2, PANEL_BLEND = 7;
constexpr float     PANEL_TEXTURE[2] = {512, 32};

void Create(FrameId frame) {
    // The colour message takes an address, unlike the flags message below, which carries its value
    // directly.
    const uint32_t color = COLOR;
    FrSendMessage(frame, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&color), 0);
    FrSendMessage(frame, CTL_TEXT_SET_FLAGS, TEXT_FLAGS, 0);
    FrSetTextStyle(frame, TEXT_STYLE);
}

void DrawPanel(const FrameMsg * msg, const FrContentRecord & record) {
    // Needs both the handler flag and the panel layer's bit, as only layers marked in the record
    // are being redrawn.
    if (!(msg->flags & UI_CTL_TEXT_PANEL) || !(record.layers & (1u << PANEL_LAYER)))
        return;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(UI_ART_TEXT_PANEL, name);
    FrDrawFrameBorder(msg->frame, record.frame, name, PANEL_TEXTURE, PANEL_BLEND, 0, PANEL_LAYER, nullptr);
}

} // namespace
} // namespace IUiCtlText

void UiCtlTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlText;
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlTextProc;
        return;
    case FR_MSG_CREATE:
        Create(msg->frame);
        break;
    case FR_MSG_GET_MARGINS:
        *reinterpret_cast<FrMargins *>(result) = MARGINS;
        break;
    case FR_MSG_DRAW_CONTENT:
        DrawPanel(msg, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}
