// The product slider: a 32 x 16 nine-part track and a 32 x 32 thumb, each with a disabled look.
#include "Ui/Shell/Options/UiSlider.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Ui/Controls/UiArt.h"

namespace IUiSlider {
namespace {

constexpr float            TRACK_TEXTURE[2] = {32, 16};
constexpr float            THUMB_TEXTURE[2] = {32, 32};
constexpr uint32_t         BLEND = 7;
constexpr CtlSliderMetrics METRICS = {16, 32, 32};

// True when drawn here.
bool Draw(const FrameMsg * msg, const FrBackgroundRecord & record) {
    // Read at each drawing, so the art follows the enabled state without a copy that could go
    // stale.
    const bool enabled = FrIsEnabled(msg->frame) != 0;
    switch (record.kind) {
    case CTL_SLIDER_KIND_TRACK:
        UiArtDrawFrame(msg->frame, record.rect, enabled ? UI_ART_SLIDER_TRACK : UI_ART_SLIDER_TRACK_DISABLED,
                       TRACK_TEXTURE, BLEND, record.layer, record.model);
        return true;
    case CTL_SLIDER_KIND_THUMB:
        UiArtDrawTexture(msg->frame, record.rect, enabled ? UI_ART_SLIDER_THUMB : UI_ART_SLIDER_THUMB_DISABLED,
                         THUMB_TEXTURE, BLEND, record.word, record.layer, record.model);
        return true;
    // An unknown kind is left to the engine slider's own drawing.
    default: return false;
    }
}

} // namespace
} // namespace IUiSlider

// Draws the two pieces and supplies the metrics; the other messages go on to the base procedure.
// The cases that return early are those answered completely here.
void UiSliderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiSlider;
    switch (msg->message) {
    // The base is named before the frame is created, which makes the later FrDefaultProc calls
    // reach CtlSliderProc.
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlSliderProc; return;
    case FR_MSG_DRAW_BACKGROUND:
        // A piece drawn here must not go on to the base, which would draw its own look as well.
        if (Draw(msg, *reinterpret_cast<const FrBackgroundRecord *>(data)))
            return;
        break;
    // Both pieces change their art with the state.
    case FR_MSG_ENABLE: FrInvalidate(msg->frame); break;
    case CTL_SLIDER_GET_METRICS:
        // A caller may pass no result; the message still ends here, so the base doesn't answer
        // with its own metrics.
        if (result)
            *reinterpret_cast<CtlSliderMetrics *>(result) = METRICS;
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
