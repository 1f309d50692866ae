// The Scroll folder: scroll bars and sliders.
// The scroll bar's procedure: commands, drawing, presses with their auto-repeat, thumb drags and
// the eased animated scroll.
#include "Engine/Controls/Scroll/CtlScrollState.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Gr/GrBuild.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Mem.h"

#include <algorithm>

namespace ICtlScroll {
namespace {

constexpr uint32_t REPEAT_TIMER = 0;
constexpr float    REPEAT_FIRST = 0.5f;
constexpr float    REPEAT_NEXT = 0.1f;
// Tied to the factor 4 in `Ease`, whose curve peaks at 0.25 seconds; change both together.
constexpr float    ANIM_SECONDS = 0.25f;
constexpr uint32_t LEFT_ALONE = 1;
constexpr uint32_t SOLID_FLAGS = 0x3e0;
constexpr uint32_t ARROW_ARGB = 0xff606060, TRACK_ARGB = 0xffc8c8c8, THUMB_ARGB = 0xff808080;

// Key codes of the framework's numbering and the notifications they send.
struct CKeyCode {
    uint32_t key, code;
};
// These go out through `Notify`, so a reversed bar swaps them as it does the arrows.
constexpr CKeyCode KEYS[] = {
    {26, CTL_SCROLL_NOTIFY_PAGE_FORWARD}, {27, CTL_SCROLL_NOTIFY_PAGE_BACK}, {28, CTL_SCROLL_NOTIFY_LINE_FORWARD},
    {29, CTL_SCROLL_NOTIFY_LINE_BACK},    {30, CTL_SCROLL_NOTIFY_LINE_FORWARD}, {31, CTL_SCROLL_NOTIFY_LINE_BACK},
};

// The frame's parameter slot holds the state from create to destroy; a message that needs the
// state outside that span trips the assertion.
CtlScrollState & State(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CtlScrollState *>(*msg->param);
}

template <class T> T & Out(uintptr_t result) {
    ASSERT(result);
    return *reinterpret_cast<T *>(result);
}

// Forward and back codes swap on a reversed bar.
void Notify(const FrameMsg * msg, uint32_t code) {
    // The flip needs each forward code and its back partner to differ in the lowest bit alone.
    // Codes outside the range pass unchanged.
    if ((msg->style & CTL_SCROLL_REVERSED) && code >= CTL_SCROLL_NOTIFY_LINE_FORWARD &&
        code <= CTL_SCROLL_NOTIFY_PAGE_BACK)
        code ^= 1;
    FrNotifyParent(msg->frame, code, 0, 0);
}

// The null pointer is the sign that no scroll is running; `Tick` reads it to drop its
// subscription.
void FreeAnim(CtlScrollState & state) {
    FREE(state.anim);
    state.anim = nullptr;
}

float Axis(const CtlScrollState & state, const FrMouseRecord & mouse) {
    return state.orientation ? mouse.y : mouse.x;
}

void DrawPart(FrameId frame, uint32_t kind, const FrRect & rect, uint32_t layer) {
    // Skips empty or inverted rectangles, such as a band with no length left.
    if (rect.x1 - rect.x0 > 0 && rect.y1 - rect.y0 > 0)
        FrDrawBackground(frame, kind, 0, rect, layer, nullptr);
}

void DrawContent(const FrameMsg * msg, CtlScrollState & state, const FrContentRecord & record) {
    // Stored before `Geometry` is called on the state, and kept for messages such as presses,
    // which bring no size with them.
    state.width = record.width;
    state.height = record.height;
    const CGeometry g = Geometry(state, msg->style);
    const bool arrowsOnly = msg->style & CTL_SCROLL_ARROWS_ONLY;
    // Thumb and track have separate layers, each drawn only when its bit is asked for, so a moved
    // thumb can be redrawn without the track and arrows.
    if ((record.layers & (1u << CTL_SCROLL_THUMB_LAYER)) && !arrowsOnly)
        DrawPart(msg->frame, CTL_SCROLL_KIND_THUMB, state.Band(g.thumbStart, g.thumbEnd), CTL_SCROLL_THUMB_LAYER);
    if (record.layers & (1u << CTL_SCROLL_TRACK_LAYER)) {
        if (!arrowsOnly)
            DrawPart(msg->frame, CTL_SCROLL_KIND_TRACK, state.Band(g.a, g.b), CTL_SCROLL_TRACK_LAYER);
        DrawPart(msg->frame, CTL_SCROLL_PART_BACK, state.BackArrowRect(g.b), CTL_SCROLL_TRACK_LAYER);
        DrawPart(msg->frame, CTL_SCROLL_PART_FORWARD, state.ForwardArrowRect(g.a), CTL_SCROLL_TRACK_LAYER);
    }
}

// Kinds 1-4 in one solid colour each; true when drawn.
bool DrawSolid(FrameId frame, const FrBackgroundRecord & record) {
    uint32_t argb;
    switch (record.kind) {
    case CTL_SCROLL_PART_FORWARD:
    case CTL_SCROLL_PART_BACK: argb = ARROW_ARGB; break;
    case CTL_SCROLL_KIND_TRACK: argb = TRACK_ARGB; break;
    case CTL_SCROLL_KIND_THUMB: argb = THUMB_ARGB; break;
    // An unknown kind is left to the caller, which hands it on to the default procedure.
    default: return false;
    }
    HGrMaterial material = GrBuildSolidMaterialEx(argb, SOLID_FLAGS, 0);
    const float uvStart[2] = {0, 0}, uvEnd[2] = {1, 1};
    FrDrawQuad(frame, record.rect, material, uvStart, uvEnd, record.layer, record.model);
    // The material is built for this one quad, so its handle must be closed here or each redraw
    // would leave one behind.
    HandleClose(material);
    return true;
}

// The pressed arrow or track side acts only while the mouse is still over it.
void PartAction(const FrameMsg * msg, CtlScrollState & state) {
    ASSERT(state.pressed >= CTL_SCROLL_PART_FORWARD && state.pressed <= CTL_SCROLL_PART_PAGE_BACK);
    // `Drag` keeps `state.mouse` current while the button is down, so sliding off the part
    // silences the repeats and sliding back resumes them; the timer runs on meanwhile.
    if (HitTest(state, msg->style, state.mouse) != state.pressed)
        return;
    // Indexed by part number, so the order must follow the numbering of the parts; entry 0 only
    // fills the place before the first one.
    constexpr uint32_t CODES[] = {0, CTL_SCROLL_NOTIFY_LINE_FORWARD, CTL_SCROLL_NOTIFY_LINE_BACK,
                                  CTL_SCROLL_NOTIFY_PAGE_FORWARD, CTL_SCROLL_NOTIFY_PAGE_BACK};
    Notify(msg, CODES[state.pressed]);
}

void Press(const FrameMsg * msg, CtlScrollState & state, const FrMouseRecord & mouse) {
    if (mouse.pressed != LEFT_ALONE)
        return;
    // A press cancels a running animation, which would otherwise go on moving the bar under the
    // mouse. The next tick finds it gone and unsubscribes.
    FreeAnim(state);
    // The coordinate must be stored first, since the hit test here and the one in `PartAction`
    // both use it.
    state.mouse = Axis(state, mouse);
    state.pressed = HitTest(state, msg->style, state.mouse);
    FrInvalidate(msg->frame);
    // A press on the thumb starts no timer. The other parts act at once, again after 0.5 seconds,
    // and then every 0.1 seconds.
    if (state.pressed >= CTL_SCROLL_PART_FORWARD && state.pressed <= CTL_SCROLL_PART_PAGE_BACK) {
        PartAction(msg, state);
        FrSetTimer(msg->frame, REPEAT_TIMER, REPEAT_FIRST);
    }
}

void Drag(const FrameMsg * msg, CtlScrollState & state, const FrMouseRecord & mouse) {
    // Tests the left button's bit alone, so a drag goes on when another button joins, unlike the
    // start of a press.
    if (!(mouse.pressed & 1))
        return;
    const float coordinate = Axis(state, mouse);
    if (state.pressed != CTL_SCROLL_PART_THUMB) {
        state.mouse = coordinate;
        return;
    }
    // Both positions are worked out before `state.mouse` is overwritten, and the parent hears only
    // when they differ. The bar does not store the new position itself: it changes when the parent
    // answers with `CTL_SCROLL_SET_POS`.
    const int32_t before = DragPosition(state, msg->style, state.mouse);
    const int32_t after = DragPosition(state, msg->style, coordinate);
    state.mouse = coordinate;
    if (before != after)
        FrNotifyParent(msg->frame, CTL_SCROLL_NOTIFY_POS, uint32_t(after), 0);
    FrInvalidateLayers(msg->frame, 1u << CTL_SCROLL_THUMB_LAYER);
}

void Release(const FrameMsg * msg, CtlScrollState & state, const FrMouseRecord & mouse) {
    if (mouse.button != 0)
        return;
    state.pressed = CTL_SCROLL_PART_NONE;
    FrInvalidate(msg->frame);
    // The timer must stop along with the press: a repeat firing with no part pressed would trip
    // the assertion in `PartAction`.
    FrKillTimer(msg->frame, REPEAT_TIMER);
}

// A parabola that starts fast and slows to a stop: 0 at 0 seconds, 0.75 at 0.125 and 1 at 0.25.
// Past that it falls again, so `Tick` must cap the elapsed time.
float Ease(float t) {
    const float u = 1 - 4 * t;
    return 1 - u * u;
}

// `count` is a distance, not a target. A request made during an animation reuses the record and
// starts over, dropping whatever the earlier one had not yet travelled.
void Animate(const FrameMsg * msg, CtlScrollState & state, int32_t count) {
    if (!state.anim)
        state.anim = static_cast<CtlScrollAnim *>(ALLOC(sizeof(CtlScrollAnim), 0));
    *state.anim = {count, 0};
    FrSubscribeMessage(msg->frame, FR_MSG_TICK);
}

void Tick(const FrameMsg * msg, CtlScrollState & state, float seconds) {
    CtlScrollAnim * anim = state.anim;
    // Reached on the tick after an animation has finished or been cancelled, which is where the
    // subscription ends.
    if (!anim) {
        FrUnsubscribeMessage(msg->frame, FR_MSG_TICK);
        return;
    }
    // Each tick moves by the rounded total so far less the rounded total before, so the steps add
    // up to the request at any frame rate (rounded one by one, small steps would all round away).
    const int64_t before = MathRoundToInt(Ease(anim->elapsed) * float(anim->total));
    // The cap makes the last step end on the full total. For a total of 8 and ticks of 0.125
    // seconds, the steps are 6 and then 2.
    anim->elapsed = std::min(anim->elapsed + seconds, ANIM_SECONDS);
    const int64_t moved = MathRoundToInt(Ease(anim->elapsed) * float(anim->total)) - before;
    // Added in 64 bits and limited before narrowing, so a large request near either end of the
    // range cannot wrap.
    const int64_t target = std::clamp<int64_t>(state.position + moved, INT32_MIN, INT32_MAX);
    const int32_t position = Clamp(int32_t(target), state.page, state.min, state.max);
    // Freed before the parent is told, so an animation that the parent starts from this
    // notification is not thrown away.
    if (anim->elapsed >= ANIM_SECONDS)
        FreeAnim(state);
    // `state.position` is left alone; the next tick adds to whatever the parent has set by then,
    // so a parent that ignores this stops the scroll from advancing.
    FrNotifyParent(msg->frame, CTL_SCROLL_NOTIFY_POS, uint32_t(position), 0);
}

// Asks the parent for the position that brings the span into view.
void ShowSpan(const FrameMsg * msg, const CtlScrollState & state, const CtlScrollRange & span) {
    ASSERT(span.max >= span.min);
    const bool below = span.min < state.position;
    const bool above = int64_t(span.max) > int64_t(state.position) + state.page;
    // Equal flags mean that the span is wholly in view or sticks out at both ends; in neither case
    // would a move help.
    if (below == above)
        return;
    const bool fits = int64_t(span.max) - span.min <= int64_t(state.page);
    // Takes the shorter move. With page 10 at position 20, span 5 to 8 gives 5 and 35 to 40 gives
    // 30. A span longer than the page fills the view from its nearer side: 15 to 28 gives 18, and
    // 25 to 40 gives 25.
    const int64_t wanted = below == fits ? int64_t(span.min) : int64_t(span.max) - state.page;
    const int32_t position =
        Clamp(int32_t(std::clamp<int64_t>(wanted, INT32_MIN, INT32_MAX)), state.page, state.min, state.max);
    FrNotifyParent(msg->frame, CTL_SCROLL_NOTIFY_POS, uint32_t(position), 0);
}

void Measure(const FrameMsg * msg, const FrMeasureRecord & record) {
    CtlScrollSizes sizes{0, 0};
    // The sizes start at zero, so a request that nobody answers leaves the defaults: 12 thick, and
    // 24 for the two arrows together.
    FrSendMessage(msg->frame, CTL_SCROLL_GET_SIZES, reinterpret_cast<uintptr_t>(&sizes), 0);
    const float thickness = sizes.thickness != 0 ? sizes.thickness : 12;
    float length = sizes.arrowLength != 0 ? 2 * sizes.arrowLength : 24;
    const bool horizontal = msg->style & CTL_SCROLL_HORIZONTAL;
    // A bar with a track stretches to the offered extent but never below its two arrows; an
    // arrows-only bar stays at their length.
    if (!(msg->style & CTL_SCROLL_ARROWS_ONLY))
        length = std::max(length, horizontal ? record.width : record.height);
    *record.result = horizontal ? Vec2{length, thickness} : Vec2{thickness, length};
}

// Each setter ends here, so the position fits the range and page again after any of them changes.
// The parent is not notified, so it can answer a position notification with a set command without
// starting a loop.
void Reclamp(const FrameMsg * msg, CtlScrollState & state) {
    state.position = Clamp(state.position, state.page, state.min, state.max);
    FrInvalidateLayers(msg->frame, 1u << CTL_SCROLL_THUMB_LAYER);
}

// The commands 71-79.
void Command(const FrameMsg * msg, CtlScrollState & state, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case CTL_SCROLL_GET_PRESSED: Out<int32_t>(result) = int32_t(state.pressed); break;
    case CTL_SCROLL_GET_PAGE: Out<uint32_t>(result) = state.page; break;
    case CTL_SCROLL_GET_POS: Out<int32_t>(result) = state.position; break;
    case CTL_SCROLL_GET_RANGE: Out<CtlScrollRange>(result) = {state.min, state.max}; break;
    // The word is read back as signed, so a negative count scrolls back.
    case CTL_SCROLL_ANIMATE: Animate(msg, state, int32_t(data)); break;
    case CTL_SCROLL_SHOW_SPAN: ShowSpan(msg, state, *reinterpret_cast<const CtlScrollRange *>(data)); break;
    case CTL_SCROLL_SET_PAGE:
        // A page of 0 is raised to 1.
        state.page = std::max(uint32_t(data), 1u);
        Reclamp(msg, state);
        break;
    case CTL_SCROLL_SET_POS:
        state.position = int32_t(data);
        Reclamp(msg, state);
        break;
    case CTL_SCROLL_SET_RANGE: {
        const auto * range = reinterpret_cast<const CtlScrollRange *>(data);
        ASSERT(range->max >= range->min);
        // Both ends are replaced before clamping; clamping between the two would measure the
        // position against a mix of old and new range.
        state.min = range->min;
        state.max = range->max;
        Reclamp(msg, state);
        break;
    }
    default: break;
    }
}

} // namespace
} // namespace ICtlScroll

// Cases that break go on to the default procedure afterwards; a background drawn here and the
// measure message return early.
void CtlScrollProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlScroll;
    switch (msg->message) {
    case FR_MSG_PRECREATE: CtlSetBaseDefProc(data); break;
    case FR_MSG_CREATE:
        ASSERT(msg->param && !*msg->param);
        *msg->param = reinterpret_cast<uintptr_t>(CreateState(msg->frame, msg->style & CTL_SCROLL_HORIZONTAL));
        break;
    case FR_MSG_DESTROY: {
        // The animation record is a separate allocation and goes first. The destructor is called
        // by hand because `FREE` only gives back memory, and the cleared slot lets `State` catch
        // later use.
        CtlScrollState * state = &State(msg);
        FreeAnim(*state);
        state->~CtlScrollState();
        FREE(state);
        *msg->param = 0;
        break;
    }
    case FR_MSG_DRAW_BACKGROUND:
        if (DrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data)))
            return;
        break;
    case FR_MSG_DRAW_CONTENT: DrawContent(msg, State(msg), *reinterpret_cast<const FrContentRecord *>(data)); break;
    case FR_MSG_KEY_ACTION: {
        const uint32_t key = reinterpret_cast<const FrKeyRecord *>(data)->action;
        for (const CKeyCode & k : KEYS) {
            if (k.key == key)
                Notify(msg, k.code);
        }
        break;
    }
    case FR_MSG_MOUSE_DOWN: Press(msg, State(msg), *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_MOUSE_MOVE: Drag(msg, State(msg), *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_MOUSE_UP: Release(msg, State(msg), *reinterpret_cast<const FrMouseRecord *>(data)); break;
    case FR_MSG_MEASURE:
        // The default procedure runs first here, so that the bar's own size overwrites any result
        // it wrote.
        FrDefaultProc(msg, data, result);
        Measure(msg, *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    case FR_MSG_TIMER:
        if (reinterpret_cast<const FrTimerRecord *>(data)->id == REPEAT_TIMER) {
            PartAction(msg, State(msg));
            // Set again after each shot, even one where the mouse was off the part, so only the
            // release ends the repeats.
            FrSetTimer(msg->frame, REPEAT_TIMER, REPEAT_NEXT);
        }
        break;
    case FR_MSG_TICK: Tick(msg, State(msg), reinterpret_cast<const FrTickRecord *>(data)->raw); break;
    default:
        // Relies on the commands being numbered without gaps between these two; one added outside
        // them would not reach `Command`.
        if (msg->message >= CTL_SCROLL_GET_PRESSED && msg->message <= CTL_SCROLL_SET_RANGE)
            Command(msg, State(msg), data, result);
        break;
    }
    FrDefaultProc(msg, data, result);
}

void CtlQueryPair74(FrameId frame, CtlScrollRange * out) {
    // Starts as zeros, so a frame that does not answer yields the range 0 to 0.
    CtlScrollRange answer{0, 0};
    FrSendMessage(frame, CTL_SCROLL_GET_RANGE, 0, reinterpret_cast<uintptr_t>(&answer));
    *out = answer;
}

bool CtlScrollCanScroll(FrameId bar) {
    CtlScrollRange range;
    CtlQueryPair74(bar, &range);
    // Both ends of the range count: 0 to 99 makes 100, so a queried value of 99 can scroll and 100
    // cannot. The sum is in 64 bits because a full 32-bit range would overflow.
    return int64_t(CtlQueryValue72(bar)) < int64_t(range.max) - range.min + 1;
}
