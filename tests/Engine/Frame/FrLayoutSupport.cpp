/*
 * Backs the layout tests with one table of prepared answers, keyed by frame id. The setup makes
 * Answer the callback of recorder 0 and frames are created on that same procedure, so a message to
 * a frame finds the entry the test filled in beforehand. After a layout pass the tests read the
 * resulting rectangles from the frame itself and compare them edge by edge.
 */
#include "FrLayoutSupport.h"

#include <cmath>

namespace {

std::map<FrameId, FrLayoutAnswers> g_answers;

void Answer(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    auto found = g_answers.find(msg->frame);
    if (found == g_answers.end())
        return;
    FrLayoutAnswers & answers = found->second;
    if (msg->message == FR_MSG_MEASURE) {
        const auto * record = reinterpret_cast<const FrMeasureRecord *>(data);
        answers.offered.push_back({record->width, record->height});
        *record->result = answers.measure;
    }
    else if (msg->message == FR_MSG_GET_MARGINS)
        *reinterpret_cast<FrMargins *>(result) = answers.margins;
    if (msg->message == answers.actionMessage && answers.action) {
        // Moved out and cleared before the call, so the action runs once even if it causes the
        // same message to be sent to this frame again.
        const std::function<void()> action = std::move(answers.action);
        answers.action = nullptr;
        action();
    }
}

} // namespace

void CFrameLayoutTest::SetUp() {
    CFrameTest::SetUp();
    g_answers.clear();
    FrSetUiSize(0);
    FrTestSetup(0).onCall = Answer;
    Pass();
    FrTestCalls().clear();
}

void CFrameLayoutTest::TearDown() {
    CFrameTest::TearDown();
    g_answers.clear();
}

FrameId CFrameLayoutTest::Make(FrameId parent, uint32_t style) {
    return FrCreate(parent, style, 0, FrTestProc(0), 0, nullptr);
}

FrLayoutAnswers & CFrameLayoutTest::Answers(FrameId frame) {
    // The first call for a frame adds an entry with the defaults; adding further frames leaves the
    // returned reference valid.
    return g_answers[frame];
}

FrRect CFrameLayoutTest::Rect(FrameId frame) {
    return FrMsgGetFrame(frame)->rect.rect;
}

FrRect CFrameLayoutTest::Client(FrameId frame) {
    return FrMsgGetFrame(frame)->rect.client;
}

::testing::AssertionResult RectNear(const FrRect & a, const FrRect & e, float tolerance) {
    const float d = std::fmax(std::fmax(std::fabs(a.x0 - e.x0), std::fabs(a.y0 - e.y0)),
                              std::fmax(std::fabs(a.x1 - e.x1), std::fabs(a.y1 - e.y1)));
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rect (" << a.x0 << ", " << a.y0 << ", " << a.x1 << ", " << a.y1
                                         << ") expected (" << e.x0 << ", " << e.y0 << ", " << e.x1 << ", " << e.y1 << ")";
}
