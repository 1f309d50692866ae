// The in-game view's key actions. The play-only set ends with the walk module's keys; the
// developer keys need the server's map flag 3; the free developer camera adds its own last.
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/Walk/GmWalk.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Base/rtl/EdError.h"
#include "Client/Mission/MsCli.h"

namespace IGmViewKeys {
namespace {

// A run of consecutive codes, first to last.
struct Run {
    uint32_t first, last;
};

constexpr uint32_t KEY_FLAGS = FR_KEY_ANY_MODS;
constexpr uint32_t DEV_KEY_FLAGS = FR_KEY_FIRST | FR_KEY_MOD1 | FR_KEY_MOD2;
constexpr uint32_t CAMERA_FREE = 2;
constexpr uint32_t ACTION_WORLD_MAP = 140;

constexpr Run PLAY_ONLY[] = {{175, 175}, {204, 204}, {129, 132}, {178, 181}, {205, 205}, {134, 134}, {143, 143},
                             {138, 139}, {194, 194}, {253, 253}, {142, 142}, {202, 203}, {184, 184}, {301, 301},
                             {164, 171}, {229, 252}, {262, 293}};
constexpr Run ALWAYS[] = {{128, 128}, {176, 176}, {206, 207}, {133, 133}, {140, 140}, {185, 186}, {228, 228},
                          {194, 194}, {191, 191}, {189, 189}, {182, 182}, {189, 189}, {302, 303}, {209, 213},
                          {144, 144}, {208, 208}, {218, 218}, {136, 136}, {190, 190}, {161, 161}, {137, 137},
                          {148, 148}, {304, 304}, {150, 157}, {198, 201}, {147, 147}, {188, 188}, {195, 195},
                          {149, 149}, {227, 227}, {158, 158}, {196, 197}, {159, 160}, {300, 300}, {305, 306},
                          {214, 217}, {258, 261}, {219, 222}, {294, 297}, {223, 226}, {254, 257}};
constexpr Run DEV_KEYS[] = {{65, 65}, {68, 70}, {75, 76}, {79, 80}, {82, 84}, {86, 86},
                            {90, 90}, {33, 42}, {26, 27}};

void Register(FrameId view, const Run * runs, size_t count, uint32_t flags) {
    for (size_t i = 0; i < count; ++i)
        for (uint32_t code = runs[i].first; code <= runs[i].last; ++code)
            FrRegisterKeyAction(view, code, flags);
}

// False when the action has start-menu entries and none of them can be opened.
bool StartMenuAllows(uint32_t action) {
    uint32_t counter = 0;
    bool bound = false;
    for (uint32_t entry; (entry = GmStartMenuEntryForKey(action, &counter)) < GM_START_MENU_ENTRIES;) {
        if (GmStartMenuCanOpen(entry))
            return true;
        bound = true;
    }
    return !bound;
}

} // namespace
} // namespace IGmViewKeys

void GmViewRegisterKeyActions(FrameId view) {
    using namespace IGmViewKeys;
    if (!GmViewGetState().observer) {
        Register(view, PLAY_ONLY, std::size(PLAY_ONLY), KEY_FLAGS);
        GmWalkRegisterKeys(view);
    }
    Register(view, ALWAYS, std::size(ALWAYS), KEY_FLAGS);
    if (MsCliIsMapFlag3())
        GmViewRegisterDevKeys(view);
    if (GmCamGetModeRequest(CAMERA_FREE))
        GmCamRegisterFreeKeys(view);
}

void GmViewRegisterDevKeys(FrameId view) {
    using namespace IGmViewKeys;
    ASSERT(MsCliIsMapFlag3());
    Register(view, DEV_KEYS, std::size(DEV_KEYS), DEV_KEY_FLAGS);
}

void GmViewOnKeyAction(FrameId view, const FrKeyRecord & key) {
    using namespace IGmViewKeys;
    if (MsCliIsMapFlag3() && GmViewOnDevKey(view, key.action, key.modifiers))
        return;
    const bool freeCamera = GmCamGetModeRequest(CAMERA_FREE) != 0;
    int handled = 0;
    if (freeCamera) {
        GmCamFreeKeyDown(key.action, &handled);
        if (handled)
            return;
    }
    if (CiCliIsCinematicRunning() || !StartMenuAllows(key.action))
        return;
    if (key.action == ACTION_WORLD_MAP) {
        GmViewToggleWorldMap(view);
        return;
    }
    const GmViewState & state = GmViewGetState();
    if (state.flags.worldMapShown)
        return;
    if (!state.observer && !freeCamera) {
        GmWalkKeyDown(key.action, &handled);
        if (handled)
            GmWindowCloseNpc(view);
    }
}

void GmViewOnKeyActionEnd(FrameId view, const FrKeyRecord & key) {
    if (MsCliIsMapFlag3() && GmViewOnDevKeyEnd(view, key.action, key.modifiers))
        return;
    int handled = 0;
    GmCamFreeKeyUp(key.action, &handled);
    if (!GmViewGetState().observer)
        GmWalkKeyUp(key.action, &handled);
}
