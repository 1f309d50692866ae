// The slider's procedure: range and value, drawing with the thumb model moved to whole values,
// thumb drags, paging on a timer while a press beside the thumb is held, keys and measure.
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

#include <algorithm>
#include <cmath>

// One slider's state, made on FR_MSG_CREATE and freed on FR_MSG_DESTROY.
struct CtlSliderState {
    // Flag set; DRAGGING is set by a press on the thumb and cleared by the release of the left
    // button.
    uint32_t    bits = 0;
    // Offset of the press from the thumb's middle, along the slider.
    float       grab = 0;
    FrameId     frame = 0;
    int32_t     min = 0, max = 0;
    // Fraction of the track from 0 to 1, not the value; ValueOf and PositionOf convert. It may lie
    // between two whole values.
    float       position = 0;
    // Fraction that paging moves towards, set by a press beside the thumb and updated while the
    // button is held.
    float       target = 0;
    // Thumb size and travel from the last content draw. The mouse code measures against these, so
    // they are 0 until the first draw.
    float       thumbWidth = 0, thumbHeight = 0;
    float       trackX = 0, trackY = 0;
    // An owned duplicate of the drawn thumb's model, or null; ReleaseThumb gives it up.
    HandleRec * thumbModel = nullptr;
};

namespace ICtlSlider {
namespace {

constexpr uint32_t DRAGGING = 0x1;
constexpr uint32_t PAGE_TIMER = 0;
// Wait before the second page step; later steps wait Step(s).
constexpr float    PAGE_FIRST = 0.25f;
constexpr uint32_t LEFT_BUTTON = 0, LEFT_HELD = 0x1;
constexpr uint32_t TRACK_ARGB = 0xFFC8C8C8, THUMB_ARGB = 0xFF808080;
constexpr CtlSliderMetrics DEFAULT_METRICS{4, 16, 8};
// The widest range whose values the conversion to whole numbers takes.
constexpr int64_t WIDEST = 4194303;
constexpr uint32_t KEY_DOWN = 28, KEY_LEFT = 29, KEY_RIGHT = 30, KEY_UP = 31;

using CState = CtlSliderState;

bool Vertical(const FrameMsg * msg) {
    return msg->style & CTL_SLIDER_VERTICAL;
}

// A range of one value has no steps: nothing divides by its width.
bool Single(const CState & s) {
    return s.max == s.min;
}

float Width(const CState & s) {
    // The subtraction is done in 64 bits, and SetRange's limit keeps the result small enough for a
    // float to hold exactly.
    return float(int64_t(s.max) - s.min);
}

void SetRange(CState & s, const CtlSliderRange & range) {
    ASSERT(range.max >= range.min && int64_t(range.max) - range.min <= WIDEST);
    s.min = range.min;
    s.max = range.max;
    // With several values the fraction is kept, so the value changes with the range: 0.5 is 5 in
    // 0..10 and 50 in 0..100. The parent is not notified.
    if (Single(s))
        s.position = s.target = 0;
}

// Rounds the offset before adding the minimum, so the unsigned rounding never sees a negative
// number. In 10..20 a position of 0.26 gives 2.6, rounded to 3, so the value is 13.
int32_t ValueOf(const CState & s, float position) {
    return int32_t(int64_t(MathRoundToUnsigned(position * Width(s))) + s.min);
}

float PositionOf(const CState & s, int32_t value) {
    return Single(s) ? 0 : float(int64_t(value) - s.min) / Width(s);
}

// The 0 for a range of one value tells PageStep that there is nowhere to go.
float Step(const CState & s) {
    return Single(s) ? 0 : 1 / Width(s);
}

// The thumb rests on whole values: its model moves to the value of the position.
void MoveThumb(const FrameMsg * msg, const CState & s) {
    if (!GrModelObjectGetSlotCount(s.thumbModel))
        return;
    // Computed from the rounded value, not the position: in 0..4 with a travel of 100, position
    // 0.3 is value 1 and the offset is 25, not 30.
    const float offset = Single(s) ? 0
                                   : float(int64_t(ValueOf(s, s.position)) - s.min) *
                                         (Vertical(msg) ? s.trackY : s.trackX) / Width(s);
    // The offset is built on an identity inside a pushed world transform, so the caller's
    // transform returns with the pop. An early exit between the two would leave the stack
    // unbalanced.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, Vertical(msg) ? Vec3{0, offset, 0} : Vec3{offset, 0, 0});
    GrModelSetTransform(s.thumbModel, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

// Apart from the reset in SetRange, every change of the position goes through here. The parent
// hears only changes of the whole value: in 0..10, moving from 0.50 to 0.52 stays at 5 and sends
// nothing.
void SetPosition(const FrameMsg * msg, CState & s, float x, bool notify) {
    if (Single(s))
        return;
    // Callers may pass a step beyond either end; it lands on the end, and the next test drops it
    // if the thumb was already there.
    x = std::clamp(x, 0.0f, 1.0f);
    if (x == s.position)
        return;
    // Must be read before the position is overwritten, or the comparison below would never find a
    // change.
    const int32_t before = ValueOf(s, s.position);
    s.position = x;
    // A kept model is shifted in place without a redraw; without one the thumb layer has to be
    // drawn again.
    if (s.thumbModel)
        MoveThumb(msg, s);
    else
        FrInvalidateLayers(msg->frame, 1u << CTL_SLIDER_THUMB_LAYER);
    const int32_t after = ValueOf(s, x);
    if (notify && after != before)
        FrNotifyParent(msg->frame, CTL_SLIDER_NOTIFY_CHANGED, uint32_t(after), 0);
}

// The defaults are filled in first, so they stand if the query leaves the record alone. Draw and
// Measure both ask here, which keeps the two consistent.
CtlSliderMetrics Metrics(FrameId frame) {
    CtlSliderMetrics metrics = DEFAULT_METRICS;
    FrSendMessage(frame, CTL_SLIDER_GET_METRICS, 0, reinterpret_cast<uintptr_t>(&metrics));
    return metrics;
}

float Along(const FrameMsg * msg, const FrMouseRecord & mouse) {
    return Vertical(msg) ? mouse.y : mouse.x;
}

// The position a point along the slider asks for, the thumb's middle at the point.
float Fraction(const FrameMsg * msg, const CState & s, float p) {
    const bool vertical = Vertical(msg);
    // With a thumb of 8 and a travel of 92, a point at 50 gives (50 - 4) / 92 = 0.5.
    const float f = (p - (vertical ? s.thumbHeight : s.thumbWidth) / 2) / (vertical ? s.trackY : s.trackX);
    // Written so that a NaN, as from 0 / 0 when there is no travel, also ends up as 0.
    return f > 0 ? std::min(f, 1.0f) : 0;
}

void ReleaseThumb(CState & s) {
    ReleaseHandleAt0(&s.thumbModel);
    // Cleared so that SetPosition does not move a model already given up.
    s.thumbModel = nullptr;
}

void Draw(const FrameMsg * msg, CState & s, const FrContentRecord & record) {
    const CtlSliderMetrics m = Metrics(msg->frame);
    const float w = record.width, h = record.height;
    // Stored whichever layers are asked for, as the mouse code and MoveThumb need the current
    // layout.
    s.thumbWidth = m.thumbWidth;
    s.thumbHeight = m.thumbHeight;
    s.trackX = w - m.thumbWidth;
    s.trackY = h - m.thumbHeight;
    const bool vertical = Vertical(msg);
    if (record.layers & (1u << CTL_SLIDER_THUMB_LAYER)) {
        ReleaseThumb(s);
        // The thumb is drawn at the start of the track; MoveThumb then shifts its model to the
        // value, so the position must not be added here too.
        const FrRect thumb = vertical ? FrRect{w / 2 - m.thumbWidth / 2, 0, w / 2 + m.thumbWidth / 2, m.thumbHeight}
                                      : FrRect{0, h / 2 - m.thumbHeight / 2, m.thumbWidth, h / 2 + m.thumbHeight / 2};
        HandleRec * model = nullptr;
        FrDrawBackground(msg->frame, CTL_SLIDER_KIND_THUMB, 0, thumb, CTL_SLIDER_THUMB_LAYER, &model);
        if (model) {
            // Takes a reference of its own, because the model is used long after this draw.
            s.thumbModel = HandleDuplicate(model);
            MoveThumb(msg, s);
        }
    }
    if (record.layers & (1u << CTL_SLIDER_TRACK_LAYER)) {
        const float t = m.trackThickness;
        const FrRect track = vertical ? FrRect{w / 2 - t / 2, 0, w / 2 + t / 2, h}
                                      : FrRect{0, h / 2 - t / 2, w, h / 2 + t / 2};
        FrDrawBackground(msg->frame, CTL_SLIDER_KIND_TRACK, 0, track, CTL_SLIDER_TRACK_LAYER, nullptr);
    }
}

// Kinds 1 and 2 in solid colours; a disabled slider's thumb takes the track's colour.
bool DrawKind(const FrameMsg * msg, const FrBackgroundRecord & record) {
    // False sends other kinds on to the default procedure.
    if (record.kind != CTL_SLIDER_KIND_TRACK && record.kind != CTL_SLIDER_KIND_THUMB)
        return false;
    const bool thumb = record.kind == CTL_SLIDER_KIND_THUMB && FrIsEnabled(msg->frame);
    CtlDrawSolid(msg->frame, record.rect, thumb ? THUMB_ARGB : TRACK_ARGB, record.layer, record.model);
    return true;
}

// One step towards the target when that brings the position nearer to it; true when it moved.
bool PageStep(const FrameMsg * msg, CState & s) {
    const float step = Step(s);
    if (step == 0)
        return false;
    const float candidate = s.target > s.position ? s.position + step : s.position - step;
    // Stops paging at the nearest reachable step instead of swinging around the target. In 0..4
    // with target 0.6, position 0.25 moves to 0.5, but from 0.5 the candidate 0.75 is further away
    // and is refused.
    if (!(std::fabs(candidate - s.target) < std::fabs(s.position - s.target)))
        return false;
    SetPosition(msg, s, candidate, true);
    return true;
}

// A slider of one value hears presses and releases but tells its parent nothing.
void Press(const FrameMsg * msg, CState & s, const FrMouseRecord & mouse) {
    if (mouse.button != int32_t(LEFT_BUTTON) || Single(s))
        return;
    FrNotifyParent(msg->frame, CTL_SLIDER_NOTIFY_PRESSED, 0, 0);
    const bool vertical = Vertical(msg);
    // The thumb's start is taken from the exact position, while the drawn model rests on the whole
    // value.
    const float start = (vertical ? s.trackY : s.trackX) * s.position;
    const float length = vertical ? s.thumbHeight : s.thumbWidth;
    const float across = vertical ? mouse.x : mouse.y, acrossLength = vertical ? s.thumbWidth : s.thumbHeight;
    const float p = Along(msg, mouse);
    if (p >= start && p < start + length && across >= 0 && across < acrossLength) {
        // Thumb from 40 to 48 and a press at 46: the middle is 44 and the grab 2. Each later move
        // subtracts it, so taking hold of the thumb does not shift it.
        s.grab = p - (start + start + length) / 2;
        SetPosition(msg, s, Fraction(msg, s, p - s.grab), true);
        s.bits |= DRAGGING;
        return;
    }
    s.target = Fraction(msg, s, p);
    // The first step happens at once; the timer starts only if it moved, so a press too close to
    // the thumb does not page.
    if (PageStep(msg, s))
        FrSetTimer(msg->frame, PAGE_TIMER, PAGE_FIRST);
}

void Move(const FrameMsg * msg, CState & s, const FrMouseRecord & mouse) {
    // A drag moves the thumb directly. Otherwise a held button only shifts the paging target, and
    // the timer's steps follow it.
    if (s.bits & DRAGGING)
        SetPosition(msg, s, Fraction(msg, s, Along(msg, mouse) - s.grab), true);
    else if (mouse.pressed & LEFT_HELD)
        s.target = Fraction(msg, s, Along(msg, mouse));
}

void Release(const FrameMsg * msg, CState & s, const FrMouseRecord & mouse) {
    if (mouse.button != int32_t(LEFT_BUTTON))
        return;
    // Read before the flag is cleared, as it decides below which position is final.
    const bool dragged = s.bits & DRAGGING;
    s.bits &= ~DRAGGING;
    FrKillTimer(msg->frame, PAGE_TIMER);
    // Comes after the cleanup, because the range may have shrunk to one value during a drag and
    // the flag and timer must still go.
    if (Single(s))
        return;
    int32_t final = ValueOf(s, s.position);
    if (dragged) {
        // A drag ends on a whole value: in 0..4, letting go at 0.3 gives value 1 and sets the
        // position to 0.25. No change is notified, since the release message carries the value.
        final = ValueOf(s, Fraction(msg, s, Along(msg, mouse) - s.grab));
        SetPosition(msg, s, PositionOf(s, final), false);
    }
    FrNotifyParent(msg->frame, CTL_SLIDER_NOTIFY_RELEASED, uint32_t(final), 0);
}

void Key(const FrameMsg * msg, CState & s, uint32_t key) {
    // SetPosition clamps the sum, so in 0..10 a step from 0.95 stops at 1.
    if (key == KEY_DOWN || key == KEY_RIGHT)
        SetPosition(msg, s, s.position + Step(s), true);
    else if (key == KEY_LEFT || key == KEY_UP)
        SetPosition(msg, s, s.position - Step(s), true);
}

// The longer side is half a thickness per value of the range; the available size is not asked.
void Measure(const FrameMsg * msg, const CState & s, const FrMeasureRecord & record) {
    const CtlSliderMetrics m = Metrics(msg->frame);
    // With the default metrics and range 0..20 the factor is 10: a horizontal slider asks for 160
    // by 16, a vertical one for 8 by 80.
    const float length = Width(s) / 2;
    if (Vertical(msg)) {
        const float b = std::max(m.trackThickness, m.thumbWidth);
        *record.result = {b, b * length};
    } else {
        const float b = std::max(m.trackThickness, m.thumbHeight);
        *record.result = {b * length, b};
    }
}

void Command(const FrameMsg * msg, CState & s, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case CTL_SLIDER_SET_RANGE:
        ASSERT(data);
        SetRange(s, *reinterpret_cast<const CtlSliderRange *>(data));
        // The fraction may now stand for another whole value, so the thumb is redrawn. The size is
        // reported as changed too, because Measure depends on the range.
        FrInvalidateLayers(msg->frame, 1u << CTL_SLIDER_THUMB_LAYER);
        FrContentSizeChanged(msg->frame);
        break;
    case CTL_SLIDER_SET_VALUE: {
        const auto value = int32_t(data);
        ASSERT(value >= s.min && value <= s.max);
        // Sent without a notification, so a parent that writes back the value it has just heard
        // starts no loop.
        SetPosition(msg, s, PositionOf(s, value), false);
        break;
    }
    case CTL_SLIDER_GET_VALUE:
        ASSERT(result);
        *reinterpret_cast<int32_t *>(result) = ValueOf(s, s.position);
        break;
    default: break;
    }
}

} // namespace
} // namespace ICtlSlider

void CtlSliderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlSlider;
    switch (msg->message) {
    case FR_MSG_PRECREATE: CtlSetBaseDefProc(data); break;
    case FR_MSG_CREATE: {
        CState & s = CtlStateCreate<CState>(msg);
        s.frame = msg->frame;
        // The data points to the creation parameter, which is itself a pointer to the range and
        // may be 0; then min and max stay 0.
        const auto * range = reinterpret_cast<const CtlSliderRange *>(*reinterpret_cast<const uintptr_t *>(data));
        if (range)
            SetRange(s, *range);
        break;
    }
    case FR_MSG_DESTROY:
        // Must come before the state is destroyed, which holds the only copy of the handle.
        ReleaseThumb(CtlStateOf<CState>(msg));
        CtlStateDestroy<CState>(msg);
        break;
    case FR_MSG_DRAW_BACKGROUND:
        if (DrawKind(msg, *reinterpret_cast<const FrBackgroundRecord *>(data)))
            return;
        break;
    case FR_MSG_DRAW_CONTENT:
        Draw(msg, CtlStateOf<CState>(msg), *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_KEY_ACTION:
        Key(msg, CtlStateOf<CState>(msg), reinterpret_cast<const FrKeyRecord *>(data)->action);
        break;
    case FR_MSG_MOUSE_DOWN: Press(msg, CtlStateOf<CState>(msg), *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_MOUSE_MOVE: Move(msg, CtlStateOf<CState>(msg), *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_MOUSE_UP: Release(msg, CtlStateOf<CState>(msg), *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_MEASURE:
        Measure(msg, CtlStateOf<CState>(msg), *reinterpret_cast<const FrMeasureRecord *>(data));
        break;
    case FR_MSG_TEXT_STYLE_CHANGED: FrContentSizeChanged(msg->frame); break;
    // The thumb's colour follows the enabled state.
    case FR_MSG_ENABLE: FrInvalidateLayers(msg->frame, 1u << CTL_SLIDER_THUMB_LAYER); break;
    case FR_MSG_TIMER:
        if (reinterpret_cast<const FrTimerRecord *>(data)->id == PAGE_TIMER) {
            CState & s = CtlStateOf<CState>(msg);
            // Rearmed only while a step still moves, so paging ends at the target. The interval is
            // the step itself: 0.01 for 0..100, so crossing the whole range takes about the same
            // time whatever its width.
            if (PageStep(msg, s))
                FrSetTimer(msg->frame, PAGE_TIMER, Step(s));
        }
        break;
    case CTL_SLIDER_GET_METRICS:
        // The slider's own answer to the metrics query; it does not go on to the default
        // procedure.
        if (result)
            *reinterpret_cast<CtlSliderMetrics *>(result) = DEFAULT_METRICS;
        return;
    default:
        // Relies on the three commands having consecutive numbers.
        if (msg->message >= CTL_SLIDER_SET_RANGE && msg->message <= CTL_SLIDER_GET_VALUE)
            Command(msg, CtlStateOf<CState>(msg), data, result);
        break;
    }
    FrDefaultProc(msg, data, result);
}
