// The HUD of the in-game view: the elements of both modes, those of the player or of the
// observer first, then the common ones, then the start menu's shortcut icons.
#include "Ui/Game/View/GmViewHud.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Hud/GmAgentSelection.h"
#include "Ui/Game/Hud/GmStartMenu.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmViewState.h"
#include "App/Param.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Mission/MsCli.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/District/UiCtlDistrict.h"
#include "Ui/Npc/UiNpc.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/HudHosts/UiHudHosts.h"
#include "Ui/Skill/UiSkill.h"
#include "Ui/Social/UiSocial.h"

#include <optional>

namespace IGmViewHud {
namespace {

// Fills the in-game view with its child frames. GmViewBuildHud takes the observer or the play set
// by the view state's observer flag, then adds the elements common to both and ends with the start
// menu's icons. The elements pass through Create, which makes the frame and gives it its caption,
// order key and trace name. Some elements then need a message before they have content, such as
// the player's agent, the map's picture or the current district. GmViewRestoreMenuIcons and
// GmViewSetDistrict work on an existing view, so they can also be called after the build.
constexpr char TRACE[] = "GmView";

// The agent-carrying commands sent after creation.
constexpr uint32_t SET_AGENT = 70, SET_AGENT_BAR = 71;
// These are passed to the queue frames by address, not by value; see Queue.
constexpr uint32_t QUEUE_PLAIN = 0, QUEUE_HINT = 2, QUEUE_DIALOGUE = 3;
constexpr uint32_t INSTANCE_OUTPOST = 0, INSTANCE_BATTLE = 1;
constexpr TextId   TEXT_TRADE = 1094;
constexpr uint32_t AUXILIARY_BAG = 6;
constexpr uint32_t MISSION_PICTURE_STYLE = 0;

struct Element {
    uint32_t               childId;
    const wchar_t *        name;
    FrameProc              proc;
    uint32_t               style;
    TextId                 caption;  // 0: none
    // Empty and 0 differ here: an empty key skips FrSetOrderKey altogether, while 0 would be set
    // as a key. Negative keys are in use too, from -3 up to 9.
    std::optional<int32_t> orderKey;
};

constexpr TextId NO_CAPTION = 0;

// The param goes straight into the frame's creation, so whatever it points to must be valid at
// that moment. The caption and the order key follow once the child exists.
FrameId Create(FrameId view, const Element & e, uintptr_t param = 0) {
    const FrameId child = FrCreate(view, e.style, e.childId, e.proc, param, e.name);
    if (e.caption != NO_CAPTION)
        FrSetCaption(child, TextEncodeId(e.caption));
    if (e.orderKey)
        FrSetOrderKey(child, *e.orderKey);
    ActLoginDevName(TRACE, e.name, child);
    return child;
}

// The message carries the address of a local, so the pointer is good only until this function
// returns. The agent is read when the element is built.
void SendAgent(FrameId child, uint32_t message) {
    const uint32_t agent = CharCliGetPlayerAgentId();
    FrSendMessage(child, message, reinterpret_cast<uintptr_t>(&agent), 0);
}

// The priority is a reference because its address becomes the creation parameter. Callers pass
// static constexpr objects, so the address stays valid after the build; a literal here would bind
// to a temporary that dies with the call.
FrameId Queue(FrameId view, uint32_t childId, const wchar_t name[], uint32_t caption, const uint32_t & priority) {
    return Create(view, {childId, name, UiNotifyQueueProc, 0, caption, {}}, reinterpret_cast<uintptr_t>(&priority));
}

void BuildMissionStatus(FrameId view) {
    const FrameId status = Create(view, {GM_CHILD_MISSION_STATUS, L"MissionStatus", UiMissionStatusProc, 0, 59866, 4});
    // The map's picture is the panel's content until the mission status is built.
    const uint32_t map = MsCliGetMapId();
    // The request holds the address of the local map id, so both must live until the send below
    // has returned.
    const UiPlaceChild picture{MISSION_PICTURE_STYLE, UI_MISSION_IMAGE_PICTURE, UiMissionImageProc,
                               reinterpret_cast<uintptr_t>(&map)};
    // Receives the new picture's frame through the message's last argument; it starts at 0 so that
    // it has a defined value if nothing is written.
    FrameId image = 0;
    FrSendMessage(status, UI_PLACE_CREATE, reinterpret_cast<uintptr_t>(&picture), reinterpret_cast<uintptr_t>(&image));
    ActLoginDevName(TRACE, L"MissionPicture", image);
}

void BuildDistrict(FrameId view) {
    // District 0 counts as none: the selector is made only in an outpost with a nonzero district,
    // and GM_CHILD_DISTRICT is otherwise absent from the view.
    const int32_t district = MsCliGetDistrict();
    if (MsCliGetInstanceKind() != INSTANCE_OUTPOST || district == 0)
        return;
    const FrameId child = Create(view, {GM_CHILD_DISTRICT, L"District", UiCtlDistrictProc, UI_DISTRICT_TRAVEL, 736, {}});
    GmViewSetDistrict(child, district);
}

} // namespace
} // namespace IGmViewHud

void GmViewBuildObserverHud(FrameId view) {
    using namespace IGmViewHud;
    Create(view, {GM_CHILD_OBSERVE_AUTO, L"ObserveAuto", ObserveAutoProc, 0, 743, {}});
    Create(view, {GM_CHILD_OBSERVED_PARTIES_HUD, L"ObservedPartiesHud", ObservedPartiesHudProc, 0, 744, -3});
}

void GmViewBuildPlayHud(FrameId view) {
    using namespace IGmViewHud;
    static constexpr uint32_t DIALOGUE = QUEUE_DIALOGUE, HINT = QUEUE_HINT;
    // Read once for the whole set; it decides the skill bar's style and whether there is a weapon
    // bar.
    const uint32_t kind = MsCliGetInstanceKind();
    Queue(view, GM_CHILD_NPC_DIALOGUE1, L"NpcDialogue1", 731, DIALOGUE);
    Queue(view, GM_CHILD_NPC_DIALOGUE2, L"NpcDialogue2", 732, DIALOGUE);
    Create(view, {GM_CHILD_BUNDLE, L"Bundle", GmBundleProc, 0, 734, 2});
    Create(view, {GM_CHILD_COMPASS, L"Compass", CompassProc, 0, 735, -1});
    // The same procedure serves SkillUpkeep below; the style tells them apart, 0x1000 here and
    // 0x3000 there.
    SendAgent(Create(view, {GM_CHILD_EFFECTS, L"Effects", GmEffectProc, 0x1000, 737, -2}), SET_AGENT);
    Queue(view, GM_CHILD_HINT, L"Hint", 741, HINT);
    Create(view, {GM_CHILD_LEVEL_PROGRESS, L"LevelProgress", GmLevelProgressProc, 0, 739, {}});
    Create(view, {GM_CHILD_MISSION_PROGRESS, L"MissionProgress", GmMissionProgressProc, 0, 742, {}});
    // An outpost's bar has the extra bit 0x2000: 0xC000 + 0x2000 = 0xE000.
    const uint32_t barStyle = kind != INSTANCE_OUTPOST ? 0xC000 : 0xE000;
    SendAgent(Create(view, {GM_CHILD_SKILL_BAR, L"SkillBar", GmSkBarProc, barStyle, 745, {}}), SET_AGENT_BAR);
    Create(view, {GM_CHILD_SKILL_WARMUP, L"SkillWarmup", GmSkWarmupProc, 0, 747, 1});
    SendAgent(Create(view, {GM_CHILD_SKILL_UPKEEP, L"SkillUpkeep", GmEffectProc, 0x3000, 748, {}}), SET_AGENT);
    // Energy and health share GmAgentStatusProc and differ by style bit: 0x10000 is set in
    // 0x92000, 0x20000 in 0xA2000.
    SendAgent(Create(view, {GM_CHILD_STAT_ENERGY, L"StatEnergy", GmAgentStatusProc, 0x92000, 738, 1}), SET_AGENT);
    SendAgent(Create(view, {GM_CHILD_STAT_HEALTH, L"StatHealth", GmAgentStatusProc, 0xA2000, 740, 1}), SET_AGENT);
    Create(view, {GM_CHILD_BTN_TRADE, L"BtnTrade", UiCtlBtnProc, 0x20000, 39368, {}},
           reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_TRADE)));
    GmViewSetChildHidden(view, GM_CHILD_BTN_TRADE, false, GM_HIDE_OWN);
    // Both conditions must hold to leave the bar out, so a battle on a map with chapter index 0
    // still gets one. Code that talks to the weapon bar must therefore cope with a missing child.
    if (!(kind == INSTANCE_BATTLE && MsCliGetMapChapterIndex() != 0))
        Create(view, {GM_CHILD_WEAPON_BAR, L"WeaponBar", GmWeaponBarProc, 0, 752, {}});
}

void GmViewBuildHud(FrameId view) {
    using namespace IGmViewHud;
    static constexpr uint32_t PLAIN = QUEUE_PLAIN;
    if (GmViewGetState().observer)
        GmViewBuildObserverHud(view);
    else
        GmViewBuildPlayHud(view);
    const FrameId blurb = Queue(view, GM_CHILD_BLURB, L"Blurb", 733, PLAIN);
    // The blurb queue is given its one entry at once, with no name and no parameters of its own.
    UiFrameQueueAdd(blurb, {nullptr, GmBlurbProc, 0, 0});
    Create(view, {GM_CHILD_CHAT, L"Chat", GmChatProc, 0, 845, {}});
    Create(view, {GM_CHILD_DAMAGE_MONITOR, L"DamageMonitor", GmDmgMonitorProc, 0, 51742, 1});
    BuildDistrict(view);
    Create(view, {GM_CHILD_DNSTAT, L"DnStat", DnStatProc, 0, 57883, {}});
    Create(view, {GM_CHILD_CLOCK, L"StClock", StClockProc, 0x800, 78872, 9});
    // The inventory is checked before its bag is asked for, and a wire id of 0 leaves the window
    // closed.
    if (MsCliGetInstanceKind() == INSTANCE_OUTPOST && ItCliHasInventory() && ItCliGetBagWireId(AUXILIARY_BAG))
        GmViewOpenWindow(view, InvAuxiliary);
    BuildMissionStatus(view);
    Queue(view, GM_CHILD_NOTIFY_TEXT, L"NotifyText", 51771, PLAIN);
    if (ParamGetFlag(PARAM_PERF))
        Create(view, {GM_CHILD_PERF, L"Perf", GmPerfProc, 0, NO_CAPTION, 8});
    Create(view, {GM_CHILD_SKILL_MONITOR, L"SkillMonitor", GmSkMonitorProc, 0, 746, 1});
    Create(view, {GM_CHILD_START_MENU_BAR, L"StartMenuBar", GmStartMenuProc, 0x20, 749, 7});
    Create(view, {GM_CHILD_TARGET, L"Target", GmAgentSelectionProc, 0, 750, {}});
    GmViewRestoreMenuIcons(view);
}

void GmViewRestoreMenuIcons(FrameId view) {
    // Counts down with an unsigned index: the test comes before the decrement, so 3 entries would
    // give 2, 1, 0 and then stop. An icon's child id is the base plus its entry, and the child
    // lookup makes a repeated call add only what is missing.
    for (uint32_t entry = GM_START_MENU_ENTRIES; entry-- > 0;)
        if (GmStartMenuEntryShown(entry) && GmStartMenuHasIcon(entry) &&
            !FrGetChild(view, GM_CHILD_START_MENU_ICON + entry))
            GmStartMenuIconRestore(entry, view, GM_CHILD_START_MENU_ICON + entry);
}

void GmViewSetDistrict(FrameId selector, int32_t district) {
    // The selector gets the full target, not just the number: map, territory, region and district
    // together. It is a local, valid only during the send.
    const DistrictTarget current{MsCliGetMapId(), GcGetTerritory(), int32_t(MsCliGetDistrictRegion()),
                                 uint32_t(district)};
    FrSendMessage(selector, UI_DISTRICT_SET_CURRENT, reinterpret_cast<uintptr_t>(&current), 0);
}
