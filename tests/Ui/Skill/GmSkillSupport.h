// The skill windows' tests: the error tests' frames on a known display, rendering on the recording
// device, with the generator's models and composites in the archive for the character doll.
#pragma once
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include <cstdint>

class CGmSkillTest : public CUiErrorTest {
protected:
    void SetUp() override;
    // A control of the procedure under the recording parent at the rectangle.
    FrameId Control(FrameProc proc, uintptr_t param, Vec2 position, Vec2 size, uint32_t style = 0);
    // UI frames of 1/60 s, the composites built before each.
    static void Steps(uint32_t count, float dt = 1.0f / 60);

    FrameId m_parent = 0;
};
