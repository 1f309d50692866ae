// Product progress bar B: two stacked textured bars, a border, the bar's and the border's colours
// fading to new values, and direction arrows.
#include "Ui/Controls/Progress/UiCtlProgressInt.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Gr/GrModel.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"

#include <algorithm>
#include <cmath>

namespace IUiProgressB {
namespace {

// Runs each bar as a frame procedure over CtlProgressProc that handles shape and colour
// separately. Draw rebuilds the layers asked for and keeps handles to the lower bar and the
// border, while a colour message only starts a CColorFade. Ticks, subscribed to at creation,
// advance both fades and recolour the kept models, so a fade needs no redraw. The strip art is
// shared by the frames; the init message loads it and takes a share in the arrow list, and the
// shutdown message gives both up.
constexpr uint32_t LAYER_LOWER = 4, LAYER_UPPER = 5, LAYER_ARROWS = 6, LAYER_BORDER = 8;
constexpr float    FADE_SECONDS = 0.5f;
constexpr float    BORDER_OUTSET = 3, BORDER_SIDE = 16;
constexpr FrMargins MARGINS{2, 2, 2, 2};

UiProgressArt s_bars[UI_PROGRESS_B_BARS];

struct CColorFade {
    // Seconds left: at 0.5 the fade shows `from`, at 0 it shows `to`.
    float    time = 0;
    uint32_t from = 0xFFFFFFFF, to = 0xFFFFFFFF;
};

struct CState {
    int32_t     arrows = 0;
    HandleRec * borderModel = nullptr;
    CColorFade  border;
    HandleRec * barModel = nullptr;
    CColorFade  bar;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

// Takes over the handle passed in; passing null closes and clears the old one.
void Replace(HandleRec ** kept, HandleRec * model) {
    HandleCloseSafe(*kept);
    *kept = model;
}

} // namespace
} // namespace IUiProgressB

// Mixes each of the four bytes on its own, alpha included, and rounds down. Halfway from
// 0xFF000000 to 0xFFFFFFFF, with 0.25 s left, the step is 0.5 and 127.5 becomes 0x7F, giving
// 0xFF7F7F7F. The early returns give the exact end colours and keep time in the range
// UiProgressSmooth needs.
uint32_t UiProgressFadeColor(float time, uint32_t from, uint32_t to) {
    using namespace IUiProgressB;
    if (time <= 0)
        return to;
    if (time >= FADE_SECONDS)
        return from;
    const float step = UiProgressSmooth(time, FADE_SECONDS);
    uint32_t color = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const float a = float((from >> shift) & 0xFF), b = float((to >> shift) & 0xFF);
        color |= uint32_t(std::clamp(std::floor(a + (b - a) * step), 0.0f, 255.0f)) << shift;
    }
    return color;
}

namespace IUiProgressB {
namespace {

uint32_t Shown(const CColorFade & fade) {
    return UiProgressFadeColor(fade.time, fade.from, fade.to);
}

void ApplyColors(const CState & state) {
    const uint32_t bar = Shown(state.bar), border = Shown(state.border);
    if (state.barModel)
        GrModelSetColor(state.barModel, bar);
    if (state.borderModel)
        GrModelSetColor(state.borderModel, border);
}

void SetColor(CColorFade & fade, uintptr_t data) {
    ASSERT(data);
    // Must come before `to` and `time` change, as Shown reads both. The new fade then starts from
    // the current colour, even halfway through an earlier one.
    fade.from = Shown(fade);
    fade.to = *reinterpret_cast<const uint32_t *>(data);
    fade.time = FADE_SECONDS;
}

void Draw(const FrameMsg * msg, CState & state, const CtlProgressDrawRecord & record) {
    CUiProgressDraw draw(msg->frame, record);
    if (draw.Redraws(LAYER_LOWER)) {
        Replace(&state.barModel, UiProgressStripModel(draw.rect, s_bars[0], draw.value, draw.maximum));
        // A rebuilt model gets its colour here because Tick recolours only while a fade runs.
        GrModelSetColor(state.barModel, Shown(state.bar));
        draw.Add(LAYER_LOWER, state.barModel);
    }
    if (draw.Redraws(LAYER_UPPER)) {
        HandleRec * upper = UiProgressStripModel(draw.rect, s_bars[1], draw.value, draw.maximum);
        draw.Add(LAYER_UPPER, upper);
        // The upper bar is never recoloured, so no handle is kept once Add has its duplicate.
        HandleClose(upper);
    }
    // Arrows asserts that the count is not 0, so that case is filtered out here and the layer gets
    // no arrows.
    if (draw.Redraws(LAYER_ARROWS) && state.arrows)
        draw.Arrows(LAYER_ARROWS, state.arrows, FrGetTextHeight(msg->frame), 0);
    if (draw.Redraws(LAYER_BORDER)) {
        const FrRect around{draw.rect.x0 - BORDER_OUTSET, draw.rect.y0 - BORDER_OUTSET, draw.rect.x1 + BORDER_OUTSET,
                            draw.rect.y1 + BORDER_OUTSET};
        HandleRec * border = draw.Border(LAYER_BORDER, around, UI_PROGRESS_ART_B_BORDER, BORDER_SIDE);
        // The state needs a duplicate, since draw closes its own handle on return.
        Replace(&state.borderModel, border ? HandleDuplicate(border) : nullptr);
        if (state.borderModel)
            GrModelSetColor(state.borderModel, Shown(state.border));
    }
    draw.Finish(-1);
}

void Tick(CState & state, float seconds) {
    bool running = false;
    for (CColorFade * fade : {&state.bar, &state.border}) {
        if (fade->time > 0) {
            fade->time = std::max(0.0f, fade->time - seconds);
            // Also set on the step that brings the time to 0, so ApplyColors still writes the
            // exact final colour.
            running = true;
        }
    }
    if (running)
        ApplyColors(state);
}

} // namespace
} // namespace IUiProgressB

void UiCtlProgressProcB(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiProgressB;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlProgressProc; return;
    case FR_MSG_PROC_INIT:
        UiProgressLoadBarsB(s_bars);
        UiProgressArrowsAddRef();
        return;
    case FR_MSG_PROC_SHUTDOWN:
        UiProgressReleaseArts(s_bars, UI_PROGRESS_B_BARS);
        UiProgressArrowsRelease();
        return;
    case FR_MSG_CREATE:
        CtlStateCreate<CState>(msg);
        // Subscribing here means SetColor has no need to.
        FrSubscribeMessage(msg->frame, FR_MSG_TICK);
        break;
    case FR_MSG_DESTROY: {
        CState & state = StateOf(msg);
        // Both handles live in the state and are closed before it is destroyed.
        Replace(&state.borderModel, nullptr);
        Replace(&state.barModel, nullptr);
        CtlStateDestroy<CState>(msg);
        break;
    }
    case FR_MSG_GET_MARGINS:
        StateOf(msg);
        UiProgressSetMargins(result, MARGINS);
        return;
    case FR_MSG_MEASURE:
        StateOf(msg);
        UiProgressMeasure(data, FrGetTextHeight(msg->frame) + 2);
        return;
    case FR_MSG_TICK: Tick(StateOf(msg), reinterpret_cast<const FrTickRecord *>(data)->smoothed); break;
    case CTL_PROGRESS_DRAW: Draw(msg, StateOf(msg), *reinterpret_cast<const CtlProgressDrawRecord *>(data)); return;
    case CTL_PROGRESS_INVALIDATE:
        StateOf(msg);
        // Changes to other parts are passed over; this bar draws no label.
        if (data & CTL_PROGRESS_PART_BAR)
            FrInvalidateLayers(msg->frame, (1u << LAYER_LOWER) | (1u << LAYER_UPPER));
        return;
    case UI_PROGRESS_B_SET_BORDER_COLOR: SetColor(StateOf(msg).border, data); return;
    case UI_PROGRESS_B_SET_BAR_COLOR: SetColor(StateOf(msg).bar, data); return;
    case UI_PROGRESS_B_SET_ARROWS: {
        CState & state = StateOf(msg);
        // The count is signed and carried in data; the same count again causes no redraw.
        if (int32_t(data) != state.arrows) {
            state.arrows = int32_t(data);
            FrInvalidateLayers(msg->frame, 1u << LAYER_ARROWS);
        }
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
