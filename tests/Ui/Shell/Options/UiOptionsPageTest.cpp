// The option pages' shared pattern: size reports of the children below the page's bound gather
// into one rebuild of the layout a frame later; a display change rebuilds after the page's refill.
#include "Ui/Shell/UiShellSupport.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Ui/Shell/Options/UiOptionsPage.h"

namespace {

constexpr uint32_t BOUND = 3;

std::vector<std::string> g_steps;

class CTestPage : public CUiOptionPage {
public:
    void OnCreate(uintptr_t) {
        for (uint32_t child = 0; child < 5; ++child)
            FrCreate(m_frame, 0, child, CtlTextProc, 0, nullptr);
        Start(BOUND);
    }
    void BuildLayout(Ui::CLayout & layout) override {
        g_steps.push_back("layout");
        layout.BeginColumn(0, 0, true);
        for (uint32_t child = 0; child < 5; ++child)
            layout.AddChild(child, 0, 0, true);
        layout.End();
    }
    void Refill() override { g_steps.push_back("refill"); }
};

void TestPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlInstance<CTestPage>(msg, data, result);
}

class UiOptionsPageTest : public CUiShellTest {};

} // namespace

TEST_F(UiOptionsPageTest, SizeReportsGatherIntoOneRebuild) {
    g_steps.clear();
    const FrameId page = FrCreate(m_root, 0, 0, TestPageProc, 0, nullptr);
    FrSetPosition(page, {0, 0}, {300, 300});
    Frames(1);
    EXPECT_EQ(g_steps, std::vector<std::string>{"layout"});
    struct Case {
        std::vector<uint32_t>    reporting;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {{0, 2, 1}, {"layout"}},  // one rebuild for three reports
        {{3, 4}, {}},             // at or above the bound: none
        {{}, {}},
    };
    for (const Case & c : cases) {
        g_steps.clear();
        for (const uint32_t child : c.reporting)
            FrContentSizeChanged(FrGetChild(page, child));
        EXPECT_TRUE(g_steps.empty());
        Frames(2);
        EXPECT_EQ(g_steps, c.steps);
    }
    g_steps.clear();
    FrSetDisplayMode(0, 0);
    Frames(1);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"refill", "layout"}));
}
