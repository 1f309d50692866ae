// Building the layout tree: nodes with their alignment flags, sizes and margins.
#include "Engine/Controls/CtlLayout.h"
#include "Base/rtl/EdError.h"

namespace Ui {
namespace {

// Builds the flat node list that the layout passes walk. Begin calls append a group, Add calls a
// leaf and End a null entry, so nesting is expressed by order alone. Alignment indexes become
// docking flags in AlignFlags, and Append checks and stores them. The returned node can then be
// refined with its setters; it is allocated on its own, so the reference survives growth of the
// list until Clear.
constexpr uint32_t HORIZONTAL_FLAGS[4] = {LAYOUT_X0, LAYOUT_CENTRE, LAYOUT_X1, LAYOUT_FILL_WIDTH};
constexpr uint32_t VERTICAL_FLAGS[4] = {LAYOUT_Y1, LAYOUT_CENTRE, LAYOUT_Y0, LAYOUT_FILL_HEIGHT};
constexpr size_t   NODE_STEP = 64;

uint32_t AlignFlags(uint32_t horizontal, uint32_t vertical, bool flow) {
    ASSERTMSG(horizontal < 4 && vertical < 4, "Layout alignment index out of range");
    uint32_t flags = HORIZONTAL_FLAGS[horizontal] | VERTICAL_FLAGS[vertical];
    // A centred axis keeps to no edge, so it has no side from which to cut the space it used and
    // gets no flow bit.
    if (flow && horizontal != LAYOUT_ALIGN_CENTRE)
        flags |= LAYOUT_FLOW_X;
    if (flow && vertical != LAYOUT_ALIGN_CENTRE)
        flags |= LAYOUT_FLOW_Y;
    return flags;
}

} // namespace

// The size mode replaces the earlier one, including the maximum a group starts with, while the
// keep-hidden bit survives, so the setters may be called in either order. SetSize({0, 30},
// LAYOUT_SIZE_MAX) stores 100000 by 30.
void CLayout::SizeNode::SetSize(Vec2 size, uint32_t sizeMode) {
    ASSERTMSG(sizeMode <= LAYOUT_SIZE_FIXED, "Layout size mode out of range");
    if (sizeMode == LAYOUT_SIZE_MAX) {
        width = size.x != 0 ? size.x : LAYOUT_UNBOUNDED;
        height = size.y != 0 ? size.y : LAYOUT_UNBOUNDED;
    } else {
        width = size.x;
        height = size.y;
    }
    // The shift turns modes 0, 1 and 2 into MODE_MAX, MODE_MIN and MODE_FIXED, so one of them is
    // set at a time.
    mode = uint8_t((mode & MODE_KEEP_HIDDEN) | (1u << sizeMode));
}

void CLayout::SizeNode::SetMargins(float x0, float y0, float x1, float y1) {
    margins[0] = x0;
    margins[1] = y0;
    margins[2] = x1;
    margins[3] = y1;
}

void CLayout::SizeNode::SetKeepWhenHidden(bool keep) {
    mode = uint8_t(keep ? mode | MODE_KEEP_HIDDEN : mode & ~MODE_KEEP_HIDDEN);
}

void CLayout::ValidateFlags(uint32_t flags) {
    // The centre bit is shared by both axes, so on its own it satisfies this check and the next.
    ASSERTMSG(flags & (LAYOUT_CENTRE | LAYOUT_X0 | LAYOUT_X1 | LAYOUT_FILL_WIDTH), "Layout flags lack a horizontal choice");
    ASSERTMSG(flags & (LAYOUT_CENTRE | LAYOUT_Y0 | LAYOUT_Y1 | LAYOUT_FILL_HEIGHT), "Layout flags lack a vertical choice");
    ASSERTMSG((flags & (LAYOUT_X0 | LAYOUT_X1)) != (LAYOUT_X0 | LAYOUT_X1), "Layout flags keep to both x edges");
    ASSERTMSG((flags & (LAYOUT_Y0 | LAYOUT_Y1)) != (LAYOUT_Y0 | LAYOUT_Y1), "Layout flags keep to both y edges");
    ASSERTMSG(!(flags & LAYOUT_FILL_WIDTH) || !(flags & (LAYOUT_X0 | LAYOUT_X1)), "Layout flags fill the width and keep to an x edge");
    ASSERTMSG(!(flags & LAYOUT_FILL_HEIGHT) || !(flags & (LAYOUT_Y0 | LAYOUT_Y1)), "Layout flags fill the height and keep to a y edge");
}

uint32_t CLayout::AdjustSpaceFlags(uint32_t flags) {
    // The shared centre bit is in both masks and goes when either flow bit is absent; what remains
    // is an edge on the flowing axis.
    if (!(flags & LAYOUT_FLOW_X))
        flags &= ~(LAYOUT_CENTRE | LAYOUT_X0 | LAYOUT_X1 | LAYOUT_FILL_WIDTH);
    if (!(flags & LAYOUT_FLOW_Y))
        flags &= ~(LAYOUT_Y0 | LAYOUT_CENTRE | LAYOUT_Y1 | LAYOUT_FILL_HEIGHT);
    return flags;
}

CLayout::SizeNode & CLayout::Append(Kind kind, uint32_t flags) {
    // The first group may come without alignment; every later node is checked.
    if (!m_nodes.empty() || kind == KIND_CHILD || kind == KIND_SPACE)
        ValidateFlags(flags);
    // Grows by a fixed step of 64 entries instead of leaving the growth to push_back.
    if (m_nodes.size() == m_nodes.capacity())
        m_nodes.reserve(m_nodes.capacity() + NODE_STEP);
    m_nodes.push_back(std::make_unique<SizeNode>());
    SizeNode & node = *m_nodes.back();
    node.kind = kind;
    node.flags = flags;
    return node;
}

CLayout::SizeNode & CLayout::BeginGroup(Kind kind, uint32_t horizontal, uint32_t vertical, bool flow) {
    SizeNode & node = Append(kind, AlignFlags(horizontal, vertical, flow));
    // A group starts with an unbounded maximum, so it is limited by what its parent offers until
    // SetSize says otherwise.
    node.width = node.height = LAYOUT_UNBOUNDED;
    node.mode = SizeNode::MODE_MAX;
    return node;
}

CLayout::SizeNode & CLayout::BeginColumn(uint32_t horizontal, uint32_t vertical, bool flow) {
    return BeginGroup(KIND_COLUMN, horizontal, vertical, flow);
}

CLayout::SizeNode & CLayout::BeginRow(uint32_t horizontal, uint32_t vertical, bool flow) {
    return BeginGroup(KIND_ROW, horizontal, vertical, flow);
}

CLayout::SizeNode & CLayout::AddChild(uint32_t childId, uint32_t horizontal, uint32_t vertical, bool flow) {
    ASSERTMSG(!m_nodes.empty(), "Layout child added before a group was begun");
    SizeNode & node = Append(KIND_CHILD, AlignFlags(horizontal, vertical, flow));
    node.childId = childId;
    return node;
}

CLayout::SizeNode & CLayout::AddSpace(float size, uint32_t horizontal, uint32_t vertical) {
    ASSERTMSG(horizontal != LAYOUT_ALIGN_FILL && vertical != LAYOUT_ALIGN_FILL, "Layout space cannot fill");
    uint32_t flags = AlignFlags(horizontal, vertical, false);
    // An edge on either axis gets its flow bit here, because the parent's direction is not looked
    // at yet; the passes later keep the bit that matches it. A space with start on x and centre on
    // y thus takes room in a row and none in a column.
    if (flags & (LAYOUT_X0 | LAYOUT_X1))
        flags |= LAYOUT_FLOW_X;
    if (flags & (LAYOUT_Y0 | LAYOUT_Y1))
        flags |= LAYOUT_FLOW_Y;
    SizeNode & node = Append(KIND_SPACE, flags);
    node.space = size;
    return node;
}

void CLayout::End() {
    ASSERTMSG(!m_nodes.empty(), "Layout group ended before one was begun");
    if (m_nodes.size() == m_nodes.capacity())
        m_nodes.reserve(m_nodes.capacity() + NODE_STEP);
    // The null closes the innermost open group. Balance is not checked here but by the passes,
    // when they walk the list.
    m_nodes.push_back(nullptr);
}

void CLayout::Clear() {
    m_nodes.clear();
}

} // namespace Ui
