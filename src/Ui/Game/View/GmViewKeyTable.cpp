// The action table of the in-game view: windows toggled, requests sent, selections broadcast and
// the held actions that switch the label sets or the alternate form of the hero skill keys.
#include "Ui/Game/View/GmViewKeyTable.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/View/GmCoreAction.h"
#include "Ui/Game/View/GmViewLabels.h"
#include "Ui/Game/View/GmViewMouse.h"
#include "Ui/Game/View/GmViewParty.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmViewWorldMap.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Game/Walk/GmWalk.h"
#include "AgentView/Av.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"

#include <algorithm>
#include <vector>

namespace IGmViewKeyTable {
namespace {

// Carries out the view's key actions by their numeric codes. GmViewKeyTableAction tries the hero
// skill ranges first and then a switch, whose cases toggle windows, change the selection, drive
// the camera or send messages to HUD children and broadcasts. Many neighbouring codes share a case
// and are turned into an index by subtracting a base. GmViewKeyTableRelease undoes the held
// actions. The two meet in the view state's flags, where a press sets a label or alternate flag
// and the release puts it back.
constexpr uint32_t REVERSE_DIRECTION = 0x4;
constexpr PrefNumberId PREF_LABELS_A = 89, PREF_LABELS_B = 90;
constexpr uint32_t SELECT_ONLY = 4;
constexpr uint32_t WEAPON_BAR_SET = 70, WEAPON_BAR_STEP = 71, INVENTORY_BAG = 72;
constexpr uint32_t COMPASS_FLAG = 74, COMPASS_CLEAR = 75;
constexpr uint32_t INSTANCE_OUTPOST = 0;
constexpr uint32_t ACTION_STOP = 175;

// A window's child id is the base plus its kind, and a result of 0 means that it is not open.
FrameId WindowOf(FrameId view, uint32_t kind) {
    return FrGetChild(view, GM_WINDOW_CHILD_FIRST + kind);
}

// No open state is kept: the wanted state is the opposite of whether the window's frame exists
// now.
void Toggle(FrameId view, uint32_t kind) {
    GmWindowToggle(view, kind, !WindowOf(view, kind), 0);
}

uint32_t SelectionMask(uint32_t labels) {
    return GmViewLabelMask(labels, true);
}

// 149, 158, 196 and 197: class B forward, class E with the reversing bit, or the other way round.
void SelectBOrE(uint32_t mask, bool reverse) {
    if (reverse)
        AvSelectNextE(mask);
    else
        AvSelectNextB(mask);
}

// Writes both flags, then applies them. A caller that changes one set passes the other's current
// flag through unchanged.
void SetLabels(bool a, bool b) {
    GmViewFlags & flags = GmViewGetState().flags;
    flags.labelsA = a;
    flags.labelsB = b;
    GmViewApplyLabelFlags();
}

// Stopping takes two requests for the own character, the suspension of walking and the compass
// command, which sends the value 8 for this action.
void Stop(FrameId view) {
    CharCliOwnCharacterRequest46();
    CharCliOwnCharacterRequest77();
    GmWalkSuspend();
    GmViewCompassCommand(view, ACTION_STOP);
}

// The index is the action less 207: 209 gives 2, 210 gives 3, 211 gives 4, 212 gives 5 and 213
// gives 6. A press closes the window if it is open, and opens it otherwise.
void Template(uint32_t index) {
    constexpr uint32_t LOAD_EQUIP = 2, LOAD_SKILL = 3, MANAGE = 4, SAVE_EQUIP = 5;
    constexpr uint32_t MANAGE_VALUE = 2;
    // Whoever owns the window answers through this variable. It starts at 0, so no answer counts
    // as closed.
    uint32_t open = 0;
    FrBroadcastMessage(UI_MSG_TEMPLATE_WINDOW_IS_OPEN, &index, reinterpret_cast<uintptr_t>(&open));
    if (open) {
        FrBroadcastMessage(UI_MSG_TEMPLATE_WINDOW_CLOSE, &index, 0);
        return;
    }
    const uint32_t player = CharCliGetPlayerAgentId();
    // Handled apart because its broadcast carries a single value, not the pair with the player's
    // agent used below.
    if (index == MANAGE) {
        FrBroadcastMessage(UI_MSG_TEMPLATE_MANAGE_OPEN, &MANAGE_VALUE, 0);
        return;
    }
    // The first word is 1 for the equipment forms (2 and 5) and 0 for 3 and 6. As 4 has already
    // returned, the split at LOAD_SKILL sends 2 and 3 to load, 5 and 6 to save.
    const uint32_t record[2] = {index == LOAD_EQUIP || index == SAVE_EQUIP ? 1u : 0u, player};
    FrBroadcastMessage(index <= LOAD_SKILL ? UI_MSG_TEMPLATE_LOAD_OPEN : UI_MSG_TEMPLATE_SAVE_OPEN, record, 0);
}

void NewestArrival() {
    // Arrival 0 is asked for only while in a party, and a member whose agent is 0 is passed over,
    // so the broadcast always names an agent.
    const PartyClient::Member * member = PyCliIsInParty() ? PyCliGetArrivedMember(0) : nullptr;
    if (member && member->agent) {
        const uint32_t record[2] = {SELECT_ONLY, member->agent};
        FrBroadcastMessage(UI_MSG_SELECT_AGENT, record, 0);
    }
}

// The player's own skill bar: the current selection is the target, the call key calls it out.
void UseSkill(uint32_t slot) {
    // Without a player agent nothing is sent. The slots are 0 to 7, from actions 164 to 171.
    if (const uint32_t own = CharCliGetPlayerAgentId())
        CharCliUseSkill(own, slot, AvGetSelection(), GmIsCallKeyHeld() ? 1 : 0);
}

bool Selectable(uint32_t agent, uint32_t mask) {
    // Agent 0 means none, so callers can pass a target or hover result unchecked.
    if (!agent)
        return false;
    std::vector<uint32_t> agents;
    // Collects the views that the mask admits and searches them, so an agent outside the shown
    // label classes is refused.
    AvCollectViews(mask, &agents);
    return std::find(agents.begin(), agents.end(), agent) != agents.end();
}

// The next class-B agent while the target can be selected, else the agent under the mouse, else
// the next class-A agent.
void SelectNearby() {
    // One mask serves all three choices, so the target, the hovered agent and the next agent are
    // judged by the same label classes.
    const uint32_t mask = SelectionMask(GM_LABELS_B);
    if (Selectable(AvGetTargetAgent(), mask))
        AvSelectNextB(mask);
    else if (const uint32_t hover = AvGetHoverAgent(); Selectable(hover, mask))
        AvSelectAgent(hover);
    else
        AvSelectNext(mask);
}

bool HeroSkill(uint32_t action) {
    // The ends are exclusive: 253 is no hero skill and reaches the switch, where it toggles a
    // window.
    constexpr uint32_t LOW_FIRST = 229, LOW_END = 253, HIGH_FIRST = 262, HIGH_END = 294, SLOTS = 8;
    constexpr uint32_t LOW_HEROES = 3;
    // Eight codes per hero: 245 - 229 = 16 gives hero 2, slot 0. The second range continues after
    // the first three heroes, so 262 is hero 3, slot 0, and 293 is hero 6, slot 7.
    if (action >= LOW_FIRST && action < LOW_END)
        GmViewUseHeroSkill((action - LOW_FIRST) / SLOTS, (action - LOW_FIRST) % SLOTS);
    else if (action >= HIGH_FIRST && action < HIGH_END)
        GmViewUseHeroSkill(LOW_HEROES + (action - HIGH_FIRST) / SLOTS, (action - HIGH_FIRST) % SLOTS);
    else
        return false;
    return true;
}

} // namespace
} // namespace IGmViewKeyTable

void GmViewCompassCommand(FrameId view, uint32_t action) {
    using namespace IGmViewKeyTable;
    // The compass belongs to the play set, so an observer's view has none and the command is
    // dropped here, before the action is checked.
    const FrameId compass = FrGetChild(view, GM_CHILD_COMPASS);
    if (!compass)
        return;
    // The two flag ranges join into one: 214 to 217 give 0 to 3, 258 to 261 give 4 to 7, and the
    // stop gives 8. Clearing is a message of its own with value 0. Other codes, 218 among them,
    // hit the assertion.
    uint32_t message = COMPASS_FLAG, value = 0;
    if (action == 219)
        message = COMPASS_CLEAR;
    else if (action >= 214 && action <= 217)
        value = action - 214;
    else if (action >= 258 && action <= 261)
        value = action - 254;
    else if (action == ACTION_STOP)
        value = 8;
    else
        ASSERT(!"compass action");
    FrSendMessage(compass, message, value, 0);
}

void GmViewKeyTableAction(FrameId view, const FrKeyRecord & key) {
    using namespace IGmViewKeyTable;
    const uint32_t action = key.action;
    const bool reverse = (key.modifiers & REVERSE_DIRECTION) != 0;
    GmViewState & state = GmViewGetState();
    // The hero ranges have no cases below, so they are taken out first.
    if (HeroSkill(action))
        return;
    switch (action) {
    case 128: GmViewActOnAgent(AvGetSelection(), false, 0); break;
    // Sets 0 to 3. The bar can be missing, as GmViewBuildPlayHud leaves it out on some maps.
    case 129: case 130: case 131: case 132:
        if (const FrameId bar = FrGetChild(view, GM_CHILD_WEAPON_BAR))
            FrSendMessage(bar, WEAPON_BAR_SET, action - 129, 0);
        break;
    case 133: GmWindowCloseAll(view); break;
    case 134:
        if (const FrameId bar = FrGetChild(view, GM_CHILD_WEAPON_BAR))
            FrSendMessage(bar, WEAPON_BAR_STEP, reverse ? 0 : 1, 0);
        break;
    // Holding the key shows the opposite of the preference. It is computed from the preference and
    // not from the flag, so a repeated press gives the same result: with a preference of 1 the set
    // is off until the release turns it on again.
    case 137: SetLabels(!PrefGetNumber(PREF_LABELS_A), state.flags.labelsB); break;
    case 138: Toggle(view, Attributes); break;
    case 139: Toggle(view, Inventory); break;
    case 142: Toggle(view, Quest); break;
    case 143: Toggle(view, DeckBuilder); break;
    case 144: GmCamSetReverse(true); break;
    case 147: AvSelectNext(SelectionMask(GM_LABELS_B)); break;
    case 148: SetLabels(state.flags.labelsA, !PrefGetNumber(PREF_LABELS_B)); break;
    case 149: SelectBOrE(SelectionMask(GM_LABELS_B), reverse); break;
    // Members 0 to 7; actions 198 to 201 further down continue with 8 to 11.
    case 150: case 151: case 152: case 153: case 154: case 155: case 156: case 157:
        GmViewSelectPartyMember(action - 150);
        break;
    case 158: SelectBOrE(SelectionMask(GM_LABELS_B), !reverse); break;
    case 159: NewestArrival(); break;
    case 160:
        // The own agent id can be known before or after its view exists, so both are checked.
        if (const uint32_t own = CharCliGetPlayerAgentId(); own && AvAgentExists(own))
            AvSelectAgent(own);
        break;
    case 164: case 165: case 166: case 167: case 168: case 169: case 170: case 171: UseSkill(action - 164); break;
    case ACTION_STOP: Stop(view); break;
    case 176: GmCamSetFreeLook(true); break;
    // Bags 0 to 3. These act only while the inventory is closed and the chapter index is 0, and
    // the bag is sent only if the window was really opened.
    case 178: case 179: case 180: case 181:
        if (!WindowOf(view, Inventory) && MsCliGetMapChapterIndex() == 0)
            if (const FrameId inventory = GmWindowToggle(view, Inventory, true, 0))
                FrSendMessage(inventory, INVENTORY_BAG, action - 178, 0);
        break;
    case 182: Toggle(view, MapWindow); break;
    case 184: Toggle(view, InvAggregate); break;
    case 185: Toggle(view, Friends); break;
    case 186: Toggle(view, Guild); break;
    case 188: AvSelectNext(SelectionMask(GM_LABELS_A)); break;
    case 189: Toggle(view, ScoreChart); break;
    case 191:
        if (MsCliGetInstanceKind() == INSTANCE_OUTPOST)
            Toggle(view, PartySearch);
        else
            GmViewTogglePartyWindow(view);
        break;
    case 194:
        if (state.observer)
            GmViewOpenLeaveObserverPrompt(view);
        else
            Toggle(view, ObserveSelect);
        break;
    case 195: AvSelectNext(SelectionMask(GM_LABELS_C)); break;
    case 196: SelectBOrE(SelectionMask(GM_LABELS_C), reverse); break;
    case 197: SelectBOrE(SelectionMask(GM_LABELS_C), !reverse); break;
    case 198: case 199: case 200: case 201: GmViewSelectPartyMember(action - 190); break;
    // 202 and 203 are mirror images: without the modifier 202 passes true and 203 false, and the
    // modifier swaps them.
    case 202: GmViewCycleParty(!reverse); break;
    case 203: GmViewCycleParty(reverse); break;
    case 204: GmViewActOnAgent(AvGetSelection(), true, 0); break;
    case 205: CharCliDropCarriedItem(); break;
    case 206: GmCamWheel(1.0f); break;
    case 207: GmCamWheel(-1.0f); break;
    case 208: state.flags.altHeld = true; break;
    // 209 and 212 are the equipment forms, indexes 2 and 5, and need the character flag; the other
    // three template actions do not.
    case 209: case 212:
        if (CharCliPlayerHasCharacterFlag11())
            Template(action - 207);
        break;
    case 210: case 211: case 213: Template(action - 207); break;
    case 214: case 215: case 216: case 217: case 219:
    case 258: case 259: case 260: case 261:
        GmViewCompassCommand(view, action);
        break;
    case 218:
        if (CharCliPlayerHasCharacterFlag11() && MsCliGetInstanceKind() == INSTANCE_OUTPOST)
            Toggle(view, PvpItemCreate);
        break;
    case 227: AvSelectAgent(0); break;
    case 228: Toggle(view, HelpGuide); break;
    case 253: Toggle(view, PartyMinions); break;
    case 300: SelectNearby(); break;
    case 301: {
        // The target wins; without one the hovered agent is selected and used. If there is
        // neither, the camera still gets its call, with 0.
        uint32_t target = AvGetTargetAgent();
        if (!target && (target = AvGetHoverAgent()) != 0)
            AvSelectAgent(target);
        GmCamSetLookTarget(target);
        break;
    }
    // One key with two stages: while there is a target it only drops the target, and the windows
    // are closed by a press without one.
    case 302:
        if (AvGetTargetAgent())
            AvSelectClear();
        else
            GmWindowCloseAll(view);
        break;
    case 304: SetLabels(true, true); break;
    case 305: AvSelectNextC(SelectionMask(GM_LABELS_B)); break;
    case 306: AvSelectNextD(SelectionMask(GM_LABELS_B)); break;
    default: break;
    }
}

// Only the held actions have cases here; any other release falls through without effect.
void GmViewKeyTableRelease(const FrKeyRecord & key) {
    using namespace IGmViewKeyTable;
    GmViewFlags & flags = GmViewGetState().flags;
    switch (key.action) {
    case 137: SetLabels(PrefGetNumber(PREF_LABELS_A) != 0, flags.labelsB); break;
    case 148: SetLabels(flags.labelsA, PrefGetNumber(PREF_LABELS_B) != 0); break;
    // Each flag stays on only if it is on now and its preference is too: with preferences 1 and 0,
    // a press of 304 shows both sets and the release leaves only the first. A set that another key
    // has switched off meanwhile stays off.
    case 304: SetLabels(flags.labelsA && PrefGetNumber(PREF_LABELS_A), flags.labelsB && PrefGetNumber(PREF_LABELS_B)); break;
    case 208: flags.altHeld = false; break;
    case 144: GmCamSetReverse(false); break;
    case 176: GmCamSetFreeLook(false); break;
    default: break;
    }
}
