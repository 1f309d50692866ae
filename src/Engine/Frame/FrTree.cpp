// The frame tree so far: each frame's parent and its children in creation order.
#include "Engine/Frame/FrFrame.h"
#include "Base/rtl/EdError.h"

namespace IFrame {

CFrame * CFrame::LastChild() const {
    const CRelation * last = relation.children.Tail();
    return last ? last->frame : nullptr;
}

void RelationEnter(CFrame * frame, CFrame * parent) {
    CRelation & relation = frame->relation;
    relation.frame = frame;
    if (!parent)
        return;
    relation.parent = &parent->relation;
    ListLinkTail(&parent->relation.children, &relation);
}

void RelationRemove(CFrame * frame) {
    CRelation & relation = frame->relation;
    ASSERT(relation.children.Empty());
    if (relation.parent)
        ListRemove(&relation.parent->children, &relation);
    relation.parent = nullptr;
}

} // namespace IFrame
