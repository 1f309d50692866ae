// Placement: the four anchored values per the placement flags, written from a rectangle relative
// to the parent's client origin, sizes changed within them, minimum and maximum sizes, scrolling.
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IFrame {
namespace {

Vec2 ParentClientSize(const CFrame * frame) {
    const FrRect & c = frame->Parent()->rect.client;
    return {c.x1 - c.x0, c.y1 - c.y0};
}

// One axis: the position and size relative to the parent, `size` the parent's.
void PlaceAxis(uint32_t flags, uint32_t low, uint32_t high, float at, float extent, float size, float * a, float * c) {
    // The pair means something else for each anchoring. With size 100, at 10 and extent 30, both
    // edges give the insets 10 and 60; low alone gives the edges 10 and 40, counted from the low
    // side; high alone gives 90 and 60, counted from the high side; neither gives 40 and -10, the
    // distances from the parent's centre out to each edge.
    if ((flags & low) && (flags & high)) {
        *a = at;
        *c = size - at - extent;
    } else if (flags & low) {
        *a = at;
        *c = at + extent;
    } else if (flags & high) {
        *c = size - at - extent;
        *a = size - at;
    } else {
        *a = size / 2 - at;
        *c = at + extent - size / 2;
    }
}

void Place(CFrame * frame, Vec2 position, Vec2 size, uint32_t flags) {
    CRectPart & rect = frame->rect;
    rect.placement.flags = flags;
    // Without a parent there is no size to anchor to: only the flags change and the values stay.
    if (frame->Parent()) {
        const Vec2 parent = ParentClientSize(frame);
        float * v = rect.placement.values;
        PlaceAxis(flags, FR_PLACE_LEFT, FR_PLACE_RIGHT, position.x, size.x, parent.x, &v[0], &v[2]);
        PlaceAxis(flags, FR_PLACE_BOTTOM, FR_PLACE_TOP, position.y, size.y, parent.y, &v[1], &v[3]);
    }
    MarkDirty(frame);
}

// One axis of a size change: the centre offset of a centred frame stays.
void ResizeAxis(uint32_t flags, uint32_t low, uint32_t high, float extent, float * a, float * c) {
    // A negative size becomes 1, while 0 is kept, as it stands for a measured size.
    if (extent < 0)
        extent = 1;
    // Anchored to both edges, the size follows the parent, so the request is dropped.
    if ((flags & low) && (flags & high))
        return;
    if (flags & low) {
        *c = *a + extent;
    } else if (flags & high) {
        *a = *c + extent;
    } else {
        // `e` is the offset of the frame's centre from the parent's. From 40 and -10 it is -25; an
        // extent of 50 then gives 50 and 0, whose sum is the new size, with the centre where it
        // was.
        const float e = (*c - *a) / 2;
        *a = extent / 2 - e;
        *c = e + extent / 2;
    }
}

Vec2 RectSize(const CFrame * frame) {
    const FrRect & r = frame->rect.rect;
    return {r.x1 - r.x0, r.y1 - r.y0};
}

} // namespace

void MoveFromTop(CFrame * frame, Vec2 position) {
    const Vec2 size = RectSize(frame);
    const float parentHeight = frame->Parent() ? ParentClientSize(frame).y : 0;
    // Turns the offset from the top into one from the bottom: parent height 600, position 50 and
    // size 200 give 350. PlaceAxis then stores 50 as the top inset, which does not depend on the
    // parent's later height.
    Place(frame, {position.x, parentHeight - position.y - size.y}, size, FR_PLACE_LEFT | FR_PLACE_TOP);
}

} // namespace IFrame

using IFrame::CFrame;

void FrSetPlacement(FrameId id, Vec2 position, Vec2 size, uint32_t flags) {
    IFrame::Place(FrMsgGetFrame(id), position, size, flags);
}

void FrSetPosition(FrameId id, Vec2 position, Vec2 size) {
    IFrame::Place(FrMsgGetFrame(id), position, size, FR_PLACE_LEFT | FR_PLACE_BOTTOM);
}

void FrMoveTo(FrameId id, Vec2 position) {
    CFrame * frame = FrMsgGetFrame(id);
    // The size comes from the current rectangle, so a measured axis gets a fixed number here;
    // earlier anchors give way to left and bottom.
    IFrame::Place(frame, position, IFrame::RectSize(frame), FR_PLACE_LEFT | FR_PLACE_BOTTOM);
}

void FrSetWidth(FrameId id, float width) {
    CFrame * frame = FrMsgGetFrame(id);
    FrPlacement & p = frame->rect.placement;
    IFrame::ResizeAxis(p.flags, FR_PLACE_LEFT, FR_PLACE_RIGHT, width, &p.values[0], &p.values[2]);
    IFrame::MarkDirty(frame);
}

void FrSetHeight(FrameId id, float height) {
    CFrame * frame = FrMsgGetFrame(id);
    FrPlacement & p = frame->rect.placement;
    IFrame::ResizeAxis(p.flags, FR_PLACE_BOTTOM, FR_PLACE_TOP, height, &p.values[1], &p.values[3]);
    IFrame::MarkDirty(frame);
}

void FrSetSize(FrameId id, Vec2 size) {
    FrSetWidth(id, size.x);
    FrSetHeight(id, size.y);
}

void FrSetPlacementRecord(FrameId id, const FrPlacement & record) {
    CFrame * frame = FrMsgGetFrame(id);
    frame->rect.placement = record;
    IFrame::MarkDirty(frame);
}

void FrGetPlacementRecord(FrameId id, FrPlacement * record) {
    ASSERT(record);
    *record = FrMsgGetFrame(id)->rect.placement;
}

namespace IFrame {
namespace {

void StoreSize(FrameId id, FrSize16 CRectPart::* pair, FrSize16 size) {
    CFrame * frame = FrMsgGetFrame(id);
    if (frame->rect.*pair == size)
        return;
    frame->rect.*pair = size;
    MarkDirty(frame);
}

} // namespace
} // namespace IFrame

void FrSetMinSize(FrameId id, FrSize16 size) {
    IFrame::StoreSize(id, &IFrame::CRectPart::minSize, size);
}

void FrSetMaxSize(FrameId id, FrSize16 size) {
    IFrame::StoreSize(id, &IFrame::CRectPart::maxSize, size);
}

FrSize16 FrGetMinSize(FrameId id) {
    const Vec2 size = IFrame::FormMinSize(FrMsgGetFrame(id));
    // Capped before the cast because int16_t ends at 32767: 40000 gives 32767. A fraction is cut
    // off, so 10.7 gives 10.
    return {int16_t(std::min(size.x, 32767.0f)), int16_t(std::min(size.y, 32767.0f))};
}

void FrSetScrollPos(FrameId id, Vec2 offset) {
    CFrame * frame = FrMsgGetFrame(id);
    const FrSize16 scroll{int16_t(MathRoundF(offset.x)), int16_t(MathRoundF(offset.y))};
    const bool scrolled = frame->state & FR_STATE_SCROLLED;
    // The first call goes on even for offset 0, since FR_STATE_SCROLLED has still to be set; later
    // calls with the same rounded offset stop here.
    if (scrolled && frame->rect.scroll == scroll)
        return;
    frame->rect.scroll = scroll;
    if (!scrolled) {
        IFrame::StateSet(frame, FR_STATE_SCROLLED, 0, 0);
        IFrame::MarkDirty(frame);
    }
    IFrame::MarkChildrenDirty(frame);
}

void FrInvalidateLayout(FrameId id) {
    CFrame * frame = FrMsgGetFrame(id);
    IFrame::StateSet(frame, FR_STATE_LAYOUT_DUE, 0, 0);
    IFrame::MarkDirty(frame);
}

void FrContentSizeChanged(FrameId id) {
    CFrame * frame = FrMsgGetFrame(id);
    IFrame::RectTellParent(frame, frame->Parent());
    FrMsgNotify(frame, FR_NOTIFY_SIZE, 0, 0);
    // Handlers of the notification may have ended the frame, so its rectangle is read only after
    // this test.
    if (!FrMsgIsAlive(id, frame) || !frame->Parent())
        return;
    // A size that comes from measuring follows the content.
    const FrRect relative = IFrame::RelativeRect(frame);
    const IFrame::FormControl * control = IFrame::FormControlOf(frame);
    const Vec2 form = control ? IFrame::FormControlSize(*control, {0, 0}) : Vec2{0, 0};
    // Equal edges mark an axis as measured. One such axis is enough for a new layout, unless the
    // form control gives it a size, which does not follow the content.
    if ((relative.x0 == relative.x1 && form.x == 0) || (relative.y0 == relative.y1 && form.y == 0))
        IFrame::MarkDirty(frame);
}
