// Rectangle queries, coordinate conversions, pixel snapping and the hit test.
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IFrame {
namespace {

// Answers geometry questions from the rectangles stored in the frames. The public calls turn an id
// into a frame and then read its rectangles or forward to the IFrame helpers. Frame rectangles
// share one coordinate space with y growing upwards, so conversions only add and subtract client
// origins. Snapping depends on FrGetUiScale, the size of a pixel in UI units. The hit test
// combines the visible region with answers that the frame itself gives by message.
constexpr float SNAP_TOLERANCE = 0.01f;

// Id 0 stands for the root, which must exist by then.
CFrame * FrameOrRoot(FrameId id) {
    if (id)
        return FrMsgGetFrame(id);
    CFrame * root = Root();
    ASSERT(root);
    return root;
}

// Half-open: a point on the edge shared by two neighbours belongs to one of them only, and an
// inverted rectangle contains nothing.
bool Contains(const FrRect & r, Vec2 p) {
    return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1;
}

Vec2 ClientSize(const CFrame * frame) {
    const FrRect & c = frame->rect.client;
    return {c.x1 - c.x0, c.y1 - c.y0};
}

} // namespace

FrRect ScreenRect() {
    Vec2 size;
    ScaleScreenSize(&size.x, &size.y);
    return {0, 0, size.x, size.y};
}

bool RectIsEmpty(const FrRect & r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

// Disjoint inputs give an inverted rectangle: x ranges 0..10 and 20..30 become x0 = 20, x1 = 10,
// which RectIsEmpty reports as empty.
FrRect RectIntersect(const FrRect & a, const FrRect & b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

FrRect VisibleRegion(const CFrame * frame) {
    const CFrame * parent = frame->Parent();
    if (!parent || (frame->style & (FR_STYLE_POPUP | FR_STYLE_OVERLAY)))
        return ScreenRect();
    return SnapOutwards(parent->rect.clip);
}

// With a scale of 0.5, 1.3 is 2.6 pixels and goes down to 1.0; 1.498 is 2.996 pixels, and the
// tolerance lifts it to 3, giving 1.5 instead of losing a pixel to rounding.
float SnapLow(float v) {
    const float s = FrGetUiScale();
    return MathFloorF(v / s + SNAP_TOLERANCE) * s;
}

float SnapHigh(float v) {
    const float s = FrGetUiScale();
    return MathCeilF(v / s - SNAP_TOLERANCE) * s;
}

FrRect SnapOutwards(const FrRect & r) {
    return {SnapLow(r.x0), SnapLow(r.y0), SnapHigh(r.x1), SnapHigh(r.y1)};
}

float SnapOffset(float v) {
    const float s = FrGetUiScale();
    return MathRoundF(v / s) * s - v;
}

uint32_t HitTest(CFrame * frame, Vec2 p) {
    if (!Contains(VisibleRegion(frame), p))
        return FR_HIT_NONE;
    // Taken before sending, because a handler may destroy the frame.
    const FrameId id = frame->msg.id;
    const FrRect & r = frame->rect.rect;
    uint32_t code = Contains(r, p) ? FR_HIT_CLIENT : FR_HIT_NONE;
    // Sent even for a point outside the rectangle, as long as it is in the visible region; the
    // handler changes the answer through the pointer to code.
    const FrHitRecord hit{p.x - r.x0, p.y - r.y0, r.x1 - r.x0, r.y1 - r.y0, &code};
    FrMsgSendInternal(frame, FR_MSG_HIT_TEST, reinterpret_cast<uintptr_t>(&hit), 0);
    // The client area is asked only while the answer is still the plain client code and the frame
    // still exists.
    if (code == FR_HIT_CLIENT && FrMsgIsAlive(id, frame)) {
        const FrRect & c = frame->rect.client;
        const FrHitRecord client{p.x - c.x0, p.y - c.y0, c.x1 - c.x0, c.y1 - c.y0, &code};
        FrMsgSendInternal(frame, FR_MSG_HIT_TEST_CLIENT, reinterpret_cast<uintptr_t>(&client), 0);
    }
    return code;
}

} // namespace IFrame

using IFrame::CFrame;

void FrGetRect(FrameId id, Vec2 * position, Vec2 * size, Vec2 * parentClientSize, uint32_t * flags) {
    const CFrame * frame = IFrame::FrameOrRoot(id);
    const CFrame * parent = frame->Parent();
    const FrRect & r = frame->rect.rect;
    if (position)
        *position = parent ? Vec2{r.x0 - parent->rect.client.x0, r.y0 - parent->rect.client.y0} : Vec2{0, 0};
    if (size)
        *size = {r.x1 - r.x0, r.y1 - r.y0};
    if (parentClientSize)
        *parentClientSize = parent ? IFrame::ClientSize(parent) : FrGetRootClientSize();
    if (flags)
        *flags = frame->rect.placement.flags;
}

FrRect FrGetClipRect(FrameId id) {
    return FrMsgGetFrame(id)->rect.clip;
}

FrMargins FrGetMargins(FrameId id) {
    return IFrame::Margins(FrMsgGetFrame(id));
}

Vec2 FrGetRootClientSize() {
    const FrRect screen = IFrame::ScreenRect();
    return {screen.x1, screen.y1};
}

Vec2 FrMeasure(FrameId id, Vec2 available) {
    return IFrame::Measure(FrMsgGetFrame(id), available);
}

Vec2 FrMeasureDefault(FrameId id) {
    return FrMeasure(id, {0, 0});
}

// Id 0 is the root on either side. With client origins at x = 100 and x = 40, a point at x = 5
// becomes 65.
Vec2 FrMapPoint(FrameId fromId, Vec2 point, FrameId toId) {
    const CFrame * from = IFrame::FrameOrRoot(fromId);
    const CFrame * to = IFrame::FrameOrRoot(toId);
    ASSERT(from != to);
    return {point.x + from->rect.client.x0 - to->rect.client.x0, point.y + from->rect.client.y0 - to->rect.client.y0};
}

Vec2 FrNdcToClient(FrameId id, Vec2 point) {
    const Vec2 size = IFrame::ClientSize(FrMsgGetFrame(id));
    return {(point.x + 1) / 2 * size.x, (point.y + 1) / 2 * size.y};
}

// The client area must have a width and a height, since both are divisors; 150 in a width of 200
// gives 0.5.
Vec2 FrClientToNdc(FrameId id, Vec2 point) {
    const Vec2 size = IFrame::ClientSize(FrMsgGetFrame(id));
    return {point.x / size.x * 2 - 1, point.y / size.y * 2 - 1};
}

// Rounds up, unlike FrSnapSizeToPixel, which takes the nearest pixel.
float FrSnapToPixel(float value) {
    return IFrame::SnapHigh(value);
}

Vec2 FrSnapSizeToPixel(Vec2 size) {
    const float s = FrGetUiScale();
    return {MathRoundF(size.x / s) * s, MathRoundF(size.y / s) * s};
}
