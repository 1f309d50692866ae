// The in-game view's key actions. The play-only set ends with the walk module's keys; the
// developer keys need the server's map flag 3; the free developer camera adds its own last.
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Hud/GmStartMenu.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Game/Hud/GmHeroCmdView.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/View/GmViewDevKeys.h"
#include "Ui/Game/View/GmViewHud.h"
#include "Ui/Game/View/GmViewKeyTable.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmViewWorldMap.h"
#include "Ui/Game/Walk/GmWalk.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Mission/MsCli.h"

namespace IGmViewKeys {
namespace {

// A run of consecutive codes, first to last.
struct Run {
    // Both ends belong to the run, so a single code is written twice, as in {175, 175}.
    uint32_t first, last;
};

constexpr uint32_t KEY_FLAGS = FR_KEY_ANY_MODS;
constexpr uint32_t DEV_KEY_FLAGS = FR_KEY_FIRST | FR_KEY_MOD1 | FR_KEY_MOD2;
constexpr uint32_t CAMERA_FREE = 2;
constexpr uint32_t ACTION_WORLD_MAP = 140, ACTION_START_MENU = 303;
constexpr uint32_t ACTION_CHAT_TYPE = 136, ACTION_CHAT_TOGGLE = 161, ACTION_CHAT_REPLY = 190;
constexpr uint32_t ALTERNATE_FORM = 0x2;
constexpr uint32_t KIND_CHARACTER = 219;

// Left out for an observer. The hero runs end at 252 and 293, the last codes that HeroSkill
// accepts, and must change together with its limits.
constexpr Run PLAY_ONLY[] = {{175, 175}, {204, 204}, {129, 132}, {178, 181}, {205, 205}, {134, 134}, {143, 143},
                             {138, 139}, {194, 194}, {253, 253}, {142, 142}, {202, 203}, {184, 184}, {301, 301},
                             {164, 171}, {229, 252}, {262, 293}};
// Registered in both modes. A new case in the key table needs its code in one of these runs as
// well.
constexpr Run ALWAYS[] = {{128, 128}, {176, 176}, {206, 207}, {133, 133}, {140, 140}, {185, 186}, {228, 228},
                          {194, 194}, {191, 191}, {189, 189}, {182, 182}, {189, 189}, {302, 303}, {209, 213},
                          {144, 144}, {208, 208}, {218, 218}, {136, 136}, {190, 190}, {161, 161}, {137, 137},
                          {148, 148}, {304, 304}, {150, 157}, {198, 201}, {147, 147}, {188, 188}, {195, 195},
                          {149, 149}, {227, 227}, {158, 158}, {196, 197}, {159, 160}, {300, 300}, {305, 306},
                          {214, 217}, {258, 261}, {219, 222}, {294, 297}, {223, 226}, {254, 257}};
// Registered only under map flag 3, and with DEV_KEY_FLAGS in place of the flags of the other
// tables.
constexpr Run DEV_KEYS[] = {{65, 65}, {68, 70}, {75, 76}, {79, 80}, {82, 84}, {86, 86},
                            {90, 90}, {33, 42}, {26, 27}};

void Register(FrameId view, const Run * runs, size_t count, uint32_t flags) {
    // The inner loop includes the last code: {129, 132} registers four actions.
    for (size_t i = 0; i < count; ++i)
        for (uint32_t code = runs[i].first; code <= runs[i].last; ++code)
            FrRegisterKeyAction(view, code, flags);
}

// False when the action has start-menu entries and none of them can be opened.
bool StartMenuAllows(uint32_t action) {
    // The lookup's cursor. It is passed back on each call so that the search goes on to the next
    // entry bound to the same action, until a result outside the entries ends it.
    uint32_t counter = 0;
    bool bound = false;
    for (uint32_t entry; (entry = GmStartMenuEntryForKey(action, &counter)) < GM_START_MENU_ENTRIES;) {
        if (GmStartMenuCanOpen(entry))
            return true;
        bound = true;
    }
    // An action with no entry at all passes. One with entries gets here only if none could be
    // opened, and is refused.
    return !bound;
}

// The chat panel's actions: start typing, open or close it, answer the newest partner.
bool ChatAction(FrameId view, const FrKeyRecord & key) {
    const FrameId chat = FrGetChild(view, GM_CHILD_CHAT);
    switch (key.action) {
    case ACTION_CHAT_TYPE:
        // The action counts as handled even without a chat panel, so it does not go on to the key
        // table.
        if (!chat)
            return true;
        if (key.modifiers & ALTERNATE_FORM) {
            // Whispers to the selected player.
            const uint32_t selection = AvGetSelection();
            // The linked player is read only for a view of the character kind. Each step yields 0
            // when it fails, and the whisper needs the whole chain: selection, player, agent and
            // an existing view.
            const uint32_t player = selection && AvGetViewKind(selection) == KIND_CHARACTER
                                        ? AvCharGetLinkedView(selection) : 0;
            const uint32_t agent = player ? CharCliGetPlayerAgent(player) : 0;
            if (agent && AvAgentExists(agent))
                FrSendMessage(chat, GM_CHAT_WHISPER, reinterpret_cast<uintptr_t>(CharCliGetPlayerName(player)), 0);
        } else {
            // The panel is opened before it is given the focus.
            FrSendMessage(chat, GM_CHAT_OPEN_ONE_LINE, 0, 0);
            FrSendMessage(chat, GM_CHAT_FOCUS, 0, 0);
        }
        return true;
    case ACTION_CHAT_TOGGLE:
        if (chat) {
            // Starts at 0, so a panel that gives no answer is taken as open and told to close.
            uint32_t closed = 0;
            FrSendMessage(chat, GM_CHAT_IS_CLOSED, 0, reinterpret_cast<uintptr_t>(&closed));
            FrSendMessage(chat, closed ? GM_CHAT_OPEN : GM_CHAT_CLOSE, 0, 0);
        }
        return true;
    case ACTION_CHAT_REPLY:
        if (chat) {
            FrSendMessage(chat, GM_CHAT_OPEN_ONE_LINE, 0, 0);
            // Same whisper message as above, but the name comes from the chat module's current
            // partner instead of the selection.
            FrSendMessage(chat, GM_CHAT_WHISPER, reinterpret_cast<uintptr_t>(CtChatEditGetCurrent()), 0);
        }
        return true;
    default: return false;
    }
}

} // namespace
} // namespace IGmViewKeys

void GmViewRegisterKeyActions(FrameId view) {
    using namespace IGmViewKeys;
    // The observer flag must be set before this runs, since it decides whether the play and walk
    // keys exist at all.
    if (!GmViewGetState().observer) {
        Register(view, PLAY_ONLY, std::size(PLAY_ONLY), KEY_FLAGS);
        GmWalkRegisterKeys(view);
    }
    Register(view, ALWAYS, std::size(ALWAYS), KEY_FLAGS);
    if (MsCliIsMapFlag3())
        GmViewRegisterDevKeys(view);
    // Checked at registration time only; a mode requested later does not add the keys until the
    // actions are registered anew.
    if (GmCamGetModeRequest(CAMERA_FREE))
        GmCamRegisterFreeKeys(view);
}

void GmViewRegisterDevKeys(FrameId view) {
    using namespace IGmViewKeys;
    // The caller must have checked the flag, as GmViewRegisterKeyActions does.
    ASSERT(MsCliIsMapFlag3());
    Register(view, DEV_KEYS, std::size(DEV_KEYS), DEV_KEY_FLAGS);
}

// The order of the checks is the priority: developer keys, free camera, the cinematic and start
// menu gates, world map, start menu, walking, chat, hero commands and last the key table. Whoever
// handles the key ends the search.
void GmViewOnKeyAction(FrameId view, const FrKeyRecord & key) {
    using namespace IGmViewKeys;
    if (MsCliIsMapFlag3() && GmViewOnDevKey(view, key.action, key.modifiers))
        return;
    const bool freeCamera = GmCamGetModeRequest(CAMERA_FREE) != 0;
    int handled = 0;
    if (freeCamera) {
        // Comes before the cinematic gate, so the free camera's keys work during a cinematic too.
        GmCamFreeKeyDown(key.action, &handled);
        if (handled)
            return;
    }
    if (CiCliIsCinematicRunning() || !StartMenuAllows(key.action))
        return;
    // Must stand before the cover check below: otherwise the key could not close a world map that
    // covers the view.
    if (key.action == ACTION_WORLD_MAP) {
        GmViewToggleWorldMap(view);
        return;
    }
    if (GmViewWorldMapCovers(view))
        return;
    if (key.action == ACTION_START_MENU) {
        if (const FrameId bar = FrGetChild(view, GM_CHILD_START_MENU_BAR))
            GmStartMenuToggle(bar);
        return;
    }
    // With the free camera on, the walk module gets no presses. A key it does handle also closes
    // the NPC windows.
    if (!GmViewGetState().observer && !freeCamera) {
        GmWalkKeyDown(key.action, &handled);
        if (handled) {
            GmWindowCloseNpc(view);
            return;
        }
    }
    // The table runs only if both refuse. Chat is asked first, so a chat action never reaches the
    // hero commands.
    if (!ChatAction(view, key) && !GmViewCommanderKey(key.action))
        GmViewKeyTableAction(view, key);
}

void GmViewOnKeyActionEnd(FrameId view, const FrKeyRecord & key) {
    if (MsCliIsMapFlag3() && GmViewOnDevKeyEnd(view, key.action, key.modifiers))
        return;
    // Releases skip the cinematic, start menu and world map gates of the press. If a cinematic
    // starts while 208 is held, its release still clears altHeld.
    GmViewKeyTableRelease(key);
    // Needed for the calls but not read: the camera gets the release in every mode, and the walk
    // module gets it even if the camera took it.
    int handled = 0;
    GmCamFreeKeyUp(key.action, &handled);
    if (!GmViewGetState().observer)
        GmWalkKeyUp(key.action, &handled);
}

void GmViewKeysSubscribe(FrameId view) {
    FrSubscribeMessage(view, UI_MSG_MISSION_MAP_FLAGS);
}

void GmViewKeysMessage(FrameId view, uint32_t message) {
    if (message != UI_MSG_MISSION_MAP_FLAGS)
        return;
    // The old set goes first because the flags decide which keys belong to it: the developer keys
    // have to appear or vanish with flag 3. The registration then rebuilds the whole set from the
    // current state.
    FrUnregisterKeyActions(view);
    GmViewRegisterKeyActions(view);
    GmViewRestoreMenuIcons(view);
    // Examine mode does not outlive the flag: once flag 3 is gone, it is switched off here.
    if (!MsCliIsMapFlag3())
        GmViewGetState().flags.examineMode = false;
}
