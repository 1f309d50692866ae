// The drag model: its model as the record of content layer 4, emptied by a null model and released
// with the frame, and the frame under it getting the pointer and the drag.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Views/CtlDragModel.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrBuild.h"

#include <vector>

namespace {

// The frames that got a drag-over, in order. It is global because a frame procedure is a plain
// function, and SetUp empties it for each test.
std::vector<FrameId> g_dragOver;

// The drop target: accepts every drag over it.
void TargetProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The record is const, but its accept member points to the answer, so the 1 is written through
    // it. The default procedure still gets this message afterwards, as it gets the others.
    if (msg->message == FR_MSG_DRAG_OVER) {
        g_dragOver.push_back(msg->frame);
        *reinterpret_cast<const FrDragTargetRecord *>(data)->accept = 1;
    }
    FrDefaultProc(msg, data, result);
}

// The drag source: a press starts a drag.
void SourceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_MOUSE_DOWN)
        FrBeginDrag(msg->frame, 0, 0, 1, nullptr, 0);
    FrDefaultProc(msg, data, result);
}

// Fixture with one small cylinder model. The control is given the address of m_model, and the
// fixture keeps and closes its own handle.
class CtlDragModelTest : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        g_dragOver.clear();
        HGrMaterial material = GrBuildSolidMaterial(0xFF336699);
        const float centre[2] = {0, 0}, range[2] = {0, 1};
        m_model = GrBuildCylinderModel(centre, range, 1, 4, material);
        // Only the test's own handle on the material is closed here; the model built with it is
        // used until TearDown.
        HandleClose(material);
    }
    void TearDown() override {
        HandleClose(m_model);
        CCtlKeyTest::TearDown();
    }
    // Updates the content before collecting, so a model set or emptied by a message just before is
    // already taken into account.
    static std::vector<HandleRec *> Layer(FrameId frame, uint32_t layer) {
        IFrame::ContentUpdate(0);
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(frame), layer, &models);
        return models;
    }

    HGrModel m_model = nullptr;
};

TEST_F(CtlDragModelTest, TheModelIsLayer4sRecordUntilANullModelEmptiesIt) {
    const FrameId drag = FrCreate(0, 0, 1, CtlDragModelProc, reinterpret_cast<uintptr_t>(&m_model), nullptr);
    FrSetPosition(drag, {100, 100}, {64, 64});
    IFrame::LayoutPass();
    EXPECT_EQ(Layer(drag, CTL_DRAG_MODEL_LAYER).size(), 1u) << "the model's record";
    EXPECT_TRUE(Layer(drag, CTL_DRAG_MODEL_LAYER + 1).empty());
    // The message data is the address of a handle, so emptying the layer means passing a pointer
    // to a null handle, not a null pointer.
    HandleRec * none = nullptr;
    FrSendMessage(drag, CTL_DRAG_MODEL_SET, reinterpret_cast<uintptr_t>(&none), 0);
    EXPECT_TRUE(Layer(drag, CTL_DRAG_MODEL_LAYER).empty()) << "nothing drawn";
    // The model is set again so that the frame has a handle to release when it is destroyed below.
    FrSendMessage(drag, CTL_DRAG_MODEL_SET, reinterpret_cast<uintptr_t>(&m_model), 0);
    EXPECT_EQ(Layer(drag, CTL_DRAG_MODEL_LAYER).size(), 1u);
    const uint32_t handles = HandleTestOpenCount();
    FrDestroy(drag);
    IFrame::ContentUpdate(0);
    // Asks only for fewer handles than before, since destroying the frame may release more than
    // the model's handle. The fixture's own handle stays open until TearDown.
    EXPECT_LT(HandleTestOpenCount(), handles) << "its own handle released";
}

// The source covers 10 to 60 on both axes, the target 200 to 300 and the drag model 220 to 280.
// The point 250, 250 is therefore inside both target and drag model, and 30, 30 is inside the
// source alone.
TEST_F(CtlDragModelTest, TheFrameUnderTheDragModelGetsTheMouseAndTheDrag) {
    const FrameId source = FrCreate(0, 0, 1, SourceProc, 0, nullptr);
    FrSetPosition(source, {10, 10}, {50, 50});
    const FrameId target = FrCreate(0, 0, 2, TargetProc, 0, nullptr);
    FrSetPosition(target, {200, 200}, {100, 100});
    FrSetMouseFlags(target, FR_MOUSE_DROP, 0);
    // Above the target, as the image that follows the pointer is.
    const FrameId drag = FrCreate(0, 0, 3, CtlDragModelProc, reinterpret_cast<uintptr_t>(&m_model), nullptr);
    FrSetPosition(drag, {220, 220}, {60, 60});
    IFrame::LayoutPass();
    Move(250, 250);
    EXPECT_EQ(FrGetHoverFrame(), target) << "the pointer over the drag model is over the target";
    Down(0, 30, 30);
    // A stop outside all three frames, so the pointer has left the source and comes onto the
    // target anew with the drag under way.
    Move(100, 100);
    Move(250, 250);
    Up(0, 250, 250);
    // Asserted because back() on an empty vector is undefined.
    ASSERT_FALSE(g_dragOver.empty());
    EXPECT_EQ(g_dragOver.back(), target);
    FrDestroy(drag);
    FrDestroy(target);
    FrDestroy(source);
}

} // namespace
