// The float list and the sideways steps of a floating label that starts over others.
#include "Ui/Game/Labels/AtFloat.h"

#include <algorithm>

namespace IAtFloatList {
namespace {

std::vector<CAtFloating *> s_list;
// The side the last spread took; the first takes the left.
AtSide s_side = AtSide::RIGHT;

} // namespace
} // namespace IAtFloatList

using namespace IAtFloatList;

CAtFloating::~CAtFloating() {
    const auto it = std::find(s_list.begin(), s_list.end(), this);
    if (it != s_list.end())
        s_list.erase(it);
}

void AtFloatingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    auto * label = static_cast<CAtFloating *>(AtLabelOf(msg));
    if (label && msg->message == FR_MSG_MEASURE) {
        const auto & measure = *reinterpret_cast<const FrMeasureRecord *>(data);
        *measure.result = label->Measure({measure.width, measure.height});
        return;
    }
    if (label && msg->message == FR_MSG_UPDATE) {
        label->Tick(reinterpret_cast<const FrUpdateRecord *>(data)->smoothed);
        return;
    }
    AtLabelDefaultProc(msg, data, result);
}

void AtFloatReleaseAll() {
    while (!s_list.empty())
        delete s_list.front();
}

void AtFloatListReset() {
    s_list.clear();
    s_side = AtSide::RIGHT;
}

void AtFloatListAppend(CAtFloating * label) {
    s_list.push_back(label);
}

const std::vector<CAtFloating *> & AtFloatList() {
    return s_list;
}

void AtFloatShift(CAtLabel * label, AtSide side, float amount) {
    const float d = side == AtSide::LEFT ? -amount : amount;
    label->offset.x += d;
    label->box.left += d;
    label->box.right += d;
    label->position.x = label->box.left;
}

void AtFloatSpread(CAtLabel * label, float margin) {
    s_side = s_side == AtSide::LEFT ? AtSide::RIGHT : AtSide::LEFT;
    bool moved = false;
    // Every step goes the same way and clears the box it met, or moves on by more: the walk ends.
    for (size_t i = 0; i < s_list.size(); ++i) {
        const CAtFloating * other = s_list[i];
        if (other == label || !AtBoxesOverlap(label->box, other->box))
            continue;
        AtFloatShift(label, s_side, label->box.right - other->box.left);
        moved = true;
        i = size_t(-1);
    }
    if (moved)
        label->offset.x += s_side == AtSide::LEFT ? -margin : margin;
}
