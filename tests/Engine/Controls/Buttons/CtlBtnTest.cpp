// The button driven by raised mouse and key events and by its commands: clicks, check boxes,
// radio groups, pressing and dragging, hot keys and style keys, with the notifications its
// parent hears.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/Handle.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <functional>

#include <sstream>

namespace {

constexpr uint32_t CHECK = CTL_BTN_CHECK_BOX;
constexpr uint32_t RADIO = CTL_BTN_RADIO;
constexpr uint32_t FIRST = CTL_BTN_GROUP_FIRST;

std::vector<std::string> g_notes;

// The parent: "<child> <code>" for every notification from 6 up.
void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (notify->code >= 6)
            g_notes.push_back(std::string(1, char(notify->childId)) + " " + std::to_string(notify->code));
    }
    FrDefaultProc(msg, data, result);
}

struct CtlBtnShape {
    char     name;
    uint32_t style;
};

struct CtlBtnCase {
    const char *             name;
    std::vector<CtlBtnShape> buttons;
    std::vector<std::string> steps;
    std::vector<std::string> notes;
};

class CtlBtn : public CCtlKeyTest {
protected:
    void SetUp() override {
        CCtlKeyTest::SetUp();
        g_notes.clear();
    }

    // Buttons 50 x 30 in a row inside a parent at the screen's lower-left corner.
    void BuildButtons(const std::vector<CtlBtnShape> & buttons) {
        const FrameId parent = FrCreate(0, 0, 'P', ParentProc, 0, nullptr);
        FrSetPosition(parent, {0, 0}, {800, 300});
        m_ids['P'] = parent;
        float x = 10;
        for (const CtlBtnShape & button : buttons) {
            const FrameId id = FrCreate(parent, button.style, uint32_t(button.name), CtlBtnProc, 0, nullptr);
            FrSetPosition(id, {x, 10}, {50, 30});
            m_ids[button.name] = id;
            m_order.push_back(button.name);
            x += 60;
        }
        IFrame::LayoutPass();
        IFrame::MouseRefresh();
        g_notes.clear();
    }

    // "press F" and "release F" at the button's middle, "out" moves far away, "click F" sends
    // 70, "check F 0|1" sends 71, "caption F TEXT" sends 78, "states" notes every button's
    // checked (C) and pressed (P) state; else the key and mouse steps.
    void Run(const std::string & step) override {
        std::istringstream in(step);
        std::string word, text;
        char frame = 0;
        uint32_t value = 0;
        in >> word;
        if (word == "press" || word == "release" || word == "over") {
            in >> frame;
            const float x = Middle(frame);
            word == "press" ? Down(0, x, 25) : word == "release" ? Up(0, x, 25) : Move(x, 25);
        } else if (word == "out") {
            Move(700, 250);
        } else if (word == "click") {
            in >> frame;
            CtlSendMsg70(Id(frame));
        } else if (word == "check") {
            in >> frame >> value;
            CtlBtnSetCheck(Id(frame), value);
        } else if (word == "caption") {
            in >> frame >> text;
            const std::wstring caption(text.begin(), text.end());
            CtlBtnSetHotkeyText(Id(frame), caption.c_str());
        } else if (word == "states") {
            std::string states;
            for (char name : m_order)
                states += std::string(CtlQueryValue72(Id(name)) ? "C" : "-") + (CtlQueryValue73(Id(name)) ? "P" : "-");
            g_notes.push_back(states);
        } else {
            CCtlKeyTest::Run(step);
        }
    }

    float Middle(char frame) const {
        const auto found = std::find(m_order.begin(), m_order.end(), frame);
        return 35 + 60 * float(found - m_order.begin());
    }

    std::vector<char> m_order;
};

TEST_F(CtlBtn, NotificationTable) {
    const CtlBtnCase cases[] = {
        {"a disabled button neither clicks nor presses",
         {{'A', FR_STYLE_DISABLED}, {'B', CHECK | FR_STYLE_DISABLED}},
         {"press A", "states", "release A", "click A", "click B", "states"},
         {"----", "----"}},
        {"70 while held does nothing; the release clicks",
         {{'A', 0}},
         {"press A", "states", "click A", "release A", "states", "click A"},
         {"-P", "A 6", "--", "A 6"}},
        {"check box: 7 then 6, 8 then 6; 71 is silent",
         {{'A', CHECK}},
         {"click A", "states", "click A", "states", "check A 1", "states", "press A", "release A"},
         {"A 7", "A 6", "C-", "A 8", "A 6", "--", "C-", "A 8", "A 6"}},
        {"radio C unchecks A and B of its group, not D and E of the next",
         {{'A', RADIO | FIRST}, {'B', RADIO}, {'C', RADIO}, {'D', RADIO | FIRST}, {'E', RADIO}},
         {"check A 1", "check B 1", "check D 1", "check E 1", "click C", "states", "click C"},
         {"C 7", "C 6", "----C-C-C-", "C 6"}},
        {"radio: the first of a group clears the rest of it; a plain button ends no group",
         {{'A', RADIO | FIRST}, {'B', 0}, {'C', RADIO}, {'D', RADIO | FIRST}},
         {"check C 1", "check D 1", "click A", "states"},
         {"A 7", "A 6", "C-----C-"}},
        {"pressed, dragged out and released outside: no click; dragged back in: one",
         {{'A', 0}},
         {"press A", "out", "states", "release A", "press A", "out", "over A", "states", "release A"},
         {"--", "-P", "A 6"}},
        {"click on press",
         {{'A', CTL_BTN_CLICK_ON_PRESS}},
         {"press A", "states", "release A"},
         {"A 6", "-P"}},
        {"the hot key of _Save is S, plain and with the first modifier; a new caption releases it",
         {{'A', 0}, {'B', 0}},
         {"caption A _Save", "kd 83", "ku 83", "kd 83 1", "ku 83 1", "caption A Save", "kd 83", "ku 83",
          "caption B o_k", "kd 75", "ku 75", "caption B end_", "kd 75", "ku 75"},
         {"A 6", "A 6", "B 6"}},
        {"style keys: Enter and Space of a default button, Esc of a cancel button",
         {{'A', CTL_BTN_DEFAULT}, {'B', CTL_BTN_CANCEL}},
         {"kd 20", "ku 20", "kd 105", "ku 105", "kd 21", "ku 21", "kd 9", "ku 9"},
         {"A 6", "A 6", "A 6", "B 6"}},
    };
    for (const CtlBtnCase & c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_ids.clear();
        m_order.clear();
        m_buttons = 0;
        BuildButtons(c.buttons);
        RunAll(c.steps);
        EXPECT_EQ(g_notes, c.notes);
    }
}

// With an image list of 16 x 20 cells and no caption the content is 20 high; its width is
// raised to the style's multiple of that, at least once the height. The button's margins of 4 on
// every side come around it.
TEST_F(CtlBtn, MinimumWidths) {
    HFrameImageList list = FrCreateImageList(IMG_ARGB_8888, 0, 0, {16, 20});
    const struct {
        uint32_t style;
        Vec2     size;
    } cases[] = {{0, {28, 28}}, {0x100000, {68, 28}}, {0x200000, {98, 28}}, {0x300000, {128, 28}}};
    for (const auto & c : cases) {
        const FrameId button = FrCreate(0, c.style, 0, CtlBtnProc, 0, nullptr);
        FrSendMessage(button, CTL_BTN_SET_IMAGE_LIST, reinterpret_cast<uintptr_t>(list), 0);
        const Vec2 size = FrMeasure(button, {0, 0});
        EXPECT_EQ(size.x, c.size.x) << std::hex << c.style;
        EXPECT_EQ(size.y, c.size.y) << std::hex << c.style;
        FrDestroy(button);
    }
    HandleClose(list);
}

// What the button is asked to draw and measure, counted for the next frames.
uint32_t g_draws, g_measures;
void CountingBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    g_draws += msg->message == FR_MSG_DRAW_CONTENT;
    g_measures += msg->message == FR_MSG_MEASURE;
    CtlBtnProc(msg, data, result);
}

// The engine button's margins are 4 on every side; it is drawn again when it gains or loses the
// focus and when it is shown, and measured and drawn again when its text style changes.
TEST_F(CtlBtn, MarginsAndRedraws) {
    IFrame::CycleWindowSize(800, 600);
    FrDefineTextStyle(1, 0, 0, 0xFFFFFFFF, nullptr);
    const FrameId parent = FrCreate(0, 0, 'P', ParentProc, 0, nullptr);
    FrSetPosition(parent, {0, 0}, {800, 300});
    const FrameId button = FrCreate(parent, 0, 'B', CountingBtnProc, 0, nullptr);
    // Sized by measuring.
    FrMoveTo(button, {10, 10});
    CtlBtnSetHotkeyText(button, L"Go");
    const FrMargins m = FrGetMargins(button);
    EXPECT_EQ(m.left, 4);
    EXPECT_EQ(m.lower, 4);
    EXPECT_EQ(m.right, 4);
    EXPECT_EQ(m.upper, 4);
    const auto Frame = [] {
        g_draws = g_measures = 0;
        IFrame::CycleTick(16);
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
    };
    Frame();
    EXPECT_GT(g_draws, 0u);
    Frame();
    EXPECT_EQ(g_draws, 0u);
    const struct {
        const char *          name;
        std::function<void()> change;
        bool                  measured;
    } cases[] = {
        {"focus", [&] { FrSetFocus(button); }, false},
        {"focus lost", [&] { FrSetFocus(0); }, false},
        {"hidden and shown", [&] { FrShow(button, 0); Frame(); FrShow(button, 1); }, false},
        {"text style", [&] { FrSetTextStyle(button, 1); }, true},
    };
    for (const auto & c : cases) {
        c.change();
        Frame();
        EXPECT_GT(g_draws, 0u) << c.name;
        EXPECT_EQ(g_measures > 0, c.measured) << c.name;
        Frame();
        EXPECT_EQ(g_draws, 0u) << c.name;
    }
    FrDestroy(parent);
}

TEST_F(CtlBtn, Misuse) {
    const FrameId button = FrCreate(0, 0, 0, CtlBtnProc, 0, nullptr);
    EXPECT_ASSERTS(FrSendMessage(button, CTL_BTN_GET_CHECK, 0, 0));
    EXPECT_ASSERTS(FrSendMessage(button, CTL_BTN_GET_PRESSED, 0, 0));
    EXPECT_ASSERTS(FrSendMessage(button, CTL_BTN_SET_TEXT, 0, 0));
    EXPECT_ASSERTS(FrSendMessage(button, CTL_BTN_SET_HOTKEY_TEXT, 0, 0));
    EXPECT_ASSERTS(CtlBtnSetText(0, L"x"));
    EXPECT_ASSERTS(CtlBtnSetText(button, nullptr));
    EXPECT_ASSERTS(CtlBtnSetHotkeyText(0, L"x"));
    EXPECT_ASSERTS(CtlBtnSetHotkeyText(button, nullptr));
}

} // namespace
