// Stands in for what the UI's screens will start: in development builds, the views that options
// ask for (in a frame of their own above the game-screen frame), the demo, a control gallery or
// the developer windows above the root, and the map travel the character screen will ask for.
#include "Ui/Shell/Root/UiStandIn.h"
#include "Ui/Game/UiGame.h"
#include "App/MainDev.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Net/Game/Session/GcGame.h"
#include "Ui/Shell/Development/UiDemo.h"
#include "Ui/Shell/Development/UiDevDialogs.h"
#include "Ui/Controls/Galleries/UiCtlGallery.h"
#include "Ui/Shell/Development/UiDevFrame.h"
#include "Ui/Shell/ModelViews/UiModelView.h"
#include "Ui/Shell/Development/UiMapView.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Base/rtl/Url.h"
#include "Ui/Shell/Development/UiSoundGraph.h"

namespace IUiStandIn {
// Above the game-screen frame and the root's own children.
constexpr uint32_t DEV_VIEWS_CHILD = 20;
// The -devpick click waits for the camera to settle on the first character.
constexpr uint32_t PICK_DRAW = 30;
} // namespace IUiStandIn

void UiStandInStart() {
#ifdef OV_DEV
    // Debug mode 1 is the overlay alone, without substitute materials.
    if (MainDevPerfOverlay()) {
        GrDeviceSetDebugMode(nullptr, 1);
        UiSoundGraphCreate();
    }
#endif
}

void UiStandInAboveRoot() {
#ifdef OV_DEV
    if (UiDevFrameWanted())
        UiDevFrameCreate(UiRootGet(), IUiStandIn::DEV_VIEWS_CHILD);
    // Once sound runs: the model's ambient sounds start as it is built.
    if (MainDevComposite().given)
        UiModelViewCreateComposite(MainDevComposite().appearance, MainDevComposite().items);
    else
        UiModelViewCreate(MainDevModel(), MainDevModelOverlay(), MainDevModelParts());
    // The development map: a flight over it, or the control gallery's screens show it.
    UiMapViewCreate(MainDevMap());
    // Stands in for the map travel the character screen will ask for.
    if (const NetAddress * server = MainDevGame())
        GcRequestMapTravel(0, 0, server, 0, 0, 0);
    if (float x = 0.0f, y = 0.0f; MainDevPick(&x, &y))
        GmViewDevClick(x, y, IUiStandIn::PICK_DRAW);
    if (float distance = 0.0f, pitch = 0.0f, degrees = 0.0f; MainDevCamFrame(&distance, &pitch, &degrees))
        GmCamDevSetFraming(distance, pitch, degrees);
    if (MainDevUiDemo())
        UiDemoCreate();
    if (const wchar_t * gallery = MainDevCtlGallery())
        UiCtlGalleryCreate(gallery);
    UiDevDialogsOpen();
    if (const uint32_t page = MainDevUrlPage(); page >= 1 && page <= URL_PAGE_COUNT)
        UiOpenUrlById(page);
#endif
}

void UiStandInEnd() {
#ifdef OV_DEV
    UiModelViewRelease();
    UiMapViewRelease();
    UiSoundGraphDestroy();
    UiDevFrameRelease();
#endif
}
