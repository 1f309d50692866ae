// Developer keys: Ctrl+Shift with data word 6, registered only while the server grants map flag 3.
// Each writes only fixed files, sends fixed chat commands or opens the local developer windows.
#include "Ui/Game/View/GmViewDevKeys.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/View/GmViewExamine.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/View/GmViewNotify.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/Walk/GmWalk.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Shell/Development/DlgDevSound.h"
#include "Ui/Shell/Development/DlgDevText.h"
#include "AgentView/Av.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapProp.h"
#include "Engine/Model/Model.h"

namespace IGmViewDevKeys {
namespace {

// Both handlers refuse a key with another data word, so the same key numbers can serve other
// actions.
constexpr uint32_t DEV_DATA = 6;
constexpr uint32_t KEY_FLAGS_DEV = FR_KEY_FIRST | FR_KEY_MOD1 | FR_KEY_MOD2, KEY_FLAGS_HELD = FR_KEY_FIRST | FR_KEY_ANY_MODS;
constexpr uint32_t CAMERA_FREE = 2;
constexpr uint32_t MISSION_POINT_LIST = 1;
constexpr uint32_t CHILD_SOUND = DLG_DEV_SOUND_CHILD, CHILD_TEXT = 17;
constexpr uint32_t SOUND_STYLE = 0x20, SOUND_DIALOG_FLAGS = 65;
constexpr PrefNumberId PREF_CONCISE = 50;
constexpr uint32_t CHAT_TARGET = 0;
constexpr uint32_t KEY_CONCISE = 68;
constexpr uint8_t  PATH_COLOUR[4] = {0, 0, 255, 96};

struct Preset {
    float   a, b, x, y, z, colourStrength;
    uint8_t red, green, blue;
};
// Sized by GM_POST_PRESETS: a row too many doesn't compile, but a row too few would read as zeros.
// Rows are read through GmPostPreset alone.
constexpr Preset PRESETS[GM_POST_PRESETS] = {
    {0.6f, 1.01f, 0.015f, 3.4f, 2.0f, 0.75f, 0, 92, 255},     {0.8f, 1.02f, 0.04f, 0.75757f, 1.0f, 0.0f, 255, 255, 255},
    {0.6f, 1.01f, 0.01f, 2.5757f, 0.5f, 1.0f, 67, 149, 0},    {0.6f, 1.01f, 0.01f, 1.7575f, 0.5f, 1.0f, 120, 120, 252},
    {0.8f, 1.02f, 0.04f, 1.2f, 2.0f, 1.0f, 28, 240, 248},     {0.9f, 1.04f, 0.04f, 0.75757f, 1.0f, 0.0f, 255, 255, 255},
    {0.7f, 1.04f, 0.02f, 1.6f, 1.0f, 0.75f, 18, 95, 237},     {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1.0f, 67, 149, 0},
    {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1.0f, 120, 120, 252},
};

// Kept across views until GmViewDevKeysReset. A preset of -1 means none is on. As the toggles flip
// the value before using it, the first press turns high detail on and cloth simulation off.
struct DevState {
    int32_t  preset = -1;
    uint32_t missionPoint = 0;
    bool     highDetail = false, cloth = true;
};
DevState s_dev;

// Wraps at both ends: with 5 points, next from 4 gives 0 and previous from 0 gives 4. The
// remembered index may come from a map with more points; 9 with a count of 5 becomes 0 going
// forward and 4 going back, so the index used is in range.
void StepMissionPoint(bool next) {
    const uint32_t count = MapGetMissionPointCount(MISSION_POINT_LIST);
    if (!count)
        return;
    if (next)
        s_dev.missionPoint = s_dev.missionPoint + 1 >= count ? 0 : s_dev.missionPoint + 1;
    else
        s_dev.missionPoint = s_dev.missionPoint == 0 || s_dev.missionPoint > count ? count - 1 : s_dev.missionPoint - 1;
    GmWalkTravelToMissionPoint(s_dev.missionPoint);
}

void ToggleSound(FrameId view) {
    // The child's presence is the toggle's only state, so the key stays right even if the window
    // was closed another way.
    if (const FrameId open = FrGetChild(view, CHILD_SOUND)) {
        FrDestroy(open);
        return;
    }
    const FrameId dialog = FrCreate(view, SOUND_STYLE, CHILD_SOUND, DlgDevSoundProc, 0, L"DlgDevSound");
    FrAttachProc(dialog, UiCtlDlgProc, SOUND_DIALOG_FLAGS);
    LogPrintA(0, "GmView: developer window %u is frame %u", CHILD_SOUND, dialog);
}

void ToggleText(FrameId view) {
    if (const FrameId open = FrGetChild(view, CHILD_TEXT)) {
        FrDestroy(open);
        return;
    }
    FrCreate(view, 0, CHILD_TEXT, DlgDevTextProc, 0, L"DevText");
    // Applied after the creation, so the new window is already a child of the view when the form
    // is laid on it.
    FrApplyForm(view, L"GmView-Dialog");
}

// Steps from -1 through every preset and back to -1. With nine presets the first press shows
// preset 0, the ninth preset 8, and the tenth blends the effect out.
void NextPreset() {
    if (++s_dev.preset == int32_t(GM_POST_PRESETS)) {
        s_dev.preset = -1;
        PostProcBlendOut(1.0f);
    } else {
        GmPostPreset(uint32_t(s_dev.preset), 1.0f);
    }
}

void ToggleSkillEcho(FrameId view) {
    GmViewFlags & flags = GmViewGetState().flags;
    // Flipped before the loop, which then subscribes or unsubscribes the whole range, last message
    // included, so the flag and the subscriptions agree.
    flags.devSkillEcho = !flags.devSkillEcho;
    for (uint32_t message = GM_SKILL_EVENT_FIRST; message <= GM_SKILL_EVENT_LAST; ++message)
        flags.devSkillEcho ? FrSubscribeMessage(view, message) : FrUnsubscribeMessage(view, message);
}

// First half of a hold-to-toggle pair: the preference is flipped while the key is down and
// GmViewOnDevKeyEnd flips it back.
void ConciseOn(FrameId view) {
    GmViewFlags & flags = GmViewGetState().flags;
    // A repeated press while the key is held must not flip the preference a second time.
    if (flags.conciseToggle)
        return;
    LogPrintA(0, "Engaging quick-toggle of concise skill descriptions.");
    PrefSetNumber(PREF_CONCISE, !PrefGetNumber(PREF_CONCISE));
    flags.conciseToggle = true;
    // The key is registered anew for any modifiers, so its release is still noticed when Ctrl or
    // Shift is let go first.
    FrUnregisterKeyAction(view, KEY_CONCISE, KEY_FLAGS_DEV);
    FrRegisterKeyAction(view, KEY_CONCISE, KEY_FLAGS_HELD);
}

void ToggleOccluders() {
    // Only 1 turns to 0; any other value becomes 1.
    MapSetGraphicsPref(MAP_PREF_VIS_DEBUG, MapGetGraphicsPref(MAP_PREF_VIS_DEBUG) == 1 ? 0 : 1);
    MapToggleOccluderDisplay();
}

void SwitchFreeCamera(FrameId view) {
    // The request is flipped before the keys are registered again, so the registration runs with
    // the new camera mode in place.
    GmCamSetModeRequest(CAMERA_FREE, !GmCamGetModeRequest(CAMERA_FREE));
    FrUnregisterKeyActions(view);
    GmViewRegisterKeyActions(view);
}

} // namespace
} // namespace IGmViewDevKeys

// Strength fades the preset from neutral: most values scale from 0, but b scales from 1. At
// strength 0.5, preset 0 gives a = 0.3, b = 0.5 * 0.01 + 1 = 1.005 and a colour strength of 0.375.
// The y and z values are not scaled. The preset must be below GM_POST_PRESETS.
void GmPostPreset(uint32_t preset, float strength) {
    ASSERT(preset < GM_POST_PRESETS);
    const IGmViewDevKeys::Preset & p = IGmViewDevKeys::PRESETS[preset];
    PostProcSetPairTarget(strength * p.a, strength * (p.b - 1.0f) + 1.0f);
    // Opaque ARGB: preset 0 with 0, 92, 255 becomes 0xFF005CFF.
    const uint32_t argb = 0xFF000000u | uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | p.blue;
    PostProcSetColorTarget(argb, strength * p.colourStrength, 1.0f);
    PostProcSetVectorTarget(strength * p.x, p.y, p.z);
    // Started last, once all three targets are set, so the blend heads for the complete preset.
    PostProcBlendIn(1.0f);
}

void GmViewDevKeysReset() {
    // Only the remembered values return to their defaults; no engine switch is called here.
    IGmViewDevKeys::s_dev = {};
}

// The assert comes before the data test, so callers may pass keys here only while the map flag is
// set, whatever their data. True means the key was taken; false leaves it to other handlers.
bool GmViewOnDevKey(FrameId view, uint32_t key, uint32_t data) {
    using namespace IGmViewDevKeys;
    ASSERT(MsCliIsMapFlag3());
    if (data != DEV_DATA)
        return false;
    switch (key) {
    case 26: StepMissionPoint(false); break;
    case 27: StepMissionPoint(true); break;
    case 33: MapToggleVisDebug(); break;
    case 34:
        s_dev.highDetail = !s_dev.highDetail;
        // Detail and fading follow the same value, so fading is suspended exactly while high
        // detail is forced.
        ModelForceHighDetail(s_dev.highDetail);
        ModelSuspendFading(s_dev.highDetail);
        break;
    case 35: ModelToggleFlag(); break;
    case 36: ToggleSound(view); break;
    case 37: ToggleText(view); break;
    case 38: NextPreset(); break;
    case 39: MapTogglePropDebug(); break;
    case 40:
        s_dev.cloth = !s_dev.cloth;
        GrClothEnableSimulation(s_dev.cloth);
        break;
    case 41: CommCliSendChat(L"/.write", CHAT_TARGET); break;
    case 42: GmViewPickProp(); break;
    case 65: AvSaveLog(); break;
    case 68: ConciseOn(view); break;
    case 69: break;
    case 70: SwitchFreeCamera(view); break;
    case 75: MapToggleTerrainDebug(); break;
    case 76: ToggleSkillEcho(view); break;
    case 79: MapShowDebugTexture(); break;
    // Travels to the mouse position last stored in the view state, as the key message brings none.
    case 80: MapTogglePathDisplay(PATH_COLOUR); break;
    case 83: AgResyncAgents(); break;
    case 84: GmWalkTravelToScreenPoint(GmViewGetState().mousePosition); break;
    case 86: ToggleOccluders(); break;
    case 90: CommCliSendChat(L"/.hotkey 1 4", CHAT_TARGET); break;
    default: return false;
    }
    return true;
}

// Only the concise key acts on release; the others did their work on the press. The conciseToggle
// flag decides instead of the map flag, so a release without a counted press changes nothing.
bool GmViewOnDevKeyEnd(FrameId view, uint32_t key, uint32_t data) {
    using namespace IGmViewDevKeys;
    GmViewFlags & flags = GmViewGetState().flags;
    if (key != KEY_CONCISE || data != DEV_DATA || !flags.conciseToggle)
        return false;
    LogPrintA(0, "Disengaging quick-toggle of concise skill descriptions.");
    PrefSetNumber(PREF_CONCISE, !PrefGetNumber(PREF_CONCISE));
    flags.conciseToggle = false;
    // Reverses the swap made by ConciseOn, so the next press needs the developer modifiers again.
    FrUnregisterKeyAction(view, KEY_CONCISE, KEY_FLAGS_HELD);
    FrRegisterKeyAction(view, KEY_CONCISE, KEY_FLAGS_DEV);
    return true;
}
