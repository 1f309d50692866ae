// Frames for the layout tests: recorder 0 answers FR_MSG_MEASURE and FR_MSG_GET_MARGINS from
// a table per frame and runs a per-frame action on chosen messages.
#pragma once
#include "FrTestSupport.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"

#include <functional>
#include <map>
#include <vector>

struct FrLayoutAnswers {
    Vec2      measure{0, 0};
    FrMargins margins{0, 0, 0, 0};
    std::vector<Vec2> offered;    // the sizes FR_MSG_MEASURE offered
    uint32_t  actionMessage = 0;  // runs `action` once on this message
    std::function<void()> action;
};

class CFrameLayoutTest : public CFrameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static FrameId Make(FrameId parent, uint32_t style = 0);
    static FrLayoutAnswers & Answers(FrameId frame);
    static FrRect Rect(FrameId frame);
    static FrRect Client(FrameId frame);
    static void Pass() { IFrame::LayoutPass(); }
};

::testing::AssertionResult RectNear(const FrRect & actual, const FrRect & expected, float tolerance = 1e-3f);
