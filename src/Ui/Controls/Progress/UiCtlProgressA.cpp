// Product progress bar A: a textured bar of one of four kinds, cross-faded when the kind changes,
// a label, a border and a timed glow around the bar (the pulse).
#include "Ui/Controls/Progress/UiCtlProgressInt.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Gr/GrModel.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace IUiProgressA {
namespace {

// Runs each bar as a frame procedure over CtlProgressProc, with strip art shared in s_kinds and a
// CState per frame. Messages change the state and invalidate layers; the draw message then
// rebuilds just the layers asked for through CUiProgressDraw and keeps handles to the models.
// Ticks run the fade and the pulse, and ApplyAlphas writes their levels to the kept models without
// a rebuild. The init message must load the art before a frame draws, and the create message must
// make the state before other handlers fetch it.
constexpr uint32_t LAYER_BAR = 4, LAYER_PREVIOUS = 5, LAYER_TEXT = 6, LAYER_BORDER = 8, LAYER_PULSE = 9;
constexpr uint32_t LAYERS = 10;
constexpr float    FADE_SECONDS = 0.3f;
constexpr float    PULSE_RISE = 0.2f, PULSE_FALL = 1.0f;
// Pulse states 0 and 1 index UI_PROGRESS_ART_A_PULSE; this value lies past them and must be tested
// for before that lookup.
constexpr uint32_t PULSE_NONE = 2;
constexpr uint32_t TEXT_STYLE = 21, TEXT_ARGB = 0xFFF0F0F0, TEXT_LAYOUT = 64, TEXT_EFFECTS = 1;
constexpr float    TEXT_MIN_LINES = 0.85f;
constexpr float    GRID_SIDE = 32, GRID_INSET = 16;
constexpr uint32_t BORDER_BLEND = 7, PULSE_BLEND = 4;
constexpr FrMargins MARGINS{4, 2, 4, 2};

UiProgressArt s_kinds[UI_PROGRESS_A_KINDS];

struct CState {
    std::vector<HandleRec *> lists[LAYERS];  // the models drawn into layers 4, 6 and 8 (own handles)
    float       alpha = 1;
    // Seconds left of the cross-fade, counting down from FADE_SECONDS; at 0 no previous bar is
    // drawn.
    float       fadeTime = 0;
    uint32_t    previousKind = UI_PROGRESS_A_KIND_NONE;
    HandleRec * previousModel = nullptr;
    uint32_t    shownKind = UI_PROGRESS_A_KIND_NONE;
    // Seconds since the pulse began, counting up, unlike fadeTime.
    float       pulseTime = 0;
    HandleRec * pulseModel = nullptr;
    float       pulseLevel = 0;
    uint32_t    pulseState = PULSE_NONE;
    uint32_t    requestedKind = UI_PROGRESS_A_KIND_NONE;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

void CloseModel(HandleRec ** model) {
    HandleCloseSafe(*model);
    *model = nullptr;
}

void CloseList(std::vector<HandleRec *> & list) {
    for (HandleRec * model : list)
        HandleClose(model);
    list.clear();
}

// Clamps before scaling, so a level outside 0 to 1 stays within a byte; 0.5 gives 127.5, which
// lround takes to 128.
uint32_t Byte(float level) {
    return uint32_t(std::lround(std::clamp(level, 0.0f, 1.0f) * 255));
}

// Multiplies each level by the frame's alpha, so fade and pulse dim along with the frame. The new
// bar stays at full level while the previous one fades out: with 0.075 s of 0.3 left the smooth
// step is 0.84375, which leaves 0.15625, a byte of 40 at frame alpha 1.
void ApplyAlphas(const CState & state) {
    if (state.previousModel)
        GrModelSetAlpha(state.previousModel, Byte((1 - UiProgressSmooth(state.fadeTime, FADE_SECONDS)) * state.alpha));
    if (state.pulseModel)
        GrModelSetAlpha(state.pulseModel, Byte(state.pulseLevel * state.alpha));
    for (const auto & list : state.lists) {
        for (HandleRec * model : list)
            GrModelSetAlpha(model, Byte(state.alpha));
    }
}

// The bar of a kind: its art strip, or the plain bar for no kind.
HandleRec * KindModel(const CUiProgressDraw & draw, uint32_t kind) {
    if (kind >= UI_PROGRESS_A_KINDS)
        return UiProgressPlainModel(draw.rect, draw.value, draw.maximum);
    return UiProgressStripModel(draw.rect, s_kinds[kind], draw.value, draw.maximum);
}

// The models made since `first` get a handle of the list's own.
void Keep(std::vector<HandleRec *> & list, const CUiProgressDraw & draw, size_t first) {
    // Duplicates are needed because CUiProgressDraw closes its own handles when it goes out of
    // scope.
    for (size_t i = first; i < draw.Models().size(); ++i)
        list.push_back(HandleDuplicate(draw.Models()[i]));
}

// The outsets differ by side: a bar of {10, 10, 110, 30} gives {7, 7, 114, 32}. Border and pulse
// both use this and so cover the same rectangle.
FrRect AroundBar(const FrRect & r) {
    return {r.x0 - 3, r.y0 - 3, r.x1 + 4, r.y1 + 2};
}

void Draw(const FrameMsg * msg, CState & state, const CtlProgressDrawRecord & record) {
    CUiProgressDraw draw(msg->frame, record);
    // Drops handles only for layers about to be rebuilt; the other lists still hold models that
    // ApplyAlphas must reach.
    for (uint32_t layer = 0; layer < LAYERS; ++layer) {
        if (draw.Redraws(layer))
            CloseList(state.lists[layer]);
    }
    if (draw.Redraws(LAYER_BAR)) {
        HandleRec * model = KindModel(draw, state.shownKind);
        draw.Add(LAYER_BAR, model);
        // The list takes over the handle from KindModel. Add holds a duplicate of its own, so
        // nothing is closed here.
        state.lists[LAYER_BAR].push_back(model);
    }
    if (draw.Redraws(LAYER_PREVIOUS)) {
        // Closing comes before the fade test, so the redraw requested at the end of a fade drops
        // the old bar and makes no new one.
        CloseModel(&state.previousModel);
        if (state.fadeTime > 0) {
            state.previousModel = KindModel(draw, state.previousKind);
            draw.Add(LAYER_PREVIOUS, state.previousModel);
        }
    }
    const float line = FrGetTextHeight(msg->frame);
    // No label on a vertical bar, nor on one lower than 0.85 of a text line: with a line of 20 the
    // bar must be at least 17 high.
    if (draw.Redraws(LAYER_TEXT) && draw.text && !draw.vertical &&
        draw.rect.y1 - draw.rect.y0 >= TEXT_MIN_LINES * line) {
        // Text can add several models in one call, so the count beforehand marks where they start.
        const size_t first = draw.Models().size();
        const FrRect at{draw.rect.x0, draw.rect.y0 - 1, draw.rect.x1, draw.rect.y1 - 1};
        draw.Text(LAYER_TEXT, at, TEXT_STYLE, TEXT_ARGB, TEXT_LAYOUT, TEXT_EFFECTS, nullptr);
        Keep(state.lists[LAYER_TEXT], draw, first);
    }
    if (draw.Redraws(LAYER_BORDER)) {
        HandleRec * border = draw.Border(LAYER_BORDER, AroundBar(draw.rect), UI_PROGRESS_ART_A_BORDER, GRID_SIDE,
                                         GRID_INSET, BORDER_BLEND);
        if (border)
            state.lists[LAYER_BORDER].push_back(HandleDuplicate(border));
    }
    if (draw.Redraws(LAYER_PULSE)) {
        CloseModel(&state.pulseModel);
        if (state.pulseState != PULSE_NONE) {
            HandleRec * pulse = draw.Border(LAYER_PULSE, AroundBar(draw.rect), UI_PROGRESS_ART_A_PULSE[state.pulseState],
                                            GRID_SIDE, GRID_INSET, PULSE_BLEND);
            state.pulseModel = pulse ? HandleDuplicate(pulse) : nullptr;
        }
    }
    draw.Finish(-1);
    // New models need the current levels now, since ticks reach ApplyAlphas only while a fade or
    // pulse runs.
    ApplyAlphas(state);
}

void SetKind(const FrameMsg * msg, CState & state, uint32_t kind) {
    ASSERT(kind <= UI_PROGRESS_A_KIND_NONE);
    // A repeated request must not restart the fade.
    if (kind == state.requestedKind)
        return;
    state.requestedKind = kind;
    state.previousKind = state.shownKind;
    state.shownKind = kind;
    // With no kind on either side the switch is immediate. Otherwise a full 0.3 s begins, even in
    // the middle of an earlier fade, and the bar shown until now becomes the one fading out.
    if (state.previousKind == UI_PROGRESS_A_KIND_NONE || state.shownKind == UI_PROGRESS_A_KIND_NONE) {
        state.fadeTime = 0;
    } else {
        state.fadeTime = FADE_SECONDS;
        FrSubscribeMessage(msg->frame, FR_MSG_TICK);
    }
    FrInvalidateLayers(msg->frame, (1u << LAYER_BAR) | (1u << LAYER_PREVIOUS));
}

// Also restarts a running pulse: the level drops to 0 and the layer is redrawn with the new kind's
// art.
void StartPulse(const FrameMsg * msg, CState & state, uint32_t kind) {
    state.pulseState = kind;
    state.pulseTime = 0;
    state.pulseLevel = 0;
    FrSubscribeMessage(msg->frame, FR_MSG_TICK);
    FrInvalidateLayers(msg->frame, 1u << LAYER_PULSE);
}

void Tick(const FrameMsg * msg, CState & state, float seconds) {
    bool changed = false;
    if (state.fadeTime > 0) {
        state.fadeTime = std::max(0.0f, state.fadeTime - seconds);
        // The max above lands on exactly 0, so this test holds once per fade.
        if (state.fadeTime == 0)
            FrInvalidateLayers(msg->frame, (1u << LAYER_BAR) | (1u << LAYER_PREVIOUS));
        changed = true;
    }
    ASSERT(state.pulseState <= PULSE_NONE);
    if (state.pulseState != PULSE_NONE) {
        state.pulseTime += seconds;
        // UiProgressSmooth expects the time remaining. The rise passes what is left of 0.2 s and
        // climbs from 0 to 1; the fall passes the time elapsed and so sinks from 1 to 0. At 0.7 s
        // the fall is halfway and the level is 0.5.
        if (state.pulseTime < PULSE_RISE) {
            state.pulseLevel = UiProgressSmooth(PULSE_RISE - state.pulseTime, PULSE_RISE);
        } else if (state.pulseTime < PULSE_RISE + PULSE_FALL) {
            state.pulseLevel = UiProgressSmooth(state.pulseTime - PULSE_RISE, PULSE_FALL);
        } else {
            state.pulseLevel = 0;
            state.pulseState = PULSE_NONE;
            FrInvalidateLayers(msg->frame, 1u << LAYER_PULSE);
        }
        changed = true;
    }
    if (changed)
        ApplyAlphas(state);
}

void Destroy(const FrameMsg * msg) {
    CState & state = StateOf(msg);
    // The handles live in the state, so they are closed before it is destroyed.
    for (auto & list : state.lists)
        CloseList(list);
    CloseModel(&state.previousModel);
    CloseModel(&state.pulseModel);
    CtlStateDestroy<CState>(msg);
}

} // namespace
} // namespace IUiProgressA

void UiCtlProgressProcA(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiProgressA;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlProgressProc; return;
    case FR_MSG_PROC_INIT: UiProgressLoadKindsA(s_kinds); return;
    case FR_MSG_PROC_SHUTDOWN: UiProgressReleaseArts(s_kinds, UI_PROGRESS_A_KINDS); return;
    case FR_MSG_CREATE:
        CtlStateCreate<CState>(msg);
        FrSetAlphaNotify(msg->frame, 1);
        break;
    case FR_MSG_DESTROY: Destroy(msg); break;
    case FR_MSG_GET_MARGINS:
        StateOf(msg);
        UiProgressSetMargins(result, MARGINS);
        return;
    case FR_MSG_ALPHA_CHANGED: {
        CState & state = StateOf(msg);
        if (UiProgressTakeAlpha(data, &state.alpha))
            ApplyAlphas(state);
        return;
    }
    case FR_MSG_MEASURE:
        StateOf(msg);
        UiProgressMeasure(data, FrGetTextHeight(msg->frame) + 2);
        return;
    case FR_MSG_TICK: Tick(msg, StateOf(msg), reinterpret_cast<const FrTickRecord *>(data)->smoothed); break;
    case CTL_PROGRESS_DRAW:
        Draw(msg, StateOf(msg), *reinterpret_cast<const CtlProgressDrawRecord *>(data));
        return;
    case CTL_PROGRESS_INVALIDATE: {
        StateOf(msg);
        uint32_t layers = 0;
        // The previous bar shows the value too, so both bar layers are redrawn together.
        if (data & CTL_PROGRESS_PART_BAR)
            layers |= (1u << LAYER_BAR) | (1u << LAYER_PREVIOUS);
        if (data & CTL_PROGRESS_PART_LABEL)
            layers |= 1u << LAYER_TEXT;
        if (layers)
            FrInvalidateLayers(msg->frame, layers);
        return;
    }
    case UI_PROGRESS_A_PULSE_0: StartPulse(msg, StateOf(msg), 0); return;
    case UI_PROGRESS_A_PULSE_1: StartPulse(msg, StateOf(msg), 1); return;
    case UI_PROGRESS_A_SET_KIND: SetKind(msg, StateOf(msg), uint32_t(data)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
