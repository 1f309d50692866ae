// The draw order: every drawable frame with its draw level, the tree from the root first, then
// popups from back to front, then overlays by order key. Mouse and keys use it as the z-order.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMouse.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IFrame {
namespace {

struct COrder {
    std::vector<CFrame *> list;
    bool                  valid = false;
    uint32_t              frames = 0;
    int32_t               uiShown = 0;  // shown while >= 0
};

COrder & Order() {
    static COrder s_order;
    return s_order;
}

bool IsLayerRoot(const CFrame * frame) {
    return (frame->style & (FR_STYLE_POPUP | FR_STYLE_OVERLAY)) != 0;
}

// Levels for the frame's subtree from `level`; `highest` rises to the highest level given.
void Assign(CFrame * frame, uint32_t level, uint32_t * highest) {
    if (frame->state & STATE_NOT_SHOWN)
        return;
    COrder & order = Order();
    if (order.uiShown >= 0 || !(frame->state & FR_STATE_HIDDEN_WITH_UI)) {
        frame->cache.level = level;
        order.list.push_back(frame);
    }
    uint32_t reached = level;
    uint32_t childLevel = level + 1;
    const CRelation * previous = nullptr;
    const TList<CRelation> & siblings = frame->relation.siblings;
    for (CRelation * child = siblings.Head(); child; child = siblings.Next(child)) {
        if (IsLayerRoot(child->frame))
            continue;
        if (previous && child->orderKey != previous->orderKey)
            childLevel = reached + 1;
        previous = child;
        Assign(child->frame, childLevel, &reached);
    }
    *highest = std::max(*highest, reached);
}

void Build() {
    COrder & order = Order();
    order.list.clear();
    uint32_t highest = 0;
    if (CFrame * root = Root())
        Assign(root, 0, &highest);
    for (CFrame * popup = PopupFirst(); popup; popup = PopupNext(popup)) {
        if (VisibleInTree(popup))
            Assign(popup, highest + 1, &highest);
    }
    std::vector<CFrame *> overlays;
    for (CFrame * overlay = OverlayFirst(); overlay; overlay = OverlayNext(overlay))
        overlays.push_back(overlay);
    std::stable_sort(overlays.begin(), overlays.end(),
                     [](const CFrame * a, const CFrame * b) { return a->relation.orderKey < b->relation.orderKey; });
    for (CFrame * overlay : overlays) {
        if (VisibleInTree(overlay))
            Assign(overlay, highest + 1, &highest);
    }
    // Stable: frames of one level keep the order they were found in, so every run draws alike.
    std::stable_sort(order.list.begin(), order.list.end(),
                     [](const CFrame * a, const CFrame * b) { return a->cache.level < b->cache.level; });
    order.valid = true;
#ifdef OV_DEV
    ++CacheCounters().orderBuilds;
#endif
    CacheInvalidateRenderList();
}

} // namespace

void CCachePart::StateChanged(CFrame & frame, CStateChange change) {
    // A frame hidden with the UI leaves or joins the list when that bit changes too.
    if (VisibilityChanged(&frame, change) || (change.changed & FR_STATE_HIDDEN_WITH_UI))
        CacheInvalidateDrawOrder();
}

void CacheEnter() {
    ++Order().frames;
    CacheInvalidateDrawOrder();
}

// The render list may name the frame (a custom-draw command): a new generation drops it, and
// stops a render under way.
void CacheLeave() {
    COrder & order = Order();
    ASSERT(order.frames > 0);
    CacheInvalidateDrawOrder();
    CacheInvalidateRenderList();
    if (!--order.frames)
        std::vector<CFrame *>().swap(order.list);
}

// What lies under a still pointer may change with the order.
void CacheInvalidateDrawOrder() {
    COrder & order = Order();
    order.valid = false;
    order.list.clear();
    MouseInvalidate();
}

const std::vector<CFrame *> & DrawList() {
    if (!Order().valid)
        Build();
    return Order().list;
}

uint32_t DrawLevel(CFrame * frame) {
    DrawList();
    return frame->cache.level;
}

bool UiShown() {
    return Order().uiShown >= 0;
}

} // namespace IFrame

void FrShowUi(int show) {
    const bool was = IFrame::UiShown();
    IFrame::Order().uiShown += show ? 1 : -1;
    if (IFrame::UiShown() != was)
        IFrame::CacheInvalidateDrawOrder();
}

int FrIsUiShown() {
    return IFrame::UiShown() ? 1 : 0;
}
