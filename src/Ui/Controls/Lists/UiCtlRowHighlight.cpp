// A section's title bar: the bar art across the section's upper edge, reaching 12 units above
// it, and the caption in the 20 units the margins keep free under the edge.
#include "Ui/Controls/Lists/UiCtlRowHighlight.h"
#include "Ui/Controls/UiArt.h"

#include <cwchar>

namespace IUiCtlRowHighlight {
namespace {

constexpr FrMargins MARGINS{0, 0, 0, 20};
constexpr float     TEXTURE[2] = {128, 32};
constexpr uint32_t  BLEND = 7, ART_LAYER = 0, CAPTION_LAYER = 1;
// The bar around the frame: 3 units out at the sides, 5 below, 12 above; the art 8 units in from
// its sides and 32 high under its upper edge.
constexpr float     BAR_SIDE = 3, BAR_BELOW = 5, BAR_ABOVE = 12, ART_SIDE = 8, ART_HEIGHT = 32;
constexpr float     CAPTION_SIDE = 32, CAPTION_HEIGHT = 20;
constexpr uint32_t  CAPTION_LAYOUT = 64, CAPTION_EFFECTS = 3, CAPTION_ARGB = 0xFFDCDCDC;

void Draw(FrameId frame, const FrContentRecord & record) {
    const FrRect & r = record.frame;
    const FrRect   bar{r.x0 - BAR_SIDE, r.y0 - BAR_BELOW, r.x1 + BAR_SIDE, r.y1 + BAR_ABOVE};
    if (record.layers & (1u << ART_LAYER))
        UiArtDrawFrame(frame, {bar.x0 + ART_SIDE, bar.y1 - ART_HEIGHT, bar.x1 - ART_SIDE, bar.y1},
                       UI_ART_ROW_HIGHLIGHT, TEXTURE, BLEND, ART_LAYER, nullptr);
    // Only a layer being redrawn takes models.
    if (!(record.layers & (1u << CAPTION_LAYER)))
        return;
    const wchar_t * caption = FrGetCaption(frame);
    if (!caption || !*caption)
        return;
    const FrTextDraw text{caption, uint32_t(std::wcslen(caption)),
                          {r.x0 + CAPTION_SIDE, r.y1 - CAPTION_HEIGHT, r.x1 - CAPTION_SIDE, r.y1},
                          0, int32_t(UI_ROW_HIGHLIGHT_TEXT_STYLE), 0, 0, nullptr};
    UiArtDrawText(frame, text, CAPTION_LAYOUT, CAPTION_EFFECTS, CAPTION_ARGB, CAPTION_LAYER);
}

} // namespace
} // namespace IUiCtlRowHighlight

void UiRowHighlightProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlRowHighlight;
    switch (msg->message) {
    case FR_MSG_DRAW_CONTENT: Draw(msg->frame, *reinterpret_cast<const FrContentRecord *>(data)); break;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = MARGINS; return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
