// The float list: every living floating label (floating texts and the model labels) in the
// order they started, which a new one steps sideways out of the way of.
#pragma once
#include "Ui/Game/Labels/AtLabel.h"

#include <vector>

// A label of the float list: on it from the end of its start to its destruction.
class CAtFloating : public CAtLabel {
public:
    using CAtLabel::CAtLabel;
    ~CAtFloating() override;
    // Slots 2 and 4: the per-frame update with the elapsed seconds, the size for the offered one.
    virtual void Tick(float seconds) = 0;
    virtual Vec2 Measure(Vec2 offered) = 0;
};

enum class AtSide { LEFT, RIGHT };

// The shared messages of the floating labels' procedures: measure, update, then the labels' own.
void AtFloatingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

void AtFloatListReset();
// The objects of the labels still on the list, released (their frames find none afterwards).
void AtFloatReleaseAll();
void AtFloatListAppend(CAtFloating * label);
const std::vector<CAtFloating *> & AtFloatList();
// Steps the label out of every box of the float list, in the direction the shared toggle flips
// to, and `margin` more (offset only) when it moved.
void AtFloatSpread(CAtLabel * label, float margin);
// Offset, box and position moved sideways together.
void AtFloatShift(CAtLabel * label, AtSide side, float amount);
