// The in-game view's frame procedure: the root frame of the game screen while the player is in a
// map. It draws the world itself and hosts every HUD element as a numbered child.
#include "Ui/Game/UiGame.h"
#include "Ui/Game/Hud/GmHeroCmdView.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/View/GmViewCamera.h"
#include "Ui/Game/View/GmViewCinematic.h"
#include "Ui/Game/View/GmViewCreate.h"
#include "Ui/Game/View/GmViewDevKeys.h"
#include "Ui/Game/View/GmViewDrop.h"
#include "Ui/Game/View/GmViewExamine.h"
#include "Ui/Game/View/GmViewFlags.h"
#include "Ui/Game/View/GmViewLabels.h"
#include "Ui/Game/View/GmViewMouse.h"
#include "Ui/Game/View/GmViewNotify.h"
#include "Ui/Game/View/GmViewFrame.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/View/GmViewPick.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmViewWalk.h"
#include "Ui/Game/View/GmViewWorldMap.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "App/PrApi.h"
#include "Client/Chat/Ct.h"
#include "Ui/Shell/Options/DlgCustomize.h"

#include <vector>

namespace IGmViewProc {
namespace {

// The view draws the world itself, on the frame's custom draw.
constexpr uint32_t STYLE_CUSTOM_DRAW = FR_STYLE_CLIP;
constexpr int32_t  FIRST_PLACE_ID = 135;  // the place handles' first child id

// The customisation page's copy of the placement table.
struct CustomiseRows {
    // Three parallel arrays, one element per table row, in table order.
    std::vector<int32_t> childIds, flags, slots;
};
// Kept at file scope because the query's answer holds raw pointers into these vectors, which must
// outlive the call. They stay valid until the next query or the view's destruction.
CustomiseRows s_rows;

// Splits the current table into the three arrays. The pointers are taken only after the last
// push_back, since a growing vector can move its elements. Always-shown rows get the no-check-box
// flag, so the page offers no switch for a child that its visible bit could not hide.
void AnswerCustomise(FrameId view, DlgCustomizeQuery * query) {
    uint32_t count = 0;
    const GmHudPlacement * table = GmViewPlacements(&count);
    s_rows = {};
    for (uint32_t i = 0; i < count; ++i) {
        s_rows.childIds.push_back(int32_t(table[i].childId));
        s_rows.flags.push_back(table[i].alwaysShown ? DLG_CUSTOMIZE_NO_CHECK_BOX : 0);
        s_rows.slots.push_back(int32_t(table[i].windowSlot));
    }
    *query = {view, count, s_rows.childIds.data(), s_rows.flags.data(), s_rows.slots.data(), FIRST_PLACE_ID};
}

// The subscriptions come first and GmViewCreate last, so a notification raised while the view is
// being built finds it already subscribed.
void Create(FrameId view, uint32_t creationFlags) {
    GmViewDevKeysReset();
    FrSubscribeMessage(view, UI_MSG_CUSTOMIZE_QUERY_WINDOWS);
    FrSubscribeMessage(view, UI_MSG_PREF_WINDOW_CHANGED);
    FrSubscribeMessage(view, UI_MSG_PREF_NUMBER_CHANGED);
    FrSubscribeMessage(view, UI_MSG_WINDOW_PLACED);
    // Start-menu entries and shortcut icons are dropped on the world.
    FrSetMouseFlags(view, FR_MOUSE_DROP, 0);
    FrSubscribeMessage(view, UI_MSG_CHAT_WHISPER_TO);
    GmViewCinematicSubscribe(view);
    GmViewCameraSubscribe(view);
    GmViewFlagsSubscribe(view);
    GmViewLabelsSubscribe(view);
    GmViewMouseSubscribe(view);
    GmViewWalkSubscribe(view);
    GmViewCommandersSubscribe(view);
    GmViewKeysSubscribe(view);
    GmViewExamineSubscribe(view);
    // The chat log delivers whispers while the player is in a map.
    CtChatLogSetWhisperDelivery(1);
    GmViewCreate(view, creationFlags);
}

// Undoes Create: the view's contents go first, then whisper delivery returns to 0, and clearing
// the rows ends the life of the pointers handed to the customisation page.
void Destroy() {
    GmViewDestroy();
    GmViewFrameRelease();
    CtChatLogSetWhisperDelivery(0);
    s_rows = {};
}

} // namespace
} // namespace IGmViewProc

void GmViewProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmViewProc;
    // Every handler, picking above all, works in the view's camera even when another frame set
    // its own view since.
    GmViewApplyStoredView(msg->frame);
    // The handlers run in this order and the first that returns true ends the message: neither the
    // later ones, nor the switch, nor the default procedure sees it. A handler that only wants to
    // watch a message must return false.
    if (GmViewCinematicMessage(msg->message, data) || GmViewFlagsMessage(msg->message, data) ||
        GmViewLabelsMessage(msg->frame, msg->message, data) ||
        GmViewCameraMessage(msg->message, data) || GmViewMouseMessage(msg, data) ||
        GmViewNotifyMessage(msg->frame, msg->message, data, result))
        return;
    switch (msg->message) {
    // The style is added to the creation record before the frame exists, keeping the bits the
    // creator asked for.
    case FR_MSG_PRECREATE: *reinterpret_cast<FrPrecreate *>(data)->style |= STYLE_CUSTOM_DRAW; break;
    // The creation parameter arrives by address, so the flags are read through the pointer.
    case FR_MSG_CREATE: Create(msg->frame, uint32_t(*reinterpret_cast<const uintptr_t *>(data))); break;
    case FR_MSG_DESTROY: Destroy(); break;
    case FR_MSG_UPDATE: GmViewUpdate(msg->frame, *reinterpret_cast<const FrUpdateRecord *>(data)); break;
    case FR_MSG_TICK: GmViewTick(*reinterpret_cast<const FrTickRecord *>(data)); break;
    case FR_MSG_RENDER: GmViewRender(msg->frame, *reinterpret_cast<const float *>(data)); break;
    case FR_MSG_CACHE_DRAW: GmViewCacheDraw(msg->frame); break;
    case FR_MSG_LAYOUT: {
        const auto & layout = *reinterpret_cast<const FrLayoutRecord *>(data);
        GmViewLayout(msg->frame, {layout.clientWidth, layout.clientHeight});
        break;
    }
    case UI_MSG_PREF_WINDOW_CHANGED: {
        uint32_t row = 0;
        // Word 0 of the data is the preference slot. A slot without a row in the current table,
        // such as a play slot while observing, changes nothing here.
        if (GmViewPlacementRowOfSlot(uint32_t(reinterpret_cast<const uintptr_t *>(data)[0]), &row))
            GmViewRestoreHudPlacement(msg->frame, row);
        break;
    }
    case UI_MSG_WINDOW_PLACED: GmWindowOnPlaced(msg->frame, *reinterpret_cast<const FrameId *>(data)); break;
    case FR_MSG_KEYS_CHANGED: GmWindowRecaption(msg->frame); break;
    case FR_MSG_DRAG_OVER: GmViewOnDragOver(msg->frame, *reinterpret_cast<const FrDragTargetRecord *>(data)); break;
    case FR_MSG_DROP: GmViewOnDrop(msg->frame, *reinterpret_cast<const FrDragTargetRecord *>(data)); break;
    // The view's timers share one message and are told apart by id; the world map's timer marks
    // the end of its fade-in.
    case FR_MSG_TIMER: {
        const uint32_t timer = reinterpret_cast<const FrTimerRecord *>(data)->id;
        if (timer == GM_VIEW_TIMER_WORLD_MAP)
            GmViewOnWorldMapShown(msg->frame);
        else if (timer == GM_VIEW_TIMER_ERROR)
            GmViewOnErrorTimer(msg->frame);
        break;
    }
    case FR_MSG_CHILD_NOTIFY: {
        const auto & note = *reinterpret_cast<const FrNotify *>(data);
        // The window code is asked first, and only a notification it does not take reaches the
        // drop code.
        if (!GmWindowOnChildNotify(msg->frame, note))
            GmViewDropOnChildNotify(msg->frame, note);
        break;
    }
    case UI_MSG_CHAT_WHISPER_TO:
        // The whisper is passed on with its data unchanged, and is dropped when the chat child
        // does not exist.
        if (const FrameId chat = FrGetChild(msg->frame, GM_CHILD_CHAT))
            FrSendMessage(chat, GM_CHAT_WHISPER, data, 0);
        break;
    case UI_MSG_CUSTOMIZE_QUERY_WINDOWS:
        AnswerCustomise(msg->frame, reinterpret_cast<DlgCustomizeQuery *>(result));
        // The answer is already in the result record, so the default procedure must not run on it.
        return;
    default:
        // These handlers get only the messages without a case above; a new case for one of their
        // messages would cut them off. They all run, and each picks its own: of the numeric
        // preference changes, 66 is the walk module's, while 17, 57, 58 and 59 go to the selection
        // code.
        GmViewWalkMessage(msg, data);
        GmViewPickMessage(msg, data);
        GmViewCommandersMessage(msg->frame, msg->message, data);
        GmViewKeysMessage(msg->frame, msg->message);
        GmViewExamineMessage(msg->message);
        break;
    }
    // Every case that breaks still gets the framework's default handling.
    FrDefaultProc(msg, data, result);
}
