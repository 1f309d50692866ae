// The layout passes: measuring the tree, and placing the children in a rectangle.
#include "Engine/Controls/CtlLayout.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>

namespace Ui {
namespace {

// Measures and arranges the tree by recursive walks over the prefix-ordered list, sharing one
// index by reference so that a call leaves it just past its own subtree. Measuring adds up sizes
// from the leaves. Arranging hands a rectangle from member to member, and those that flow cut
// their share off it. ArrangeGroup runs the measuring walk first, on a copy of the index, to learn
// how much room its group takes. Both passes need SetFrame beforehand and a single closed root
// group.
constexpr uint32_t HORIZONTAL_CHOICE = LAYOUT_CENTRE | LAYOUT_X0 | LAYOUT_X1 | LAYOUT_FILL_WIDTH;
constexpr uint32_t VERTICAL_CHOICE = LAYOUT_CENTRE | LAYOUT_Y0 | LAYOUT_Y1 | LAYOUT_FILL_HEIGHT;
constexpr uint32_t FLOW = LAYOUT_FLOW_X | LAYOUT_FLOW_Y;

enum { MARGIN_X0, MARGIN_Y0, MARGIN_X1, MARGIN_Y1 };

// The centre bit serves both axes, so it means centred here only when no x choice is present:
// LAYOUT_X0 with LAYOUT_CENTRE is docked on x and centred on y.
bool CentredX(uint32_t flags) {
    return (flags & LAYOUT_CENTRE) && !(flags & (LAYOUT_X0 | LAYOUT_X1 | LAYOUT_FILL_WIDTH));
}

bool CentredY(uint32_t flags) {
    return (flags & LAYOUT_CENTRE) && !(flags & (LAYOUT_Y0 | LAYOUT_Y1 | LAYOUT_FILL_HEIGHT));
}

// The direction is expressed as a flow bit so that it can be masked directly against a node's
// flags.
uint32_t GroupDirection(CLayout::Kind kind) {
    return kind == CLayout::KIND_ROW ? LAYOUT_FLOW_X : LAYOUT_FLOW_Y;
}

void Cut(uint32_t side, FrRect & rect, float amount) {
    if (amount != 0)
        FrInsetRect(side, &rect, amount);
}

// The framework's placement limits of one axis: fixed, at most and at least are the fixed flag
// shifted by 0, 1 and 2.
constexpr uint32_t LIMIT_WIDTH_FIXED = 0x1, LIMIT_HEIGHT_FIXED = 0x8;

// Fixed unless the node fills the axis, else at least the limit, else at most the limit less the
// margins; a limit of 0 (or none) adds no constraint.
void AxisLimit(FrPlaceLimits & limits, const CLayout::SizeNode & node, bool fill, float limit, float margins,
               uint32_t fixedFlag, float & field) {
    uint32_t flag = fixedFlag;
    // A filled axis is not fixed even when the node is; it falls through to the at-most limit,
    // since the fixed and minimum modes are not set together.
    if (!(node.mode & CLayout::SizeNode::MODE_FIXED) || fill) {
        if (node.mode & CLayout::SizeNode::MODE_MIN) {
            flag = fixedFlag << 2;
        } else {
            flag = fixedFlag << 1;
            // The node's maximum includes its margins, the child's does not: a maximum of 100 with
            // margins 5 and 5 limits the child to 90.
            limit = std::max(limit - margins, 0.0f);
        }
    }
    // Infinity is the width and height of a node whose SetSize was not called, so such a child is
    // placed without a limit.
    if (limit == 0 || !std::isfinite(limit))
        return;
    limits.flags |= flag;
    field = limit;
}

} // namespace

// An inactive child is neither measured nor placed and its margins are not applied. Groups and
// spaces are always active, so a group keeps its margins even when its children are hidden.
bool CLayout::Active(const SizeNode & node) const {
    if (node.kind != KIND_CHILD || (node.mode & SizeNode::MODE_KEEP_HIDDEN))
        return true;
    const FrameId child = FrGetChild(m_frame, node.childId);
    return child && FrIsVisible(child);
}

// Called before an entry is read, so a group without its closing null stops here instead of
// reading past the list.
void CLayout::CheckClosed(size_t at) const {
    ASSERTMSG(at < m_nodes.size(), "Layout group is not closed");
}

Vec2 CLayout::Measure(Vec2 available) {
    if (m_nodes.empty())
        return {0, 0};
    ASSERTMSG(m_frame, "Layout has no frame");
    if (available.x == 0)
        available.x = LAYOUT_UNBOUNDED;
    if (available.y == 0)
        available.y = LAYOUT_UNBOUNDED;
    size_t at = 0;
    const Vec2 size = MeasureNode(at, available, LAYOUT_FLOW_Y);
    // The walk has to end exactly at the list's end: entries left over mean a second root, and a
    // last entry that is not null means the root was not a group.
    ASSERTMSG(at == m_nodes.size() && !m_nodes.back(), "Layout is not one closed group");
    return size;
}

// Returns the outer size, margins included, and moves the index past the node and its members. The
// direction is the parent's flow bit.
Vec2 CLayout::MeasureNode(size_t & at, Vec2 offered, uint32_t direction) {
    CheckClosed(at);
    const SizeNode & node = *m_nodes[at++];
    const float marginsX = node.margins[MARGIN_X0] + node.margins[MARGIN_X1];
    const float marginsY = node.margins[MARGIN_Y0] + node.margins[MARGIN_Y1];
    Vec2 available = offered;
    if (node.mode & SizeNode::MODE_MAX) {
        available.x = std::min(available.x, node.width);
        available.y = std::min(available.y, node.height);
    }
    bool known = false;
    if (node.mode & SizeNode::MODE_FIXED) {
        // With both axes fixed the child need not be asked. With one fixed, that value replaces
        // the offer, so the child can answer the other axis for it.
        if (node.width != 0 && node.height != 0)
            known = true;
        else if (node.width != 0)
            available.x = node.width;
        else if (node.height != 0)
            available.y = node.height;
    }
    available.x = std::max(available.x - marginsX, 0.0f);
    available.y = std::max(available.y - marginsY, 0.0f);

    Vec2 content{0, 0};
    const bool active = Active(node);
    switch (node.kind) {
    case KIND_CHILD:
        if (active && !known)
            content = FrMeasure(FrGetChild(m_frame, node.childId), available);
        break;
    case KIND_SPACE: {
        ASSERTMSG(!(node.mode & SizeNode::MODE_FIXED), "Layout space has a fixed size");
        // A space counts only along its parent's direction. Removing the other flow bit makes
        // AdjustSpaceFlags drop that axis: a space of 10 with start on both axes gives 10 by 0 in
        // a row and 0 by 10 in a column.
        const uint32_t other = direction == LAYOUT_FLOW_X ? LAYOUT_FLOW_Y : LAYOUT_FLOW_X;
        const uint32_t flags = AdjustSpaceFlags(node.flags & ~other);
        if (flags & (LAYOUT_X0 | LAYOUT_X1))
            content.x = node.space;
        else if (flags & (LAYOUT_Y0 | LAYOUT_Y1))
            content.y = node.space;
        break;
    }
    case KIND_COLUMN:
    case KIND_ROW: {
        const bool row = node.kind == KIND_ROW;
        const uint32_t own = GroupDirection(node.kind);
        Vec2 remaining = available;
        for (CheckClosed(at); m_nodes[at]; CheckClosed(at)) {
            // Read before the recursive call, which moves the index past this member.
            const uint32_t memberFlags = m_nodes[at]->flags;
            ASSERTMSG(memberFlags & (row ? HORIZONTAL_CHOICE : VERTICAL_CHOICE),
                      "Layout member lacks its group's axis choice");
            Vec2 size = MeasureNode(at, remaining, own);
            // Clamping keeps the remainder from going negative. In a row 100 wide, members wanting
            // 30 and 80 count as 30 and 70.
            size.x = std::min(size.x, remaining.x);
            size.y = std::min(size.y, remaining.y);
            if (row) {
                // A member that does not flow takes no length from the row, so later members are
                // offered the same width, but its height still counts.
                if (memberFlags & LAYOUT_FLOW_X) {
                    content.x += size.x;
                    remaining.x -= size.x;
                }
                content.y = std::max(content.y, size.y);
            } else {
                content.x = std::max(content.x, size.x);
                if (memberFlags & LAYOUT_FLOW_Y) {
                    content.y += size.y;
                    remaining.y -= size.y;
                }
            }
        }
        // Steps over the null that closes the group.
        ++at;
        break;
    }
    }

    Vec2 size = content;
    // An inactive child skips this step, so neither its fixed or minimum size nor its margins are
    // added.
    if (active) {
        if (node.mode & SizeNode::MODE_FIXED) {
            if (node.width != 0)
                size.x = node.width;
            if (node.height != 0)
                size.y = node.height;
        } else if (node.mode & SizeNode::MODE_MIN) {
            size.x = std::max(size.x, node.width);
            size.y = std::max(size.y, node.height);
        }
        size.x += marginsX;
        size.y += marginsY;
    }
    // Squeezed to nothing on an axis: the node takes what it was offered there.
    if (available.x == 0)
        size.x = offered.x;
    if (available.y == 0)
        size.y = offered.y;
    return size;
}

void CLayout::Arrange(FrRect rect) {
    if (m_nodes.empty())
        return;
    ASSERTMSG(m_frame, "Layout has no frame");
    size_t at = 0;
    ArrangeNode(at, rect, LAYOUT_FLOW_Y);
    ASSERTMSG(at == m_nodes.size() && !m_nodes.back(), "Layout is not one closed group");
}

// The rectangle is both input and output: it comes in as the space left for this node and goes out
// as the space left for the members after it.
void CLayout::ArrangeNode(size_t & at, FrRect & rect, uint32_t direction) {
    CheckClosed(at);
    const SizeNode & node = *m_nodes[at++];
    // Keeps the flow bit of the parent's direction and drops the other, so a node built with both
    // cuts along its group's axis alone.
    uint32_t flags = (node.flags & ~FLOW) | (node.flags & direction);
    if ((flags & ~FLOW) == LAYOUT_CENTRE)
        flags &= ~FLOW;
    Vec2 available{rect.x1 - rect.x0, rect.y1 - rect.y0};
    if (node.mode & SizeNode::MODE_MAX) {
        available.x = std::min(available.x, node.width);
        available.y = std::min(available.y, node.height);
    }
    // Kept from before the margins are cut, to restore the axis on which the node does not flow.
    const FrRect passed = rect;
    const bool active = Active(node);
    const float * margins = node.margins;
    if (active) {
        // A centred or filled axis loses both margins before placement. A docked one loses only
        // the margin at its own edge; the far margin follows after placement, when the node's
        // extent has been cut.
        const bool bothX = CentredX(flags) || (flags & LAYOUT_FILL_WIDTH);
        const bool bothY = CentredY(flags) || (flags & LAYOUT_FILL_HEIGHT);
        if ((flags & LAYOUT_X0) || bothX)
            Cut(LAYOUT_X0, rect, margins[MARGIN_X0]);
        if ((flags & LAYOUT_X1) || bothX)
            Cut(LAYOUT_X1, rect, margins[MARGIN_X1]);
        if ((flags & LAYOUT_Y0) || bothY)
            Cut(LAYOUT_Y0, rect, margins[MARGIN_Y0]);
        if ((flags & LAYOUT_Y1) || bothY)
            Cut(LAYOUT_Y1, rect, margins[MARGIN_Y1]);
    }

    switch (node.kind) {
    case KIND_CHILD:
        if (active)
            PlaceChild(node, flags, rect);
        break;
    case KIND_SPACE: {
        const uint32_t side = AdjustSpaceFlags(flags) & (LAYOUT_X0 | LAYOUT_X1 | LAYOUT_Y0 | LAYOUT_Y1);
        if (side)
            Cut(side, rect, node.space);
        break;
    }
    case KIND_COLUMN:
    case KIND_ROW:
        ArrangeGroup(at, node, flags, available, rect, direction);
        break;
    }

    if (active) {
        // An x0-docked group 50 wide with margins 4 and 6 in a row spanning 0 to 200 leaves 4 to
        // 200, then 54 to 200, and after this cut 60 to 200.
        if (flags & LAYOUT_FLOW_X) {
            if (flags & LAYOUT_X0)
                Cut(LAYOUT_X0, rect, margins[MARGIN_X1]);
            else if (flags & LAYOUT_X1)
                Cut(LAYOUT_X1, rect, margins[MARGIN_X0]);
        } else if (margins[MARGIN_X0] != 0 || margins[MARGIN_X1] != 0) {
            // Across the flow the margins belong to this node alone; without the restore they
            // would narrow the members after it.
            rect.x0 = passed.x0;
            rect.x1 = passed.x1;
        }
        if (flags & LAYOUT_FLOW_Y) {
            if (flags & LAYOUT_Y0)
                Cut(LAYOUT_Y0, rect, margins[MARGIN_Y1]);
            else if (flags & LAYOUT_Y1)
                Cut(LAYOUT_Y1, rect, margins[MARGIN_Y0]);
        } else if (margins[MARGIN_Y0] != 0 || margins[MARGIN_Y1] != 0) {
            rect.y0 = passed.y0;
            rect.y1 = passed.y1;
        }
    }
    ASSERTMSG(rect.x0 <= rect.x1 && rect.y0 <= rect.y1, "Layout rectangle is inverted");
}

void CLayout::PlaceChild(const SizeNode & node, uint32_t flags, FrRect & rect) {
    FrPlaceLimits limits{};
    AxisLimit(limits, node, flags & LAYOUT_FILL_WIDTH, node.width, node.margins[MARGIN_X0] + node.margins[MARGIN_X1],
              LIMIT_WIDTH_FIXED, limits.width);
    AxisLimit(limits, node, flags & LAYOUT_FILL_HEIGHT, node.height,
              node.margins[MARGIN_Y0] + node.margins[MARGIN_Y1], LIMIT_HEIGHT_FIXED, limits.height);
    FrPlaceInRect(FrGetChild(m_frame, node.childId), flags, &rect, &limits);
}

// Gives the members a rectangle of the group's own size, then cuts that size from the parent's
// rectangle if the group flows.
void CLayout::ArrangeGroup(size_t & at, const SizeNode & node, uint32_t flags, Vec2 available, FrRect & rect,
                           uint32_t direction) {
    // The index already stands past the group's own node, so one step back measures the whole
    // group on a copy while the real index stays at the first member. Nested groups are measured
    // again at each level, so the cost grows with depth.
    size_t self = at - 1;
    Vec2 content = MeasureNode(self, available, direction);
    // The measured size includes the margins, but the caller has handled those on the rectangle,
    // so they are taken off to leave the content alone.
    content.x = std::max(content.x - node.margins[MARGIN_X0] - node.margins[MARGIN_X1], 0.0f);
    content.y = std::max(content.y - node.margins[MARGIN_Y0] - node.margins[MARGIN_Y1], 0.0f);
    FrRect inner = rect;
    // A docked axis shrinks to the content but stays inside the rectangle; a filled axis keeps its
    // full extent. Centred content of 50 in 0 to 200 gets 75 to 125.
    if (flags & LAYOUT_X0)
        inner.x1 = std::min(rect.x0 + content.x, rect.x1);
    else if (flags & LAYOUT_X1)
        inner.x0 = std::max(rect.x1 - content.x, rect.x0);
    else if (CentredX(flags)) {
        inner.x0 = rect.x0 + (rect.x1 - rect.x0 - content.x) / 2;
        inner.x1 = inner.x0 + content.x;
    }
    if (flags & LAYOUT_Y0)
        inner.y1 = std::min(rect.y0 + content.y, rect.y1);
    else if (flags & LAYOUT_Y1)
        inner.y0 = std::max(rect.y1 - content.y, rect.y0);
    else if (CentredY(flags)) {
        inner.y0 = rect.y0 + (rect.y1 - rect.y0 - content.y) / 2;
        inner.y1 = inner.y0 + content.y;
    }

    const uint32_t own = GroupDirection(node.kind);
    // Members use up the inner rectangle, so what they cut does not reach the group's siblings.
    for (CheckClosed(at); m_nodes[at]; CheckClosed(at))
        ArrangeNode(at, inner, own);
    ++at;

    // The cut is the measured content, not what the members used. A centred or filled group has no
    // edge here and leaves the rectangle as it is.
    if ((flags & LAYOUT_FLOW_X) && (flags & (LAYOUT_X0 | LAYOUT_X1)))
        Cut(flags & (LAYOUT_X0 | LAYOUT_X1), rect, content.x);
    if ((flags & LAYOUT_FLOW_Y) && (flags & (LAYOUT_Y0 | LAYOUT_Y1)))
        Cut(flags & (LAYOUT_Y0 | LAYOUT_Y1), rect, content.y);
}

} // namespace Ui
