// The window place handle: follows its target, moves and sizes it from the non-client drag and
// the arrow keys, and stores where the target went.
#include "Ui/Controls/UiCtlPlace.h"
#include "App/PrApi.h"
#include "Engine/Controls/CtlState.h"
#include "Ui/Controls/UiCtlFill.h"

#include <cmath>
#include <cwchar>
#include <functional>
#include <utility>

namespace IUiCtlPlace {
namespace {

// Lays a handle frame over a target window and keeps the two in step both ways. A drag changes the
// handle's rectangle and RectChanged carries it to the target; PlaceOverTarget goes the other way
// and puts the handle on the target. Store then reads the target's placement into its preference
// slot, after a drag or a key move. While the state is waiting, ticks drive the handle and
// RectChanged does nothing, so a handle that is not in place yet cannot move the target.
constexpr uint32_t STYLE_NO_CENTRING = 0x800;  // the target's: anchored to an edge, never centred
constexpr uint32_t COLOR_FOCUS = 0xFFFFFF00, COLOR_HOVER = 0xFFFFFFFF, COLOR_PLAIN = 0xFFC8C8C8;
constexpr uint32_t SOLID = 0xFFFFFFFF, DOTTED = 0x0F0F0F0F;
constexpr float    SIZE_TOLERANCE = 8;
constexpr uint32_t CAPTION_LAYER = 3, CAPTION_DRAW_FLAGS = 0x40, CAPTION_COLOR = 0xFFFFFF00;

struct CState {
    // True exactly while the frame is subscribed to ticks; Wait changes both together.
    bool                waiting = false;
    bool                settling = false;  // a placement was written: the next tick comes before its layout
    uint32_t            childId = 0;
    uint32_t            code = 0;  // the active handle, 0 for none
    FrameId             frame = 0;
    uint32_t            slot = 0;
    // Read once at creation; a double click returns to it.
    PrefWindowPlacement saved{};
};

struct CRect {
    Vec2 position, size, parent;
};

bool Is(uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
    return code == a || code == b || code == c;
}

// The handle square of a code on a rectangle.
FrRect Square(uint32_t code, const FrRect & r) {
    const float mx = (r.x0 + r.x1) / 2, my = (r.y0 + r.y1) / 2;
    // Listed in the order of the hit codes, upper left first and left last; y grows upward, so y1
    // is the upper edge. The code indexes the table directly and must lie in that range. On a 100
    // by 40 rectangle at the origin, the upper-left square is centred on (0, 40) and the left one
    // on (0, 20), so half or more of a square lies outside.
    const Vec2  points[] = {{r.x0, r.y1}, {r.x1, r.y1}, {r.x1, r.y0}, {r.x0, r.y0},
                            {mx, r.y1},   {r.x1, my},   {mx, r.y0},   {r.x0, my}};
    const Vec2  p = points[code - FR_HIT_UPPER_LEFT];
    const float h = UI_PLACE_SQUARE / 2;
    return {p.x - h, p.y - h, p.x + h, p.y + h};
}

bool Contains(const FrRect & r, float x, float y) {
    // The lower bounds belong to the rectangle and the upper ones do not, so two rectangles
    // sharing an edge do not both claim a point on it.
    return r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1;
}

CRect RectOf(FrameId frame) {
    CRect r{};
    FrGetRect(frame, &r.position, &r.size, &r.parent, nullptr);
    return r;
}

// The target is a sibling of the handle and is looked up by id at each use, as it can come and go
// while the handle lives. Callers must expect 0.
FrameId Target(const CState & state) {
    return FrGetChild(FrGetParent(state.frame), state.childId);
}

// Places a frame with the anchors its position on the parent gives it.
void PlaceAnchored(FrameId frame, Vec2 position, Vec2 size, Vec2 parent, FrameId target) {
    const float at[2] = {position.x, position.y}, extent[2] = {size.x, size.y}, screen[2] = {parent.x, parent.y};
    // Read from the target even when the handle is the frame being placed, so that both follow the
    // same anchoring rule.
    const bool  noCentring = FrTestStyle(target, STYLE_NO_CENTRING) != 0;
    FrSetPlacement(frame, position, size, PrefComputeWindowAnchor(at, extent, screen, noCentring));
}

void Wait(CState & state, bool on) {
    // Repeated calls change nothing, which keeps one subscription to one unsubscription.
    if (state.waiting == on)
        return;
    state.waiting = on;
    if (on)
        FrSubscribeMessage(state.frame, FR_MSG_TICK);
    else
        FrUnsubscribeMessage(state.frame, FR_MSG_TICK);
}

// A target without a size yet (hidden, or not laid out) is polled on every tick.
void PlaceOverTarget(CState & state) {
    const FrameId target = Target(state);
    const CRect   r = target ? RectOf(target) : CRect{};
    // One positive side is enough to count as laid out: 100 by 0 is placed, 0 by 0 is polled.
    if (!target || (r.size.x <= 0 && r.size.y <= 0)) {
        Wait(state, true);
        return;
    }
    PlaceAnchored(state.frame, r.position, r.size, r.parent, target);
    // Cleared after the placing, so a handle that was waiting still ignores a rectangle change
    // reported during that call.
    Wait(state, false);
}

// Reads the target and not the handle, since the target may have settled on a measured size of its
// own. Without a target the slot keeps its value.
void Store(const CState & state) {
    const FrameId target = Target(state);
    if (!target)
        return;
    FrPlacement layout;
    FrGetPlacementRecord(target, &layout);
    PrefWindowPlacement placement;
    PrefWindowFromPlacement(state.slot, layout, &placement);
    PrefSetWindow(state.slot, placement);
}

void Create(const FrameMsg * msg, const UiPlaceTarget * target) {
    ASSERT(target);
    CState & state = CtlStateCreate<CState>(msg);
    state.frame = msg->frame;
    state.childId = target->childId;
    state.slot = target->slot;
    // Must come before the handle can move anything, or a double click would have the wrong place
    // to return to.
    PrefGetWindow(state.slot, &state.saved);
    // Needs the frame and child id set above. If the target is not ready, the handle starts out
    // waiting.
    PlaceOverTarget(state);
    for (uint32_t message : {uint32_t(UI_MSG_CUSTOMIZE_CLOSED), uint32_t(UI_MSG_OPTIONS_CUSTOMIZE_ACTIVE),
                             uint32_t(UI_MSG_PREF_WINDOW_CHANGED)})
        FrSubscribeMessage(msg->frame, message);
}

// The target follows the handle at its own measured size: a left handle keeps the right edge,
// every handle but the upper ones keeps the upper edge.
void RectChanged(CState & state, const FrRectRecord & record) {
    const FrameId target = Target(state);
    if (state.waiting || !target)
        return;
    Vec2 size = FrMeasure(target, {record.width, record.height});
    // A measured 0 falls back to the handle's extent, separately for width and height.
    if (size.x == 0)
        size.x = record.width;
    if (size.y == 0)
        size.y = record.height;
    const uint32_t code = state.code;
    // With a handle at x 100, 200 wide, and a target measuring 150, a left handle gives 100 + 200
    // - 150 = 150, so the right edge stays at 300. Other codes, including a plain move, keep x at
    // 100.
    const float    x = Is(code, FR_HIT_UPPER_LEFT, FR_HIT_LOWER_LEFT, FR_HIT_LEFT) ? record.x + record.width - size.x
                                                                                   : record.x;
    // With a handle at y 50, 80 high, and a target measuring 60, an upper handle gives 50 and
    // keeps the lower edge. Other codes give 50 + 80 - 60 = 70, so the upper edge stays at 130.
    const float    y = Is(code, FR_HIT_UPPER_LEFT, FR_HIT_UPPER_RIGHT, FR_HIT_UPPER) ? record.y
                                                                                     : record.y + record.height - size.y;
    PlaceAnchored(target, {x, y}, size, {record.parentWidth, record.parentHeight}, target);
    // The outlines on layer 0 show the target's rectangle, which has just changed.
    FrInvalidateLayers(state.frame, 1);
}

// Returns true when the key is used up, which keeps it from the default procedure.
bool KeyAction(CState & state, const FrKeyRecord & record) {
    const float step = FrGetUiScale();
    Vec2        move{0, 0};
    switch (record.action) {
    // As y grows upward, action 28 moves down and 31 moves up.
    case 28: move.y = -step; break;
    case 29: move.x = -step; break;
    case 30: move.x = step; break;
    case 31: move.y = step; break;
    default: return false;
    }
    const FrameId target = Target(state);
    // The arrow is consumed even when there is no target to move.
    if (!target)
        return true;
    const CRect handle = RectOf(state.frame);
    const Vec2  at{handle.position.x + move.x, handle.position.y + move.y};
    // The target goes to the handle's stepped position but keeps its own size; the handle follows
    // with its own. Store has to come after this, as it reads the target's new placement.
    PlaceAnchored(target, at, RectOf(target).size, handle.parent, target);
    PlaceAnchored(state.frame, at, handle.size, handle.parent, target);
    Store(state);
    return true;
}

// A double click on the move area puts the window back where it was when the handle came.
void NonClientState(CState & state, const FrNonClientRecord & record) {
    if (record.pressed)
        FrSetFocus(state.frame);
    if ((record.flags & 1) && record.pressed == FR_HIT_CAPTION) {
        // The current visibility is read before the old placement is written and put back after
        // it, so a double click restores the place without showing or hiding the window.
        const bool visible = PrefIsWindowVisible(state.slot);
        PrefSetWindow(state.slot, state.saved);
        PrefSetWindowVisible(state.slot, visible);
    }
    // Kept for RectChanged, which picks the edges to hold from it.
    state.code = record.pressed;
    FrInvalidateLayers(state.frame, 1);
}

// The window takes its new place in the layout pass after the next tick.
void PrefChanged(CState & state, const uintptr_t record[2]) {
    // The first element is the slot that changed. Other windows' slots are ignored, and a handle
    // already waiting will be placed by its ticks anyway.
    if (record[0] != state.slot || state.waiting)
        return;
    Wait(state, true);
    state.settling = true;
}

void Tick(CState & state) {
    ASSERT(state.waiting);
    // After a preference change the first tick just clears the flag and the second places the
    // handle. When PlaceOverTarget itself began the wait, settling is false and the next tick
    // tries at once.
    if (std::exchange(state.settling, false))
        return;
    PlaceOverTarget(state);
}

// Runs of lit units along [from, to): bit x of the pattern lights unit x of every 32.
void Runs(float from, float to, uint32_t pattern, const std::function<void(float, float)> & fill) {
    float start = from;
    bool  lit = false;
    for (float at = from; at < to; at += 1) {
        // DOTTED has bits 0 to 3 lit and 4 to 7 dark in each byte, so from 0 to 20 the runs are 0
        // to 4, 8 to 12 and 16 to 20. A run is filled when the first dark unit after it is met.
        const bool on = (pattern >> (uint32_t(std::floor(at - from)) % 32)) & 1;
        if (on && !lit)
            start = at;
        else if (!on && lit)
            fill(start, at);
        lit = on;
    }
    // Closes a run still lit at the end, exactly at the end point even if that is fractional. A
    // SOLID line is this one call; an empty range makes none.
    if (lit)
        fill(start, to);
}

// One pixel wide, inside the rectangle.
void Outline(FrameId frame, const FrRect & r, uint32_t argb, uint32_t pattern) {
    const float w = FrGetUiScale();
    Runs(r.x0, r.x1, pattern, [&](float a, float b) {
        UiCtlFillRect(frame, {a, r.y0, b, r.y0 + w}, argb, 0, nullptr);
        UiCtlFillRect(frame, {a, r.y1 - w, b, r.y1}, argb, 0, nullptr);
    });
    Runs(r.y0, r.y1, pattern, [&](float a, float b) {
        UiCtlFillRect(frame, {r.x0, a, r.x0 + w, b}, argb, 0, nullptr);
        UiCtlFillRect(frame, {r.x1 - w, a, r.x1, b}, argb, 0, nullptr);
    });
}

void DrawOutlines(const CState & state, const FrameMsg * msg, const FrContentRecord & record) {
    const FrameId target = Target(state);
    const bool    focus = FrHasFocus(msg->frame) != 0;
    // Focus wins over hovering, and hovering over the plain colour.
    const uint32_t color = focus ? COLOR_FOCUS : (record.hoverPart || FrIsHovered(msg->frame)) ? COLOR_HOVER
                                                                                              : COLOR_PLAIN;
    const FrRect own{0, 0, record.width, record.height};
    if (target) {
        const CRect r = RectOf(target);
        // The target's position is in the parent's coordinates, while drawing uses the handle's
        // own.
        const Vec2  at = FrMapPoint(FrGetParent(msg->frame), r.position, msg->frame);
        Outline(msg->frame, {at.x, at.y, at.x + r.size.x, at.y + r.size.y}, color, SOLID);
        // The handle's own outline appears when the sizes differ noticeably: 6 and 5 apart gives
        // about 7.8 and draws nothing, 6 and 6 gives about 8.5 and draws it dotted.
        if (std::hypot(r.size.x - record.width, r.size.y - record.height) > SIZE_TOLERANCE)
            Outline(msg->frame, own, color, DOTTED);
    }
    // The squares are drawn with focus, but UiCtlPlaceHitCode finds them without it too.
    if (focus)
        for (uint32_t code = FR_HIT_UPPER_LEFT; code <= FR_HIT_LEFT; ++code)
            Outline(msg->frame, Square(code, own), color, SOLID);
}

void DrawCaption(const CState & state, const FrameMsg * msg, const FrContentRecord & record) {
    const FrameId   target = Target(state);
    const wchar_t * caption = target ? FrGetCaption(target) : nullptr;
    if (!caption || !*caption)
        return;
    // The caption's rectangle is the handle's own, shifted by one unit along both axes.
    const FrRect rect{1, 1, record.width + 1, record.height + 1};
    FrDrawText(msg->frame, caption, uint32_t(std::wcslen(caption)), rect, 0, 0, CAPTION_DRAW_FLAGS, CAPTION_COLOR,
               nullptr, CAPTION_LAYER);
}

void Draw(const CState & state, const FrameMsg * msg, const FrContentRecord & record) {
    // The mask is tested by layer: 1 for the outlines, 1 << 3 = 8 for the caption, so one can be
    // redrawn without the other.
    if (record.layers & 1)
        DrawOutlines(state, msg, record);
    if (record.layers & (1u << CAPTION_LAYER))
        DrawCaption(state, msg, record);
}

} // namespace
} // namespace IUiCtlPlace

uint32_t UiCtlPlaceHitCode(float x, float y, float width, float height) {
    using namespace IUiCtlPlace;
    const FrRect whole{0, 0, width, height};
    // Squares come before the body, so a point in both sizes the window instead of moving it.
    // Where squares overlap on a small handle, the lower code wins, and corners come before edges.
    // A point outside the rectangle can still hit the outer part of a square.
    for (uint32_t code = FR_HIT_UPPER_LEFT; code <= FR_HIT_LEFT; ++code)
        if (Contains(Square(code, whole), x, y))
            return code;
    return Contains(whole, x, y) ? FR_HIT_CAPTION : FR_HIT_NONE;
}

void UiCtlPlaceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlPlace;
    switch (msg->message) {
    // Added before creation and passed on, so the default procedure sees the changed style.
    case FR_MSG_PRECREATE: *reinterpret_cast<FrPrecreate *>(data)->style |= FR_STYLE_POPUP; break;
    case FR_MSG_CREATE: Create(msg, *reinterpret_cast<const UiPlaceTarget * const *>(data)); break;
    case FR_MSG_DESTROY: CtlStateDestroy<CState>(msg); break;
    case FR_MSG_HIT_TEST: {
        const FrHitRecord & hit = *reinterpret_cast<const FrHitRecord *>(data);
        // On a miss the caller's code is left as it was.
        if (const uint32_t code = UiCtlPlaceHitCode(hit.x, hit.y, hit.width, hit.height))
            *hit.code = code;
        return;
    }
    case FR_MSG_KEY_ACTION:
        if (KeyAction(CtlStateOf<CState>(msg), *reinterpret_cast<const FrKeyRecord *>(data)))
            return;
        break;
    // Focus changes both the outline colour and whether the squares are drawn.
    case FR_MSG_FOCUS: FrInvalidate(msg->frame); break;
    case FR_MSG_NONCLIENT_STATE:
        NonClientState(CtlStateOf<CState>(msg), *reinterpret_cast<const FrNonClientRecord *>(data));
        break;
    case FR_MSG_RECT_CHANGED:
        RectChanged(CtlStateOf<CState>(msg), *reinterpret_cast<const FrRectRecord *>(data));
        break;
    case FR_MSG_MOVE_END:
    case FR_MSG_SIZE_END:
        // Snaps the handle to the size the target really took before the result is stored.
        PlaceOverTarget(CtlStateOf<CState>(msg));
        Store(CtlStateOf<CState>(msg));
        break;
    case FR_MSG_TICK: Tick(CtlStateOf<CState>(msg)); break;
    case FR_MSG_DRAW_CONTENT:
        Draw(CtlStateOf<CState>(msg), msg, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case UI_MSG_PREF_WINDOW_CHANGED:
        PrefChanged(CtlStateOf<CState>(msg), reinterpret_cast<const uintptr_t *>(data));
        return;
    case UI_MSG_CUSTOMIZE_CLOSED: FrDestroy(msg->frame); return;
    case UI_MSG_OPTIONS_CUSTOMIZE_ACTIVE: FrShow(msg->frame, *reinterpret_cast<const uint32_t *>(data) != 0); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
