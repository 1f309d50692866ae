// The default control procedure draws no background of its own; a control's explicit request
// reaches the layer colours beneath it.
#include "../Frame/FrContentSupport.h"
#include "Engine/Controls/Ctl.h"

namespace {

constexpr uint32_t LAYER = 2;
HGrModel g_asked;

// A control that asks for its background in one layer while that layer is redrawn.
void AskingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        CtlSetBaseDefProc(data);
        return;
    }
    if (msg->message == FR_MSG_DRAW_CONTENT) {
        const auto * record = reinterpret_cast<const FrContentRecord *>(data);
        if (record->layers & (1u << LAYER))
            FrDrawBackground(msg->frame, 1, 0, record->client, LAYER, &g_asked);
    }
    FrDefaultProc(msg, data, result);
}

class CtlDraw : public CFrameDrawTest {};

TEST_F(CtlDraw, BackgroundOnlyWhenAsked) {
    const FrameId colour = FrCreate(0, 0, 0, FrLayerColorProc, 0, nullptr);
    FrSetPosition(colour, {10, 10}, {40, 40});
    EXPECT_NE(Step().find("model="), std::string::npos) << "the layer colours draw the background";
    FrDestroy(colour);

    const FrameId plain = FrCreate(0, 0, 0, CtlDefProc, 0, nullptr);
    FrSetPosition(plain, {10, 10}, {40, 40});
    EXPECT_EQ(Step().find("model="), std::string::npos) << m_lastStep;
    FrDestroy(plain);

    g_asked = nullptr;
    const FrameId asking = FrCreate(0, 0, 0, AskingProc, 0, nullptr);
    FrSetPosition(asking, {10, 10}, {40, 40});
    Step();
    ASSERT_NE(g_asked, nullptr);
    EXPECT_TRUE(DrewModel(g_asked));
    FrDestroy(asking);
}

} // namespace
