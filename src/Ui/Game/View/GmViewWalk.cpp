// The walk module's notifications in the in-game view: the player's character set enables it,
// numeric preference 66 sets its double tap, the own action's reset suspends it; and the key
// actions reach it through the view's key handling.
#include "Ui/Game/View/GmViewWalk.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/Walk/GmWalk.h"
#include "AgentView/Av.h"
#include "App/PrApi.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Character/CharCliNotice.h"

namespace IGmViewWalk {
namespace {

constexpr PrefNumberId PREF_DOUBLE_TAP = 66;

} // namespace
} // namespace IGmViewWalk

void GmViewWalkSubscribe(FrameId view) {
    FrSubscribeMessage(view, UI_MSG_PLAYER_CHARACTER_SET);
    FrSubscribeMessage(view, UI_MSG_OWN_ACTION_RESET);
}

void GmViewWalkMessage(const FrameMsg * msg, uintptr_t data) {
    using namespace IGmViewWalk;
    switch (msg->message) {
    case FR_MSG_KEY_ACTION: GmViewOnKeyAction(msg->frame, *reinterpret_cast<const FrKeyRecord *>(data)); break;
    case FR_MSG_KEY_ACTION_END: GmViewOnKeyActionEnd(msg->frame, *reinterpret_cast<const FrKeyRecord *>(data)); break;
    case UI_MSG_PLAYER_CHARACTER_SET: GmWalkEnable(uint32_t(data)); break;
    case UI_MSG_OWN_ACTION_RESET:
        if (AvGetSelection() != GmViewGetState().npcWindowAgent)
            GmWindowCloseNpc(msg->frame);
        GmWalkSuspend();
        break;
    case UI_MSG_PREF_NUMBER_CHANGED: {
        const auto * change = reinterpret_cast<const uintptr_t *>(data);
        if (change[0] == PREF_DOUBLE_TAP)
            GmWalkSetDoubleTap(uint32_t(change[1]));
        break;
    }
    default: break;
    }
}

void GmViewWalkEnableReady() {
    const CharCliContext * context = CharCliGetContext();
    if (!GmViewGetState().observer && context->ownCharacter)
        GmWalkEnable(context->ownPlayer);
}
