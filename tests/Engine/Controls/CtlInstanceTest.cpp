// Engine control classes bound to frames: the object's life, its hooks, and the layout's measure
// in place of the default answer.
#include "../Frame/FrTestSupport.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrCtlCalls.h"
#include "Engine/Frame/FrMsg.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

// Hooks for some messages, the rest through OnMessage; a layout of its one child at a fixed size.
class CRecCtl : public CCtl {
public:
    CRecCtl() { g_log.push_back("construct"); }
    ~CRecCtl() { g_log.push_back("destruct"); }
    void OnCreate(uintptr_t param) {
        g_log.push_back("create " + std::to_string(param) + (m_frame ? " bound" : " unbound"));
        FrCreate(m_frame, 0, 1, FrTestProc(1), 0, nullptr);
    }
    void OnDestroy() { g_log.push_back("destroy"); }
    void BuildLayout(Ui::CLayout & layout) override {
        g_log.push_back("build");
        layout.BeginColumn(Ui::LAYOUT_ALIGN_START, Ui::LAYOUT_ALIGN_START, false);
        layout.AddChild(1, Ui::LAYOUT_ALIGN_START, Ui::LAYOUT_ALIGN_START, true)
            .SetSize({120, 40}, Ui::LAYOUT_SIZE_FIXED);
        layout.End();
    }
    void OnKeyAction(uintptr_t data) { g_log.push_back("key " + std::to_string(data)); }
    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t) {
        g_log.push_back("message " + std::to_string(msg->message) + " " + std::to_string(data));
    }
};

// No hooks and no layout.
class CBareCtl : public CCtl {};

class CtlInstanceTest : public CFrameTest {
protected:
    // A frame of recorder 0 (which answers measures 33 by 44) with the class attached on top.
    template <class T> FrameId Make(uintptr_t param) {
        const FrameId frame = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
        FrTestSetup(0).onCall = [](const FrameMsg * msg, uintptr_t data, uintptr_t) {
            if (msg->message == FR_MSG_MEASURE)
                *reinterpret_cast<const FrMeasureRecord *>(data)->result = {33, 44};
        };
        FrAttachProcData(frame, 0, CtlInstance<T>, param);
        return frame;
    }
};

TEST_F(CtlInstanceTest, LifeHooksAndMessages) {
    g_log.clear();
    const FrameId frame = Make<CRecCtl>(77);
    EXPECT_EQ(g_log, (std::vector<std::string>{"construct", "create 77 bound", "build"}));
    g_log.clear();
    FrTestCalls().clear();
    const FrKeyRecord key{22, 0, 0};
    FrMsgSendInternal(FrMsgGetFrame(frame), FR_MSG_KEY_ACTION, reinterpret_cast<uintptr_t>(&key), 0);
    FrSendMessage(frame, FR_MSG_USER + 5, 9, 0);
    FrMsgSendInternal(FrMsgGetFrame(frame), FR_MSG_INPUT_MODE, 3, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"key " + std::to_string(reinterpret_cast<uintptr_t>(&key)),
                                               "message 75 9", "message 62 3"}));
    // Each went on to the older handler.
    EXPECT_EQ(FrTestCalls().size(), 3u);
    g_log.clear();
    FrDestroy(frame);
    EXPECT_EQ(g_log, (std::vector<std::string>{"destroy", "destruct"}));
}

// The layout's size replaces the default answer; a layout measuring 0 by 0 leaves it.
TEST_F(CtlInstanceTest, MeasureByLayoutOrDefault) {
    const FrameId laid = Make<CRecCtl>(0);
    const Vec2 size = FrMeasure(laid, {0, 0});
    EXPECT_FLOAT_EQ(size.x, 120);
    EXPECT_FLOAT_EQ(size.y, 40);
    const FrameId bare = Make<CBareCtl>(0);
    const Vec2 other = FrMeasure(bare, {0, 0});
    EXPECT_FLOAT_EQ(other.x, 33);
    EXPECT_FLOAT_EQ(other.y, 44);
}

} // namespace
