// The in-game view opens the commander windows through the window registry: hero commander slot s
// is window kind s, the player's pet commander kind 30 and the pet of slot s's hero kind s + 31.
#include "Ui/Game/Hud/GmHeroCmdView.h"
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Hud/GmHeroCmd.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmWindow.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliProgressModel.h"
#include "Client/Character/CharCliSkillModel.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"

namespace IGmHeroCmdView {
namespace {

// A window's child id in the view is its kind plus 18: the hero commander of slot 2 is child 20,
// the player's pet commander child 48.
constexpr uint32_t FIRST_WINDOW_CHILD = 18;
// Eight pet kinds, 30 to 37: the player's own and one for each of the seven hero slots.
constexpr uint32_t PLAYER_PET_KIND = 30, FIRST_HERO_PET_KIND = 31, PET_KINDS = 8;
// Key actions: hero commanders of slots 0-2 and 3-6, the player's pet, the heroes' pets.
constexpr uint32_t HERO_KEYS_LOW = 220, HERO_KEYS_HIGH = 294, PLAYER_PET_KEY = 223, PET_KEYS_LOW = 224,
                   PET_KEYS_HIGH = 254, LOW_SLOTS = 3;
// Each of these has a case in GmViewCommandersMessage; a message added to one place needs the
// other as well.
constexpr uint32_t SUBSCRIPTIONS[] = {UI_MSG_OPEN_HERO_COMMANDER, UI_MSG_TOGGLE_HERO_COMMANDER,
                                      UI_MSG_CLOSE_HERO_COMMANDER, UI_MSG_OPEN_PET_COMMANDER,
                                      UI_MSG_CLOSE_PET_COMMANDER,  UI_MSG_TOGGLE_PET_COMMANDER,
                                      UI_MSG_PARTY_S455,           UI_MSG_PARTY_S456,
                                      UI_MSG_PARTY_CHANGED};

// Gives 0 when no window of the kind is open, which the callers use as the test for open.
FrameId WindowOfKind(FrameId view, uint32_t kind) {
    return FrGetChild(view, kind + FIRST_WINDOW_CHILD);
}

// The hero's agent, 0 (logged) when the pool does not know it or it is not in the world.
uint32_t HeroAgent(uint32_t hero) {
    const CharCliHeroPoolEntry * pool = CharCliHeroPoolFind(hero);
    if (!pool || !pool->agent) {
        LogPrintA(2, "Hero commander: hero %u has no agent", hero);
        return 0;
    }
    return pool->agent;
}

// The registry must know the hero before the open message is sent, otherwise the assert fires.
// Without an agent no window is opened, as it would have nothing to show.
void OpenHero(FrameId view, uint32_t hero) {
    const GmHeroCmdRecord * record = GmHeroCmdFind(hero);
    ASSERT(record && record->slot < GM_HERO_SLOTS);
    const uint32_t agent = HeroAgent(hero);
    if (!agent)
        return;
    const FrameId window = GmWindowToggle(view, record->slot, 1, 0);
    // The window is told its agent after it has been opened. The address of a local is enough,
    // because the message is handled before the call returns.
    if (window)
        FrSendMessage(window, GM_CMD_SET_AGENT, reinterpret_cast<uintptr_t>(&agent), 0);
}

// Unlike opening and closing, a toggle for an unregistered hero is quietly ignored. Closing does
// not ask for the agent, so a window can be toggled shut even after its hero has left the world.
void ToggleHero(FrameId view, uint32_t hero) {
    const GmHeroCmdRecord * record = GmHeroCmdFind(hero);
    if (!record)
        return;
    if (const FrameId window = WindowOfKind(view, record->slot))
        FrClose(window);
    else
        OpenHero(view, hero);
}

void CloseHero(FrameId view, uint32_t hero) {
    const GmHeroCmdRecord * record = GmHeroCmdFind(hero);
    ASSERT(record && record->slot < GM_HERO_SLOTS);
    if (const FrameId window = WindowOfKind(view, record->slot))
        FrClose(window);
}

// The registry kind of the pet's commander, false (logged) when its owner has no commander slot.
bool PetKind(uint32_t pet, uint32_t * kind) {
    CharCliPetEntry entry;
    if (!CharCliPetGetEntry(pet, &entry)) {
        LogPrintA(2, "Pet commander: no pet %u", pet);
        return false;
    }
    // The player's pet is settled first, since the player has no hero record to look up.
    if (entry.owner == CharCliGetPlayerAgentId()) {
        *kind = PLAYER_PET_KIND;
        return true;
    }
    // The way goes from the pet to its owner's agent, to the hero, to the record and its slot: a
    // pet of the hero in slot 2 gets kind 33. A missing hero and a missing record end in the same
    // log line.
    const CharCliHeroEntry * hero = CharCliHeroFindByAgent(entry.owner);
    const GmHeroCmdRecord * record = hero ? GmHeroCmdFind(hero->hero) : nullptr;
    if (!record) {
        LogPrintA(2, "Pet commander: the owner %u of pet %u has no hero commander", entry.owner, pet);
        return false;
    }
    *kind = record->slot + FIRST_HERO_PET_KIND;
    return true;
}

// The pet goes in as the last argument of the window call, while a hero window gets its agent by a
// message afterwards.
void OpenPet(FrameId view, uint32_t pet) {
    uint32_t kind = 0;
    if (PetKind(pet, &kind))
        GmWindowToggle(view, kind, 1, pet);
}

// Each open pet window is asked what it shows, instead of working the kind out from the owner. So
// a window can still be closed when the pet's entry or its owner's record is already gone.
void ClosePet(FrameId view, uint32_t pet) {
    for (uint32_t kind = PLAYER_PET_KIND; kind < PLAYER_PET_KIND + PET_KINDS; ++kind) {
        const FrameId window = WindowOfKind(view, kind);
        if (!window)
            continue;
        uint32_t shown = 0;
        // With no data and a result address, the message reads the window's agent instead of
        // setting it.
        FrSendMessage(window, GM_CMD_SET_AGENT, 0, reinterpret_cast<uintptr_t>(&shown));
        if (shown == pet)
            FrClose(window);
    }
}

// The open state is asked by broadcast: a window that shows the pet answers through the pointer in
// the query, and without an answer the 0 stands and the pet's window is opened.
void TogglePet(FrameId view, uint32_t pet) {
    uint32_t open = 0;
    const GmCmdOpenQuery query{pet, &open};
    FrBroadcastMessage(UI_MSG_PET_COMMANDER_IS_OPEN, &query, 0);
    if (open)
        ClosePet(view, pet);
    else
        OpenPet(view, pet);
}

void OnHeroAdded(const PyCliEntryNotice & notice) {
    const auto * hero = static_cast<const PartyClient::Hero *>(notice.entry);
    // The notice concerns heroes of the whole party, so those of other players are dropped here,
    // before the registry would log them.
    if (hero && hero->owner == MsCliGetPlayerNumber())
        GmHeroCmdAdd(hero->heroId);
}

void OnHeroRemoved(const PyCliHeroRemovedNotice & notice) {
    // An unregistered hero has to stop here, because CloseHero asserts the record.
    if (notice.owner != MsCliGetPlayerNumber() || !GmHeroCmdFind(notice.heroId))
        return;
    // The window is closed before the record goes: closing finds the window through the record's
    // slot.
    FrBroadcastMessage(UI_MSG_CLOSE_HERO_COMMANDER, &notice.heroId, 0);
    GmHeroCmdRemove(notice.heroId);
}

// The first pet that the agent owns.
uint32_t PetOf(uint32_t owner) {
    // The enumeration keeps its position in the iterator, must start from 0 and ends with pet 0,
    // which is also the result when no pet matches.
    uint32_t iterator = 0;
    CharCliPetEntry entry;
    for (uint32_t pet; (pet = CharCliPetEnum(&iterator));)
        if (CharCliPetGetEntry(pet, &entry) && entry.owner == owner)
            return pet;
    return 0;
}

// The key path has no view frame at hand, so it broadcasts the toggle and the subscribed view does
// the work. An empty slot does nothing.
void ToggleHeroOfSlot(uint32_t slot) {
    if (const GmHeroCmdRecord * record = GmHeroCmdFromSlot(slot))
        FrBroadcastMessage(UI_MSG_TOGGLE_HERO_COMMANDER, &record->hero, 0);
}

void TogglePetOf(uint32_t owner) {
    if (const uint32_t pet = owner ? PetOf(owner) : 0)
        FrBroadcastMessage(UI_MSG_TOGGLE_PET_COMMANDER, &pet, 0);
}

// Slot to hero, hero to pool entry, entry to agent, and only then the pet; a gap anywhere in the
// chain makes the key do nothing.
void TogglePetOfSlot(uint32_t slot) {
    const GmHeroCmdRecord * record = GmHeroCmdFromSlot(slot);
    const CharCliHeroPoolEntry * pool = record ? CharCliHeroPoolFind(record->hero) : nullptr;
    const uint32_t player = CharCliGetPlayerAgentId();
    if (pool && pool->agent && pool->agent != player)
        TogglePetOf(pool->agent);
}

// The open, close and toggle messages carry the address of a 32-bit id, so a sender must pass a
// pointer and not the id itself.
uint32_t Word(uintptr_t data) {
    return *reinterpret_cast<const uint32_t *>(data);
}

} // namespace
} // namespace IGmHeroCmdView

void GmViewCommandersSubscribe(FrameId view) {
    for (uint32_t message : IGmHeroCmdView::SUBSCRIPTIONS)
        FrSubscribeMessage(view, message);
}

void GmViewCommandersMessage(FrameId view, uint32_t message, uintptr_t data) {
    using namespace IGmHeroCmdView;
    switch (message) {
    case UI_MSG_OPEN_HERO_COMMANDER: OpenHero(view, Word(data)); break;
    case UI_MSG_TOGGLE_HERO_COMMANDER: ToggleHero(view, Word(data)); break;
    case UI_MSG_CLOSE_HERO_COMMANDER: CloseHero(view, Word(data)); break;
    case UI_MSG_OPEN_PET_COMMANDER: OpenPet(view, Word(data)); break;
    case UI_MSG_CLOSE_PET_COMMANDER: ClosePet(view, Word(data)); break;
    case UI_MSG_TOGGLE_PET_COMMANDER: TogglePet(view, Word(data)); break;
    case UI_MSG_PARTY_S455: OnHeroAdded(*reinterpret_cast<const PyCliEntryNotice *>(data)); break;
    case UI_MSG_PARTY_S456: OnHeroRemoved(*reinterpret_cast<const PyCliHeroRemovedNotice *>(data)); break;
    case UI_MSG_PARTY_CHANGED:
        // An observer skips only the full sync; the added and removed notices above are handled
        // all the same.
        if (!GmViewGetState().observer)
            GmHeroCmdSync();
        break;
    default: break;
    }
}

bool GmViewCommanderKey(uint32_t action) {
    using namespace IGmHeroCmdView;
    // The high run starts at slot 3: action 295 gives 295 - 294 + 3 = slot 4, and pet action 257
    // gives slot 6. An action in range counts as handled even when its slot is empty or there is
    // no pet.
    if (action >= HERO_KEYS_LOW && action < HERO_KEYS_LOW + LOW_SLOTS)
        ToggleHeroOfSlot(action - HERO_KEYS_LOW);
    else if (action >= HERO_KEYS_HIGH && action < HERO_KEYS_HIGH + GM_HERO_SLOTS - LOW_SLOTS)
        ToggleHeroOfSlot(action - HERO_KEYS_HIGH + LOW_SLOTS);
    else if (action == PLAYER_PET_KEY)
        TogglePetOf(CharCliGetPlayerAgentId());
    else if (action >= PET_KEYS_LOW && action < PET_KEYS_LOW + LOW_SLOTS)
        TogglePetOfSlot(action - PET_KEYS_LOW);
    else if (action >= PET_KEYS_HIGH && action < PET_KEYS_HIGH + GM_HERO_SLOTS - LOW_SLOTS)
        TogglePetOfSlot(action - PET_KEYS_HIGH + LOW_SLOTS);
    else
        return false;
    return true;
}
