// The in-game view's frame procedure: the root frame of the game screen while the player is in a
// map. It draws the world itself and hosts every HUD element as a numbered child.
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmViewCamera.h"
#include "Ui/Game/View/GmViewCinematic.h"
#include "Ui/Game/View/GmViewCreate.h"
#include "Ui/Game/View/GmViewDraw.h"
#include "Ui/Game/View/GmViewFlags.h"
#include "Ui/Game/View/GmViewState.h"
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
    std::vector<int32_t> childIds, flags, slots;
};
CustomiseRows s_rows;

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

void Create(FrameId view, uint32_t creationFlags) {
    GmViewDrawReset();
    FrSubscribeMessage(view, FR_MSG_UPDATE);
    FrSubscribeMessage(view, UI_MSG_CUSTOMIZE_QUERY_WINDOWS);
    FrSubscribeMessage(view, UI_MSG_PREF_WINDOW_CHANGED);
    FrSubscribeMessage(view, UI_MSG_PREF_NUMBER_CHANGED);
    GmViewCinematicSubscribe(view);
    GmViewCameraSubscribe(view);
    GmViewFlagsSubscribe(view);
    // The chat log delivers whispers while the player is in a map.
    CtChatLogSetWhisperDelivery(1);
    GmViewCreate(view, creationFlags);
}

void Destroy() {
    GmViewDestroy();
    CtChatLogSetWhisperDelivery(0);
    s_rows = {};
}

} // namespace
} // namespace IGmViewProc

void GmViewProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmViewProc;
    if (GmViewCinematicMessage(msg->message, data) || GmViewFlagsMessage(msg->message, data) ||
        GmViewCameraMessage(msg->message, data))
        return;
    switch (msg->message) {
    case FR_MSG_PRECREATE: *reinterpret_cast<FrPrecreate *>(data)->style |= STYLE_CUSTOM_DRAW; break;
    case FR_MSG_CREATE: Create(msg->frame, uint32_t(*reinterpret_cast<const uintptr_t *>(data))); break;
    case FR_MSG_DESTROY: Destroy(); break;
    case FR_MSG_LAYOUT: {
        const auto & layout = *reinterpret_cast<const FrLayoutRecord *>(data);
        GmViewState & state = GmViewGetState();
        state.screenWidth = layout.clientWidth;
        state.screenHeight = layout.clientHeight;
        break;
    }
    case UI_MSG_PREF_WINDOW_CHANGED: {
        uint32_t row = 0;
        if (GmViewPlacementRowOfSlot(uint32_t(reinterpret_cast<const uintptr_t *>(data)[0]), &row))
            GmViewRestoreHudPlacement(msg->frame, row);
        break;
    }
    case UI_MSG_CUSTOMIZE_QUERY_WINDOWS:
        AnswerCustomise(msg->frame, reinterpret_cast<DlgCustomizeQuery *>(result));
        return;
    default: GmViewDrawMessage(msg, data); break;
    }
    FrDefaultProc(msg, data, result);
}
