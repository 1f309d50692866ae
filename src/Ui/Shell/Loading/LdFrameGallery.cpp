#include "Ui/Shell/Loading/LdFrameGallery.h"
#ifdef OV_DEV
#include "App/MainDev.h"
#include "Base/rtl/Log.h"
#include "Const/ConstMission.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapNav.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Shell/Loading/LdFrame.h"

#include <utility>

namespace ILdFrameGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
// Black behind the screen: no art cell is black, so whatever the screen leaves uncovered shows.
constexpr uint32_t BACKDROP_ARGB = 0xFF000000;
constexpr uint32_t MAP = 3;
constexpr uint32_t SCREEN_STYLE = 0x80;

} // namespace
} // namespace ILdFrameGallery

void LdFrameGalleryCreate() {
    using namespace ILdFrameGallery;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    // With -devmap the screen shows the map the UI's start opened, as on a travel out of a map.
    uint32_t sceneView = 0;
    if (const uint32_t file = MainDevMap()) {
        sceneView = MapIsOpen() ? 1 : 0;
        LogPrintA(0, "%s: loading map file %u open %u", TRACE, file, sceneView);
        // Answered as an agent's move asks: from the path data the map file brought.
        if (float x, y; sceneView && MainDevPathPoint(&x, &y)) {
            const MapPosition point = {x, y, 0, 0};
            LogPrintA(0, "%s: path point %g,%g inside %u", TRACE, double(x), double(y), MapIsPointInsidePath(&point) ? 1u : 0u);
        }
    }
    const LdFrameParam param{MAP, sceneView, 0};
    const FrameId screen =
        FrCreate(backdrop, SCREEN_STYLE, 0, LdFrameProc, reinterpret_cast<uintptr_t>(&param), nullptr);
    FrSetPlacementRecord(screen, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    LogPrintA(0, "%s: loading map %u picture file %u", TRACE, MAP, LdPictureFile(ConstGetMission(MAP)->picture));
    UiDevTraceNamed("screen", screen);
    for (const auto & [name, child] : {std::pair{"picture", LD_CHILD_PICTURE},
                                       {"band", LD_CHILD_BAND},
                                       {"strip", LD_CHILD_STRIP},
                                       {"bar", LD_CHILD_BAR}})
        UiDevTraceNamed(name, FrGetChild(screen, child));
}
#endif
