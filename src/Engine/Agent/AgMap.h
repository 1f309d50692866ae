// The spatial grid of an agent table and the predicted contacts of moving agents with the map's
// obstacles and with each other.
#pragma once
#include "Engine/Agent/AgAgent.h"

constexpr float    AG_CELL_SIZE = MAP_CELL_SIZE;
constexpr uint32_t AG_CONTACT_MAX_MS = 60000;
// Sweeps answering more than this many seconds touch nothing.
constexpr float    AG_SWEEP_NO_HIT = 536870.9375f;

// The grid: its range, moving an id between boxes, collecting the ids of a box.
void     AgGridResize(AgTable & table, const int8_t range[4]);
bool     AgGridHolds(const AgTable & table, float x, float y);
void     AgGridCellBox(const AgTable & table, float x, float y, float half, int8_t box[4]);
// Moves the id from `box` to `to` in a layer; false when the box stays the same.
bool     AgGridMove(AgTable & table, uint32_t layer, AgentId id, int8_t box[4], const int8_t to[4]);
// The ids registered in the cells of a box of a layer.
void     AgGridCollect(const AgTable & table, uint32_t layer, const int8_t box[4], AgIdSet * set);
bool     AgIdSetTest(const AgIdSet & set, AgentId id);

// Half of it widens an agent's cells, all of it parts two agents of one kind (0: unregistered).
float    AgKindApproach(AgentKind kind);
// The distance at which two agents touch.
float    AgContactDistance(const CAgent & a, const CAgent & b);
// The smaller root τ >= 0 of |offset + relative τ| = distance; negative when there is none.
double   AgTimeToContact(double offsetX, double offsetY, double relativeX, double relativeY, double distance);

// Per agent, at time t (the agent brought up to it).
// Registers the agent in the cells around its position and sets its cell-crossing time;
// true when a box changed.
bool     AgUpdateCells(CAgent & agent, uint32_t t);
// Stops or diverts a solid mover at the map's obstacles and sets its obstacle time; true when
// its movement changed.
bool     AgCheckObstacles(CAgent & agent, uint32_t t);
void     AgCheckContactsAsMover(CAgent & agent, uint32_t t, bool full, bool placing);
void     AgCheckContactsAsObstacle(CAgent & agent, uint32_t t, bool full, bool placing);
// Whether the agent can step from a toward b.
bool     AgStepTest(CAgent & agent, const AgPosition & a, const AgPosition & b);
// A point beside the way round something touched at `contact` at contact distance `distance`.
bool     AgDetourPoint(CAgent & agent, const AgPosition & contact, float distance, AgPosition * point);

#ifdef OV_DEV
// Test seam: called with every set of candidates a check collects (layer, the box searched).
using AgDevCollectFn = void (*)(const AgTable * table, uint32_t layer, const int8_t box[4], const AgIdSet * set);
void     AgDevSetCollectHook(AgDevCollectFn hook);
#endif
