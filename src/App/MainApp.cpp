#include "App/Main.h"
#include "App/Inst.h"
#include "App/Param.h"
#include "App/MainDev.h"
#include "App/PrApi.h"
#include "AgentView/AvUtil.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Time.h"
#include "Client/Communication/CommCli.h"
#include "Const/Const.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Model/Model.h"
#include "Engine/Sound/Snd.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Files/Fc.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcLayer.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Text/Text.h"
#include "Ui/Ui.h"

#include <cstring>
#include <utility>

namespace IMainApp {

constexpr uint32_t START_FRAME_RATE = 60;
constexpr uint32_t INACTIVE_FRAME_RATE = 60;
constexpr uint32_t TEXT_STRING_IDS = 100298;
constexpr uint32_t SOUND_CATEGORIES_FILE = 0x2AC58;
constexpr uint32_t REVERB_FILE = 0x2AC57;
constexpr int32_t LAST_TERRITORY = 6;

uint32_t s_active;
// UiShutdown undoes only a UI that started.
bool s_uiStarted;
// The start record kept for the login; its password is wiped once consumed.
MainStartParams s_startParams;

// The first sound option set decides the device.
void ChooseSoundDevice() {
    if (ParamGetFlag(PARAM_NOSOUND)) {
        SndSetDeviceKind(SND_DEVICE_NULL);
    } else if (ParamGetFlag(PARAM_MUTE)) {
        SndSetDeviceKind(SND_DEVICE_MUTE);
    } else if (ParamGetFlag(PARAM_DSOUND)) {
        SndSetDeviceKind(SND_DEVICE_DSOUND);
    } else if (ParamGetFlag(PARAM_SNDASIO)) {
        SndVarSet(SND_VAR_ASIO_OUTPUT, 1);
        SndSetDeviceKind(SND_DEVICE_AUDIO_KIT);
    } else if (ParamGetFlag(PARAM_SNDWINMM)) {
        SndVarSet(SND_VAR_WINMM_OUTPUT, 1);
        SndSetDeviceKind(SND_DEVICE_AUDIO_KIT);
    } else if (ParamGetFlag(PARAM_SNDFASTBUF)) {
        SndVarSet(SND_VAR_SMALL_BUFFERS, 1);
    }
}

// Models move on by the frame's time before anything animates them.
void AdvanceModels(const EvtDispatch *, const void * data) {
    ModelAdvanceTime(float(*static_cast<const uint32_t *>(data)) * 0.001f);
}

} // namespace IMainApp

void MainOnQuit(const EvtDispatch *, const void *) {
#ifdef OV_DEV
    MainDevTrace("quit");
#endif
    PrefSaveNow();
    PrefUploadPending();
    if (IMainApp::s_uiStarted)
        UiShutdown();
    IMainApp::s_uiStarted = false;
    EvtUnregisterHandler(EVT_FRAME, IMainApp::AdvanceModels);
    AgRemoveAllAgents(1);
    GcShutdown();
    CommCliUnregisterMessages();
    CpsShutdown();
    ModelShutdown();
    SndShutdown();
}

void MainOnActivateEvent(const EvtDispatch *, const void * data) {
    if (GrDeviceGetDisplayMode(nullptr) == GR_DISPLAY_FULLSCREEN)
        MainSetActive(*static_cast<const uint32_t *>(data));
}

void MainOnAppActivated(const EvtDispatch *, const void *) {
    MainSetActive(1);
}

void MainOnAppDeactivated(const EvtDispatch *, const void *) {
    MainSetActive(0);
}

void MainRefreshFrameLimit(const EvtDispatch *, const void *) {
    UiLimitFrameRate(IMainApp::s_active ? 0 : IMainApp::INACTIVE_FRAME_RATE);
}

void MainSetActive(uint32_t value) {
    const uint32_t active = value ? 1 : 0;
    if (IMainApp::s_active == active)
        return;
    IMainApp::s_active = active;
    SndSetAppActive(active);
    UiLimitFrameRate(active ? 0 : IMainApp::INACTIVE_FRAME_RATE);
}

// An unknown or impossible registered territory takes the preference's.
void MainCheckTerritory() {
    const int32_t territory = InGetTerritory();
    if (territory < 0 || territory > IMainApp::LAST_TERRITORY)
        InSetTerritory(PrefGetValue(PREF_VALUE_TERRITORY));
}

// The seed mixes both halves of the file time through the container hash.
void MainSeedRandom(uint64_t fileTime) {
    const uint32_t low = uint32_t(fileTime);
    const uint32_t high = uint32_t(fileTime >> 32);
    const uint32_t a = uint32_t(fileTime >> 10) ^ ~low;
    const uint32_t b = ~high ^ low;
    RandSeed(HashKey32(a), HashKey32(b));
}

void MainAppStart(const EvtDispatch * event, const void * data) {
    ASSERT(event && data);
    // A played-back start event comes from a file: check it rather than trust it.
    if (event->size != sizeof(EvtStartHeader) + sizeof(MainStartParams)) {
        LogPrintA(LOG_LEVEL_ERROR, "Start record of %u bytes refused", event->size);
        EvtQuit();
        return;
    }
#ifdef OV_DEV
    MainDevTrace("start");
#endif
    std::memcpy(&IMainApp::s_startParams, static_cast<const uint8_t *>(data) + sizeof(EvtStartHeader),
                sizeof(MainStartParams));
    // Texts read from a file end within their fields.
    MainStartParams & params = IMainApp::s_startParams;
    params.email[MAIN_START_TEXT_CHARS - 1] = 0;
    params.password[MAIN_START_TEXT_CHARS - 1] = 0;
    params.characterName[MAIN_START_NAME_CHARS - 1] = 0;

    EvtRegisterHandler(EVT_QUIT, MainOnQuit, 0);
    EvtRegisterHandler(EVT_ACTIVATE, MainOnActivateEvent, 0);
    EvtRegisterHandler(EVT_FOCUS_GAINED, MainOnAppActivated, 0);
    EvtRegisterHandler(EVT_FOCUS_LOST, MainOnAppDeactivated, 0);
    EvtRegisterHandler(EVT_CLOCK_STEP, MainRefreshFrameLimit, 0);
    EvtSetFrameRateLimit(IMainApp::START_FRAME_RATE);
#ifdef OV_DEV
    MainDevOnAppStart();
#endif

    MainSeedRandom(TimeGetFileTime());
    TextSetSecureStrings(IMainApp::TEXT_STRING_IDS, ConstGetSecureStringMask());
    ModelSetKeepCache(1);
    // The model keeps the aliases for the whole process; an application started again in the same
    // process (tests) finds them there.
    static bool s_aliasesRegistered = false;
    if (!std::exchange(s_aliasesRegistered, true)) {
        AvSeqRegisterAliases();
#ifdef OV_DEV
        MainDevTrace("sequence aliases");
#endif
    }
    if (EvtIsPlayback())
        ModelSuspendFading(1);
    // A playback runs without loaded preferences and leaves the registration alone.
    if (!EvtIsPlayback())
        MainCheckTerritory();
    // Server names are fully qualified unless "nofqdn" is given.
    ParamSetFlag(PARAM_FQDN, !ParamGetFlag(PARAM_NOFQDN));
    const bool discInstall = ParamGetFlag(PARAM_UPDATE) || ParamGetFlag(PARAM_REPAIR);
    if (!DnStart(!MainIsInstalledCopy(), ParamGetFlag(PARAM_IMAGE), discInstall, nullptr, ParamGetFlag(PARAM_FQDN))) {
        if (const char * reason = DnGetStopReason())
            MainStartupFail(reason);
        else
            EvtQuit();
        return;
    }
    if (const char * reason = CpsLoadData()) {
        MainStartupFail(reason);
        return;
    }
    GcConnSetFqdn(ParamGetFlag(PARAM_FQDN) != 0);
    // A program folder the portal's library cannot be written to needs rights only when the
    // run lacks them; otherwise the library goes to a temporary copy.
    GcSetPortalOptions({ParamGetString(PARAM_PORTAL), ParamGetNumber(PARAM_PORTAL_PORT), InRequireAdmin});
    if (!GcInit(uint16_t(FcGetClientPort()))) {
        EvtQuit();
        return;
    }
    // The communication client's group joins the game protocol before any game connection.
    CommCliRegisterMessages();
    EvtRegisterHandler(EVT_FRAME, IMainApp::AdvanceModels, 0);
    // A UI that cannot start has told the user why and ended the context; the run still
    // reports the failed start.
    if (!UiInitialize(&IMainApp::s_startParams)) {
        MainStartupFail("the user interface could not start");
        return;
    }
    IMainApp::s_uiStarted = true;
    IMainApp::ChooseSoundDevice();
    wchar_t categories[FILE_NAME_CHARS];
    wchar_t reverbs[FILE_NAME_CHARS];
    FileIdToName(IMainApp::SOUND_CATEGORIES_FILE, categories);
    FileIdToName(IMainApp::REVERB_FILE, reverbs);
    SndLoadCategories(categories);
    SndLoadReverbs(reverbs);
    SndInitialize(0);
    UiCreateRoot();
    DnCloseSplash();
    if (ParamGetFlag(PARAM_LODFULL)) {
        ModelForceHighDetail(1);
        ModelSuspendFading(1);
    }
}

const MainStartParams * MainGetStartRecord() {
    return &IMainApp::s_startParams;
}

void MainClearStartPassword() {
    MainCliClearPassword(&IMainApp::s_startParams);
}
