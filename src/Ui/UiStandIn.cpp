// Stands in for the UI shell until it is built: records calls; creates the UI context first and
// destroys it last, creates the game device, starts the frames with a full-screen frame of
// stand-in content (and the demo or a control gallery when asked), applies the cap as asked,
// gives the sound the game window and its per-frame update, and starts and ends the friends list
// and the mission client's game, as the UI's start and end will.
#include "Ui/Ui.h"
#include "App/MainDev.h"
#include "App/MainStartParams.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Friends/Friend.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/CtlTextMlCtl.h"
#include "Engine/Controls/DlgMsg.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Model/MdlImpostor.h"
#include "Engine/Model/MdlTex.h"
#include "Ui/UiContext.h"
#include "Ui/UiDemo.h"
#include "Ui/Controls/UiCtlGallery.h"
#include "Ui/Controls/UiCtlMsgBox.h"
#include "Ui/UiDevice.h"
#include "Ui/UiFonts.h"
#include "Ui/UiModelView.h"
#include "Ui/UiSoundGraph.h"
#include "Ui/UiStandInFrame.h"
#include "Ui/Npc/UiNpc.h"
#include "Ui/Skill/UiSkill.h"

namespace IUi {
constexpr uint32_t FORM_FILE_ID = 96337;
// The list bullet of mark-up texts.
constexpr uint32_t BULLET_FILE_ID = 192402;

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

int UiInitialize(LogCapture ** startupCapture, const MainStartParams * params) {
    LogPrintA(0, "UiInitialize(%p, %p)", static_cast<void *>(startupCapture), static_cast<const void *>(params));
    UiContextCreate();
    HGrDevice device = nullptr;
    if (!UiCreateDevice(&device, params && params->keyChordHeld)) {
        LogPrintA(LOG_LEVEL_ERROR, "No graphics device could be created");
        UiCloseDevice();
        return 0;
    }
#ifdef OV_DEV
    FrDevForceDrawnCursor(MainDevDrawnCursor());
    // Debug mode 1 is the overlay alone, without substitute materials.
    if (MainDevPerfOverlay()) {
        GrDeviceSetDebugMode(device, 1);
        UiSoundGraphCreate();
    }
#endif
    ModelImpostorsCreate();
    FrInitialize(device);
    wchar_t forms[FILE_NAME_CHARS];
    FileIdToName(IUi::FORM_FILE_ID, forms);
    FrLoadFormFile(forms);
    wchar_t bullet[FILE_NAME_CHARS];
    FileIdToName(IUi::BULLET_FILE_ID, bullet);
    CtlTextMlInitArt(bullet, {16, 16}, {0, 0}, {16, 16}, {0, 3});
    UiStandInFrameCreate(device);
    // Material effects of archive models; loose models get none.
    ModelEffectsLoad(MDL_EFFECTS_FILE_ID, nullptr);
#ifdef OV_DEV
    if (MainDevUiDemo())
        UiDemoCreate();
    if (const wchar_t * gallery = MainDevCtlGallery())
        UiCtlGalleryCreate(gallery);
#endif
    SndSetWindow(GrDeviceGetWindow(nullptr));
    EvtRegisterHandler(EVT_FRAME, IUi::UpdateSound, 0);
    // Frames name text styles; the fonts behind them are built on first use.
    UiRegisterFonts();
    UiDefineTextStyles();
    return 1;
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

void UiShutdown() {
    LogPrintA(0, "UiShutdown()");
    if (IUi::s_gameStarted) {
        MsCliGameLeave();
        CtShutdown();
        FriendShutdown();
        IUi::s_gameStarted = false;
    }
    EvtUnregisterHandler(EVT_FRAME, IUi::UpdateSound);
    SndSetWindow(nullptr);
#ifdef OV_DEV
    UiModelViewRelease();
    UiSoundGraphDestroy();
#endif
    FrShutdown();
    CtlTextMlInitArt(nullptr, {}, {}, {}, {});
    ModelImpostorsDestroy();
    UiCloseDevice();
    UiContextDestroy();
}

void UiGetPrefMappingList(uint32_t valueIndex, const uint32_t ** pairs, uint32_t * count) {
    *pairs = nullptr;
    *count = 0;
    if (valueIndex == 0)
        UiQueryTableType0(0, pairs, count);
    else
        UiQueryTableType16to18(valueIndex, pairs, count);
}
