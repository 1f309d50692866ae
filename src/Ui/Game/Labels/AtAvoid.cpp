// The stacking labels' registry and the per-frame pass that places them and pushes overlapping
// ones up: sorted by their boxes' vertical centres, the lowest keeps its place and each label
// above it rises until it overlaps none sorted before it.
#include "Ui/Game/Labels/AtLabel.h"
#include "Ui/Game/Labels/At.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IAtAvoid {
namespace {

std::vector<CAtAvoidLabel *> s_registry;
// This frame's sorted list; empty between passes.
std::vector<AtStackItem> s_sorted;

float Centre(const AtBox & b) {
    return (b.bottom + b.top) / 2;
}

} // namespace
} // namespace IAtAvoid

using namespace IAtAvoid;

bool AtBoxesOverlap(const AtBox & a, const AtBox & b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.bottom, b.bottom) < std::min(a.top, b.top);
}

CAtAvoidLabel::CAtAvoidLabel(FrameId frame_, uint32_t agent_) : CAtLabel(frame_, agent_) {
    s_registry.push_back(this);
}

CAtAvoidLabel::~CAtAvoidLabel() {
    const auto it = std::find(s_registry.begin(), s_registry.end(), this);
    ASSERT(it != s_registry.end());
    s_registry.erase(it);
}

const std::vector<CAtAvoidLabel *> & AtAvoidRegistry() {
    return s_registry;
}

void AtAvoidReleaseAll() {
    while (!s_registry.empty())
        delete s_registry.front();
}

void AtStackInsert(std::vector<AtStackItem> * sorted, AtStackItem item) {
    const float centre = Centre(*item.box);
    auto it = sorted->begin();
    while (it != sorted->end() && !(Centre(*it->box) > centre))
        ++it;
    sorted->insert(it, item);
}

void AtStackPush(std::vector<AtStackItem> & sorted) {
    for (size_t i = 1; i < sorted.size(); ++i) {
        AtBox & l = *sorted[i].box;
        size_t c = i;
        while (c > 0) {
            const AtBox & below = *sorted[--c].box;
            if (!AtBoxesOverlap(below, l))
                continue;
            // Onto the other's top exactly: a rounded sum could leave a sliver of overlap.
            const float d = below.top - l.bottom;
            l.bottom = below.top;
            l.top += d;
            if (sorted[i].lift)
                *sorted[i].lift += d;
            c = i;
        }
    }
}

void AtUpdate() {
    ASSERT(s_sorted.empty());
    for (CAtAvoidLabel * label : s_registry) {
        label->Place();
        if (label->flags & AT_LABEL_OFF_SCREEN)
            continue;
        AtStackInsert(&s_sorted, {&label->box, &label->position.y, label});
    }
    AtStackPush(s_sorted);
    for (const AtStackItem & item : s_sorted)
        AtLabelApplyPosition(item.label);
    s_sorted.clear();
}
