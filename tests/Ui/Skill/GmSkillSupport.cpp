/*
 * Places controls under one parent on a 1024 by 768 display and advances them step by step, once
 * SetUp has fetched that parent.
 */
#include "GmSkillSupport.h"
#include "AgentView/Composite/Cps.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"

void CGmSkillTest::SetUp() {
    CUiErrorTest::SetUp();
    // The display is known: frames render and draw.
    IFrame::CycleWindowSize(1024, 768);
    m_parent = Parent();
}

FrameId CGmSkillTest::Control(FrameProc proc, uintptr_t param, Vec2 position, Vec2 size, uint32_t style) {
    const FrameId frame = FrCreate(m_parent, style, 1, proc, param, nullptr);
    FrSetPosition(frame, position, size);
    IFrame::LayoutPass();
    return frame;
}

void CGmSkillTest::Steps(uint32_t count, float dt) {
    for (uint32_t i = 0; i < count; ++i) {
        CpsUpdatePending(dt);
        // Rounded to whole milliseconds: 1/60 s is 16.67, plus 0.5, cut to 17.
        IFrame::CycleTick(uint32_t(dt * 1000 + 0.5f));
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
    }
}
