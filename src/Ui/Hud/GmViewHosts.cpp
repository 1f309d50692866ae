// The in-game view stand-in's HUD hosts: the mission status area in the upper right corner
// showing the current map's picture, and the blurb queue across the upper middle.
#include "Ui/Hud/GmViewHosts.h"
#include "Client/Mission/MsCli.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/HudHosts/UiHudHosts.h"

namespace IGmViewHosts {
namespace {

constexpr char     TRACE[] = "GmView";
// Upper right: 200 x 160, 10 units from the right edge and 60 from the upper one.
constexpr FrPlacement STATUS_PLACE{FR_PLACE_RIGHT | FR_PLACE_TOP, {210, 220, 10, 60}};
// Upper middle: 400 x 80 centred, its upper edge 100 units below the screen's.
constexpr FrPlacement BLURB_PLACE{FR_PLACE_TOP, {200, 180, 200, 100}};
constexpr uint32_t BLURB_PRIORITY = 0;
constexpr uint32_t PICTURE_STYLE = 0;

} // namespace
} // namespace IGmViewHosts

void GmViewCreateHosts(FrameId view) {
    using namespace IGmViewHosts;
    const FrameId status = FrCreate(view, 0, GM_VIEW_MISSION_STATUS, UiMissionStatusProc, 0, L"MissionStatus");
    FrSetPlacementRecord(status, STATUS_PLACE);
    const uint32_t map = MsCliGetMapId();
    const UiPlaceChild picture{PICTURE_STYLE, GM_VIEW_MISSION_PICTURE, UiMissionImageProc,
                               reinterpret_cast<uintptr_t>(&map)};
    FrameId image = 0;
    FrSendMessage(status, UI_PLACE_CREATE, reinterpret_cast<uintptr_t>(&picture), reinterpret_cast<uintptr_t>(&image));
    ActLoginDevName(TRACE, L"MissionStatus", status);
    ActLoginDevName(TRACE, L"MissionPicture", image);

    const FrameId blurb = FrCreate(view, 0, GM_VIEW_BLURB, UiNotifyQueueProc,
                                   reinterpret_cast<uintptr_t>(&BLURB_PRIORITY), L"Blurb");
    FrSetPlacementRecord(blurb, BLURB_PLACE);
}
