// Ghost models: models placed in the world outside any agent view, each with its own sequence and
// lifetime (spell and impact effects, beams between two agents, effects that follow an agent or
// float on water, ground markers).
#pragma once
#include "Base/rtl/List.h"
#include "Base/rtl/RtlMath.h"
#include "Const/ConstColor.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Model/Model.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// Ghost flags.
enum : uint32_t {
    AV_GHOST_FLAG_HALF_HEIGHT = 0x1,    // at half the owner's height when no key point is used
    AV_GHOST_FLAG_UNCHECKED   = 0x2,    // from a file without requiring it to be preloaded
    AV_GHOST_FLAG_HIGH        = 0x4,    // model flags 10 instead of 2
    AV_GHOST_FLAG_WATER       = 0x8,    // registered under its owner, held on the water surface
    AV_GHOST_FLAG_ENDING      = 0x10,   // its effects are finishing
    AV_GHOST_FLAG_BEAM        = 0x20,   // stretched between owner and target
    AV_GHOST_FLAG_MOVED       = 0x40,   // placement changed this frame
    AV_GHOST_FLAG_FOLLOWS     = 0x80,   // follows its owner
    AV_GHOST_FLAG_FACES       = 0x100,  // turns to face its target
};

// Lives until destroyed.
constexpr float AV_GHOST_FOREVER = std::numeric_limits<float>::infinity();

struct CGhost;
using AvGhostEndFn = void (*)(CGhost * ghost, uint32_t param);

struct CGhost {
    AgentId      owner = 0;
    uint32_t     link = 0;  // key point on the owner's model
    AvGhostEndFn onEnd = nullptr;
    Vec2         facing = {1.0f, 0.0f};
    uint32_t     flags = 0;
    HModel       model = nullptr;
    AgentId      target = 0;
    Vec3         position = {};
    CListHead    triggers;  // pending, by their owner link
    CListLink    listLink;  // in the active, dying or free list
    uint32_t     index = 0; // the triggers' way back to the record
};

// Null when refused: flags 0x1 with 0x8, a duration that is not a number or below 0, a point
// that is not finite (logged at level 2); from a file not preloaded (without 0x2), or one whose
// model does not load. A duration of 0 is the sequence's length.
CGhost * AvGhostCreateFromModel(HModel model, uint32_t sequence, float duration, const Vec3 & position,
                                uint32_t flags);
CGhost * AvGhostCreateFromFile(const wchar_t file[], uint32_t sequence, float duration, const Vec3 & position,
                               uint32_t flags);
CGhost * AvGhostCreateAtAgent(HModel model, uint32_t sequence, float duration, AgentId agent, uint32_t flags);

void     AvGhostAttach(CGhost * ghost, AgentId agent);
void     AvGhostSetBeamTarget(CGhost * ghost, AgentId agent);
void     AvGhostSetFaceTarget(CGhost * ghost, AgentId agent);
void     AvGhostSetFacing(CGhost * ghost, const Vec2 & facing);
void     AvGhostSetScale(CGhost * ghost, float scale);
void     AvGhostSetColor(CGhost * ghost, const ConstColorTransform & team);
void     AvGhostPlay(CGhost * ghost, uint32_t sequence);
// The callback called when the ghost's sequence ends.
void     ObjectSetHandler(CGhost * ghost, AvGhostEndFn handler);
void     AvGhostEndAfter(CGhost * ghost, float seconds);
void     AvGhostDestroy(CGhost * ghost);
// The ghost of the agent's first registration (flag 0x8 and attached), or null.
CGhost * AvGhostFind(AgentId agent);

// Each frame in the draw pass: the dying ghosts are let go, the active ones placed and advanced
// into the list; true when models were added.
bool     AvGhostDraw(ModelRenderList * models, float elapsed);
void     AvGhostShutdown();
// Active ghosts (not dying, not free).
size_t   AvGhostsLive();
