// The notifications that act on the world view: model labels and agent dialogue, the selection's
// lock and face words, the overlay flash, cinematics, death and resurrection, post-processing
// presets, and the developer skill-event echo. Agent ids and texts come from the server: ids past
// the label range and texts that do not decode are dropped with a level-2 line.
#include "Ui/Game/View/GmViewNotify.h"
#include "Ui/Game/Hud/GmLabel.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/View/GmOverlay.h"
#include "Ui/Game/View/GmViewDevKeys.h"
#include "Ui/Game/View/GmViewLabels.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/Walk/GmWalk.h"
#include "Ui/Npc/UiNpc.h"
#include "Ui/Shell/HudHosts/UiHudHosts.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Cinematic/CiCli.h"
#include "AgentView/Selection/AvSelect.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstSkill.h"
#include "Const/ConstTypes.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Sound/Snd.h"
#include "Text/Text.h"

#include <bit>
#include <cmath>

namespace IGmViewNotifyWorld {
namespace {

constexpr uint32_t CHILD_OVERLAY = 9;
constexpr uint32_t OVERLAY_STYLE = 0x80;
constexpr int32_t  OVERLAY_ORDER = 1;
constexpr uint32_t OVERLAY_FADE_FLAGS = 5;  // destroyed at the end, from the start alpha
constexpr float    OVERLAY_ALPHA = 0.5f, OVERLAY_SECONDS = 0.25f;
constexpr int32_t  LABEL_ORDER = -7;
constexpr uint32_t CHANNEL_DIALOGUE = 11, CHANNEL_ECHO = 5;
constexpr uint32_t DEATH_SOUND = 175334, LIFE_SOUND = 175336, SOUND_FLAGS = 65;
constexpr float    DEATH_BLEND = 4.0f, LIFE_BLEND = 1.0f, DEATH_SATURATION = 0.4f, PRESET_BLEND = 1.0f;
constexpr uint32_t DEATH_COLOUR = 0xFF000000;
constexpr TextId   TEXT_ECHO = 8, TEXT_UNKNOWN_AGENT = 3;

const uint32_t * Words(uintptr_t data) { return reinterpret_cast<const uint32_t *>(data); }

bool ValidText(const char what[], const uint16_t * text) {
    if (text && TextIsValidEncoded(text))
        return true;
    LogPrintA(2, "Game view: %s without a valid text refused", what);
    return false;
}

// Model labels (numbers and words) live under the id their notification carries, beside the
// floating texts; the labels' part of the view (GmViewSpeech) makes the bubbles and floating texts
// and removes all three kinds.
void Label(FrameId view, uint32_t message, uintptr_t data, FrameProc proc) {
    if (!GmViewLabelAgentValid(message, Words(data)[0]))
        return;
    if (const FrameId label = FrCreate(view, 0, AT_CHILD_FLOAT + Words(data)[0], proc, data, nullptr))
        FrSetOrderKey(label, LABEL_ORDER);
}

void OnFloatValue(FrameId view, uintptr_t data, uintptr_t) {
    Label(view, UI_MSG_AGENT_FLOAT_VALUE, data, AtModelNumberProc);
}
void OnFloatMessage(FrameId view, uintptr_t data, uintptr_t) {
    Label(view, UI_MSG_AGENT_FLOAT_MESSAGE, data, AtModelTextProc);
}

// The panel word picks the dialogue element; one switched off in the customisation leaves the
// line to the chat.
void OnDialogue(FrameId view, uintptr_t data, uintptr_t) {
    const auto & notice = *reinterpret_cast<const CharCliNotice159 *>(data);
    const uint32_t childId = notice.c ? GM_CHILD_NPC_DIALOGUE1 : GM_CHILD_NPC_DIALOGUE2;
    const FrameId element = FrGetChild(view, childId);
    if (element && GmViewHideReasonClear(childId, GM_HIDE_CUSTOMISED)) {
        UiFrameQueueAdd(element, {nullptr, GmAgentDialogueProc, data, notice.a});
        return;
    }
    const auto * text = reinterpret_cast<const uint16_t *>(notice.data);
    if (!ValidText("dialogue line", text))
        return;
    const CharCliChatNotice95 chat{CHANNEL_DIALOGUE, text, notice.b, notice.a, 0};
    FrBroadcastMessage(UI_MSG_CHAT_AGENT, &chat, 0);
}

void OnSelection(FrameId, uintptr_t data, uintptr_t) {
    const auto & record = *reinterpret_cast<const AvSelectionRecord *>(data);
    if (record.targetChanged) {
        GmViewGetState().flags.mouseMoved = false;
        if (record.target && AvAgentExists(record.target))
            AvSetLockedAgent(record.target);
    }
    if (record.selectedChanged)
        GmCamSetLookTarget(0);
}

void OnFlash(FrameId view, uintptr_t data, uintptr_t) {
    const FrameId flash = FrCreate(view, OVERLAY_STYLE, CHILD_OVERLAY, GmOverlayProc, data, nullptr);
    ASSERT(flash);
    FrSetOrderKey(flash, OVERLAY_ORDER);
    FrFadeContent(flash, OVERLAY_FADE_FLAGS, OVERLAY_ALPHA, 0.0f, OVERLAY_SECONDS);
}

void PlaySound(FileId file) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    // Played without a handle: nothing to release.
    SndPlay(name, SOUND_FLAGS);
#ifdef OV_DEV
    LogPrintA(0, "trace ui game view sound %u", file);
#endif
}

void OnCinematicBegin(FrameId view, uintptr_t data, uintptr_t) {
    LogPrintA(0, "Game view: cinematic begins (%s)", *reinterpret_cast<const uint32_t *>(data) ? "playing" : "loading");
    GmViewState & s = GmViewGetState();
    if (s.flags.letterbox) {
        s.flags.letterbox = false;
        FrInvalidateLayout(view);
    }
    GmCamSetModeRequest(GM_CAM_REQUEST_CINEMATIC, true);
    // Speech bubbles wait for the cinematic's end.
    FrUnsubscribeMessage(view, UI_MSG_CHAR_VALUES166);
    GmWalkAutorunOff();
    GmViewSetHudHidden(view, GM_HIDE_HUD, false);
    LogPrintA(0, "GmView: the cinematic hides the HUD");
    AvSuspendViews();
    GmLabelClearAll();
}

void OnCinematicEnd(FrameId view, uintptr_t, uintptr_t) {
    LogPrintA(0, "Game view: cinematic ended");
    GmViewState & s = GmViewGetState();
    GmCamSetModeRequest(GM_CAM_REQUEST_CINEMATIC, false);
    FrSubscribeMessage(view, UI_MSG_CHAR_VALUES166);
    GmViewSetHudHidden(view, GM_HIDE_HUD, true);
    LogPrintA(0, "GmView: the cinematic gives the HUD back");
    if (!s.flags.matchPanelShown) {
        GmMatchShow(view);
        s.flags.matchPanelShown = true;
    }
    AvResumeViews();
    if (s.flags.hudHeld) {
        s.flags.hudHeld = false;
        if (!s.flags.noTitleLabel)
            GmLabelShowMapTitle(view);
    }
}

void OnDied(FrameId, uintptr_t, uintptr_t) {
    GmCamSetModeRequest(GM_CAM_REQUEST_DEAD, true);
    if (GmViewGetState().observer)
        return;
    PostProcSetColorTarget(DEATH_COLOUR, 0.0f, DEATH_SATURATION);
    PostProcBlendIn(DEATH_BLEND);
    PlaySound(DEATH_SOUND);
}

void OnResurrected(FrameId, uintptr_t, uintptr_t) {
    GmCamSetModeRequest(GM_CAM_REQUEST_DEAD, false);
    GmWalkAutorunOff();
    if (GmViewGetState().observer)
        return;
    PostProcBlendOut(LIFE_BLEND);
    PlaySound(LIFE_SOUND);
}

// {preset, strength as a float}: preset 0 takes the strength as it is, the others its square.
void OnPreset(FrameId, uintptr_t data, uintptr_t) {
    if (!PostProcIsEnabled())
        return;
    const uint32_t preset = Words(data)[0];
    const float strength = std::bit_cast<float>(Words(data)[1]);
    if (!std::isfinite(strength)) {
        LogPrintA(2, "Game view: post-processing strength refused");
        return;
    }
    if (strength == 0.0f) {
        PostProcBlendOut(PRESET_BLEND);
        return;
    }
    if (preset >= GM_POST_PRESETS) {
        LogPrintA(2, "Game view: post-processing preset %u refused", preset);
        return;
    }
    GmPostPreset(preset, preset == 0 ? strength : strength * strength);
}

constexpr GmViewNotice ROWS[] = {
    {UI_MSG_AGENT_FLOAT_VALUE, OnFloatValue, false},
    {UI_MSG_AGENT_FLOAT_MESSAGE, OnFloatMessage, false},
    {UI_MSG_CHAR_VALUES159, OnDialogue, false},
    {UI_MSG_SELECTION_CHANGED, OnSelection, true},  // examine mode hears it too
    {UI_MSG_AGENT_DAMAGE_FLASH, OnFlash, false},
    {UI_MSG_CINEMATIC_BEGIN, OnCinematicBegin, false},
    {UI_MSG_CINEMATIC_END, OnCinematicEnd, false},
    {UI_MSG_PLAYER_DEATH_SHOWN, OnDied, false},
    {UI_MSG_PLAYER_RESURRECTED, OnResurrected, false},
    {UI_MSG_CHAR_VALUE107, OnPreset, false},
};

// The echo's word for each event, from the first.
const wchar_t * const ECHO_WORDS[] = {L" canceled ", L" executed ", L" used ", L" was interrupted while using ",
                                      L" is warming up "};

} // namespace
} // namespace IGmViewNotifyWorld

std::span<const GmViewNotice> GmViewNoticesWorld() {
    return IGmViewNotifyWorld::ROWS;
}

bool GmViewIsSkillEvent(uint32_t message) {
    return message >= GM_SKILL_EVENT_FIRST && message <= GM_SKILL_EVENT_LAST;
}

// {agent, skill}: "<name> used <skill>" on the developer channel.
void GmViewEchoSkillEvent(uint32_t message, uintptr_t data) {
    using namespace IGmViewNotifyWorld;
    const uint32_t agent = Words(data)[0], skill = Words(data)[1];
    if (skill >= CONST_SKILL_NONE) {
        LogPrintA(2, "Game view: skill event for skill %u refused", skill);
        return;
    }
    const uint16_t * name = AgIsAgentPresent(agent) ? CharCliCharacterGetName(agent) : nullptr;
    const uint16_t * text = name ? name : TextEncodeId(TEXT_UNKNOWN_AGENT);
    text = TextConcatIdParams(text, TEXT_ECHO, TEXT_PARAM_STR1, ECHO_WORDS[message - GM_SKILL_EVENT_FIRST],
                              TEXT_PARAM_END);
    text = TextConcat(text, TextEncodeId(ConstGetSkill(skill)->name));
    CommCliPostText(CHANNEL_ECHO, text);
}
