// The ghosts' draw pass: the dying let go, each active ghost placed on its owner (its key point, a
// beam between two views, the water surface), turned to its target or with its owner, and advanced
// into the draw list.
#include "AgentView/AvAgent.h"
#include "AgentView/Effects/AvGhostState.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/Map.h"

#include <cmath>

namespace IAvGhostDraw {

// Subtracted from the water level: z grows downwards, so the ghost floats half a unit above the
// surface.
constexpr float WATER_OFFSET = 0.5f;
constexpr uint32_t BEAM_START = 1, BEAM_END = 2;

bool Animated(const CAgentView * view) {
    return view && (view->flags & AV_VIEW_ANIMATED);
}

// The beam's ends on both views' key points (or their middles); false without an animated target.
bool SetUpBeam(CGhost * ghost, CAgentView * owner) {
    CAgentView * target = ghost->target < AG_AGENT_ID_LIMIT ? AvManagerFindView(ghost->target) : nullptr;
    if (!Animated(target))
        return false;
    // Holds because Follow calls this only for an animated owner.
    ASSERT(Animated(owner));
    const Vec3 a = AvViewGetCenter(owner, ghost->link), b = AvViewGetCenter(target, ghost->link);
    const float start[4] = {a.x, a.y, a.z, 0.0f}, end[4] = {b.x, b.y, b.z, 0.0f};
    ModelSetTextureParams(ghost->model, BEAM_START, start);
    ModelSetTextureParams(ghost->model, BEAM_END, end);
    // The two ends travel as texture parameters, so the model's own position merely goes along
    // with the owner.
    ghost->position = owner->position;
    return true;
}

// Tries the key point or the beam first. No link, an owner or beam target that is not animated, or
// a failed key point lookup all lead to the owner's position instead.
void Follow(CGhost * ghost, CAgentView * owner) {
    ghost->flags |= AV_GHOST_FLAG_MOVED;
    bool placed = false;
    if (ghost->link && Animated(owner)) {
        if (ghost->flags & AV_GHOST_FLAG_BEAM)
            placed = SetUpBeam(ghost, owner);
        else
            placed = AvModelGetKeyPoint(owner->model, ghost->link, &ghost->position);
    }
    if (!placed) {
        ghost->position = owner->position;
        // Applies to the fallback only, as a key point already has its height. An owner at z -100
        // with height 80 puts the ghost at -140, which is higher up.
        if (ghost->flags & AV_GHOST_FLAG_HALF_HEIGHT)
            ghost->position.z -= owner->Height() * 0.5f;
    }
    // Comes last so that the water level replaces whatever height was found above.
    if (ghost->flags & AV_GHOST_FLAG_WATER)
        ghost->position.z = MapGetWaterLevel() - WATER_OFFSET;
}

// A target view wins over the owner's facing. With neither, the facing stays as it was and the
// ghost is not marked as moved.
void Turn(CGhost * ghost, const CAgentView * owner) {
    const CAgentView * target = (ghost->flags & AV_GHOST_FLAG_FACES) && ghost->target < AG_AGENT_ID_LIMIT
                                    ? AvManagerFindView(ghost->target)
                                    : nullptr;
    if (target) {
        const float dx = target->position.x - ghost->position.x, dy = target->position.y - ghost->position.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A ghost right on its target has no direction; the (0, 0) is turned into (1, 0) by
        // AvGhostDraw.
        ghost->facing = length > 0.0f ? Vec2{dx / length, dy / length} : Vec2{0.0f, 0.0f};
    } else if ((ghost->flags & AV_GHOST_FLAG_FOLLOWS) && owner) {
        ghost->facing = owner->facing;
    } else {
        return;
    }
    ghost->flags |= AV_GHOST_FLAG_MOVED;
}

} // namespace IAvGhostDraw

bool AvGhostDraw(ModelRenderList * models, float elapsed) {
    using namespace IAvGhostDraw;
    ASSERT(models);
    IAvGhost::State & s = IAvGhost::Ghosts();
    // The loop relies on linking into the free list taking the ghost out of the dying one. From
    // here on Make may reuse these records.
    while (CGhost * ghost = s.dying.Head())
        ListLinkTail(&s.free, ghost);
    const size_t before = models->size();
    // The next ghost is read after the body has run, so nothing in the body may destroy or relink
    // the current one.
    for (CGhost * ghost = s.active.Head(); ghost; ghost = s.active.Next(ghost)) {
        CAgentView * owner = ghost->owner && ghost->owner < AG_AGENT_ID_LIMIT ? AvManagerFindView(ghost->owner)
                                                                                 : nullptr;
        // When the owner's view is gone the ghost stays at its last position.
        if ((ghost->flags & AV_GHOST_FLAG_FOLLOWS) && owner)
            Follow(ghost, owner);
        // Runs after Follow because the direction to the target is measured from this frame's
        // position.
        if (ghost->flags & (AV_GHOST_FLAG_FACES | AV_GHOST_FLAG_FOLLOWS))
            Turn(ghost, owner);
        if (ghost->facing.x == 0.0f && ghost->facing.y == 0.0f)
            ghost->facing = {1.0f, 0.0f};
        if (ghost->flags & AV_GHOST_FLAG_MOVED)
            ModelSetPositionForward(ghost->model, ghost->position, {ghost->facing.x, ghost->facing.y, 0.0f});
        ModelAnimate(ghost->model, models, elapsed, ghost->flags & AV_GHOST_FLAG_ENDING);
        // Cleared once the placement has reached the model; the setters and the next Follow or
        // Turn raise it again.
        ghost->flags &= ~AV_GHOST_FLAG_MOVED;
    }
    return models->size() > before;
}
