// The notification table: subscription on create and the dispatch of each notification to its row;
// the rows of notifications the view takes without acting on them.
#include "Ui/Game/View/GmViewNotify.h"
#include "Ui/Game/View/GmViewState.h"
#include "Base/rtl/Log.h"
#include "Client/Gadget/GdCli.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Party/PyCli.h"

namespace IGmViewNotify {
namespace {

constexpr uint32_t UI_MSG_VIEW_19F = 0x1000019F;

// Nothing of the view follows a gadget's notice.
void OnGadget(FrameId, uintptr_t, uintptr_t) {
    LogPrintA(0, "Game view: gadget notice");
}

void Ignore(FrameId, uintptr_t, uintptr_t) {}

constexpr GmViewNotice ROWS[] = {
    {UI_MSG_GADGET_NOTIFY, OnGadget, false},
    {UI_MSG_ITEM_S361, Ignore, false},
    {UI_MSG_PARTY_12B, Ignore, false},
    {UI_MSG_VIEW_19F, Ignore, false},
};

std::span<const GmViewNotice> Others() {
    return ROWS;
}

using Rows = std::span<const GmViewNotice> (*)();
constexpr Rows TABLES[] = {GmViewNoticesWorld, GmViewNoticesHud, GmViewNoticesChat, GmViewNoticesPrefs, Others};
// The frame broadcasts, subscribed last: tick, update, render, keys changed.
constexpr uint32_t FRAME_BROADCASTS[] = {FR_MSG_TICK, FR_MSG_UPDATE, FR_MSG_RENDER, FR_MSG_KEYS_CHANGED};

} // namespace
} // namespace IGmViewNotify

void GmViewSubscribe(FrameId view) {
    using namespace IGmViewNotify;
    for (const Rows rows : TABLES)
        for (const GmViewNotice & row : rows())
            FrSubscribeMessage(view, row.message);
    // An observer follows the observed parties instead of an own one.
    FrSubscribeMessage(view, GmViewGetState().observer ? uint32_t(UI_MSG_PARTY_S474) : uint32_t(UI_MSG_PARTY_CHANGED));
    if (GmViewGetState().flags.devSkillEcho)
        for (uint32_t message = GM_SKILL_EVENT_FIRST; message <= GM_SKILL_EVENT_LAST; ++message)
            FrSubscribeMessage(view, message);
    for (const uint32_t message : FRAME_BROADCASTS)
        FrSubscribeMessage(view, message);
}

bool GmViewNotifyMessage(FrameId view, uint32_t message, uintptr_t data, uintptr_t result) {
    using namespace IGmViewNotify;
    if (GmViewIsSkillEvent(message)) {
        GmViewEchoSkillEvent(message, data);
        return true;
    }
    for (const Rows rows : TABLES)
        for (const GmViewNotice & row : rows())
            if (row.message == message) {
                row.react(view, data, result);
                return !row.shared;
            }
    return false;
}
