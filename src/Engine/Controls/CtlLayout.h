// The layout helper of control classes: a tree of rows, columns, children and spaces that
// places a frame's children (by child id) and measures the size they need. Sizes are UI units;
// rectangles are in the frame's client space, y upwards.
#pragma once
#include "Engine/Frame/Frame.h"

#include <limits>
#include <memory>
#include <vector>

namespace Ui {

// Placement flags: the docking flags of FrPlaceInRect.
constexpr uint32_t LAYOUT_Y0 = FR_DOCK_BOTTOM;
constexpr uint32_t LAYOUT_CENTRE = FR_DOCK_CENTER;
constexpr uint32_t LAYOUT_X0 = FR_DOCK_LEFT;
constexpr uint32_t LAYOUT_X1 = FR_DOCK_RIGHT;
constexpr uint32_t LAYOUT_Y1 = FR_DOCK_TOP;
constexpr uint32_t LAYOUT_FILL_WIDTH = FR_DOCK_FILL_WIDTH;
constexpr uint32_t LAYOUT_FILL_HEIGHT = FR_DOCK_FILL_HEIGHT;
constexpr uint32_t LAYOUT_FLOW_X = FR_DOCK_CUT_WIDTH;
constexpr uint32_t LAYOUT_FLOW_Y = FR_DOCK_CUT_HEIGHT;

// Alignment indexes of the building calls: horizontal x0 edge, centre, x1 edge, fill;
// vertical y1 (top) edge, centre, y0 (bottom) edge, fill.
enum : uint32_t { LAYOUT_ALIGN_START, LAYOUT_ALIGN_CENTRE, LAYOUT_ALIGN_END, LAYOUT_ALIGN_FILL };

// SetSize modes.
enum : uint32_t { LAYOUT_SIZE_MAX, LAYOUT_SIZE_MIN, LAYOUT_SIZE_FIXED };

// An unbounded size.
constexpr float LAYOUT_UNBOUNDED = 100000.0f;

class CLayout {
public:
    enum Kind : uint32_t { KIND_COLUMN, KIND_CHILD, KIND_SPACE, KIND_ROW };

    struct SizeNode {
        // Mode 0 at most (a 0 component is unbounded), 1 at least, 2 fixed (a 0 component
        // leaves that axis free).
        void SetSize(Vec2 size, uint32_t sizeMode);
        // x0 side, y0 side, x1 side, y1 side.
        void SetMargins(float x0, float y0, float x1, float y1);
        // The node keeps its space while its child is hidden.
        void SetKeepWhenHidden(bool keep);

        uint32_t childId = 0;  // child nodes
        float    space = 0;    // space nodes: the size
        float    width = INFINITY_SIZE;
        float    height = INFINITY_SIZE;
        uint8_t  mode = 0;  // MODE_* bits
        float    margins[4] = {0, 0, 0, 0};
        uint32_t flags = 0;
        Kind     kind = KIND_CHILD;

        static constexpr float   INFINITY_SIZE = std::numeric_limits<float>::infinity();
        static constexpr uint8_t MODE_MAX = 0x1;
        static constexpr uint8_t MODE_MIN = 0x2;
        static constexpr uint8_t MODE_FIXED = 0x4;
        static constexpr uint8_t MODE_KEEP_HIDDEN = 0x8;
    };

    CLayout() = default;
    CLayout(const CLayout &) = delete;
    CLayout & operator=(const CLayout &) = delete;

    void SetFrame(FrameId frame) { m_frame = frame; }

    // Building: each call appends a node; a group is closed by End.
    SizeNode & BeginColumn(uint32_t horizontal, uint32_t vertical, bool flow);
    SizeNode & BeginRow(uint32_t horizontal, uint32_t vertical, bool flow);
    SizeNode & AddChild(uint32_t childId, uint32_t horizontal, uint32_t vertical, bool flow);
    SizeNode & AddSpace(float size, uint32_t horizontal, uint32_t vertical);
    void       End();
    void       Clear();

    // Places the children in the rectangle; an empty tree does nothing.
    void Arrange(FrRect rect);
    // The size the tree needs; 0 on an axis of the available size is unbounded. 0 by 0 empty.
    Vec2 Measure(Vec2 available);

    // A space's flags reduced to the axis of its group: without LAYOUT_FLOW_X the horizontal
    // bits go, without LAYOUT_FLOW_Y the vertical ones.
    static uint32_t AdjustSpaceFlags(uint32_t flags);
    // Fatal unless the flags make one horizontal and one vertical choice.
    static void ValidateFlags(uint32_t flags);

private:
    SizeNode & Append(Kind kind, uint32_t flags);
    SizeNode & BeginGroup(Kind kind, uint32_t horizontal, uint32_t vertical, bool flow);
    bool Active(const SizeNode & node) const;
    Vec2 MeasureNode(size_t & at, Vec2 available, uint32_t direction);
    void ArrangeNode(size_t & at, FrRect & rect, uint32_t direction);
    void ArrangeGroup(size_t & at, const SizeNode & node, uint32_t flags, Vec2 available, FrRect & rect,
                      uint32_t direction);
    void PlaceChild(const SizeNode & node, uint32_t flags, FrRect & rect);
    void CheckClosed(size_t at) const;

    FrameId m_frame = 0;
    // Prefix order; a null entry closes a group.
    std::vector<std::unique_ptr<SizeNode>> m_nodes;
};

} // namespace Ui
