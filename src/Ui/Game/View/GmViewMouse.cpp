// The in-game view's mouse: the middle and right buttons look around (camera request 5 while
// captured), the left button selects the agent under it or walks to the ground, the wheel zooms;
// a selected agent is acted on by its default action, and a selection of a party member is told
// to the server while the player watches.
#include "Ui/Game/View/GmViewMouse.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/View/GmCoreAction.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Game/Walk/GmWalk.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Cinematic/CiCli.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Const/ConstMission.h"
#include "Text/Text.h"

#include <cmath>

namespace IGmViewMouse {
namespace {

// Routes the view's mouse messages to the camera, the walk module and agent selection. A left
// click picks in the world; a hit is broadcast as UI_MSG_SELECT_AGENT instead of being acted on
// directly, and comes back through the subscription to OnSelect, which selects the agent and then
// runs its action. Selections broadcast from elsewhere thus take the same path. The observer and
// altHeld values in the shared view state decide how much of this applies.
constexpr uint32_t BUTTON_LEFT = 0, BUTTON_MIDDLE = 1, BUTTON_RIGHT = 2;
// A record's button is an index while pressed is a set of bits, each 1 shifted by the index: right
// is button 2 and bit 4.
constexpr uint32_t MASK_LEFT = 1, MASK_MIDDLE = 2, MASK_RIGHT = 4;
constexpr uint32_t MODIFIERS_ALL = 7;
constexpr uint32_t WORLD_CLICK_MASK = 0x40026DB, WORLD_CLICK_PLAY = 0x2000000, FOLLOW_CLICK_MASK = 219;
constexpr uint32_t KIND_CHARACTER = 219;
constexpr uint32_t MAP_NO_WALK = 467;
// Both names stand for the same bit of AvCharGetTableValue, so the state that makes the player
// passive is also the one that lets it watch its party.
constexpr uint32_t DEAD = 0x10, WATCHER = 0x10;
constexpr uint32_t MISSION_NO_HINT = 0x40000;
constexpr uint32_t HINT_PICTURES[] = {7, 11};
constexpr float    HINT_AFTER = 5.0f;
constexpr uint32_t HINT_TEXT = 2243, HINT_MS = 15000, HINT_STYLE = 18, HINT_KIND = 0x10000000;
constexpr uint32_t CALL_MODE_DEAD = 0, CALL_MODE_ALIVE = 10;
constexpr int32_t  WHEEL_NOTCH = 120;

// GmViewClickWorld broadcasts an AtSelectRecord and the handler reads it through this type, so
// both must keep the flags first and the value second.
struct SelectRecord {
    uint32_t flags;
    uint32_t value;  // the agent, or the player number
};

bool Playing() {
    return !GmViewGetState().observer;
}

// While the world map overlay covers the view or a cinematic runs, the view takes no clicks.
bool Blocked() {
    return GmViewGetState().flags.worldMapShown || CiCliIsCinematicRunning();
}

void MouseDown(FrameId frame, const FrMouseRecord & mouse) {
    // Only presses and the wheel are held back while blocked. MouseUp has no such test, so a look
    // or walk begun earlier still ends with its release.
    if (Blocked())
        return;
    switch (uint32_t(mouse.button)) {
    case BUTTON_LEFT:
        // Left alone is a click. With another button down, such as left and right (1 + 4 = 5), the
        // press starts a held walk instead, and does nothing for an observer.
        if (mouse.pressed == MASK_LEFT) {
            GmViewClickWorld(frame, {mouse.x, mouse.y}, mouse.doubleClick != 0, mouse.modifiers);
        } else if (Playing()) {
            GmWindowCloseNpc(frame);
            GmWalkBeginHold();
        }
        break;
    case BUTTON_MIDDLE:
    case BUTTON_RIGHT: {
        const uint32_t other = mouse.button == int32_t(BUTTON_MIDDLE) ? MASK_RIGHT : MASK_MIDDLE;
        // With the other look button already down, the camera request and the capture are not made
        // a second time.
        if (!(mouse.pressed & other)) {
            GmCamSetModeRequest(GM_CAM_REQUEST_MOUSE_HELD, true);
            FrCaptureInput(uint32_t(mouse.button));
        }
        break;
    }
    default: break;
    }
    if (Playing())
        GmWalkMouseButtons(mouse.pressed, true);
}

void MouseUp(const FrMouseRecord & mouse) {
    if (mouse.button == int32_t(BUTTON_LEFT)) {
        if (Playing())
            GmWalkLeftRelease();
    } else if (mouse.button == int32_t(BUTTON_MIDDLE) || mouse.button == int32_t(BUTTON_RIGHT)) {
        GmCamSetModeRequest(GM_CAM_REQUEST_MOUSE_HELD, false);
    }
    if (Playing())
        GmWalkMouseButtons(mouse.pressed, false);
}

bool InOwnParty(uint32_t agent) {
    const uint32_t party = PyCliGetOwnPartyId();
    if (PyCliPartyHasAgent(party, agent))
        return true;
    // The name is the second way to recognise a member whose agent id the party does not hold. The
    // cast needs a 16-bit wchar_t, as on Windows.
    const uint16_t * name = CharCliCharacterGetName(agent);
    return name && name[0] && PyCliPartyHasName(party, reinterpret_cast<const wchar_t *>(name));
}

// The local player watches the party while its character is down.
bool Watching() {
    const uint32_t own = CharCliGetPlayerAgentId();
    return own && AvAgentExists(own) && (AvCharGetTableValue(own) & WATCHER);
}

bool HintMap() {
    const ConstMission * mission = ConstGetMission(MsCliGetMapId());
    if (!mission || (mission->flags & MISSION_NO_HINT))
        return false;
    return mission->picture == HINT_PICTURES[0] || mission->picture == HINT_PICTURES[1];
}

void CallToParty(uint32_t agent, bool plainClick) {
    if (plainClick || !GmIsCallKeyHeld())
        return;
    // The data check comes before the table is read; an agent without character data is called
    // with the alive mode.
    CharCliSendAgentAction40(AvCharHasData(agent) && (AvCharGetTableValue(agent) & DEAD) ? CALL_MODE_DEAD
                                                                                           : CALL_MODE_ALIVE,
                             agent);
}

void OnSelect(uint32_t flags, uint32_t agent, uint32_t player) {
    GmViewSelectAgent(agent, player);
    if (flags & GM_CLICK_WORLD)
        GmCamResetSelectTimer();
    // The test also keeps the precondition of GmViewActOnAgent, which asserts that the select-only
    // flag is absent.
    if (!(flags & GM_CLICK_SELECT_ONLY))
        GmViewActOnAgent(agent, false, flags);
}

} // namespace
} // namespace IGmViewMouse

void GmViewMouseSubscribe(FrameId view) {
    FrSubscribeMessage(view, UI_MSG_SELECT_AGENT);
    FrSubscribeMessage(view, UI_MSG_SELECT_PLAYER);
}

void GmViewStoreMouse(const Vec2 & position, bool hoverPick, bool hoverButton) {
    GmViewState & s = GmViewGetState();
    // The comparison must come before the position is overwritten. The flag is only raised here,
    // so an unmoved position leaves an earlier move standing.
    if (position.x != s.mousePosition.x || position.y != s.mousePosition.y)
        s.flags.mouseMoved = true;
    s.mousePosition = position;
    s.flags.hoverPick = hoverPick;
    s.flags.hoverButton = hoverButton;
}

void GmViewClickWorld(FrameId frame, const Vec2 & point, bool repeated, uint32_t modifiers) {
    using namespace IGmViewMouse;
    // Infinite or undefined coordinates are dropped first, before the click can close a window,
    // take the focus or reach the pick.
    if (std::isinf(point.x) || std::isinf(point.y) || std::isnan(point.x) || std::isnan(point.y))
        return;
    GmWindowCloseNpc(frame);
    FrSetFocus(0);
    const GmViewState & s = GmViewGetState();
    // With the three modifier bits down and map flag 2 set, the click only chooses whom the camera
    // follows. It ends here even when no agent is hit, so it can't turn into a selection or a
    // walk.
    if ((modifiers & MODIFIERS_ALL) == MODIFIERS_ALL && MsCliIsMapFlag2()) {
        if (const uint32_t agent = AvPickAgent(FOLLOW_CLICK_MASK, point.x, point.y))
            GmCamSetFollowed(agent);
        return;
    }
    const uint32_t mask = WORLD_CLICK_MASK | (s.observer ? 0 : WORLD_CLICK_PLAY);
    const uint32_t agent = AvPickAgent(mask, point.x, point.y);
#ifdef OV_DEV
    // The checks read where a click landed.
    LogPrintA(0, "Game view click (%.3f, %.3f): agent %u", double(point.x), double(point.y), agent);
#endif
    if (agent) {
        // A single click sends 2 and a repeated one 3; GmViewActOnAgent relies on the repeated bit
        // coming with the world bit.
        const AtSelectRecord record = {repeated ? GM_CLICK_WORLD | GM_CLICK_REPEATED : GM_CLICK_WORLD, agent};
        FrBroadcastMessage(UI_MSG_SELECT_AGENT, &record, 0);
        return;
    }
    // From here the click hit no agent and would mean walking, which these states and this map
    // rule out.
    if (s.observer || s.flags.altHeld || s.flags.pref23Off || MsCliGetMapId() == MAP_NO_WALK)
        return;
    GmCamResetClickTimer();
    GmWalkClickAt(point);
}

bool GmViewPlayerPassive() {
    const uint32_t own = CharCliGetPlayerAgentId();
    return !own || (AvCharGetTableValue(own) & IGmViewMouse::DEAD) != 0;
}

bool GmApiIsObservablePlayer(uint32_t player) {
    using namespace IGmViewMouse;
    if (!player)
        return false;
    if (MsCliIsObserving() || player == MsCliGetPlayerNumber())
        return true;
    // Outside observing mode, other players qualify only while the local character is down and
    // they are in its party.
    return Watching() && PyCliPartyLookupHelper(PyCliGetOwnPartyId(), player);
}

bool GmApiIsObservableAgent(uint32_t agent) {
    using namespace IGmViewMouse;
    if (!agent)
        return false;
    // An agent linked to a player is judged by the player number alone; the party test by agent or
    // name below is for the rest.
    if (const uint32_t player = AvCharGetLinkedView(agent))
        return GmApiIsObservablePlayer(player);
    if (MsCliIsObserving() || agent == CharCliGetPlayerAgentId())
        return true;
    return Watching() && InOwnParty(agent);
}

void GmViewSelectAgent(uint32_t agent, uint32_t player) {
    if (!player)
        player = AvCharGetLinkedView(agent);
    // The local selection needs an existing agent, but the requests below do not, so a player
    // whose agent is absent can still be reported by number.
    if (AvAgentExists(agent))
        AvSelectAgent(agent);
    // With alt held the selection stays local and the server is not told.
    if (GmViewGetState().flags.altHeld)
        return;
    if (GmApiIsObservablePlayer(player))
        CharCliSendRequest74(player);
    else if (GmApiIsObservableAgent(agent))
        CharCliSendRequest72(agent);
}

void GmViewActOnAgent(uint32_t agent, bool attack, uint32_t clickFlags) {
    using namespace IGmViewMouse;
    ASSERT(!(clickFlags & GM_CLICK_SELECT_ONLY));
    ASSERT(!(clickFlags & GM_CLICK_REPEATED) || (clickFlags & GM_CLICK_WORLD));
    // Flags 2 give a plain click; 3 (repeated) and 0 (not a world click) do not.
    const bool plainClick = (clickFlags & (GM_CLICK_WORLD | GM_CLICK_REPEATED)) == GM_CLICK_WORLD;
    GmViewState & s = GmViewGetState();
    if (!AvAgentExists(agent) || s.observer)
        return;
    const uint32_t status = AvCharGetStatus(agent);
    const bool friendly = status == 1 || status == 2 || status == 4 || status == 5;
    // A plain click on a friendly character only selects it, and CallToParty does nothing for
    // plain clicks. A repeated click passes this test and goes on to the default action.
    if (s.flags.altHeld || (plainClick && s.flags.interactOff) || GmViewPlayerPassive() ||
        agent == CharCliGetPlayerAgentId() || (plainClick && AvGetViewKind(agent) == KIND_CHARACTER && friendly)) {
        CallToParty(agent, plainClick);
        return;
    }
    uint32_t action = GmCoreActionDefault(agent);
    // Despite its name, attack does not force an attack: it turns these four default actions into
    // an approach. Other actions stay as they are.
    if (attack && (action == GM_CORE_ATTACK || action == GM_CORE_TALK || action == GM_CORE_PICK_UP ||
                   action == GM_CORE_USE))
        action = GM_CORE_APPROACH;
    if (action == GM_CORE_NONE) {
        CallToParty(agent, plainClick);
        return;
    }
    if (action == GM_CORE_ATTACK && HintMap()) {
        // Counting from zero, the fifth attack on a hint map reaches 5.0 and asks for the hint.
        // The counter restarts even if GmViewClickHint finds the hint hidden.
        s.interactionCounter += 1.0f;
        if (s.interactionCounter >= HINT_AFTER) {
            GmViewClickHint();
            s.interactionCounter = 0.0f;
        }
    }
    if (clickFlags & GM_CLICK_WORLD)
        GmCamResetClickTimer();
    GmCoreActionRun(action, agent, plainClick);
}

void GmViewClickHint() {
    using namespace IGmViewMouse;
    if (GmViewGetState().hideMask[GM_CHILD_HINT] & (1u << GM_HIDE_CUSTOMISED))
        return;
    const CharCliNotice122 hint = {HINT_KIND, reinterpret_cast<const wchar_t *>(TextEncodeId(HINT_TEXT)), 0, HINT_MS,
                                   HINT_STYLE};
    FrBroadcastMessage(UI_MSG_CHAR_TIMED122, &hint, 0);
}

bool GmViewMouseMessage(const FrameMsg * msg, uintptr_t data) {
    using namespace IGmViewMouse;
    // The pointer is formed for every message but read only in the mouse cases; the selection
    // cases read the same data as a SelectRecord.
    const auto * mouse = reinterpret_cast<const FrMouseRecord *>(data);
    switch (msg->message) {
    case FR_MSG_MOUSE_DOWN: MouseDown(msg->frame, *mouse); return false;
    case FR_MSG_MOUSE_MOVE:
        // Here x and y are a position; in the track message below they are deltas for the camera.
        GmViewStoreMouse({mouse->x, mouse->y}, mouse->inside != 0, false);
        if (Playing())
            GmWalkMouseMove({mouse->x, mouse->y});
        return false;
    case FR_MSG_MOUSE_TRACK:
#ifdef OV_DEV
        // The checks add up the deltas that turned the camera.
        LogPrintA(0, "Game view track (%.3f, %.3f) buttons %u", double(mouse->x), double(mouse->y), mouse->pressed);
#endif
        GmCamOnMouseMove(mouse->pressed, mouse->x, mouse->y);
        return false;
    case FR_MSG_MOUSE_UP: MouseUp(*mouse); return false;
    case FR_MSG_MOUSE_WHEEL:
        // For the wheel, button carries the signed travel. Whole-number division gives 2 for 240
        // and -1 for -120, while 60 gives 0. The notch constant must stay signed, or negative
        // travel would divide as a huge unsigned number.
        if (!Blocked())
            GmCamWheel(float(mouse->button / WHEEL_NOTCH));
        return false;
    case UI_MSG_SELECT_AGENT: {
        const auto & r = *reinterpret_cast<const SelectRecord *>(data);
        OnSelect(r.flags, r.value, 0);
        return true;
    }
    case UI_MSG_SELECT_PLAYER: {
        const auto & r = *reinterpret_cast<const SelectRecord *>(data);
        // The player number is kept beside the agent found for it, so GmViewSelectAgent need not
        // derive it from the agent.
        OnSelect(r.flags, CharCliGetPlayerAgent(r.value), r.value);
        return true;
    }
    default: return false;
    }
}
