// The character client's context: its life in property slot 11 and the order it is emptied in.
#include "Client/Character/CharCliInternal.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"

#include <algorithm>
#include <iterator>

// Ties the character context to its property slot and manages its life: creation, start values,
// reset and destruction. The create and destroy callbacks are registered during static
// initialization, so the slot has them before CharCliGetContext asks for its value. Init runs once
// per context and also registers the agent kind, while a reset empties the same object in place
// and leaves that registration alone.
bool CharCliRegisterContextSlot() {
    PropRegisterSlotCreate(CHARCLI_PROP_SLOT, CharCliContextCreate);
    PropRegisterSlotDestroy(CHARCLI_PROP_SLOT, CharCliContextDestroy);
    return true;
}

namespace ICharCliContext {

// Before the program starts; linked in with CharCliGetContext, which every operation calls.
const bool s_registered = CharCliRegisterContextSlot();

} // namespace ICharCliContext

void * CharCliContextCreate() {
    auto * context = new CharCliContext;
    CharCliContextInit(context);
    return context;
}

void CharCliContextInit(CharCliContext * context) {
    ASSERT(context);
    // The members start value-initialized, so the "no position" marker has to be set here and
    // again in the reset.
    context->pendingClick = CHARCLI_NO_POSITION;
    context->mapPoint = CHARCLI_NO_POSITION;
    context->ownReported = CHARCLI_NO_POSITION;
    CharCliObserverReset(&context->observer);
    AgRegisterKind(1, CharCliCharacterFactory);
}

void CharCliContextDestroy(void * value) {
    auto * context = static_cast<CharCliContext *>(value);
    if (!context)
        return;
    // The agent model goes after this slot and drops its agents without their removal events:
    // the records still alive go with the context.
    const std::vector<CCharCliCharacter *> records = context->characters;
    // Walks the copy, so changes to the context's own list during the deletes cannot break the
    // loop.
    for (CCharCliCharacter * record : records)
        delete record;
    // Has to come before the delete, because the list of sounds lives in the context.
    CharCliStopSounds(context);
    delete context;
}

CharCliContext * CharCliGetContext() {
    auto * context = static_cast<CharCliContext *>(PropGetSlot(CHARCLI_PROP_SLOT));
    ASSERT(context);
    return context;
}

void CharCliContextReset() {
    CharCliContext * context = CharCliGetContext();
    context->scoreBuffer = {};
    context->scoreBufferCap.Reset();
    context->pendingRecord = {};
    context->downloads = {};
    context->damage = {};
    context->damageCap.Reset();
    // Stops and closes the sounds through their handles; the reset does not clear the list itself.
    CharCliStopSounds(context);
    context->formationValue = 0;
    context->value124 = 0;
    context->value125 = 0;
    context->chatText = {};
    context->dialogText = {};
    context->wordLists[0] = {};
    context->wordLists[1] = {};
    context->quests = {};
    context->activeQuest = 0;
    context->missions = {};
    context->exploreGrid = {};
    context->exploreReception = {};
    context->mapPoint = CHARCLI_NO_POSITION;
    context->locationTags = {};
    context->agentStates = {};
    context->minions = {};
    context->henchmen = {};
    context->morale = {};
    CharCliObserverReset(&context->observer);
    context->pendingClick = CHARCLI_NO_POSITION;
    context->ownPlayer = 0;
    // Drops just the pointer; the character records are neither deleted nor taken off the list
    // here.
    context->ownCharacter = nullptr;
    context->ownTeam = 0;
    context->ownNameOverride = {};
    context->hasOwnNameOverride = false;
    context->professions = {};
    context->skills = {};
    context->agentExtras = {};
    context->mapMarkers = {};
    context->npcs = {};
    context->players = {};
    // With shown back at 0, the next CharCliOnPointCounters fills the counters without announcing
    // a change.
    for (CharCliPointCounter & counter : context->counters)
        counter = {};
    // Cancels a flush that is still queued: its callback sees 0 and returns.
    context->counterFlushPending = 0;
    context->factionPoints[0] = context->factionPoints[1] = context->factionPoints[2] = 0;
    context->unlockBits = 0;
    context->titles = {};
    context->heroes = {};
    context->heroPool = {};
    context->effectList = {};
    context->creationAgent = 0;
    context->ownReported = CHARCLI_NO_POSITION;
    std::fill(std::begin(context->viewAction), std::end(context->viewAction), 0u);
    context->barArgument = 0;
    context->effectValues[0] = context->effectValues[1] = 0;
}
