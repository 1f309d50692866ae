// The layout queue and pass: a queued frame's rectangle is computed from its placement, then
// applied: client and clip rectangles, content layers, children re-queued, FR_MSG_LAYOUT and
// FR_MSG_RECT_CHANGED. Differences below 0.1 units count as none.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrLayoutItem.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>

namespace IFrame {
namespace {

// Keeps frame rectangles up to date through one shared queue. MarkDirty queues a frame; LayoutPass
// takes frames off the head until none is left, has Compute find the rectangle and Apply store it
// and tell the frame, then runs the layout items inside the new client area. A parent has to be
// laid out before its children, since their rectangles, clips and sizes derive from its client
// rectangle. Messages sent on the way may destroy the frame, so its id is taken beforehand and
// checked after them.
constexpr float TOLERANCE = 0.1f;
// Stands for the available size in Measure when the caller gives zero or less.
constexpr float UNBOUNDED = 100000;

// Frames are linked through their own queueLink, so queueing allocates nothing and a frame stands
// in the queue at most once.
TList<CRectPart> & Queue() {
    static TList<CRectPart> s_queue{&CRectPart::queueLink};
    return s_queue;
}

#ifdef OV_DEV
uint32_t s_computations;
#endif
uint32_t s_redraws;
uint32_t s_repositions;

bool Differs(float a, float b) {
    return std::fabs(a - b) >= TOLERANCE;
}

bool Moved(const FrRect & a, const FrRect & b) {
    return Differs(a.x0, b.x0) || Differs(a.y0, b.y0) || Differs(a.x1, b.x1) || Differs(a.y1, b.y1);
}

bool SizeDiffers(const FrRect & a, const FrRect & b) {
    return Differs(a.x1 - a.x0, b.x1 - b.x0) || Differs(a.y1 - a.y0, b.y1 - b.y0);
}

// An inverted axis collapses onto its high edge instead of being swapped: 50 to 40 becomes 40 to
// 40.
void Normalise(FrRect * r) {
    r->x0 = std::min(r->x0, r->x1);
    r->y0 = std::min(r->y0, r->y1);
}

void AssertNormalised(const FrRect & r) {
    ASSERT(r.x0 <= r.x1 && r.y0 <= r.y1);
}

// One axis of the placement: `low`, `high` the anchor flags, `a` and `c` the values, `size` the
// parent's; out the edges.
void RelativeAxis(uint32_t flags, uint32_t low, uint32_t high, float a, float c, float size, float * e0, float * e1) {
    // With a size of 200, both anchors and values 10 and 20 give 10 to 180; the low one alone
    // gives 10 to 20. The high one alone with 50 and 20 gives 150 to 180, and no anchor with 30
    // and 30 gives 70 to 130 around the middle. With both anchors the max keeps a small parent
    // from inverting the edges.
    if ((flags & low) && (flags & high)) {
        *e0 = a;
        *e1 = std::max(a, size - c);
    } else if (flags & low) {
        *e0 = a;
        *e1 = c;
    } else if (flags & high) {
        *e0 = size - a;
        *e1 = size - c;
    } else {
        *e0 = size / 2 - a;
        *e1 = size / 2 + c;
    }
}

// A size component of 0 means undecided: the form control may fill it first, then Measure. The
// form minimum is applied afterwards, so it also raises sizes fixed by the placement.
FrRect Compute(CFrame * frame) {
#ifdef OV_DEV
    ++s_computations;
#endif
    const CFrame * parent = frame->Parent();
    if (!parent)
        return ScreenRect();
    // A filling frame ignores its placement, minimum size and the parent's scroll.
    if (frame->style & FR_STYLE_FILL)
        return parent->rect.client;
    const FrRect relative = RelativeRect(frame);
    Vec2 size{relative.x1 - relative.x0, relative.y1 - relative.y0};
    const FrRect & parentClient = parent->rect.client;
    const Vec2 parentSize{float(MathRoundToInt(parentClient.x1 - parentClient.x0)),
                          float(MathRoundToInt(parentClient.y1 - parentClient.y0))};
    const FormControl * control = FormControlOf(frame);
    if (control && (size.x == 0 || size.y == 0)) {
        const Vec2 form = FormControlSize(*control, parentSize);
        if (size.x == 0)
            size.x = form.x;
        if (size.y == 0)
            size.y = form.y;
    }
    // What is still 0 is measured.
    if (size.x == 0 || size.y == 0) {
        const FrRect screen = ScreenRect();
        // A component already known is passed as the available size, so the other is measured
        // against it, such as a height for a given width.
        const Vec2 measured = Measure(frame, {size.x ? size.x : screen.x1, size.y ? size.y : screen.y1});
        if (size.x == 0)
            size.x = measured.x;
        if (size.y == 0)
            size.y = measured.y;
    }
    const CRectPart & rect = frame->rect;
    const Vec2 min = FormMinSize(frame);
    size.x = std::max(size.x, min.x);
    size.y = std::max(size.y, min.y);

    Vec2 at{0, 0};
    const uint32_t flags = rect.placement.flags;
    if (!(flags & FR_PLACE_FORM)) {
        at = {relative.x0, relative.y0};
        // With a parent 300 high and both values 20, the upper edge lies at 280; a measured height
        // of 50 moves the lower edge to 230.
        if ((flags & FR_PLACE_TOP) && relative.y1 == relative.y0)
            at.y -= size.y;  // hangs below its upper edge
    } else if (control) {
        // Form positions run down from the parent's upper edge.
        const Vec2 rounded{float(MathRoundToInt(size.x)), float(MathRoundToInt(size.y))};
        const Vec2 corner{parentClient.x0, ScreenRect().y1 - parentClient.y1};
        const Vec2 form = FormControlPosition(*control, rounded, parentSize, corner);
        // Turns a distance from the top into one from the bottom: parent height 300, form position
        // 20 and height 50 give 300 - 20 - 50 = 230.
        at = {form.x, (parentClient.y1 - parentClient.y0) - form.y - size.y};
    }
    // Both style bits are needed. Such a frame is centred on the screen, and neither the parent's
    // position nor its scroll counts.
    if ((frame->style & (FR_STYLE_MODAL | FR_STYLE_POPUP)) == (FR_STYLE_MODAL | FR_STYLE_POPUP)) {
        const FrRect screen = ScreenRect();
        at = {screen.x1 / 2 - size.x / 2, screen.y1 / 2 - size.y / 2};
    } else {
        at.x += parent->rect.client.x0 + float(parent->rect.scroll.width);
        at.y += parent->rect.client.y0 + float(parent->rect.scroll.height);
    }
    // The min keeps the edges in order even for a negative size, as Apply asserts.
    return {std::min(at.x, at.x + size.x), std::min(at.y, at.y + size.y), at.x + size.x, at.y + size.y};
}

FrRect ChildClip(const CFrame * frame) {
    const CFrame * parent = frame->Parent();
    if (!parent)
        return ScreenRect();
    // This test comes before the popup test, so a popup or overlay that clips is still bound by
    // its parent's clip. The frame's client rectangle must be stored before this is called.
    if ((frame->style & FR_STYLE_CLIP) || (frame->state & FR_STATE_SCROLLED))
        return RectIntersect(parent->rect.clip, frame->rect.client);
    if (frame->style & (FR_STYLE_POPUP | FR_STYLE_OVERLAY))
        return ScreenRect();
    return parent->rect.clip;
}

// Kept on the screen, shifted first, then cut.
void KeepOnScreen(FrRect * r) {
    // On a screen 800 wide, 700 to 900 shifts to 600 to 800. A frame from -50 to 850 shifts to 0
    // to 900, and the final cut makes it 0 to 800.
    const FrRect screen = ScreenRect();
    if (r->x0 < 0) {
        r->x1 -= r->x0;
        r->x0 = 0;
    } else if (r->x1 > screen.x1) {
        r->x0 -= r->x1 - screen.x1;
        r->x1 = screen.x1;
    }
    if (r->y0 < 0) {
        r->y1 -= r->y0;
        r->y0 = 0;
    } else if (r->y1 > screen.y1) {
        r->y0 -= r->y1 - screen.y1;
        r->y1 = screen.y1;
    }
    r->x0 = std::max(r->x0, 0.0f);
    r->x1 = std::min(r->x1, screen.x1);
    r->y0 = std::max(r->y0, 0.0f);
    r->y1 = std::min(r->y1, screen.y1);
}

// Applies a new frame rectangle; false once the frame was destroyed by one of its messages.
bool Apply(CFrame * frame, FrRect r) {
    AssertNormalised(r);
    const FrameId id = frame->msg.id;
    CRectPart & rect = frame->rect;
    if (frame->style & FR_STYLE_POPUP)
        KeepOnScreen(&r);
    // The comparison is with the stored rectangle, which stays as it was for small differences.
    // Slow drift therefore adds up: after 10.00, an edge at 10.06 is ignored, but 10.12 counts as
    // moved.
    const bool moved = Moved(r, rect.rect);
    const bool sizeChanged = SizeDiffers(r, rect.rect);
    if (moved)
        rect.rect = r;

    const FrRect seen = RectIntersect(VisibleRegion(frame), rect.rect);
    const bool clippedOut = seen.x0 >= seen.x1 || seen.y0 >= seen.y1;
    // A focus-loss handler of the change may destroy the frame.
    if (clippedOut != bool(frame->state & FR_STATE_CLIPPED_OUT)) {
        // The bit is flipped, not set, so this may run only when the state disagrees with
        // `clippedOut`.
        StateSet(frame, 0, 0, FR_STATE_CLIPPED_OUT);
        if (!FrMsgIsAlive(id, frame))
            return false;
    }

    const FrMargins m = Margins(frame);
    if (!FrMsgIsAlive(id, frame))
        return false;
    FrRect client{rect.rect.x0 + m.left, rect.rect.y0 + m.lower, rect.rect.x1 - m.right, rect.rect.y1 - m.upper};
    // Margins wider than the frame invert the client area: a width of 10 with margins of 8 and 8
    // gives 8 to 2, which collapses to 2 to 2.
    Normalise(&client);
    const bool clientMoved = Moved(client, rect.client);
    const bool clientSizeChanged = SizeDiffers(client, rect.client);
    if (clientMoved)
        rect.client = client;

    FrRect clip = ChildClip(frame);
    Normalise(&clip);
    const bool clipChanged = Moved(clip, rect.clip);
    if (clipChanged)
        rect.clip = clip;

    // A changed size needs the content redrawn; a mere move or a new clip only has it
    // repositioned.
    if (sizeChanged || clientSizeChanged)
        ContentRedraw(frame);
    else if (moved || clientMoved || clipChanged)
        ContentReposition(frame);

    // Besides moving the children along, this brings back those LayoutPass dropped while this
    // frame was not laid out.
    if (clientMoved || clipChanged)
        MarkChildrenDirty(frame);

    if (clientSizeChanged || (frame->state & FR_STATE_LAYOUT_DUE)) {
        // Cleared before the message, so a request the handler raises stays set for another round.
        StateSet(frame, 0, FR_STATE_LAYOUT_DUE, 0);
        const FrRect & f = rect.rect;
        const FrRect & c = rect.client;
        // The frame's edges are given from the client's lower left corner, so a left margin of 5
        // shows as -5.
        const FrLayoutRecord layout{c.x1 - c.x0, c.y1 - c.y0, {f.x0 - c.x0, f.y0 - c.y0, f.x1 - c.x0, f.y1 - c.y0}};
        FrMsgSendInternal(frame, FR_MSG_LAYOUT, reinterpret_cast<uintptr_t>(&layout), 0);
        if (!FrMsgIsAlive(id, frame))
            return false;
    }

    // FR_STATE_LAID_OUT is set only after Apply returns, so the first layout reports the rectangle
    // even if it did not move. The root has no parent to measure from and gets no such message.
    if (!moved && (frame->state & FR_STATE_LAID_OUT))
        return true;
    const CFrame * parent = frame->Parent();
    if (!parent)
        return true;
    const FrRect & f = rect.rect;
    const FrRect & p = parent->rect.client;
    const FrRectRecord record{f.x0 - p.x0, f.y0 - p.y0, f.x1 - f.x0, f.y1 - f.y0, p.x1 - p.x0, p.y1 - p.y0};
    FrMsgSendInternal(frame, FR_MSG_RECT_CHANGED, reinterpret_cast<uintptr_t>(&record), 0);
    return FrMsgIsAlive(id, frame);
}

// Zeroed rectangles make the next pass see a change wherever the new ones are not near zero. A
// parent is queued before its children, so it can be laid out first.
void ResetTree(CFrame * frame) {
    StateSet(frame, 0, FR_STATE_LAID_OUT, 0);
    frame->rect.rect = frame->rect.client = frame->rect.clip = FrRect{};
    MarkDirty(frame);
    const TList<CRelation> & children = frame->relation.children;
    for (CRelation * child = children.Head(); child; child = children.Next(child))
        ResetTree(child->frame);
}

} // namespace

// Climbs from a frame whose size may matter to its ancestors. FR_STYLE_SIZE_LAYOUT makes the
// parent due for layout, and FR_STYLE_SIZE_PARENT carries the news one level further; the first
// frame without it ends the climb.
void RectTellParent(const CFrame * frame, CFrame * parent) {
    for (; parent; frame = parent, parent = parent->Parent()) {
        if (frame->style & FR_STYLE_SIZE_LAYOUT) {
            StateSet(parent, FR_STATE_LAYOUT_DUE, 0, 0);
            MarkDirty(parent);
        }
        if (!(frame->style & FR_STYLE_SIZE_PARENT))
            break;
    }
}

// The back pointer must be set before queueing, because LayoutPass gets from the queued part to
// its frame through it.
void RectEnter(CFrame * frame) {
    frame->rect.frame = frame;
    MarkDirty(frame);
}

// Taking the part off the queue keeps LayoutPass from reaching a frame that has left. The frame's
// layout items are deleted here too.
void RectLeave(CFrame * frame, CFrame * parent) {
    RectTellParent(frame, parent);
    ListRemove(&Queue(), &frame->rect);
    LayoutItemsDestroy(frame);
}

void MarkDirty(CFrame * frame) {
    ListLinkTail(&Queue(), &frame->rect);
}

void MarkChildrenDirty(CFrame * frame) {
    const TList<CRelation> & children = frame->relation.children;
    for (CRelation * child = children.Head(); child; child = children.Next(child))
        MarkDirty(child->frame);
}

void LayoutPass() {
    TList<CRectPart> & queue = Queue();
    while (CRectPart * part = queue.Head()) {
        // Removed before the work starts, so messages can queue the frame again. The loop then
        // handles it in this same pass, like other frames queued meanwhile.
        ListRemove(&queue, part);
        CFrame * frame = part->frame;
        const CFrame * parent = frame->Parent();
        if (parent && !(parent->state & FR_STATE_LAID_OUT))
            continue;  // queued again when the parent's client or clip changes
        const FrameId id = frame->msg.id;
        const FrRect r = Compute(frame);
        if (!FrMsgIsAlive(id, frame) || !Apply(frame, r))
            continue;
        const FrRect & c = frame->rect.client;
        // The items place children in the client area Apply has just stored, so they must run
        // after it.
        LayoutItemsRun(frame, {c.x1 - c.x0, c.y1 - c.y0}, false);
        if (!FrMsgIsAlive(id, frame))
            continue;
        StateSet(frame, FR_STATE_LAID_OUT, 0, 0);
    }
}

void RectResetAll() {
    if (CFrame * root = Root())
        ResetTree(root);
}

// The result is in the parent's client coordinates, without scroll, and y grows upwards. Values 0
// and 2 belong to the horizontal axis, 1 and 3 to the vertical.
FrRect RelativeRect(const CFrame * frame) {
    const CFrame * parent = frame->Parent();
    if (!parent)
        return ScreenRect();
    const FrRect & client = parent->rect.client;
    AssertNormalised(client);
    const FrPlacement & p = frame->rect.placement;
    FrRect r;
    RelativeAxis(p.flags, FR_PLACE_LEFT, FR_PLACE_RIGHT, p.values[0], p.values[2], client.x1 - client.x0, &r.x0, &r.x1);
    RelativeAxis(p.flags, FR_PLACE_BOTTOM, FR_PLACE_TOP, p.values[1], p.values[3], client.y1 - client.y0, &r.y0, &r.y1);
    Normalise(&r);
    return r;
}

// Margins stay zero when the frame does not answer. The handler may destroy the frame, so callers
// check before using it again.
FrMargins Margins(CFrame * frame) {
    FrMargins m{};
    FrMsgSendInternal(frame, FR_MSG_GET_MARGINS, 0, reinterpret_cast<uintptr_t>(&m));
    return m;
}

// The frame is asked for its content size, and the margins are added at the end: 200 available
// with margins of 5 and 5 offers 190, and an answer of 100 returns 110. A frame destroyed on the
// way measures 0 by 0.
Vec2 Measure(CFrame * frame, Vec2 available) {
    const FrameId id = frame->msg.id;
    const Vec2 min = FormMinSize(frame);
    available.x = available.x > 0 ? std::max(available.x, min.x) : UNBOUNDED;
    available.y = available.y > 0 ? std::max(available.y, min.y) : UNBOUNDED;
    const FrMargins m = Margins(frame);
    if (!FrMsgIsAlive(id, frame))
        return {0, 0};
    Vec2 result{0, 0};
    const FrMeasureRecord record{std::max(0.0f, available.x - m.left - m.right),
                                 std::max(0.0f, available.y - m.lower - m.upper), &result};
    FrMsgSendInternal(frame, FR_MSG_MEASURE, reinterpret_cast<uintptr_t>(&record), 0);
    if (!FrMsgIsAlive(id, frame))
        return {0, 0};
    // Zero components take the default size of the frame's own form, then its layout items'.
    if (result.x == 0 || result.y == 0) {
        const Vec2 form = FormDefaultSize(frame);
        if (result.x == 0)
            result.x = std::min(form.x, record.width);
        if (result.y == 0)
            result.y = std::min(form.y, record.height);
    }
    if (result.x == 0 || result.y == 0) {
        const Vec2 items = LayoutItemsRun(frame, {record.width, record.height}, true);
        if (!FrMsgIsAlive(id, frame))
            return {0, 0};
        if (result.x == 0)
            result.x = items.x;
        if (result.y == 0)
            result.y = items.y;
    }
    return {result.x + m.left + m.right, result.y + m.lower + m.upper};
}

void ContentRedraw(CFrame * frame) {
    ++s_redraws;
    ContentInvalidate(frame, 0, 0);
}

// Counted apart from redraws and passed on with a 1 in place of 0.
void ContentReposition(CFrame * frame) {
    ++s_repositions;
    ContentInvalidate(frame, 1, 0);
}

uint32_t ContentRedraws() {
    return s_redraws;
}

uint32_t ContentRepositions() {
    return s_repositions;
}

#ifdef OV_DEV
uint32_t RectComputations() {
    return s_computations;
}
#endif

} // namespace IFrame
