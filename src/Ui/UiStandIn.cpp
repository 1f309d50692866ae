// Stands in for the UI's screens until they are built: records calls; shows a full-screen frame
// of stand-in content (and the demo or a control gallery when asked), gives the sound its
// per-frame update, and starts and ends the friends list and the mission client's game, as the
// root frame's creation and the UI's end will.
#include "Ui/Ui.h"
#include "Ui/UiStandIn.h"
#include "App/MainDev.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Friends/Friend.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/DlgMsg.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Frame/Frame.h"
#include "Ui/UiDemo.h"
#include "Ui/Controls/UiCtlGallery.h"
#include "Ui/Controls/UiCtlMsgBox.h"
#include "Ui/UiFirstFrame.h"
#include "Ui/UiModelView.h"
#include "Ui/UiSoundGraph.h"
#include "Ui/UiStandInFrame.h"

namespace IUi {

void UpdateSound(const EvtDispatch *, const void *) {
    SndUpdate();
}

// The message boxes' icons: three 64 x 64 cells of a 256 x 64 sheet; the boxes keep the list.
void SetMessageBoxIcons() {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(UI_ART_MSG_BOX_ICONS, name);
    HFrameImageList icons = FrCreateImageListFromFile(IMG_ARGB_8888, 7, 0, {64, 64}, {256, 64}, name, 3);
    DlgMsgSetIcons(icons);
    HandleClose(icons);
}
} // namespace IUi

void UiStandInStart() {
#ifdef OV_DEV
    // Debug mode 1 is the overlay alone, without substitute materials.
    if (MainDevPerfOverlay()) {
        GrDeviceSetDebugMode(nullptr, 1);
        UiSoundGraphCreate();
    }
#endif
    UiStandInFrameCreate();
#ifdef OV_DEV
    if (MainDevUiDemo())
        UiDemoCreate();
    if (const wchar_t * gallery = MainDevCtlGallery())
        UiCtlGalleryCreate(gallery);
#endif
    EvtRegisterHandler(EVT_FRAME, IUi::UpdateSound, 0);
}

namespace IUi {
bool s_gameStarted;
} // namespace IUi

void UiCreateRoot() {
    LogPrintA(0, "UiCreateRoot()");
    IUi::SetMessageBoxIcons();
#ifdef OV_DEV
    // Once sound runs: the model's ambient sounds start as it is built.
    UiModelViewCreate(MainDevModel(), MainDevModelOverlay(), MainDevModelParts());
#endif
    // The game's part of the interface starts here: the friends list and the mission client
    // hear the servers' application messages from now on.
    FriendInit();
    // Lines sent in an earlier game UI are not the server's to ask for.
    CommCliClearHistory();
    CtStartup();
    // No screen holds whispers back yet.
    CtChatLogSetWhisperDelivery(1);
    MsCliGameEnter();
    IUi::s_gameStarted = true;
}

void UiStandInEnd() {
    if (IUi::s_gameStarted) {
        MsCliGameLeave();
        CtShutdown();
        FriendShutdown();
        IUi::s_gameStarted = false;
    }
    EvtUnregisterHandler(EVT_FRAME, IUi::UpdateSound);
#ifdef OV_DEV
    UiModelViewRelease();
    UiSoundGraphDestroy();
#endif
    UiFirstFrameRelease();
}
