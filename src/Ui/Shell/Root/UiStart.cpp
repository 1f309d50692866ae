// The UI's start and end: device and video card, frame framework, languages, start settings,
// fonts, styles, mark-up art and form file, undone in order at the end.
#include "Ui/Ui.h"
#include "Ui/Shell/Services/UiContext.h"
#include "Ui/Shell/Services/UiDevice.h"
#include "Ui/Shell/Services/UiFonts.h"
#include "Ui/Shell/Services/UiLanguage.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Ui/Shell/Root/UiStandIn.h"
#include "Ui/Shell/Services/UiVideoCard.h"
#include "AgentView/Av.h"
#include "App/Alert.h"
#include "App/MainStartParams.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Const/Const.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/MdlImpostor.h"
#include "Engine/Model/MdlTex.h"
#include "Engine/Sound/Snd.h"
#include "Ui/Shell/Services/UiServices.h"

namespace IUiStart {

// Brings the UI up and takes it down. UiInitialize creates the session context, gets a device and
// has its video card checked, and only then builds what draws on it: frames, languages, sound
// window, key bindings, settings, fonts and forms. It returns 1, or 0 once a missing device or a
// refused card has made it close the device and end the event context. The helpers above it each
// do one step. UiShutdown releases the development views first and the context last, because the
// context was made before everything else.
constexpr uint32_t FORM_FILE_ID = 96337;
// The list bullet of mark-up texts.
constexpr uint32_t MARKUP_ART_FILE_ID = 192402;
constexpr uint32_t NO_SHADER_FEATURES = 0xC08000;
constexpr int32_t LAST_START_LANGUAGE = 10;
constexpr uint32_t TEXT_NO_3D_OUTPUT = 59;
constexpr uint32_t PAGE_NO_3D_OUTPUT = 1;
constexpr uint32_t TEXT_DRIVER_ERROR = 58;
constexpr uint32_t PAGE_DRIVER_ERROR = 6;

enum : uint32_t { SND_CAT_BACKGROUND = 0, SND_CAT_EFFECT = 1, SND_CAT_UI = 2, SND_CAT_MUSIC = 3, SND_CAT_DIALOG = 4 };

// Development builds name each step of the start and the end in the log (and so in a -devtrace
// file).
void Step(uint32_t number, const char name[]) {
#ifdef OV_DEV
    LogPrintA(0, "trace ui start %u %s", number, name);
#else
    (void)number, (void)name;
#endif
}

void EndStep(const char name[]) {
#ifdef OV_DEV
    LogPrintA(0, "trace ui end %s", name);
#else
    (void)name;
#endif
}

// The preferred language of the kind, else the first of 0-10 that the check accepts; none
// accepted leaves the kind unset.
void ChooseLanguage(int32_t preferred, uint32_t kind) {
    if (UiTrySetLanguage(preferred, kind, nullptr))
        return;
    // The bound is inclusive, so up to eleven languages are asked. A refused preferred language
    // within 0-10 is simply asked again in its turn.
    for (int32_t language = 0; language <= LAST_START_LANGUAGE; ++language)
        if (UiTrySetLanguage(language, kind, nullptr))
            return;
}

// Turns a whole percentage into a factor: 75 gives 0.75. Nothing is clamped, so 150 gives 1.5.
float Percent(uint32_t value) {
    return float(value) * 0.01f;
}

// Takes most values from the start record, but the camera's field of view and rotation speed from
// the saved preferences. The texture setting goes to a null device, because UiInitialize has
// already closed the UI's own reference by now.
void UiApplyStartSettings(const MainStartParams & params) {
    MapSetGraphicsPref(MAP_PREF_REFLECTIONS, int32_t(params.reflections));
    MapSetGraphicsPref(MAP_PREF_TERRAIN_QUALITY, int32_t(params.terrainQuality));
    MapSetGraphicsPref(MAP_PREF_NO_LOD, params.noLod ? 1 : 0);
    // Comes after the map preferences above, so that one call applies them all.
    MapApplyTerrainPrefs();
    UiCamSetFovDeg(float(UiPrefValue(PREF_CAMERA_FOV)));
    UiCamSetRotateSpeed(Percent(UiPrefValue(PREF_CAMERA_ROTATION_SPEED)));
    AvShadowSetLevel(int32_t(params.shadowQuality));
    SndSetMasterVolume(Percent(params.volMaster));
    SndSetCategoryVolume(SND_CAT_MUSIC, Percent(params.volMusic));
    SndSetCategoryVolume(SND_CAT_BACKGROUND, Percent(params.volBackground));
    SndSetCategoryVolume(SND_CAT_EFFECT, Percent(params.volEffect));
    SndSetCategoryVolume(SND_CAT_DIALOG, Percent(params.volDialog));
    SndSetCategoryVolume(SND_CAT_UI, Percent(params.volUi));
#ifdef OV_DEV
    // Reads the volumes back from the sound engine, so the log shows what it holds and not what
    // was asked for.
    for (uint32_t category = 0; category < SND_VOLUME_CATEGORIES; ++category)
        LogPrintA(0, "trace ui sound category %u volume %.2f", category, double(SndGetCategoryVolume(category)));
#endif
    SndSetQuality(int32_t(params.soundQuality));
    SndSetForceStereo(int32_t(params.soundOptimizeStereo));
    SndSetHardwareSound(int32_t(params.soundHardware3d));
    SndSetEax(int32_t(params.soundEax));
    SndSetOptionFlag(int32_t(params.soundGlobalFocus));
    // Each display mode keeps its own options, so both get the value and a later change of mode
    // keeps the texture detail.
    for (uint32_t mode : {GR_DISPLAY_WINDOWED, GR_DISPLAY_FULLSCREEN})
        GrDeviceSetModeOption(nullptr, mode, GR_OPT_MIP_SKIP, params.textureLod);
}

void UiSetDefaultKeyBindings() {
    FrSetKeyBindings(FR_KEY_COUNT, ConstGetDefaultKeyMap());
}

// Gives the mark-up text control its bullet image. UiFreeMarkupArt calls the same function with a
// null name and empty sizes to take it away again.
void UiInitMarkupArt() {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(MARKUP_ART_FILE_ID, name);
    CtlTextMlInitArt(name, {16, 16}, {0, 0}, {16, 16}, {0, 3});
}

void UiFreeMarkupArt() {
    CtlTextMlInitArt(nullptr, {}, {}, {}, {});
}

// Runs from the event system, on the graphics notice registered in UiInitialize. It tells the
// player, logs the error and ends the event context; it does not try to recover the device.
void UiOnDriverError(const EvtDispatch *, const void *) {
    AlertShow(ConstGetEmbeddedText(TEXT_DRIVER_ERROR), PAGE_DRIVER_ERROR);
    LogPrintA(LOG_LEVEL_ERROR, "Driver internal error encountered.");
    EvtEndCurrentContext();
}

} // namespace IUiStart

int UiInitialize(const MainStartParams * params) {
    using namespace IUiStart;
    // The start record is required and is read throughout the start, so it must stay valid until
    // this returns.
    ASSERT(params);
    LogPrintA(0, "UiInitialize(%p)", static_cast<const void *>(params));
    Step(1, "UiContextCreate");
    UiContextCreate();
    // The start record stays the shell's (MainGetStartRecord): no copy keeps its password.
    Step(3, "UiCreateDevice");
    HGrDevice device = nullptr;
    // The held key chord asks for safe mode, which ignores the saved fullscreen size and refresh
    // rate.
    if (!UiCreateDevice(&device, params->keyChordHeld != 0)) {
        LogPrintA(LOG_LEVEL_ERROR, "No graphics device could be created");
        // The language files are set up only further down, so this message has to come from the
        // embedded texts.
        AlertShow(ConstGetEmbeddedText(TEXT_NO_3D_OUTPUT), PAGE_NO_3D_OUTPUT);
        // A failed UiCreateDevice may still have made a device that accepted no display mode, so
        // it is closed here too.
        UiCloseDevice();
        EvtEndCurrentContext();
        return 0;
    }
    Step(4, "UiCheckVideoCard");
    if (!UiCheckVideoCard(device)) {
        UiCloseDevice();
        EvtEndCurrentContext();
        return 0;
    }
    Step(5, "UiOnDriverError");
    // Must use the same event and function as the unregistering in UiShutdown.
    EvtRegisterHandler(EVT_GR_NOTICE, UiOnDriverError, 0);
    Step(6, "GrDeviceSetDefault");
    GrDeviceSetDefault(device);
    if (ParamGetFlag(PARAM_NOSHADERS)) {
        Step(7, "GrDeviceDisableFeatures");
        // Done before FrInitialize is handed the device, so the frame framework starts with the
        // features already off.
        GrDeviceDisableFeatures(device, NO_SHADER_FEATURES);
    }
    Step(8, "FrInitialize");
    FrInitialize(device);
    Step(9, "text language");
    ChooseLanguage(int32_t(UiPrefValue(PREF_VALUE_LANGUAGE)), UI_LANGUAGE_TEXT);
    Step(10, "audio language");
    // With matching on, speech follows the preferred text language, not the one ChooseLanguage
    // settled on. If 3 is preferred but refused for text, text may fall back to 0 while audio
    // still tries 3 first.
    const PrefValueId audio =
        UiPrefNumber(PREF_LANGUAGE_AUDIO_MATCH_TEXT) ? PREF_VALUE_LANGUAGE : PREF_VALUE_LANGUAGE_AUDIO;
    ChooseLanguage(int32_t(UiPrefValue(audio)), UI_LANGUAGE_AUDIO);
    Step(11, "UiSetupLanguageFiles");
    UiSetupLanguageFiles();
    Step(12, "FrSetUiSize");
    FrSetUiSize(UiPrefEnum(PREF_UI_SCALE));
    Step(13, "SndSetWindow");
    SndSetWindow(GrDeviceGetWindow(device));
    // Drops only the UI's own reference, which the steps above no longer need. It is the same call
    // that the failure paths use.
    UiCloseDevice();
    if (ParamGetFlag(PARAM_NOUI)) {
        Step(14, "FrShowUi");
        FrShowUi(0);
        AvSuspendViews();
    }
    Step(15, "UiSetDefaultKeyBindings");
    UiSetDefaultKeyBindings();
    if (params->postProcess) {
        Step(16, "PostProcDetectSupport");
        PostProcDetectSupport();
    }
    Step(17, "UiApplyStartSettings");
    UiApplyStartSettings(*params);
    Step(18, "ModelImpostorsCreate");
    ModelImpostorsCreate();
    // Material effects of archive models; loose models get none.
    ModelEffectsLoad(MDL_EFFECTS_FILE_ID, nullptr);
    Step(19, "UiRegisterFonts");
    UiRegisterFonts();
    UiDefineTextStyles();
    UiInitMarkupArt();
    Step(20, "FrLoadFormFile");
    wchar_t forms[FILE_NAME_CHARS];
    FileIdToName(FORM_FILE_ID, forms);
    FrLoadFormFile(forms);
    // Last, so the performance overlay starts on a finished UI; UiShutdown undoes it first.
    UiStandInStart();
    return 1;
}

void UiShutdown() {
    using namespace IUiStart;
    LogPrintA(0, "UiShutdown()");
    EndStep("UiStandInEnd");
    UiStandInEnd();
    EndStep("UiFreeMarkupArt");
    UiFreeMarkupArt();
    EndStep("UiOnDriverError");
    EvtUnregisterHandler(EVT_GR_NOTICE, UiOnDriverError);
    EndStep("SndSetWindow");
    // Takes the window away from the sound engine before the frame framework shuts down.
    SndSetWindow(nullptr);
    EndStep("PostProcShutdown");
    // Called whether or not the start record asked for post-processing.
    PostProcShutdown();
    EndStep("ModelImpostorsDestroy");
    ModelImpostorsDestroy();
    EndStep("FrShutdown");
    FrShutdown();
    EndStep("UiContextDestroy");
    UiContextDestroy();
}
