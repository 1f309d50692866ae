// The hero commander registry: the local player's heroes in the party, each with one of the seven
// commander slots (the window kinds of the hero commander windows) and its place among them.
// Records live in the in-game context, sorted by hero id; slots are reused from 0 upward.
#pragma once
#include "Ui/Game/View/GmContext.h"

#include <cstdint>

// The hero's record, or a new one {-1, first free slot, hero}; null (logged) when every slot is
// taken.
GmHeroCmdRecord * GmHeroCmdGetOrAdd(uint32_t hero);
// A hero of the local player's in the party gets its record and order; one that is not there, or
// beyond the seventh, is ignored (logged).
void              GmHeroCmdAdd(uint32_t hero);
GmHeroCmdRecord * GmHeroCmdFind(uint32_t hero);
GmHeroCmdRecord * GmHeroCmdFromSlot(uint32_t slot);
// The records of the used slots in slot order; start with the iterator at 0; null at the end.
GmHeroCmdRecord * GmHeroCmdNext(uint32_t * iterator);
// In line with the party: the missing go, the others get their order, and a window remembered as
// open is opened again (UI_MSG_OPEN_HERO_COMMANDER).
void              GmHeroCmdSync();
// The slot freed and the later heroes moved up (UI_MSG_HERO_ORDER_CHANGED with each one's agent).
void              GmHeroCmdRemove(uint32_t hero);
// The hero's place among the local player's heroes in the party, -1 when it is not there.
int32_t           GmHeroCmdPartyOrder(uint32_t hero);

// The window-placement preference of a commander slot's window.
uint32_t GmHeroCmdSlotPref(uint32_t slot);
