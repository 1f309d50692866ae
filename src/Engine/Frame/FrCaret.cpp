// The caret layer: shown only on the focus frame, switching phase every half second.
#include "Engine/Frame/FrContent.h"
#include "Engine/Gr/GrModel.h"

namespace IFrame {
namespace {

// Blinks the caret models of one frame by switching their visibility. CaretFocusChanged picks the
// frame, CaretUpdate runs the clock, and CaretApply gives models passed to it the current phase.
constexpr float BLINK_SECONDS = 0.5f;

struct CCaret {
    const CFrame * frame = nullptr;
    bool           shown = true;
    float          clock = 0;
};

CCaret & Caret() {
    static CCaret s_caret;
    return s_caret;
}

void Show(const CFrame * frame, bool shown) {
    const std::vector<std::vector<HandleRec *>> & layers = frame->content.layers;
    // A frame with too few layers has no caret to switch.
    if (layers.size() <= CARET_LAYER)
        return;
    for (HandleRec * model : layers[CARET_LAYER])
        GrModelSetVisible(model, shown ? 1 : 0);
}

} // namespace

// A loss clears the tracked frame whichever frame is passed, so when focus moves the loss must be
// reported before the gain.
void CaretFocusChanged(CFrame * frame, bool gained) {
    CCaret & caret = Caret();
    Show(frame, gained);
    caret.shown = true;
    caret.clock = 0;
    caret.frame = gained ? frame : nullptr;
}

void CaretUpdate(float seconds) {
    CCaret & caret = Caret();
    caret.clock += seconds;
    if (caret.clock <= BLINK_SECONDS)
        return;
    // Time beyond the half second is dropped: a step to 0.6 switches once and restarts at 0, not
    // 0.1.
    caret.clock = 0;
    caret.shown = !caret.shown;
    if (caret.frame)
        Show(caret.frame, caret.shown);
}

void CaretApply(const CFrame * frame, uint32_t count, HandleRec * const models[]) {
    const CCaret & caret = Caret();
    const uint32_t visible = frame == caret.frame && caret.shown ? 1 : 0;
    for (uint32_t i = 0; i < count; ++i)
        GrModelSetVisible(models[i], visible);
}

// Keeps CaretUpdate from using a frame that is gone.
void CaretLeave(const CFrame * frame) {
    if (Caret().frame == frame)
        Caret().frame = nullptr;
}

} // namespace IFrame
