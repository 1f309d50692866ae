// Product panels bound to frames: every framework message to its operation (or none), every
// message on to the older handlers, the object's life.
#include "../../Engine/Frame/FrTestSupport.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Engine/Frame/FrCtlCalls.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrMsg.h"

#include <map>
#include <string>
#include <vector>

namespace {

std::vector<int> g_slots;
std::vector<std::string> g_life;

// Records the slot of each operation called.
class CRecPanel : public CUiCtl {
public:
    CRecPanel() { g_life.push_back("construct"); }
    ~CRecPanel() { g_life.push_back("destruct"); }
    void OnUpdate(uintptr_t) override { g_slots.push_back(0); }
    void OnTick(uintptr_t) override { g_slots.push_back(1); }
    void OnDrawBackground(uintptr_t) override { g_slots.push_back(2); }
    void OnChar(uintptr_t) override { g_slots.push_back(3); }
    void OnCloseQuery(uintptr_t) override { g_slots.push_back(4); }
    void OnDrawContent(uintptr_t) override { g_slots.push_back(5); }
    void OnCreate(uintptr_t param) override {
        g_slots.push_back(6);
        g_life.push_back("create " + std::to_string(param) + (m_frame ? " bound" : " unbound"));
    }
    void OnReserved7() override { g_slots.push_back(7); }
    void OnDestroy() override {
        g_slots.push_back(8);
        g_life.push_back("destroy");
    }
    void OnEnable(uintptr_t) override { g_slots.push_back(9); }
    void OnGetMargins(uintptr_t) override { g_slots.push_back(10); }
    void OnReserved11(uintptr_t) override { g_slots.push_back(11); }
    void OnReserved12(uintptr_t) override { g_slots.push_back(12); }
    void OnKeyAction(uintptr_t) override { g_slots.push_back(13); }
    void OnKeysChanged() override { g_slots.push_back(14); }
    void OnDisplayChanged(uintptr_t) override { g_slots.push_back(15); }
    void OnMouseDown(uintptr_t) override { g_slots.push_back(16); }
    void OnHover(uintptr_t) override { g_slots.push_back(17); }
    void OnMouseMove(uintptr_t) override { g_slots.push_back(18); }
    void OnMouseUp(uintptr_t) override { g_slots.push_back(19); }
    void OnSystemEvent(uintptr_t) override { g_slots.push_back(20); }
    void OnChildNotify(uintptr_t) override { g_slots.push_back(21); }
    void OnNotifySelf(uintptr_t, uintptr_t) override { g_slots.push_back(22); }
    void OnRectChanged(uintptr_t) override { g_slots.push_back(23); }
    void OnRender(uintptr_t) override { g_slots.push_back(24); }
    void OnCacheDraw(uintptr_t) override { g_slots.push_back(25); }
    void OnShow(uintptr_t) override { g_slots.push_back(26); }
    void OnLayout(uintptr_t) override { g_slots.push_back(27); }
    void OnMeasure(uintptr_t) override { g_slots.push_back(28); }
    void OnTextChanged(uintptr_t, uintptr_t) override { g_slots.push_back(29); }
    void OnTimer(uintptr_t) override { g_slots.push_back(30); }
};

// Overrides nothing.
class CBarePanel : public CUiCtl {};

class UiCtlTest : public CFrameTest {
protected:
    // A frame of recorder 0 with the panel attached on top of it.
    template <class T> FrameId Make(uintptr_t param) {
        const FrameId frame = FrCreate(0, 0, 0, FrTestProc(0), 0, nullptr);
        FrAttachProcData(frame, 0, UiCtlInstance<T>, param);
        return frame;
    }
};

// Messages and the slot they reach; the rest reach none.
const std::map<uint32_t, int> SLOTS = {
    {FR_MSG_UPDATE, 0}, {FR_MSG_TICK, 1}, {FR_MSG_DRAW_BACKGROUND, 2}, {FR_MSG_CHAR, 3},
    {FR_MSG_CLOSE_QUERY, 4}, {FR_MSG_DRAW_CONTENT, 5}, {FR_MSG_ENABLE, 9}, {FR_MSG_GET_MARGINS, 10},
    {FR_MSG_KEY_ACTION, 13}, {FR_MSG_KEYS_CHANGED, 14}, {FR_MSG_DISPLAY_CHANGED, 15}, {FR_MSG_MOUSE_DOWN, 16},
    {FR_MSG_HOVER, 17}, {FR_MSG_MOUSE_MOVE, 18}, {FR_MSG_MOUSE_UP, 19}, {FR_MSG_SYSTEM_EVENT, 20},
    {FR_MSG_CHILD_NOTIFY, 21}, {FR_MSG_NOTIFY_SELF, 22}, {FR_MSG_RECT_CHANGED, 23}, {FR_MSG_RENDER, 24},
    {FR_MSG_CACHE_DRAW, 25}, {FR_MSG_SHOW, 26}, {FR_MSG_LAYOUT, 27}, {FR_MSG_MEASURE, 28},
    {FR_MSG_TEXT_CHANGED, 29}, {FR_MSG_TIMER, 30},
};

// Every frame message but the class-level ones and the create and destroy of the handler, and
// control commands from 70 up.
TEST_F(UiCtlTest, SlotMappingAndPassingOn) {
    const FrameId frame = Make<CRecPanel>(0);
    for (uint32_t message = 1; message < FR_MSG_USER + 5; ++message) {
        if (message == FR_MSG_PRECREATE || message == FR_MSG_PROC_INIT || message == FR_MSG_PROC_SHUTDOWN ||
            message == FR_MSG_CREATE || message == FR_MSG_DESTROY)
            continue;
        SCOPED_TRACE(message);
        g_slots.clear();
        FrTestCalls().clear();
        // Records are read by no operation here: a word stands in for them.
        uint32_t word[8] = {};
        const uintptr_t data = reinterpret_cast<uintptr_t>(word);
        if (message >= FR_MSG_USER)
            FrSendMessage(frame, message, data, 0);
        else
            FrMsgSendInternal(FrMsgGetFrame(frame), message, data, 0);
        const auto found = SLOTS.find(message);
        EXPECT_EQ(g_slots, found == SLOTS.end() ? std::vector<int>{} : std::vector<int>{found->second});
        EXPECT_EQ(FrTestCallsOf(message).size(), 1u) << "not passed on";
    }
}

TEST_F(UiCtlTest, CreateAndDestroyOnce) {
    g_life.clear();
    g_slots.clear();
    const FrameId frame = Make<CRecPanel>(77);
    EXPECT_EQ(g_life, (std::vector<std::string>{"construct", "create 77 bound"}));
    FrDestroy(frame);
    EXPECT_EQ(g_life, (std::vector<std::string>{"construct", "create 77 bound", "destroy", "destruct"}));
    EXPECT_EQ(std::count(g_slots.begin(), g_slots.end(), 6), 1);
    EXPECT_EQ(std::count(g_slots.begin(), g_slots.end(), 8), 1);
}

// A panel overriding nothing passes every message on.
TEST_F(UiCtlTest, BarePanelPassesOn) {
    const FrameId frame = Make<CBarePanel>(0);
    FrTestCalls().clear();
    FrSendMessage(frame, FR_MSG_USER, 0, 0);
    FrMsgSendInternal(FrMsgGetFrame(frame), FR_MSG_TIMER, 0, 0);
    EXPECT_EQ(FrTestCalls().size(), 2u);
}

#ifdef OV_DEV
// Several galleries on one screen ask for the shared text style; its fonts are set once.
TEST_F(UiCtlTest, GalleryTextStyleSharedBetweenGalleries) {
    const uint32_t style = UiDevTextStyle();
    EXPECT_EQ(UiDevTextStyle(), style);
    IFrame::FontReset();
    IFrame::TextStyleReset();
}
#endif

} // namespace
