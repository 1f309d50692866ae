// The walk module in the in-game view: the view created as the game screen creates it, the
// player's character made ready in two messages before it, the notifications that reach the
// walk, and the view's steps before it offers a key action to the walk.
#include "GmWalkSupport.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmContext.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmViewWorldMap.h"
#include "Ui/Game/Walk/GmWalkState.h"
#include "App/PrApi.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Guild/GuCliModel.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCliContext.h"

#include <functional>

namespace {

constexpr uint32_t VIEW_CHILD = 6;
constexpr uint32_t CAMERA_FREE = 2;

using GmWalkViewTest = CGmWalkTest;

TEST_F(GmWalkViewTest, CharacterReadyBeforeTheViewWalks) {
    FrDestroy(m_keys);
    PropSetSlot(GUCLI_PROP_SLOT, GuCliContextCreate());
    PropSetSlot(ITCLI_PROP_SLOT, ItCliContextCreate());
    GmContextInit();
    // Readiness bit 0, then bit 1 in a message of its own: the character is set while no view
    // exists, and the view's reset shuts the walk module down.
    MakeOwn(1000.0f, 1000.0f);
    Notify(1);
    Notify(2);
    const FrameId view = FrCreate(0, FR_STYLE_FILL, VIEW_CHILD, GmViewProc, 0, nullptr);
    ASSERT_NE(view, 0u);
    Sent();
    // The view's update has put the camera behind the character, along its facing: forward is
    // the way it already faces.
    EXPECT_EQ(Play({"0 kd 87", "0 tick", "200 ku 87", "200 tick"}),
              (WalkLines{"0 67 k1 v(768.00 0.00)", "0 cam4 on", "200 77", "200 cam4 off"}));
    FrDestroy(view);
    EXPECT_EQ(IGmWalk::Get().player, 0u);
    GmContextDestroy();
    ItCliContextDestroy(PropGetSlot(ITCLI_PROP_SLOT));
    GuCliContextDestroy(PropGetSlot(GUCLI_PROP_SLOT));
    PropSetSlot(ITCLI_PROP_SLOT, nullptr);
    PropSetSlot(GUCLI_PROP_SLOT, nullptr);
}

TEST_F(GmWalkViewTest, NotificationsEnableSetTheDoubleTapAndSuspend) {
    MakeOwn(1000.0f, 1000.0f);
    EXPECT_EQ(IGmWalk::Get().player, 0u);
    // The character client's notice of the player's own character enables the walk module.
    Notify(1);
    EXPECT_EQ(IGmWalk::Get().player, WALK_PLAYER);
    const uintptr_t doubleTap[2] = {66, 1};
    FrBroadcastMessage(UI_MSG_PREF_NUMBER_CHANGED, doubleTap, 0);
    EXPECT_EQ(Play({"0 kd 87", "0 ku 87", "100 kd 87", "100 ku 87", "100 tick"}),
              (WalkLines{"100 face 90.0", "100 67 k1 v(0.00 768.00)", "100 cam4 on"}));
    // A press after the window is a plain forward press; the own action's reset then suspends:
    // the held key sends nothing, not even with the target near, until a movement key is pressed.
    EXPECT_EQ(Play({"150 kd 87", "150 tick"}), WalkLines{});
    FrBroadcastMessage(UI_MSG_OWN_ACTION_RESET, nullptr, 0);
    EXPECT_EQ(Sent(), WalkLines{});
    EXPECT_EQ(Play({"700 place 1000 1700", "700 tick", "800 kd 65", "800 tick", "900 ku 65", "900 ku 87",
                    "900 tick"}),
              (WalkLines{"800 67 k2 v(-343.46 686.92)", "900 77", "900 cam4 off"}));
    const uintptr_t single[2] = {66, 0};
    FrBroadcastMessage(UI_MSG_PREF_NUMBER_CHANGED, single, 0);
    EXPECT_EQ(IGmWalk::Get().mode & IGmWalk::MODE_DOUBLE_TAP, 0u);
}

TEST_F(GmWalkViewTest, StepsBeforeTheWalk) {
    struct Case {
        const char *               name;
        std::function<void()>      setUp;
        uint32_t                   forward;  // the walk's forward word after the key
    };
    const Case cases[] = {
        {"play", [] {}, 1},
        {"world map shown",
         [this] {
             const FrameId overlay = FrCreate(m_keys, 0, GM_CHILD_WORLD_MAP, FrDefaultProc, 0, nullptr);
             FrSetUserData(overlay, GM_WORLD_MAP_SHOWN);
         },
         0},
        {"free camera", [] { GmCamSetModeRequest(CAMERA_FREE, true); }, 0},
        {"observer: no walk keys", [] { GmViewGetState().observer = true; }, 0},
        {"developer flag: the key is offered to the developer keys first", [] {
             static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT))->mapFlags |= MSCLI_MAP_FLAG_C;
         }, 1},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeOwn(1000.0f, 1000.0f);
        Notify(1);
        c.setUp();
        FrUnregisterKeyActions(m_keys);
        GmViewRegisterKeyActions(m_keys);
        Run("kd " + std::to_string(WALK_KEY_FORWARD));
        EXPECT_EQ(IGmWalk::Get().keys.forward, c.forward);
        Run("ku " + std::to_string(WALK_KEY_FORWARD));
        GmCamSetModeRequest(CAMERA_FREE, false);
    }
}

} // namespace
