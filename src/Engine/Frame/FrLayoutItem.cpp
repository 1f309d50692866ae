// Layout items: rules that place a frame's children in a 3 x 3 grid of regions of its client
// area (columns centre, left, right; rows bottom, middle, top), either against the whole area
// or stacked on and aligned with an item placed before, and the size those regions need.
#include "Engine/Frame/FrLayoutItem.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace IFrame {
namespace {

// Places a frame's children by its rules, or works out the size they need. LayoutItemsRun builds
// one LayoutContext for each run and calls Place on the items in the order they were added, so an
// item can refer only to those before it. Place gets the size from Size and the corner from
// Position, grows one of nine regions and records the result. A measuring run moves no child:
// MeasuredSize adds up the regions, and AdjustMeasured then raises the sum. An arranging run moves
// and sizes the children instead.
constexpr uint32_t STACK_ABOVE = 0x1;
constexpr uint32_t STACK_RIGHT = 0x2;
constexpr uint32_t STACK_LEFT = 0x4;
constexpr uint32_t STACK_BELOW = 0x8;
constexpr uint32_t EXTEND_REFERENCE = 0x10;
constexpr uint32_t SPACED = 0x20;
constexpr uint32_t ALIGN_BOTTOM = 0x40;
constexpr uint32_t ALIGN_CENTER = 0x80;
constexpr uint32_t ALIGN_LEFT = 0x100;
constexpr uint32_t ALIGN_RIGHT = 0x200;
constexpr uint32_t ALIGN_TOP = 0x400;
// The item is placed against the whole client area and picks its region by its own alignment
// flags.
constexpr uint32_t AREA = 0x800;
constexpr uint32_t FULL_WIDTH = 0x10000;
constexpr uint32_t FULL_HEIGHT = 0x20000;
constexpr uint32_t MEASURE_NO_HEIGHT = 0x40000;
constexpr uint32_t MEASURE_NO_WIDTH = 0x80000;
// This flag and the next two tie the item to the reference's extent across the stacking: its
// height when stacked left or right, its width when stacked above or below.
constexpr uint32_t REFERENCE_SIZE = 0x100000;
constexpr uint32_t REFERENCE_MOST = 0x200000;
constexpr uint32_t REFERENCE_LEAST = 0x400000;
// The limit is the first pair, or the second pair when FIRST_MINIMUM already uses the first.
constexpr uint32_t LIMITED = 0x800000;
constexpr uint32_t FIRST_MINIMUM = 0x1000000;
constexpr uint32_t FIRST_OFFSET = 0x2000000;
constexpr uint32_t HIDDEN_NONE = 0x4000000;
constexpr uint32_t STACK_ACROSS = STACK_RIGHT | STACK_LEFT;
constexpr uint32_t STACK_UPDOWN = STACK_ABOVE | STACK_BELOW;
constexpr uint32_t REFERENCE_LAST = 0xFFFFFFFFu;
constexpr uint32_t CENTER = 0;  // the centre column and the middle row are index 0 and 1

// Left wins if both sides are flagged. Column 0 is the centre, whereas row 0 is the bottom, so the
// two indices cannot be treated alike.
uint32_t ColumnOf(uint32_t flags) {
    return (flags & ALIGN_LEFT) ? 1 : (flags & ALIGN_RIGHT) ? 2 : 0;
}

uint32_t RowOf(uint32_t flags) {
    return (flags & ALIGN_BOTTOM) ? 0 : (flags & ALIGN_TOP) ? 2 : 1;
}

} // namespace

// Kept even for a child that was not found or takes no space, so later items can still refer to
// its id.
struct LayoutPlaced {
    uint32_t childId;
    FrRect   rect;
    uint32_t region;  // 3 x row + column
};

struct LayoutContext {
    float               width, height;
    float               spacing;  // the line height of text style 0
    bool                measuring;
    FrRect              regions[9];
    std::vector<LayoutPlaced> placed;

    LayoutContext(Vec2 client, bool measure) : width(client.x), height(client.y), spacing(FrGetStyleHeight(0)),
                                         measuring(measure) {
        // Each region starts as a point at its own anchor: the edge, or the middle of the client.
        // Growing from there counts the gap to the edge as well: in a width of 200, a child at 150
        // to 190 makes a right-hand region of 150 to 200.
        for (uint32_t i = 0; i < 9; ++i) {
            const uint32_t column = i % 3, row = i / 3;
            const float x = column == 0 ? width / 2 : column == 1 ? 0 : width;
            const float y = row == 0 ? 0 : row == 1 ? height / 2 : height;
            regions[i] = {x, y, x, y};
        }
    }

    // Twice the larger distance from the centre for the centre column (middle row).
    float RegionWidth(uint32_t region) const {
        const FrRect & r = regions[region];
        // The centre has to stay centred, so its farther side counts twice: in a width of 200, a
        // region from 80 to 150 needs 2 x max(20, 50) = 100.
        if (region % 3 == CENTER)
            return 2 * std::max(std::fabs(r.x0 - width / 2), std::fabs(r.x1 - width / 2));
        return r.x1 - r.x0;
    }

    float RegionHeight(uint32_t region) const {
        const FrRect & r = regions[region];
        if (region / 3 == 1)
            return 2 * std::max(std::fabs(r.y0 - height / 2), std::fabs(r.y1 - height / 2));
        return r.y1 - r.y0;
    }

    bool RegionEmpty(uint32_t region) const { return RectIsEmpty(regions[region]); }

    // The placed item with the key, searched from the last; -1 the last one. Null when none.
    const LayoutPlaced * Find(uint32_t key) const {
        // The pointer leads into `placed` and does not survive the next push_back.
        if (key == REFERENCE_LAST)
            return placed.empty() ? nullptr : &placed.back();
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            if (it->childId == key)
                return &*it;
        }
        return nullptr;
    }

    // The extent of a column (or a row) over its three regions; an outer side reaches the
    // client's edge. Columns are numbered centre, left, right; rows bottom, middle, top.
    float Extent(bool column, uint32_t index, bool high) const {
        const float size = column ? width : height;
        // The low side is the client's edge for the left column, index 1, and for the bottom row,
        // index 0; index 2 is the high side for both.
        if (!high && index == (column ? 1u : 0u))
            return 0;
        if (high && index == 2)
            return size;
        // Starts at the opposite edge, so the first region compared always replaces or equals it
        // within the client.
        float extent = high ? 0 : size;
        for (uint32_t k = 0; k < 3; ++k) {
            const FrRect & r = regions[column ? 3 * k + index : 3 * index + k];
            extent = high ? std::max(extent, column ? r.x1 : r.y1) : std::min(extent, column ? r.x0 : r.y0);
        }
        return extent;
    }
};

// One rule of a frame; the pairs are set after creation.
class CLayoutItem {
public:
    CLayoutItem(uint32_t childId, uint32_t flags, uint32_t reference)
        : m_childId(childId), m_flags(flags), m_reference(reference) {}
    // LayoutItemsDestroy deletes the items through pointers to this class.
    virtual ~CLayoutItem() = default;
    CLayoutItem(const CLayoutItem &) = delete;
    CLayoutItem & operator=(const CLayoutItem &) = delete;

    // Raises the measured size for an area item stacked on another; `index` its own placed entry.
    virtual void AdjustMeasured(const LayoutContext & ctx, size_t index, Vec2 * size) const;
    // Places the child in the context; false when the item placed nothing (a skipped popup).
    virtual bool Place(LayoutContext * ctx, CFrame * frame) const;
    virtual bool HasChildId(uint32_t childId) const { return m_childId == childId; }

    // The first pair is a fixed size unless a flag makes it a limit, a minimum or an offset. The
    // second is read only when LIMITED and FIRST_MINIMUM are both set.
    void SetPairs(Vec2 first, const int32_t second[2]) {
        m_first = first;
        m_second[0] = second[0];
        m_second[1] = second[1];
    }

private:
    Vec2 Size(const LayoutContext & ctx, CFrame * frame, CFrame * child, const FrRect & r, Vec2 offset, float s) const;
    Vec2 Position(const LayoutContext & ctx, Vec2 size, const FrRect & r, uint32_t region, Vec2 offset, float s) const;

    uint32_t m_childId;
    uint32_t m_flags;
    uint32_t m_reference;
    Vec2     m_first{0, 0};
    int32_t  m_second[2] = {0, 0};
};

namespace {

bool IsFloating(const CFrame * child) {
    return child->style & (FR_STYLE_POPUP | FR_STYLE_OVERLAY);
}

} // namespace

Vec2 CLayoutItem::Size(const LayoutContext & ctx, CFrame * frame, CFrame * child, const FrRect & r, Vec2 o,
                       float s) const {
    const uint32_t f = m_flags;
    const float W = ctx.width, H = ctx.height;
    Vec2 size{0, 0};
    // A component left at 0 is undecided and gets measured further down unless a later rule fills
    // it.
    if (!(f & (LIMITED | FIRST_MINIMUM | FIRST_OFFSET)))
        size = m_first;
    Vec2 avail{1, 1};
    if (!IsFloating(child)) {
        const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
        // The room left on the side the item may grow to. In a width of 200 with a reference from
        // 20 to 80 and spacing 10, stacking to the right leaves 200 - 80 - 10 = 110. Centring on
        // the reference leaves 2 x min(50, 150) = 100, the widest box around 50 that stays inside.
        avail.x = (f & AREA) ? W
                  : (f & STACK_RIGHT) ? W - r.x1 - o.x - s
                  : (f & STACK_LEFT) ? o.x + r.x0 - s
                  : (f & ALIGN_LEFT) ? W - r.x0 - o.x
                  : (f & ALIGN_CENTER) ? 2 * std::min(o.x + cx, W - cx - o.x)
                  : (f & ALIGN_RIGHT) ? o.x + r.x1
                  : W;
        avail.y = (f & AREA) ? H
                  : (f & STACK_ABOVE) ? H - r.y1 - o.y - s
                  : (f & STACK_BELOW) ? o.y + r.y0 - s
                  : (f & ALIGN_BOTTOM) ? H - r.y0 - o.y
                  : (f & ALIGN_CENTER) ? 2 * std::min(o.y + cy, H - cy - o.y)
                  : (f & ALIGN_TOP) ? o.y + r.y1
                  : H;
    }
    avail.x = std::min(avail.x, W);
    avail.y = std::min(avail.y, H);
    // Filling waits for the arranging run. While measuring, it would claim all the space on offer
    // and hide what the child needs.
    if (!ctx.measuring) {
        if (f & FULL_WIDTH)
            size.x = avail.x;
        if (f & FULL_HEIGHT)
            size.y = avail.y;
    }
    const float refWidth = r.x1 - r.x0, refHeight = r.y1 - r.y0;
    // The first pair as a minimum and the reference's extent across the stacking as a least size.
    const auto raise = [&](Vec2 & v) {
        if (f & FIRST_MINIMUM) {
            v.x = std::max(v.x, m_first.x);
            v.y = std::max(v.y, m_first.y);
        }
        if ((f & REFERENCE_LEAST) && (f & STACK_ACROSS))
            v.y = std::max(v.y, refHeight);
        else if ((f & REFERENCE_LEAST) && (f & STACK_UPDOWN))
            v.x = std::max(v.x, refWidth);
    };
    if (f & LIMITED) {
        const Vec2 limit = (f & FIRST_MINIMUM) ? Vec2{float(m_second[0]), float(m_second[1])} : m_first;
        // A zero component means no limit on that axis.
        if (limit.x != 0)
            avail.x = std::min(avail.x, limit.x);
        if (limit.y != 0)
            avail.y = std::min(avail.y, limit.y);
    }
    if ((f & REFERENCE_MOST) && (f & STACK_ACROSS))
        avail.y = std::min(avail.y, refHeight);
    else if ((f & REFERENCE_MOST) && (f & STACK_UPDOWN))
        avail.x = std::min(avail.x, refWidth);
    // Raised after the limits are applied, so a minimum wins over a smaller maximum.
    raise(avail);
    if ((f & REFERENCE_SIZE) && (f & STACK_ACROSS))
        size.y = refHeight;
    else if ((f & REFERENCE_SIZE) && (f & STACK_UPDOWN))
        size.x = refWidth;

    if (size.x == 0 || size.y == 0) {
        const FrameId frameId = frame->msg.id, childId = child->msg.id;
        // A known component replaces the available one, which lets a height be found for a fixed
        // width. Measure treats zero or less as unbounded.
        const Vec2 measured = Measure(child, {size.x ? size.x : avail.x, size.y ? size.y : avail.y});
        // A handler of the measure may destroy the child, or the frame and this item with it.
        if (!FrMsgIsAlive(frameId, frame))
            return {0, 0};
        if (size.x == 0)
            size.x = measured.x;
        if (size.y == 0)
            size.y = measured.y;
        // The child's content changes lay this frame out again.
        if (FrMsgIsAlive(childId, child))
            child->style |= FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;
    }
    // The measured answer may lie below the minimum, so the same raise applies to the final size.
    raise(size);
    // The child still takes part in the measuring run, but this axis adds nothing from its size.
    if (ctx.measuring && (f & MEASURE_NO_WIDTH))
        size.x = 0;
    if (ctx.measuring && (f & MEASURE_NO_HEIGHT))
        size.y = 0;
    return {std::max(size.x, 0.0f), std::max(size.y, 0.0f)};
}

// Returns the lower left corner, with y growing upwards. On each axis stacking goes before
// alignment, and alignment before the region's own side. STACK_RIGHT with ALIGN_CENTER therefore
// puts the child beside the reference and centres it vertically. For a reference starting at 100,
// a width of 30 and spacing 10, STACK_LEFT gives 100 - 30 - 10 = 60.
Vec2 CLayoutItem::Position(const LayoutContext & ctx, Vec2 size, const FrRect & r, uint32_t region, Vec2 o, float s) const {
    const uint32_t f = m_flags;
    const float W = ctx.width, H = ctx.height, w = size.x, h = size.y;
    const uint32_t column = region % 3, row = region / 3;
    const float byColumn = column == 1 ? 0 : column == 2 ? W - w : (W - w) / 2;
    const float byRow = row == 0 ? 0 : row == 2 ? H - h : (H - h) / 2;
    Vec2 at;
    if (f & AREA) {
        at.x = (f & ALIGN_LEFT) ? 0 : (f & ALIGN_RIGHT) ? W - w : (W - w) / 2;
        at.y = (f & ALIGN_BOTTOM) ? 0 : (f & ALIGN_TOP) ? H - h : (H - h) / 2;
    } else {
        at.x = (f & STACK_RIGHT) ? r.x1 + s
               : (f & STACK_LEFT) ? r.x0 - w - s
               : (f & ALIGN_LEFT) ? r.x0
               : (f & ALIGN_CENTER) ? (r.x0 + r.x1) / 2 - w / 2
               : (f & ALIGN_RIGHT) ? r.x1 - w
               : byColumn;
        at.y = (f & STACK_ABOVE) ? r.y1 + s
               : (f & STACK_BELOW) ? r.y0 - h - s
               : (f & ALIGN_BOTTOM) ? r.y0
               : (f & ALIGN_CENTER) ? (r.y0 + r.y1) / 2 - h / 2
               : (f & ALIGN_TOP) ? r.y1 - h
               : byRow;
    }
    return {at.x + o.x, at.y + o.y};
}

bool CLayoutItem::Place(LayoutContext * ctx, CFrame * frame) const {
    const uint32_t f = m_flags;
    CFrame * child = RelationFindById(frame, m_childId);
    // Popups and overlays take no room in the frame, so they must not raise its measured size.
    if (ctx->measuring && child && IsFloating(child))
        return false;
    const float s = (f & SPACED) ? ctx->spacing : 0;
    const Vec2 offset = (f & FIRST_OFFSET) ? m_first : Vec2{0, 0};

    const LayoutPlaced * reference = ctx->Find(m_reference);
    // Without a reference, an item that is not an area item works from the client's lower left
    // corner and region 0, the centre of the bottom row.
    FrRect r{0, 0, 0, 0};
    uint32_t region = 0;
    if (reference) {
        // Copied, because the push_back below may move the entries.
        r = reference->rect;
        region = reference->region;
        // Moves the edge that faces the new child out to the extent of the reference's whole
        // column or row, so the child clears everything there and not just the reference.
        if (f & EXTEND_REFERENCE) {
            if (f & STACK_RIGHT)
                r.x1 = ctx->Extent(true, region % 3, true);
            else if (f & STACK_LEFT)
                r.x0 = ctx->Extent(true, region % 3, false);
            else if (f & STACK_ABOVE)
                r.y1 = ctx->Extent(false, region / 3, true);
            else if (f & STACK_BELOW)
                r.y0 = ctx->Extent(false, region / 3, false);
        }
    }
    // An area item grows its own region; otherwise the child joins the region of its reference.
    if (f & AREA)
        region = 3 * RowOf(f) + ColumnOf(f);

    Vec2 size{0, 0};
    // A missing child, or a hidden one with HIDDEN_NONE, keeps size 0 but is still recorded below.
    if (child && (!(f & HIDDEN_NONE) || VisibleInTree(child))) {
        const FrameId frameId = frame->msg.id, childId = child->msg.id;
        size = Size(*ctx, frame, child, r, offset, s);
        // The frame's destruction took this item too: nothing of it may be read.
        if (!FrMsgIsAlive(frameId, frame))
            return false;
        if (!FrMsgIsAlive(childId, child))
            child = nullptr;
    }
    Vec2 at = Position(*ctx, size, r, region, offset, s);
    if (child && !(child->style & FR_STYLE_POPUP)) {
        // The outer max decides when the child is larger than the client: with a width of 100 and
        // a size of 120, the upper bound is -20 and the child starts at 0.
        at.x = std::max(0.0f, std::min(at.x, ctx->width - size.x));
        at.y = std::max(0.0f, std::min(at.y, ctx->height - size.y));
    }
    const FrRect placed{at.x, at.y, at.x + size.x, at.y + size.y};
    FrRect & grown = ctx->regions[region];
    grown = {std::min(grown.x0, placed.x0), std::min(grown.y0, placed.y0), std::max(grown.x1, placed.x1),
             std::max(grown.y1, placed.y1)};
    ctx->placed.push_back({m_childId, placed, region});
    if (!ctx->measuring && child) {
        // Moving and sizing may run handlers that destroy the child, or the frame and this item.
        // The id, position and size are therefore locals, and no member is read after this point.
        const FrameId childId = child->msg.id;
        FrMoveTo(childId, at);
        if (FrMsgIsAlive(childId, child))
            FrSetSize(childId, size);
    }
    return true;
}

void CLayoutItem::AdjustMeasured(const LayoutContext & ctx, size_t index, Vec2 * size) const {
    const uint32_t f = m_flags;
    // Area items are positioned without regard to their stacking flags, so only here does stacking
    // affect the size. Regions in different rows or columns, which MeasuredSize never adds
    // together, still get room side by side.
    if (!(f & AREA) || !(f & (STACK_ACROSS | STACK_UPDOWN)))
        return;
    ASSERT(index < ctx.placed.size());
    const LayoutPlaced * reference = nullptr;
    // By now Find would return the last entry of the whole run, so the last item as seen by this
    // one is the entry just before its own.
    if (m_reference != REFERENCE_LAST)
        reference = ctx.Find(m_reference);
    else if (index > 0)
        reference = &ctx.placed[index - 1];
    if (!reference)
        return;
    const uint32_t own = ctx.placed[index].region, other = reference->region;
    const float s0 = ctx.spacing;
    if (f & STACK_ACROSS) {
        const float a = ctx.RegionWidth(own), b = ctx.RegionWidth(other);
        // A region of 60 beside one of 40 with spacing 10 needs 110 if neither is in the centre.
        // If the 60 is the centre, the other side is reserved twice to keep it centred: 60 + 2 x
        // (40 + 10) = 160.
        const float need = own % 3 == CENTER ? a + 2 * (b + s0) : other % 3 == CENTER ? b + 2 * (a + s0) : a + b + s0;
        size->x = std::max(size->x, need);
    }
    if (f & STACK_UPDOWN) {
        const float a = ctx.RegionHeight(own), b = ctx.RegionHeight(other);
        const float need = own / 3 == 1 ? a + 2 * (b + s0) : other / 3 == 1 ? b + 2 * (a + s0) : a + b + s0;
        size->y = std::max(size->y, need);
    }
}

namespace {

// Regions side by side: a non-empty centre takes twice the wider side; the spacing between
// the non-empty ones. `at(i)` is region i of the line (centre, low side, high side).
template <class Extent, class Empty>
float LineSum(Extent extent, Empty empty, float spacing) {
    const float centre = extent(0), low = extent(1), high = extent(2);
    const uint32_t filled = uint32_t(!empty(0)) + uint32_t(!empty(1)) + uint32_t(!empty(2));
    if (!filled)
        return 0;
    // With a centre of 100, sides of 30 and 50 and spacing 10, the line takes 100 + 2 x 50 + 2 x
    // 10 = 220. Without the centre it takes 30 + 50 + 10 = 90.
    const float sum = !empty(0) ? centre + 2 * std::max(low, high) : low + high;
    return sum + float(filled - 1) * spacing;
}

// The width comes from the widest row, the height from the tallest column.
Vec2 MeasuredSize(const LayoutContext & ctx) {
    Vec2 size{0, 0};
    for (uint32_t row = 0; row < 3; ++row) {
        size.x = std::max(size.x, LineSum([&](uint32_t c) { return ctx.RegionWidth(3 * row + c); },
                                          [&](uint32_t c) { return ctx.RegionEmpty(3 * row + c); }, ctx.spacing));
    }
    // Columns: the middle row in the role of the centre, then bottom and top.
    constexpr uint32_t rows[3] = {1, 0, 2};
    for (uint32_t column = 0; column < 3; ++column) {
        size.y = std::max(size.y, LineSum([&](uint32_t i) { return ctx.RegionHeight(3 * rows[i] + column); },
                                          [&](uint32_t i) { return ctx.RegionEmpty(3 * rows[i] + column); },
                                          ctx.spacing));
    }
    return size;
}

} // namespace

// Returns 0 by 0 when arranging, without items, and when a handler destroyed the frame; the result
// matters only to a measuring run.
Vec2 LayoutItemsRun(CFrame * frame, Vec2 client, bool measuring) {
    if (frame->layoutItems.Empty())
        return {0, 0};
    const FrameId id = frame->msg.id;
    LayoutContext ctx(client, measuring);
    std::vector<size_t> entries;  // each item's placed entry, or none
    constexpr size_t NONE = size_t(-1);
    for (size_t i = 0; i < frame->layoutItems.Count(); ++i) {
        const bool placed = frame->layoutItems[i]->Place(&ctx, frame);
        if (!FrMsgIsAlive(id, frame))
            return {0, 0};
        // Place appends exactly one entry when it returns true, so the last index belongs to this
        // item. Skipped items get NONE, which keeps `entries` in step with the item list.
        entries.push_back(placed ? ctx.placed.size() - 1 : NONE);
    }
    if (!measuring)
        return {0, 0};
    // Needs all the items placed first, because the adjustments read the final regions. No
    // messages go out from here on, so the item list stays as it was.
    Vec2 size = MeasuredSize(ctx);
    for (size_t i = 0; i < frame->layoutItems.Count(); ++i) {
        if (entries[i] != NONE)
            frame->layoutItems[i]->AdjustMeasured(ctx, entries[i], &size);
    }
    return size;
}

// The frame owns its items; they are deleted from the last to the first before the array is freed.
void LayoutItemsDestroy(CFrame * frame) {
    TArray<CLayoutItem *> & items = frame->layoutItems;
    while (!items.Empty())
        delete items.Pop();
    items.Free();
}

} // namespace IFrame

void FrLayoutAddItem(FrameId id, uint32_t childId, uint32_t flags, uint32_t reference) {
    IFrame::CFrame * frame = FrMsgGetFrame(id);
    // The first item has none before it to refer to, so it is always placed against the client
    // area.
    if (frame->layoutItems.Empty())
        flags |= IFrame::AREA;
    // Added before the size change is announced, so a measure started by it already counts the new
    // item. The announcement may destroy the frame, hence the check before it is queued.
    frame->layoutItems.Push(new IFrame::CLayoutItem(childId, flags, reference));
    FrContentSizeChanged(id);
    if (FrMsgIsAlive(id, frame))
        IFrame::MarkDirty(frame);
}

// Searched from the end, so with several items for one child the latest gets the pairs. An item
// must exist already; a child without one is fatal.
void FrLayoutSetItemPairs(FrameId id, uint32_t childId, Vec2 first, const int32_t second[2]) {
    ASSERT(second);
    IFrame::CFrame * frame = FrMsgGetFrame(id);
    for (size_t i = frame->layoutItems.Count(); i-- > 0;) {
        if (frame->layoutItems[i]->HasChildId(childId)) {
            frame->layoutItems[i]->SetPairs(first, second);
            IFrame::MarkDirty(frame);
            return;
        }
    }
    FATAL("no layout item for the child");
}
