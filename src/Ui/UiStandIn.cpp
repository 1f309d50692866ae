// Stands in for the UI's screens until they are built: records calls; shows a full-screen frame
// of stand-in content as the root's game-screen child (and the demo or a control gallery above
// the root when asked), and starts and ends the friends list and the mission client's game, as
// the game-screen frame and the UI's end will.
#include "Ui/UiStandIn.h"
#include "App/MainDev.h"
#include "Base/rtl/Log.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Friends/Friend.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Gr/GrDevice.h"
#include "Exe/ExeAddr.h"
#include "Net/Game/Session/GcGame.h"
#include "Ui/UiDemo.h"
#include "Ui/Controls/UiCtlGallery.h"
#include "Ui/UiFirstFrame.h"
#include "Ui/UiModelView.h"
#include "Ui/UiTerrainView.h"
#include "Ui/UiRoot.h"
#include "Ui/UiServices.h"
#include "Base/rtl/Url.h"
#include "Ui/UiSoundGraph.h"
#include "Ui/UiStandInFrame.h"

namespace IUi {
bool s_gameStarted;
} // namespace IUi

void UiStandInStart() {
#ifdef OV_DEV
    // Debug mode 1 is the overlay alone, without substitute materials.
    if (MainDevPerfOverlay()) {
        GrDeviceSetDebugMode(nullptr, 1);
        UiSoundGraphCreate();
    }
#endif
}

FrameId UiStandInGameCreate(FrameId root, uint32_t childId) {
    const FrameId frame = UiStandInFrameCreate(root, childId);
    // The world stays in sight while the rest of the interface is hidden.
    FrSetHiddenWithUi(frame, 0);
#ifdef OV_DEV
    // Once sound runs: the model's ambient sounds start as it is built.
    if (MainDevComposite().given)
        UiModelViewCreateComposite(MainDevComposite().appearance, MainDevComposite().items);
    else
        UiModelViewCreate(MainDevModel(), MainDevModelOverlay(), MainDevModelParts());
    // Stands in for the map's section handlers until maps load.
    UiTerrainViewCreate(MainDevTerrain());
#endif
    // The game's part of the interface starts here: the friends list and the mission client
    // hear the servers' application messages from now on.
    FriendInit();
    // A session begins at once: the root starts the chat.
    const UiRootWords session{1, 0};
    FrBroadcastMessage(UI_MSG_GAME_SESSION, &session, 0);
    // No screen holds whispers back yet.
    CtChatLogSetWhisperDelivery(1);
    MsCliGameEnter();
#ifdef OV_DEV
    // Stands in for the map travel the character screen will ask for.
    if (const NetAddress * server = MainDevGame())
        GcRequestMapTravel(0, 0, server, 0, 0, 0);
#endif
    IUi::s_gameStarted = true;
    return frame;
}

void UiStandInAboveRoot() {
#ifdef OV_DEV
    if (MainDevUiDemo())
        UiDemoCreate();
    if (const wchar_t * gallery = MainDevCtlGallery())
        UiCtlGalleryCreate(gallery);
    if (const uint32_t page = MainDevUrlPage(); page >= 1 && page <= URL_PAGE_COUNT)
        UiOpenUrlById(page);
#endif
}

void UiStandInEnd() {
    if (IUi::s_gameStarted) {
        MsCliGameLeave();
        FriendShutdown();
        IUi::s_gameStarted = false;
    }
#ifdef OV_DEV
    UiModelViewRelease();
    UiTerrainViewRelease();
    UiSoundGraphDestroy();
#endif
    UiFirstFrameRelease();
}
