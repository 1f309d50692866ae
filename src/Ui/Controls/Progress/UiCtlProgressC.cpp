// Product progress bar C: a thin bar of two rectangles (a dark background and a coloured fill) on
// the pixel grid, flashing white and settling back on a critically damped spring.
#include "Ui/Controls/Progress/UiCtlProgressInt.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"

#include <algorithm>
#include <cmath>

namespace IUiProgressC {
namespace {

// Keeps two models for the life of each frame, both clones of one shared unit square, and changes
// only their transforms and colours. Layout places them from the frame's size and the value it
// queries, ApplyColors tints them from alpha, colour and flash level, and Draw merely adds them to
// their layers. A flash message sets the level to 1 and subscribes to ticks, which run the spring
// and recolour. The square must exist before a frame is created, and both clones before Layout or
// ApplyColors runs.
constexpr uint32_t LAYER_BACKGROUND = 0, LAYER_FILL = 1;
constexpr float    SMOOTHING_SECONDS = 0.5f;
constexpr float    MIN_FILL_PIXELS = 0.001f;
// In UI scale units: Layout leaves one unit of background on each side, so a height of 3 leaves
// one for the fill.
constexpr float    MEASURED_PIXELS = 3;
constexpr uint32_t QUAD_OP = 7, QUAD_STAGE = 26, QUAD_MATERIAL_FLAGS = 0x3E0, QUAD_RECT_KIND = 1;
constexpr uint32_t BACKGROUND_RGB = 0x000000;

HandleRec * s_unitQuad;

struct CState {
    float       smoothing = SMOOTHING_SECONDS;
    // A flash of 0 shows the plain colour and 1 shows white. The target stays at 0, and velocity
    // carries the spring's speed from tick to tick.
    float       flash = 0, target = 0, velocity = 0;
    float       alpha = 1;
    HandleRec * background = nullptr;
    HandleRec * fill = nullptr;
    uint32_t    color = 0xFFFFFFFF;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

void MakeUnitQuad() {
    ASSERT(!s_unitQuad);
    HGrTexture white = GrBuildSolidTexture(0xFFFFFFFF);
    HGrMaterial material =
        GrMaterialCreate(1, &white, &QUAD_OP, &QUAD_STAGE, nullptr, nullptr, QUAD_MATERIAL_FLAGS, 0);
    HandleClose(white);
    ASSERT(material);
    const float unit[4] = {0, 0, 1, 1};
    s_unitQuad = GrBuildRectModel(unit, QUAD_RECT_KIND, 0, material);
    // Only the finished model is kept; the texture and material handles are local to this
    // function.
    HandleClose(material);
    ASSERT(s_unitQuad);
}

uint32_t Byte(float value) {
    return uint32_t(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

void ApplyColors(const CState & state) {
    const uint32_t alpha = Byte(state.alpha * state.alpha * 255) << 24;
    GrModelSetColor(state.background, alpha | BACKGROUND_RGB);
    uint32_t fill = alpha;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        const float c = float((state.color >> shift) & 0xFF);
        fill |= Byte(c + (255 - c) * state.flash) << shift;
    }
    GrModelSetColor(state.fill, fill);
}

// The unit square spans 0 to 1, so the size becomes the scale and the corner the offset: 2, 2, 10,
// 4 gives scales 8 and 2 with an offset of 2, 2.
void Place(HandleRec * model, float x0, float y0, float x1, float y1) {
    const GrMatrix4x3 place{{{x1 - x0, 0, 0, x0}, {0, y1 - y0, 0, y0}, {0, 0, 1, 0}}, GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM};
    GrModelSetTransforms(model, 0, 1, &place);
}

// The procedure below has no case for these queries and passes them to FrDefaultProc. The answer
// comes back through the result pointer; if nothing is written, it reads as 0.
uint32_t Query(FrameId frame, uint32_t message) {
    uint32_t word = 0;
    FrSendMessage(frame, message, 0, reinterpret_cast<uintptr_t>(&word));
    return word;
}

// Snaps the outline and the fill to whole multiples of the UI scale. For a size of 100 by 6 at
// scale 2 the background is 100 by 6 and the inner area runs from 2 to 98 and 2 to 4; a value of 1
// out of 2 gives n = 24, so the fill covers x from 2 to 50.
void Layout(const FrameMsg * msg, const CState & state) {
    Vec2 size{};
    FrGetRect(msg->frame, nullptr, &size, nullptr, nullptr);
    const float s = FrGetUiScale();
    // Leaves the last placement alone when there is no area, and keeps a scale of 0 out of the
    // divisions below.
    if (size.x == 0 || size.y == 0 || !(s > 0))
        return;
    const float x1 = s * std::round(size.x / s), y1 = s * std::round(size.y / s);
    const float ix0 = s, iy0 = s, ix1 = x1 - s, iy1 = y1 - s;
    const uint32_t value = Query(msg->frame, CTL_PROGRESS_GET_VALUE), maximum = Query(msg->frame, CTL_PROGRESS_GET_MAXIMUM);
    const float f = maximum ? float(double(value) / double(maximum)) : 0.0f;
    const float n = std::round(f * (ix1 - ix0) / s);
    Place(state.background, 0, 0, x1, y1);
    // Never an empty fill: its model keeps a positive scale.
    Place(state.fill, ix0, iy0, ix0 + s * std::max(n, MIN_FILL_PIXELS), iy1);
}

// Moves flash towards target without overshoot from rest. The fraction e approximates exp(-x) and
// stays between 0 and 1 for any step of 0 or more, so a long tick cannot blow the level up. With
// smoothing 0.5, w is 4; from a flash of 1 at rest, a tick of 0.25 s gives x = 1, e = 0.375, a
// flash of 0.75 and a velocity of -1.5. Smoothing must not be 0.
void Spring(CState & state, float seconds) {
    const float w = 2 / state.smoothing;
    const float x = w * seconds;
    const float e = 1 / (1 + x + x * x / 2 + x * x * x / 6);
    const float change = state.flash - state.target;
    const float tmp = (state.velocity + w * change) * seconds;
    state.velocity = (state.velocity - w * tmp) * e;
    state.flash = state.target + (change + tmp) * e;
}

// The state keeps its handles until the frame is destroyed, so nothing is built or closed here.
void Draw(const FrameMsg * msg, const CState & state, const CtlProgressDrawRecord & record) {
    HandleRec * background = state.background;
    HandleRec * fill = state.fill;
    if (record.layers & (1u << LAYER_BACKGROUND))
        FrAddLayerRecords(msg->frame, LAYER_BACKGROUND, 1, &background);
    if (record.layers & (1u << LAYER_FILL))
        FrAddLayerRecords(msg->frame, LAYER_FILL, 1, &fill);
}

void Create(const FrameMsg * msg) {
    CState & state = CtlStateCreate<CState>(msg);
    FrSetAlphaNotify(msg->frame, 1);
    state.background = GrModelClone(s_unitQuad);
    state.fill = GrModelClone(s_unitQuad);
    ASSERT(state.background && state.fill);
    // Sets the first colours; later calls come only with a new alpha, a new colour, a flash or a
    // tick.
    ApplyColors(state);
}

} // namespace
} // namespace IUiProgressC

void UiCtlProgressProcC(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiProgressC;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlProgressProc; return;
    case FR_MSG_PROC_INIT: MakeUnitQuad(); return;
    case FR_MSG_PROC_SHUTDOWN:
        ASSERT(s_unitQuad);
        HandleClose(s_unitQuad);
        s_unitQuad = nullptr;
        return;
    case FR_MSG_CREATE:
        Create(msg);
        // The engine bar's state first: the layout asks it for the value.
        FrDefaultProc(msg, data, result);
        Layout(msg, StateOf(msg));
        // Returns because the default procedure has already had this message.
        return;
    case FR_MSG_DESTROY: {
        CState & state = StateOf(msg);
        // Both handles were made by Create and are closed while the state still holds them.
        HandleClose(state.background);
        HandleClose(state.fill);
        CtlStateDestroy<CState>(msg);
        break;
    }
    case FR_MSG_GET_MARGINS:
        StateOf(msg);
        UiProgressSetMargins(result, {0, 0, 0, 0});
        return;
    case FR_MSG_ALPHA_CHANGED: {
        CState & state = StateOf(msg);
        if (UiProgressTakeAlpha(data, &state.alpha))
            ApplyColors(state);
        return;
    }
    case FR_MSG_LAYOUT: Layout(msg, StateOf(msg)); break;
    case FR_MSG_MEASURE:
        StateOf(msg);
        UiProgressMeasure(data, MEASURED_PIXELS * FrGetUiScale());
        return;
    case FR_MSG_TICK: {
        CState & state = StateOf(msg);
        Spring(state, reinterpret_cast<const FrTickRecord *>(data)->smoothed);
        ApplyColors(state);
        break;
    }
    case CTL_PROGRESS_DRAW: Draw(msg, StateOf(msg), *reinterpret_cast<const CtlProgressDrawRecord *>(data)); return;
    case CTL_PROGRESS_INVALIDATE:
        // A new value only changes the fill's transform, so the models are placed again and no
        // layer is invalidated.
        if (data & CTL_PROGRESS_PART_BAR)
            Layout(msg, StateOf(msg));
        return;
    case UI_PROGRESS_C_FLASH: {
        CState & state = StateOf(msg);
        // The fill turns white at once, before the first tick; the spring then brings the level
        // back down.
        state.flash = 1;
        ApplyColors(state);
        FrSubscribeMessage(msg->frame, FR_MSG_TICK);
        return;
    }
    case UI_PROGRESS_C_SET_COLOR: {
        ASSERT(data);
        CState & state = StateOf(msg);
        const uint32_t color = *reinterpret_cast<const uint32_t *>(data);
        if (color != state.color) {
            state.color = color;
            ApplyColors(state);
        }
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
