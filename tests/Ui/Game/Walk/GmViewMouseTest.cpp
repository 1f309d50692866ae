// The in-game view's mouse as the frames deliver it: the buttons that look around, the left
// button that walks or selects, and the conditions under which a click on the ground walks.
#include "GmWalkSupport.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmContext.h"
#include "Ui/Game/View/GmViewMouse.h"
#include "Ui/Game/View/GmViewDrop.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/Walk/GmWalkState.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Client/Guild/GuCliModel.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr uint32_t VIEW_CHILD = 6;
constexpr uint32_t LEFT = 0, MIDDLE = 1, RIGHT = 2;

class GmViewMouseTest : public CGmWalkTest {
protected:
    void SetUp() override {
        CGmWalkTest::SetUp();
        FrDestroy(m_keys);
        m_keys = 0;
        PropSetSlot(GUCLI_PROP_SLOT, GuCliContextCreate());
        PropSetSlot(ITCLI_PROP_SLOT, ItCliContextCreate());
        GmContextInit();
        MakeOwn(1000.0f, 1000.0f);
        Notify(1);
        Notify(2);
        m_view = FrCreate(0, FR_STYLE_FILL, VIEW_CHILD, GmViewProc, 0, nullptr);
        ASSERT_NE(m_view, 0u);
        // Laid out over the window: raised presses find it.
        IFrame::LayoutPass();
        Sent();
    }
    void TearDown() override {
        if (FrIsValid(m_view))
            FrDestroy(m_view);
        GmContextDestroy();
        ItCliContextDestroy(PropGetSlot(ITCLI_PROP_SLOT));
        GuCliContextDestroy(PropGetSlot(GUCLI_PROP_SLOT));
        PropSetSlot(ITCLI_PROP_SLOT, nullptr);
        PropSetSlot(GUCLI_PROP_SLOT, nullptr);
        CGmWalkTest::TearDown();
    }
    // A button going down or up with the buttons held after it, at a projection point.
    void Button(uint32_t message, uint32_t button, uint32_t held, float x = 0.0f, float y = 0.0f,
                uint32_t repeated = 0) {
        const FrMouseRecord record = {int32_t(button), repeated, x, y, 1, held, 0};
        FrMsgSendInternal(FrMsgGetFrame(m_view), message, uintptr_t(&record), 0);
    }
    void Down(uint32_t button, uint32_t held, float x = 0.0f, float y = 0.0f) {
        Button(FR_MSG_MOUSE_DOWN, button, held, x, y);
    }
    void Up(uint32_t button, uint32_t held) { Button(FR_MSG_MOUSE_UP, button, held); }

    FrameId m_view = 0;
};

// The buttons raised through the event context at the middle of the window, which hits the
// ground near where the rays' camera looks, (1000, 1000): the frames deliver them to the view in
// its projection, with the mask of the buttons held.
TEST_F(GmViewMouseTest, ButtonsLookWalkOrHold) {
    auto press = [this](uint32_t button) { CFrameMouseTest::Down(int32_t(button), m_screen.x / 2, m_screen.y / 2); };
    auto release = [this](uint32_t button) { CFrameMouseTest::Up(int32_t(button), m_screen.x / 2, m_screen.y / 2); };
    auto lookOff = [] { GmCamSetModeRequest(GM_CAM_REQUEST_MOUSE_HELD, false); };
    struct Case {
        const char *          name;
        std::function<void()> setUp;
        std::function<void()> run;
        WalkLines             want;
    };
    const Case cases[] = {
        {"a left click on the ground walks there", [] {}, [&] { press(LEFT); release(LEFT); },
         {"68 (1000.00 1000.76)"}},
        {"the right button looks around while held", [] {}, [&] { press(RIGHT); }, {"cam5 on"}},
        {"and stops at its release", [] {}, [&] { press(RIGHT); release(RIGHT); }, {}},
        // The first button's look is switched off by hand: the second must not switch it on.
        {"the right button with the middle held does not look", [&] { press(MIDDLE); lookOff(); },
         [&] { press(RIGHT); }, {}},
        {"the middle button with the right held does not look", [&] { press(RIGHT); lookOff(); },
         [&] { press(MIDDLE); }, {}},
        {"left with the right held: the hold walk, no click", [&] { press(RIGHT); }, [&] { press(LEFT); }, {}},
        {"preference 23 off: the ground click walks nowhere", [] { GmViewGetState().flags.pref23Off = true; },
         [&] { press(LEFT); }, {}},
        {"modifier held: the ground click walks nowhere", [] { GmViewGetState().flags.altHeld = true; },
         [&] { press(LEFT); }, {}},
        {"observing: no walk", [] { GmViewGetState().observer = true; }, [&] { press(LEFT); }, {}},
        {"the world map shown takes no clicks", [] { GmViewGetState().flags.worldMapShown = true; },
         [&] { press(LEFT); press(RIGHT); }, {}},
    };
    auto releaseAll = [&] {
        for (uint32_t button : {LEFT, MIDDLE, RIGHT})
            if (m_buttons & (1u << button))
                release(button);
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.setUp();
        Sent();
        c.run();
        WalkLines got;
        for (const std::string & line : Sent())
            if (line.rfind("face", 0) != 0)
                got.push_back(line);
        EXPECT_EQ(got, c.want);
        releaseAll();
    }
    // The hold walk began: the walk module runs the left-button walk.
    TearDown();
    SetUp();
    press(RIGHT);
    press(LEFT);
    EXPECT_NE(IGmWalk::Get().mouse & IGmWalk::MOUSE_LEFT_WALK, 0u);
    releaseAll();
}

// Gold and items dragged onto the world: the view's answer, then the drop as the frames deliver it
// with that answer; a dialog it opens is answered as its buttons answer.
TEST_F(GmViewMouseTest, DropsOfGoldAndItems) {
    constexpr uint32_t ITEM = 900, GOLD = 3, ITEM_DRAG = 5, NOT_DROPPABLE = 0x100;
    struct Case {
        const char * name;
        uint32_t     instance, drag, gold, quantity, flags;
        uint32_t     sinceTrade;  // ms
        uint32_t     answer, dialog;
        FrNotify     reply;  // the dialog's answer (code 0: none)
        WalkLines    want;
    };
    const uint32_t split[2] = {ITEM, 2};
    const Case cases[] = {
        {"one gold goes at once", 1, GOLD, 1, 1, 0, 60000, 5, 0, {}, {"53 1"}},
        {"more gold asks how much", 1, GOLD, 40, 1, 0, 60000, 5, GM_CHILD_GOLD_SPLIT,
         {0, GM_CHILD_GOLD_SPLIT, 6, 7, 0}, {"53 7"}},
        {"no gold dropped outside a battle", 0, GOLD, 1, 1, 0, 60000, 0, 0, {}, {}},
        {"an item long after a trade goes at once", 1, ITEM_DRAG, 0, 1, 0, 60000, 5, 0, {}, {"50 900 1"}},
        {"an item 59 s after a trade asks first", 1, ITEM_DRAG, 0, 1, 0, 59000, 5, GM_CHILD_DROP_CONFIRM,
         {0, GM_CHILD_DROP_CONFIRM, DLG_MSG_PRESSED_6, 0, 0}, {"50 900 1"}},
        {"and refused, nothing goes", 1, ITEM_DRAG, 0, 1, 0, 59000, 5, GM_CHILD_DROP_CONFIRM,
         {0, GM_CHILD_DROP_CONFIRM, DLG_MSG_PRESSED_4, 0, 0}, {}},
        {"a stack asks how many", 1, ITEM_DRAG, 0, 3, 0, 60000, 5, GM_CHILD_ITEM_SPLIT,
         {0, GM_CHILD_ITEM_SPLIT, 6, 0, uintptr_t(split)}, {"50 900 2"}},
        {"an item that may not be dropped", 1, ITEM_DRAG, 0, 1, NOT_DROPPABLE, 60000, 0, 0, {}, {}},
        {"no item dropped in an outpost", 0, ITEM_DRAG, 0, 1, 0, 60000, 0, 0, {}, {}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT))->instanceKind = c.instance;
        ItCliInvCreate(WALK_AGENT, false)->gold = c.gold;
        const ItCliUpdate update = {ITEM, 1, 1, 0, 0, 0, 0, c.flags, 0};
        bool existed = false;
        ItCliItemUpdate(&update, &existed);
        ItCliItemSetDetails(ITEM, 0, c.quantity, nullptr, 0, nullptr);
        GmViewGetState().tradeTime = TimeGetMs() - c.sinceTrade;
        uint32_t answer = 0, item = ITEM;
        FrDragTargetRecord drag = {0.1f, 0.1f, c.drag, &item, &answer, 0, 0};
        FrMsgSendInternal(FrMsgGetFrame(m_view), FR_MSG_DRAG_OVER, uintptr_t(&drag), 0);
        EXPECT_EQ(answer, c.answer);
        FrMsgSendInternal(FrMsgGetFrame(m_view), FR_MSG_DROP, uintptr_t(&drag), 0);
        for (const uint32_t child : {GM_CHILD_GOLD_SPLIT, GM_CHILD_ITEM_SPLIT, GM_CHILD_DROP_CONFIRM})
            EXPECT_EQ(FrGetChild(m_view, child) != 0, child == c.dialog) << child;
        if (c.reply.code) {
            EXPECT_TRUE(Sent().empty());
            FrNotify reply = c.reply;
            reply.frame = FrGetChild(m_view, c.dialog);
            FrMsgSendInternal(FrMsgGetFrame(m_view), FR_MSG_CHILD_NOTIFY, uintptr_t(&reply), 0);
        }
        EXPECT_EQ(Sent(), c.want);
    }
}

// Map 467 never walks on a ground click.
TEST_F(GmViewMouseTest, TheMapWithoutWalkingTakesNoGroundClick) {
    static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT))->mapId = 467;
    Down(LEFT, 1);
    for (const std::string & line : Sent())
        EXPECT_NE(line.rfind("68", 0), 0u) << line;
}

// Non-finite points, any order of buttons and drags of every kind end with no capture and no
// mouse look left.
TEST_F(GmViewMouseTest, RandomSequencesLeaveNoLookBehind) {
    std::mt19937 random(285);
    std::printf("GmViewMouse mutation seed 285\n");
    // An own inventory with one item, in a battle where gold and items may be dropped.
    static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT))->instanceKind = 1;
    ItCliInvCreate(WALK_AGENT, false)->gold = 5;
    const ItCliUpdate update = {900, 1, 1, 0, 0, 0, 0, 0, 0};
    bool existed = false;
    ItCliItemUpdate(&update, &existed);
    ItCliItemSetDetails(900, 0, 2, nullptr, 0, nullptr);
    const float odd[] = {NAN, INFINITY, -INFINITY, 1e30f, 0.0f, 0.5f, -0.9f};
    uint32_t held = 0;
    for (uint32_t step = 0; step < 50000; ++step) {
        const uint32_t button = random() % 3, bit = 1u << button;
        const float x = odd[random() % std::size(odd)], y = odd[random() % std::size(odd)];
        const uint32_t choice = random() % 5;
        if (choice == 4) {
            // A drag of any kind over the view and dropped with the answer it got.
            constexpr uint32_t KINDS[] = {0, 3, 5, 6, 7, 8, 9, 10, 15, 16};
            uint32_t words[3] = {random() % 2 ? 900u : uint32_t(random()), 0, random() % 2 ? 8u : 0u};
            uint32_t answer = 0;
            FrDragTargetRecord drag = {x, y, KINDS[random() % std::size(KINDS)], random() % 4 ? words : nullptr,
                                       &answer, 0, 0};
            FrMsgSendInternal(FrMsgGetFrame(m_view), FR_MSG_DRAG_OVER, uintptr_t(&drag), 0);
            if (random() % 4 == 0)
                answer = uint32_t(random() % 16);
            FrMsgSendInternal(FrMsgGetFrame(m_view), FR_MSG_DROP, uintptr_t(&drag), 0);
        } else if (choice == 0 && !(held & bit)) {
            held |= bit;
            Button(FR_MSG_MOUSE_DOWN, button, held, x, y, random() % 2);
        } else if (choice == 1 && (held & bit)) {
            held &= ~bit;
            Button(FR_MSG_MOUSE_UP, button, held, x, y);
        } else if (choice == 2) {
            const FrMouseRecord move = {0, 0, x, y, 1, held, uint32_t(random() % 8)};
            FrMsgSendInternal(FrMsgGetFrame(m_view), random() % 2 ? FR_MSG_MOUSE_MOVE : FR_MSG_MOUSE_TRACK,
                              uintptr_t(&move), 0);
        } else {
            const FrMouseRecord wheel = {int32_t(random() % 721) - 360, 0, x, y, 1, held, 0};
            FrMsgSendInternal(FrMsgGetFrame(m_view), FR_MSG_MOUSE_WHEEL, uintptr_t(&wheel), 0);
        }
        if (random() % 500 == 0)
            Play({std::to_string(step) + " tick"});
    }
    for (uint32_t button = 0; button < 3; ++button)
        if (held & (1u << button)) {
            held &= ~(1u << button);
            Button(FR_MSG_MOUSE_UP, button, held);
        }
    EXPECT_EQ(GmCamGetModeRequest(GM_CAM_REQUEST_MOUSE_HELD), 0u);
}

} // namespace
