// Stands in for travel until it is built: outside a party outpost, the cancel box while the
// mission client redirects to the target.
#include "Ui/UiGameTravel.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Ui/DlgNetCancel.h"
#include "Ui/UiGame.h"

namespace IUiGameTravel {
namespace {

// Outposts have a region slot of their own.
bool IsOutpost(uint32_t map) {
    if (map >= CONST_MAP_NONE)
        return false;
    const uint32_t type = ConstGetMission(map)->type;
    return type == 2 || type == 14 || type == 18;
}

} // namespace
} // namespace IUiGameTravel

void UiGameTravel(FrameId frame, const UiTravelTarget & target, uint32_t) {
    if (target.kind == UI_TRAVEL_KIND_NONE)
        return;
    FrCreate(frame, 0, UI_GAME_CHILD_TRAVEL_CANCEL, DlgNetCancelProc, 0, nullptr);
    UiGameEnableScreens(false);
    switch (target.kind) {
    case UI_TRAVEL_KIND_MAP:
        MsCliRedirect(MsCliMapToRegionSlot(target.map, IUiGameTravel::IsOutpost(target.map) ? 1 : 0), target.map,
                      target.territory, target.district, uint32_t(target.language));
        break;
    case UI_TRAVEL_KIND_INSTANCE: MsCliRedirectToDistrict(2, target.instanceKey); break;
    default: MsCliRedirect(1, 0, -3, 0, uint32_t(-1)); break;
    }
}
