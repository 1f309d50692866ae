// Ranking: the shadows nearest the player hold the pool's textures. A change of look is a switch:
// a fade-out, the textures changing hands all at once, then a fade-in.
#include "AgentView/Ground/AvShadowInt.h"
#include "AgentView/AvAgent.h"
#include "AgentView/AvManager.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IAvShadow {
namespace {

// Sorts shadows by distance and deals the pool's classes out in that order. RankImmediately moves
// the textures at once; AvShadowRerank only records each shadow's wanted class through StartSwitch
// and leaves it in the pending list. AvShadowApplySwitches later carries the whole batch out, once
// the first shadow's switching flag is down. Both ways return textures before taking new ones,
// since a class may have no free texture until its old holder gives one up.
void StartSwitch(CShadow * shadow, int32_t classIndex) {
    ASSERT(!shadow->switching && shadow->pendingClass < 0);
    s_state.pending.push_back(shadow);
    shadow->pendingClass = classIndex;
    shadow->switching = true;
    shadow->fade = 1.0f;
    shadow->fadeRate = SWITCH_RATE;
}

void ShowLook(CShadow * shadow) {
    if (shadow->overlay)
        MapOverlaySetLayerTexture(shadow->overlay, 0, LookTexture(shadow));
}

} // namespace

// Only the plans are dropped: each shadow keeps the class and texture it holds now, at full fade.
void CancelSwitches() {
    for (CShadow * shadow : s_state.pending) {
        shadow->pendingClass = -1;
        shadow->switching = false;
        shadow->fade = 1.0f;
        shadow->fadeRate = 0.0f;
    }
    s_state.pending.clear();
}

void SortRanked(const Vec3 & point) {
    for (CShadow * shadow : s_state.ranked) {
        const float dx = shadow->position.x - point.x, dy = shadow->position.y - point.y,
                    dz = shadow->position.z - point.z;
        // Squared distance sorts the same as distance. The small addend keeps a priority shadow
        // first even when another stands exactly on the point: 0 against 0.0001.
        shadow->distanceKey = shadow->priority ? 0.0f : dx * dx + dy * dy + dz * dz + 0.0001f;
    }
    std::sort(s_state.ranked.begin(), s_state.ranked.end(),
              [](const CShadow * a, const CShadow * b) { return a->distanceKey < b->distanceKey; });
}

void RankImmediately(const Vec3 & point) {
    CancelSwitches();
    SortRanked(point);
    std::vector<CShadow *> & changed = s_state.changed;
    changed.clear();
    const size_t classes = s_state.pool.classes.size();
    size_t next = 0;
    // With classes of 1 and 2 textures, rank 0 gets class 0, ranks 1 and 2 get class 1, and the
    // rest fall back to the blob.
    for (size_t c = 0; c < classes; ++c) {
        for (uint32_t i = 0; i < PoolClassSize(c) && next < s_state.ranked.size(); ++i, ++next) {
            CShadow * shadow = s_state.ranked[next];
            if (shadow->classIndex == int32_t(c))
                continue;
            if (shadow->classIndex < 0)
                shadow->reset = true;
            // Has to precede the new classIndex, which PoolReturn uses to pick the free list.
            PoolReturn(shadow);
            shadow->classIndex = int32_t(c);
            changed.push_back(shadow);
        }
    }
    for (; next < s_state.ranked.size(); ++next) {
        CShadow * shadow = s_state.ranked[next];
        if (shadow->classIndex < 0)
            continue;
        PoolReturn(shadow);
        shadow->classIndex = -1;
        shadow->reset = true;
        changed.push_back(shadow);
    }
    for (CShadow * shadow : changed) {
        PoolTake(shadow, shadow->classIndex);
        ShowLook(shadow);
    }
    changed.clear();
}

} // namespace IAvShadow

using namespace IAvShadow;

void AvShadowRerank(uint32_t agent) {
    // Before this frame's silhouettes are rendered.
    CheckAfterReset();
    // A batch in flight must finish first, as StartSwitch asserts that a shadow is not already
    // switching.
    if (s_state.ranked.empty() || !s_state.pending.empty())
        return;
    const CAgentView * view = AvManagerFindView(agent);
    SortRanked(view ? view->position : Vec3{});
    Pool & pool = s_state.pool;
    size_t next = 0;
    for (size_t c = 0; c < pool.classes.size() && next < s_state.ranked.size(); ++c) {
        pool.reserved[c] = 0;
        for (uint32_t i = 0; i < PoolClassSize(c) && next < s_state.ranked.size(); ++i, ++next) {
            CShadow * shadow = s_state.ranked[next];
            if (shadow->classIndex == int32_t(c))
                continue;
            // Promises a texture to the incoming shadow: with 1 reserved, PoolAcquire takes from
            // this class only while 2 or more are free.
            ++pool.reserved[c];
            StartSwitch(shadow, int32_t(c));
        }
    }
    for (; next < s_state.ranked.size(); ++next) {
        CShadow * shadow = s_state.ranked[next];
        if (shadow->classIndex >= 0)
            StartSwitch(shadow, -1);
    }
}

void AvShadowApplySwitches() {
    std::vector<CShadow *> & pending = s_state.pending;
    // All pending switches start together: the first one's fade stands for all.
    if (pending.empty() || pending.front()->switching)
        return;
    for (CShadow * shadow : pending) {
        PoolReturn(shadow);
        shadow->reset = true;
    }
    for (CShadow * shadow : pending) {
        // Reads pendingClass before it is cleared; -1 takes no texture, so ShowLook puts the blob
        // on the overlay.
        PoolTake(shadow, shadow->pendingClass);
        shadow->pendingClass = -1;
        shadow->fade = 0.0f;
        shadow->fadeRate = -SWITCH_RATE;
        shadow->switching = false;
        ShowLook(shadow);
    }
    pending.clear();
}
