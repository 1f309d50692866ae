// Picking and selection: the pick ray against the views, the selection with its automatic
// candidate and locked agent, target cycling, the selection marker and the ground flags.
#pragma once
#include "AgentView/AvAgent.h"
#include "AgentView/AvManager.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/MapNav.h"

#include <cstdint>

// Broadcast with an AvSelectionRecord on every change of the selection.
constexpr uint32_t UI_MSG_SELECTION_CHANGED = 0x10000020;

struct AvSelectionRecord {
    uint32_t target;  // selected, else candidate
    uint32_t targetChanged;
    uint32_t candidate;
    uint32_t candidateChanged;
    uint32_t selected;
    uint32_t selectedChanged;

    bool operator==(const AvSelectionRecord &) const = default;
};
static_assert(sizeof(AvSelectionRecord) == 24);

// Selection masks of the automatic candidate.
constexpr uint32_t AV_SELECT_MASK_ENEMIES = 0x1F808;
constexpr uint32_t AV_SELECT_MASK_NEAREST = 0x301FE80;

// The view under the screen point (projection coordinates, each in [-1, 1]); null for none.
CAgentView * AvManagerPick(uint32_t mask, const Vec2 & point);

void    AvSelectInit();
void    AvSelectShutdown();
void    AvSelectUpdate(float elapsed);

// Both must have views (or be 0); the agent API refuses others before this.
void    AvSelectSet(AgentId selected, AgentId candidate);
void    AvSelectSetLocked(AgentId agent);
// Cycling reset, nothing selected, nothing locked.
void    AvSelectReset();
void    AvSelectOnViewRemoved(AgentId agent, bool isChar);
void    AvSelectOnViewCreated(AgentId agent);
// Applies the selection flags again to an agent whose view changed.
void    AvSelectRefresh(AgentId agent);
// The map is explorable, the agent has a view and, for a character, its info allows selection.
bool    AvSelectIsValid(AgentId agent);
// The automatic candidate modes; a change evaluates the candidate at once.
void    AvSelectSetModeA(bool on);
void    AvSelectSetModeB(bool on);

AgentId AvSelectGetSelected();
AgentId AvSelectGetCandidate();
AgentId AvSelectGetLocked();
// Selected, else candidate.
AgentId AvSelectGetEffective();

// The automatic candidates: mode A's best in front of the camera and mode B's nearest, from the
// focus point; `current` is the candidate now and `bias` its hysteresis factor. 0 for none.
AgentId AvSelectBestInFront(AgentId current, float bias);
AgentId AvSelectNearest();

// Cycling classes A-E (nearest, next, screen right, screen left, previous).
enum class AvCycleClass : uint32_t { A, B, C, D, E };
// The agent the class chooses (0 for none); the caller selects it.
AgentId AvSelectCycle(AvCycleClass cycle, uint32_t mask);
void    AvSelectCycleReset(uint32_t mask);

// Ground rings of kind 0-2; the textures live from AvSelectInit to AvSelectShutdown.
void    AvSelectLoadRings();
void    AvSelectReleaseRings();

// Model files of the flags 0-7 and of the selection marker.
constexpr uint32_t AV_FLAG_MODELS[8] = {0x0101A2D0, 0x0101A2D1, 0x0101A2D2, 0x0101A2D3,
                                        0x0101A2D4, 0x0101A2D5, 0x0101A2D6, 0x0101A2D7};
constexpr uint32_t AV_SELECT_MARKER_MODEL = 0x0101A2C3;
// Ring textures A and B and the flags they load with.
constexpr uint32_t AV_SELECT_RING_FILES[2] = {0x0101A2C1, 0x0101A2C2};
constexpr uint32_t AV_SELECT_RING_TEXTURE_FLAGS = 32;

// The marker ghost at the point (z from the map); nothing while views are suspended.
void    AvSelectCreateMarker(const MapPosition & point);
void    AvSelectForgetMarker();
// Flags 0-7; others are refused with a level-2 line.
void    AvFlagSet(uint32_t index, const MapPosition & point);
void    AvFlagClear(uint32_t index);
void    AvFlagShutdown();
// Live flags; the array holds at most 8.
uint32_t AvFlagCount();
