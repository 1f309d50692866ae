// The placement container: its children at their natural size against the side of the parent
// the container sits nearest to, centred on an axis where it sits in the middle.
#include "Ui/Shell/HudHosts/UiHudHosts.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"

namespace IUiPlacementContainer {
namespace {

// Children take their size from the container's layout.
constexpr uint32_t CHILD_STYLE = FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;

// The frame's parameter word keeps the anchors last computed. A move or resize that leaves them
// the same ends here, so this asks for a new layout only when the container has changed sides.
void RectChanged(const FrameMsg * msg, const FrRectRecord & r) {
    const float position[2] = {r.x, r.y}, extent[2] = {r.width, r.height}, parent[2] = {r.parentWidth, r.parentHeight};
    const uintptr_t anchors = PrefComputeWindowAnchor(position, extent, parent, false);
    if (anchors == *msg->param)
        return;
    *msg->param = anchors;
    FrInvalidateLayout(msg->frame);
}

// Gives a child's offset on one axis. In a room of 400, a child of 100 goes to 0 for the low flag,
// to 300 for the high flag and to 150 for neither; with both set the low flag wins.
float Along(uintptr_t anchors, uint32_t low, uint32_t high, float room, float size) {
    if (anchors & low)
        return 0;
    if (anchors & high)
        return room - size;
    return (room - size) / 2;
}

// Each child is measured against the whole client area and placed on its own, so children make no
// room for one another. Bottom is passed as the low flag because y counts up from the lower edge.
void Arrange(const FrameMsg * msg, const FrLayoutRecord & layout) {
    const uintptr_t anchors = *msg->param;
    const float     w = layout.clientWidth, h = layout.clientHeight;
    for (FrameId child = FrGetRelative(msg->frame, 1, 0); child; child = FrGetRelative(msg->frame, 5, child)) {
        const Vec2 size = FrMeasure(child, {w, h});
        FrSetPosition(child,
                      {Along(anchors, UI_PLACE_ANCHOR_LEFT, UI_PLACE_ANCHOR_RIGHT, w, size.x),
                       Along(anchors, UI_PLACE_ANCHOR_BOTTOM, UI_PLACE_ANCHOR_TOP, h, size.y)},
                      size);
    }
}

// A child already being destroyed counts as absent, so it is neither handed out nor destroyed a
// second time.
FrameId Child(FrameId frame, uintptr_t childId) {
    const FrameId child = FrGetChild(frame, uint32_t(childId));
    return child && !FrIsDestroying(child) ? child : 0;
}

} // namespace
} // namespace IUiPlacementContainer

void UiMissionStatusProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiPlacementContainer;
    switch (msg->message) {
    case FR_MSG_CREATE: FrSetMouseFlags(msg->frame, 0, ~0u); return;
    case FR_MSG_RECT_CHANGED: RectChanged(msg, *reinterpret_cast<const FrRectRecord *>(data)); return;
    case FR_MSG_LAYOUT: Arrange(msg, *reinterpret_cast<const FrLayoutRecord *>(data)); return;
    case FR_MSG_MEASURE: {
        // Takes all the room offered, which leaves space to align the children in.
        const FrMeasureRecord & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = {record.width, record.height};
        return;
    }
    case UI_PLACE_CREATE: {
        // The container's sizing styles are added to the caller's. The frame queue's Add arrives
        // here too, through its base procedure.
        const auto * child = reinterpret_cast<const UiPlaceChild *>(data);
        ASSERT(child && result);
        *reinterpret_cast<FrameId *>(result) =
            FrCreate(msg->frame, child->style | CHILD_STYLE, child->childId, child->proc, child->param, nullptr);
        return;
    }
    case UI_PLACE_DESTROY: {
        const FrameId child = Child(msg->frame, data);
        ASSERTMSG(child, "The container has no child of that id");
        if (child)
            FrDestroy(child);
        return;
    }
    case UI_PLACE_GET:
        ASSERT(result);
        *reinterpret_cast<FrameId *>(result) = Child(msg->frame, data);
        return;
    default: return;
    }
}
