// The progress bar's procedure: value, maximum and label, the automatic run on the UI tick, and
// the plain bar drawn in answer to its own draw message.
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

namespace ICtlProgress {
namespace {

// Keeps a progress value, its maximum and a label, and draws them as a bar. A change stores the
// new state and sends an invalidate command to the bar's own frame; drawing packs the state into a
// record and sends that through the frame too, ending in DrawPlain if nothing above handles it.
// While a rate is set, Tick moves the value. Text takes a longer way: SetText stores the source
// and gives it to the frame, and the label is filled when the text-changed message comes back.
constexpr uint32_t LABEL_UNITS = 64;
constexpr uint32_t LABEL_LAYOUT = FR_TEXT_CENTER | FR_TEXT_MIDDLE | FR_TEXT_SINGLE_LINE;
constexpr uint32_t LABEL_EFFECTS = 0x10;  // shadow
// Both are multiples of the text height. At a height of 20 the label needs a bar at least 17 high,
// and the bar measures itself as 30.
constexpr float    LABEL_MIN_LINES = 0.85f, MEASURED_LINES = 1.5f;
constexpr uint32_t BACKGROUND_KIND_BAR = 1;

struct CState {
    // May be above the maximum, since setting either one does not adjust the other.
    uint32_t     value = 0;
    uint32_t     maximum = 100;
    // Units per second, negative to run down; 0 means no run is active.
    float        rate = 0;
    float        accumulated = 0;  // seconds not yet turned into whole units
    // Kept beside the label so that repeated texts can be recognised and the text can be set again
    // after a display change.
    std::wstring source;           // the encoded label text
    std::wstring label;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

bool ShowsNumbers(uint32_t style) {
    return style & (CTL_PROGRESS_PERCENT | CTL_PROGRESS_FRACTION);
}

// Through the own chain, so that a skin above hears which parts changed.
void InvalidateBar(const FrameMsg * msg) {
    // With a numbers style the label is made from the value, so it has to be redrawn along with
    // the bar.
    const uint32_t parts = ShowsNumbers(msg->style) ? CTL_PROGRESS_PART_BAR | CTL_PROGRESS_PART_LABEL
                                                     : CTL_PROGRESS_PART_BAR;
    FrSendMessage(msg->frame, CTL_PROGRESS_INVALIDATE, parts, 0);
}

void InvalidateLabel(const FrameMsg * msg) {
    FrSendMessage(msg->frame, CTL_PROGRESS_INVALIDATE, CTL_PROGRESS_PART_LABEL, 0);
}

// 64-bit products: millisecond timer bars have maxima far above what 32 bits multiply.
uint32_t Percent(uint32_t value, uint32_t maximum) {
    if (maximum == 0)
        return 0;
    // 3,000,000,000 of 4,000,000,000 gives 75, though the product needs more than 32 bits. The
    // division rounds down, so 2 of 3 gives 66, and a value above the maximum gives more than 100.
    return uint32_t(std::min<uint64_t>(uint64_t(value) * 100 / maximum, UINT32_MAX));
}

// The longest text is two ten-digit numbers and the separator, 23 characters, which fits the
// buffer.
void FormatLabel(const FrameMsg * msg, CState & state) {
    wchar_t text[LABEL_UNITS];
    if (msg->style & CTL_PROGRESS_PERCENT)
        std::swprintf(text, LABEL_UNITS, L"%u%%", Percent(state.value, state.maximum));
    else
        std::swprintf(text, LABEL_UNITS, L"%u / %u", state.value, state.maximum);
    state.label = text;
}

void SetValue(const FrameMsg * msg, CState & state, uint32_t value) {
    if (value == state.value)
        return;
    state.value = value;
    InvalidateBar(msg);
}

void SetText(const FrameMsg * msg, CState & state, const wchar_t text[]) {
    // With a numbers style the label is rewritten at each draw, so a text set here would be lost.
    ASSERT(!ShowsNumbers(msg->style));
    if (!text) {
        if (state.source.empty())
            return;
        state.source.clear();
        state.label.clear();
        InvalidateLabel(msg);
        return;
    }
    if (state.source == text)
        return;
    state.source = text;
    // The label keeps its old text until FR_MSG_TEXT_CHANGED delivers the new one. The cast relies
    // on wchar_t being 16 bits wide.
    FrSetText(msg->frame, reinterpret_cast<const uint16_t *>(state.source.c_str()), 0);
}

void Stop(const FrameMsg * msg, CState & state) {
    // Cleared before the notification, so a new rate that the parent sets while handling it is not
    // overwritten.
    state.rate = 0;
    FrNotifyParent(msg->frame, CTL_PROGRESS_NOTIFY_STOPPED, 0, 0);
}

void Tick(const FrameMsg * msg, CState & state, float seconds) {
    if (state.rate == 0)
        return;
    // Without this test the subtraction for the remaining units would wrap around in an upward
    // run.
    if (state.value > state.maximum) {
        Stop(msg, state);
        return;
    }
    const bool up = state.rate > 0;
    const float speed = std::fabs(state.rate);
    state.accumulated += seconds;
    // At a rate of 10 a tick of 0.25 seconds gives 2.5, so the value moves by 2 and 0.05 seconds
    // stay for the next tick.
    const double units = std::floor(double(state.accumulated) * double(speed));
    // Slow rates return here with their time saved until a whole unit is due. The negated form
    // also stops a NaN from going further.
    if (!(units >= 1))
        return;
    // At most what is left, so a long stall ends the run instead of overflowing the count.
    const uint32_t left = up ? state.maximum - state.value : state.value;
    const uint32_t step = units >= double(left) ? left : uint32_t(units);
    // Rounding could otherwise leave a tiny negative time.
    state.accumulated = std::max(0.0f, state.accumulated - float(double(step) / double(speed)));
    state.value = up ? state.value + step : state.value - step;
    InvalidateBar(msg);
    // A run that is already at its end has nothing left to add, and it stops here once its first
    // whole unit is due.
    if (state.value == 0 || state.value == state.maximum)
        Stop(msg, state);
}

void DrawContent(const FrameMsg * msg, CState & state, const FrContentRecord & content) {
    // The label must be formatted before the record is built, because the record points into its
    // buffer.
    if (ShowsNumbers(msg->style))
        FormatLabel(msg, state);
    const CtlProgressDrawRecord record{content.layers, content.client,  content.frame,
                                       state.value,    state.maximum,   state.label.empty() ? nullptr
                                                                                            : state.label.c_str()};
    FrSendMessage(msg->frame, CTL_PROGRESS_DRAW, reinterpret_cast<uintptr_t>(&record), 0);
}

void DrawPlain(FrameId frame, const CtlProgressDrawRecord & record) {
    const bool vertical = CtlProgressIsVertical(record.client);
    if (record.layers & (1u << CTL_PROGRESS_LAYER_BAR)) {
        // A maximum of 0 draws an empty bar instead of dividing by zero.
        const float fraction = record.maximum ? float(double(record.value) / double(record.maximum)) : 0.0f;
        const FrRect bar = vertical ? CtlProgressBarSpace(record.client) : record.client;
        // 25 of 100 in a bar 200 wide fills 50. A vertical bar is filled along x in the same way
        // and its model is turned afterwards.
        const FrRect fill{bar.x0, bar.y0, bar.x0 + (bar.x1 - bar.x0) * fraction, bar.y1};
        // The layer holds the model; the handle is only borrowed.
        HandleRec * model = nullptr;
        FrDrawBackground(frame, BACKGROUND_KIND_BAR, 0, fill, CTL_PROGRESS_LAYER_BAR, &model);
        if (model && vertical)
            CtlProgressTurnUpright(model);
    }
    // A vertical bar gets no label from the plain drawing.
    if ((record.layers & (1u << CTL_PROGRESS_LAYER_LABEL)) && record.label && !vertical &&
        LABEL_MIN_LINES * FrGetTextHeight(frame) <= record.client.y1 - record.client.y0) {
        const FrTextDraw text{record.label, uint32_t(-1), record.client, LABEL_LAYOUT, -1, LABEL_EFFECTS, 0, nullptr};
        FrSendDraw(frame, CTL_PROGRESS_DRAW_TEXT, text);
    }
}

void Measure(FrameId frame, const FrMeasureRecord & record) {
    *record.result = {record.width, MEASURED_LINES * FrGetTextHeight(frame)};
}

template <class T> const T & In(uintptr_t data) {
    ASSERT(data);
    return *reinterpret_cast<const T *>(data);
}

void Answer(uintptr_t result, uint32_t word) {
    ASSERT(result);
    *reinterpret_cast<uint32_t *>(result) = word;
}

void Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CState & state = StateOf(msg);
    switch (msg->message) {
    case CTL_PROGRESS_GET_VALUE: Answer(result, state.value); break;
    case CTL_PROGRESS_GET_MAXIMUM: Answer(result, state.maximum); break;
    case CTL_PROGRESS_SET_VALUE: SetValue(msg, state, uint32_t(data)); break;
    case CTL_PROGRESS_SET_RATE: {
        const float rate = In<float>(data);
        // Setting the same rate again keeps the fraction of a unit already accumulated.
        if (rate == state.rate)
            break;
        state.rate = rate;
        // Time left over from an earlier run must not count towards the new one.
        state.accumulated = 0;
        // Subscribes for a rate of 0 as well; Tick then returns at once.
        FrSubscribeMessage(msg->frame, FR_MSG_TICK);
        break;
    }
    case CTL_PROGRESS_SET_MAXIMUM:
        if (uint32_t(data) != state.maximum) {
            state.maximum = uint32_t(data);
            InvalidateBar(msg);
        }
        break;
    case CTL_PROGRESS_SET_PERCENT:
        // Rounds down: 50 percent of 250 gives 125, and 33 percent of 10 gives 3. The 64-bit
        // product cannot overflow, and the result is capped before it is narrowed.
        SetValue(msg, state, uint32_t(std::min<uint64_t>(uint64_t(data & UINT32_MAX) * state.maximum / 100, UINT32_MAX)));
        break;
    case CTL_PROGRESS_SET_TEXT: SetText(msg, state, reinterpret_cast<const wchar_t *>(data)); break;
    case CTL_PROGRESS_DRAW_TEXT: FrDrawTextRecord(msg->frame, In<FrTextDraw>(data), CTL_PROGRESS_LAYER_LABEL); break;
    case CTL_PROGRESS_DRAW: DrawPlain(msg->frame, In<CtlProgressDrawRecord>(data)); break;
    case CTL_PROGRESS_INVALIDATE: {
        uint32_t layers = 0;
        if (data & CTL_PROGRESS_PART_BAR)
            layers |= 1u << CTL_PROGRESS_LAYER_BAR;
        if (data & CTL_PROGRESS_PART_LABEL)
            layers |= 1u << CTL_PROGRESS_LAYER_LABEL;
        if (layers)
            FrInvalidateLayers(msg->frame, layers);
        break;
    }
    default: break;
    }
}

} // namespace
} // namespace ICtlProgress

void CtlProgressProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlProgress;
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        CtlSetBaseDefProc(data);
        return;
    case FR_MSG_CREATE:
        CtlStateCreate<CState>(msg);
        FrSetMouseFlags(msg->frame, 0, uint32_t(-1));
        FrSubscribeMessage(msg->frame, FR_MSG_DISPLAY_CHANGED);
        break;
    case FR_MSG_DESTROY:
        CtlStateDestroy<CState>(msg);
        break;
    case FR_MSG_DRAW_CONTENT:
        DrawContent(msg, StateOf(msg), *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_MEASURE:
        Measure(msg->frame, *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    // The text height decides both whether the label fits and how high the bar measures, so a
    // redraw alone is not enough.
    case FR_MSG_TEXT_STYLE_CHANGED:
        InvalidateBar(msg);
        InvalidateLabel(msg);
        FrContentSizeChanged(msg->frame);
        break;
    case FR_MSG_TEXT_CHANGED:
        // The new text arrives in the result word here; a null leaves the label as it was.
        if (const auto * text = reinterpret_cast<const wchar_t *>(result)) {
            StateOf(msg).label = text;
            InvalidateLabel(msg);
        }
        return;
    case FR_MSG_TICK:
        Tick(msg, StateOf(msg), reinterpret_cast<const FrTickRecord *>(data)->smoothed);
        break;
    case FR_MSG_DISPLAY_CHANGED: {
        const CState & state = StateOf(msg);
        if (!state.source.empty())
            FrSetText(msg->frame, reinterpret_cast<const uint16_t *>(state.source.c_str()), 0);
        break;
    }
    default:
        if (msg->message >= CTL_PROGRESS_GET_VALUE && msg->message <= CTL_PROGRESS_INVALIDATE) {
            Command(msg, data, result);
            // Commands end here and do not reach the default procedure, unlike ticks and draws.
            return;
        }
        break;
    }
    FrDefaultProc(msg, data, result);
}

uint32_t CtlProgressGetMaximum(FrameId frame) {
    uint32_t maximum = 0;
    FrSendMessage(frame, CTL_PROGRESS_GET_MAXIMUM, 0, reinterpret_cast<uintptr_t>(&maximum));
    return maximum;
}

void CtlProgressSetRate(FrameId frame, float rate) {
    // The command expects a pointer, so the address of the parameter is sent; Command copies the
    // float out during the call.
    FrSendMessage(frame, CTL_PROGRESS_SET_RATE, reinterpret_cast<uintptr_t>(&rate), 0);
}

bool CtlProgressIsVertical(const FrRect & rect) {
    ASSERT(rect.x0 <= rect.x1 && rect.y0 <= rect.y1);
    return rect.y1 - rect.y0 > rect.x1 - rect.x0;
}

FrRect CtlProgressBarSpace(const FrRect & rect) {
    // A rectangle with x 10 to 30 and y 0 to 100 becomes x 0 to 100 and y -30 to -10. The turn in
    // CtlProgressTurnUpright takes the corner (0, -30) back to (30, 0).
    return {rect.y0, -rect.x1, rect.y1, -rect.x0};
}

void CtlProgressTurnUpright(HandleRec * model) {
    // (x, y) to (-y, x).
    GrMatrix4x3 turn{{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}, GR_MATRIX_ROTATION};
    GrModelSetTransforms(model, 0, 1, &turn);
}
