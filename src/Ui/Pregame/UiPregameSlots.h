// The pre-game frame's character slots: adding, removing, renaming, showing and clearing them,
// their characters' equipment from the summaries, and the summaries that wait for files.
#pragma once
#include "Ui/Pregame/UiPregameScene.h"

struct GcCharacterEntry;

// Timer 1 of the pre-game frame: pending summaries looked at again.
constexpr uint32_t UI_PREGAME_TIMER_PENDING = 1;

// Code 7 of the character selection: an account character and its model (both null: an empty slot).
struct UiPregameSlotData {
    const GcCharacterEntry * entry;
    UiChModel *              model;
};

// Code 13 of the character selection: the old and the new name, each 20 units.
struct UiPregameRename {
    wchar_t oldName[UI_PREGAME_NAME_UNITS];
    wchar_t newName[UI_PREGAME_NAME_UNITS];
};
static_assert(sizeof(UiPregameRename) == 2 * UI_PREGAME_NAME_UNITS * sizeof(wchar_t));

// The slot's model, or null for -1 and empty slots.
UiChModel * UiPregameSlotModel(const UiPregameScene * s, int32_t slot);
// The first slot of that name, or -1.
int32_t     UiPregameFindSlot(const UiPregameScene * s, const wchar_t name[]);
void        UiPregameSetCreationSlot(UiPregameScene * s, int32_t slot);
// Makes the slot the one on the stand, re-framing the character when it changed.
void        UiPregameShowSlot(UiPregameScene * s, int32_t slot);
// Stand point and direction, the idle list, a new random phase.
void        UiPregamePlace(UiPregameScene * s, UiChModel * m);
void        UiPregameAddSlot(UiPregameScene * s, const UiPregameSlotData & data);
void        UiPregameRemoveSlot(UiPregameScene * s, const wchar_t name[]);
void        UiPregameRenameSlot(UiPregameScene * s, const UiPregameRename & rename);
// Every model released, the slots and their pending summaries gone.
void        UiPregameClearSlots(UiPregameScene * s);
// The slot's model released and the slot emptied (it stays in the array).
void        UiPregameEmptySlot(UiPregameScene * s, int32_t slot);
void        UiPregameDropPending(UiPregameScene * s, int32_t slot);
void        UiPregameFreePending(UiPregameScene * s);
void        UiPregamePendingTimer(UiPregameScene * s);
