// The terrain's chunk window and per-frame update: the window follows the viewer, chunks that
// enter it get tasks, chunks that leave it are released, and the tasks run within a budget.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Terrain/Terrain.h"

#include <cstdint>
#include <vector>

constexpr uint32_t TRN_ADD_TABLES_STALE = 0x1;
constexpr uint32_t TRN_ADD_LIGHT = 0x2;
constexpr uint32_t TRN_WINDOW_SIDE = 12;  // chunks on each side of the centre at most

// The view update, then with `runTasks` the tasks at the default budget, whose result it returns.
int32_t TrnUpdateView(ITerrain::CTerrain * terrain, const Vec3 & viewer, const uint32_t view[3], bool runTasks);
// Runs tasks for 1000 x amount units (0: the budget); the last step's result.
int32_t TrnRunTasks(ITerrain::CTerrain * terrain, uint32_t amount);
void    TrnRunPending(ITerrain::CTerrain * terrain);
void    TrnRunTasksUntilReady(ITerrain::CTerrain * terrain, const ITerrain::Chunk * chunk, uint32_t amount);
// Appends the draw models of the present chunks that the visibility grid sees.
void    TrnDraw(ITerrain::CTerrain * terrain, uint32_t grid, std::vector<HandleRec *> * out);
void    TrnSetStreaming(ITerrain::CTerrain * terrain, bool on);
void    TrnSetBudgetMode(ITerrain::CTerrain * terrain, uint32_t mode);
void    TrnSetDetailLevel(uint32_t factor);
void    TrnSetViewDistance(ITerrain::CTerrain * terrain, float distance);
void    TrnWindowRefresh(ITerrain::CTerrain * terrain, const CellRect & rect, uint32_t modeBits);
void    TrnWindowRequeueStamped(ITerrain::CTerrain * terrain, const CellRect & rect, uint32_t modeBits);
// The window [x0, x1) x [y0, y1) around a centre chunk.
CellRect TrnWindowClamp(const ITerrain::CTerrain * terrain, int32_t cx, int32_t cy);

// The terrain's debug display: chunk border models in the draw list.
void    TrnSetDebugDisplay(ITerrain::CTerrain * terrain, bool on);

#ifdef OV_DEV
// Test seam: told of every step a run takes, with the units before and after it and its result.
using TrnDevStepProc = void (*)(uint32_t type, uint32_t order, int64_t before, int64_t after, int32_t result);
void TrnDevSetStepHook(TrnDevStepProc proc);
#endif

// Used by the update's own parts.
void TrnWindowMove(ITerrain::CTerrain * terrain, const CellRect & to);
void TrnWindowAdd(ITerrain::CTerrain * terrain, const CellRect & rect, uint32_t modeBits);
void TrnWindowRequeue(ITerrain::CTerrain * terrain, const CellRect & rect, uint32_t modeBits);
void TrnWindowRelease(ITerrain::CTerrain * terrain, const CellRect & rect);
void TrnWindowReclassify(ITerrain::CTerrain * terrain);
// The chunk in slot (x, y) when it is present.
ITerrain::Chunk * TrnPresentChunk(const ITerrain::CTerrain * terrain, int32_t x, int32_t y);
void TrnCommitListAdd(ITerrain::CTerrain * terrain, ITerrain::Chunk * chunk);
// Commits every chunk of the commit list and empties it.
void TrnCommitList(ITerrain::CTerrain * terrain);
// The viewer's distance to the chunk's square; change bits of the chunk's classification.
uint32_t TrnChunkClassify(ITerrain::CTerrain * terrain, ITerrain::Chunk * chunk);
// One step of the head task of a queue, paid from `units`; 0 when it cannot pay.
int32_t TrnStepBuild(ITerrain::CTerrain * terrain, int64_t * units);
int32_t TrnStepPredecimate(ITerrain::CTerrain * terrain, int64_t * units);
int32_t TrnStepDecimate(ITerrain::CTerrain * terrain, int64_t * units);
int32_t TrnStepLight(ITerrain::CTerrain * terrain, int64_t * units);
int32_t TrnStepTexture(ITerrain::CTerrain * terrain, int64_t * units);
