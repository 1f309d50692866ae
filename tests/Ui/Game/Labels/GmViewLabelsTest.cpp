// The label sets of the in-game view: the class masks of its sets and the agent views' first tag
// flag following preferences 89 and 90.
#include "AtTestSupport.h"

#include "App/PrApi.h"
#include "Base/rtl/Prop.h"
#include "Client/Mission/MsCliContext.h"
#include "Ui/Game/View/GmViewLabels.h"

namespace {

class GmViewLabelsTest : public CAtLabelTest {};

TEST_F(GmViewLabelsTest, ClassMasksOfTheSets) {
    struct Case {
        uint32_t kind;
        bool     observing;
        uint32_t labels;
        bool     selection;
        uint32_t mask;
    } const cases[] = {
        {0, false, GM_LABELS_B, false, 0x2000001},
        {1, false, GM_LABELS_B, false, 0x2008},
        {0, false, GM_LABELS_A, false, 0x6A0},
        {0, false, GM_LABELS_A, true, 0x0A0},
        {1, false, GM_LABELS_A, false, 0xA000693},
        {1, true, GM_LABELS_A, false, 0x8000693},
        {1, false, GM_LABELS_A | GM_LABELS_B, true, 0xA00209B},
        {0, false, GM_LABELS_C, true, 0x1000600},
        {2, false, GM_LABELS_A | GM_LABELS_B | GM_LABELS_C, false, 0x30006A1},
    };
    auto & mission = *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
    for (const Case & c : cases) {
        mission.instanceKind = c.kind;
        mission.observing = c.observing;
        EXPECT_EQ(GmViewLabelMask(c.labels, c.selection), c.mask) << c.kind << " " << c.labels << " " << c.selection;
    }
}

TEST_F(GmViewLabelsTest, PreferencesSwitchTheViewsFirstTagFlag) {
    // A gadget view (class 0x200) answers to set A outside battles.
    CAtTestView * view = AddAgent(5, {0, 0, 0});
    PrefSetNumber(89, 1);
    EXPECT_TRUE(view->flags & AV_VIEW_TAG_MASK_A);
    PrefSetNumber(89, 0);
    PrefSetNumber(90, 1);
    EXPECT_FALSE(view->flags & AV_VIEW_TAG_MASK_A);
}

} // namespace
