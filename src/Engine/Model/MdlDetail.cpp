// Level of detail: the geosets of level 1, 2 or 4 by the camera's distance against the model's
// size, switched only when the level changes; clouds and geosets hidden on request.
#include "Engine/Model/MdlFrame.h"

#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlView.h"

#include <algorithm>
#include <cstring>

namespace IMdlDetail {

constexpr float DEFAULT_SIZE = 72.0f;
// Squared distance × 72 / size below which level 1 (500 units for the default size) and level
// 2 (1,250 units) are drawn.
constexpr float LEVEL_1_BELOW = 250000.0f;
constexpr float LEVEL_2_BELOW = 1562500.0f;

// Compares squared distances, so no square root is needed. A NaN measure fails both comparisons
// and gives level 4.
uint32_t ChooseLevel(const ModelInstance * m) {
    if (ModelGetHighDetail() > 0 || (m->flags & MODEL_CREATE_HIGH_DETAIL))
        return MODEL_DETAIL_LEVEL_1;
    const Vec3 & c = ModelViewTop().camera;
    const Vec3 d = {m->position.x - c.x, m->position.y - c.y, m->position.z - c.z};
    const MdlVec3 & s = m->file->sizes[0];
    float size = std::max(2 * s.x, s.y - s.z);
    // The negated test also catches NaN, which `size <= 0` would let through to the division.
    if (!(size > 0))  // files may claim anything; such a model is sized as the default
        size = DEFAULT_SIZE;
    // Size scales the squared distance, so doubling it moves a switch out by about 1.41, not 2. At
    // 600 units, size 72 gives 360000 and level 2; size 144 gives 180000 and level 1.
    const float measure = (d.x * d.x + d.y * d.y + d.z * d.z) * DEFAULT_SIZE / size;
    if (measure < LEVEL_1_BELOW)
        return MODEL_DETAIL_LEVEL_1;
    return measure < LEVEL_2_BELOW ? MODEL_DETAIL_LEVEL_2 : MODEL_DETAIL_LEVEL_4;
}

// Without a complete table of three levels the parts stay as they are, but the level is still
// recorded, so the caller doesn't try again each time.
void SetLevel(ModelInstance * m, uint32_t level) {
    const ModelGeometry * g = m->geometry;
    const uint32_t n = uint32_t(g->meshes.size());
    if (n && g->lods.size() == 3 * size_t(n)) {
        for (uint32_t i = 0; i < n; ++i) {
            MdlMeshHead head;
            // Copied out because the packed head can start at any byte offset in the data.
            std::memcpy(&head, g->data.data() + g->meshes[i], sizeof(head));
            if (head.mark)
                GrModelSetPartVisible(m->renderModel, i, level != MODEL_DETAIL_LEVEL_4);
        }
        // The table holds three runs of n entries, one per level. With 5 meshes, level 2 starts at
        // entry 5 and level 4 at entry 10.
        const uint32_t column = level == MODEL_DETAIL_LEVEL_1 ? 0 : level == MODEL_DETAIL_LEVEL_2 ? 1 : 2;
        GrModelSetGeosets(m->renderModel, n, g->lods.data() + size_t(column) * n);
    }
    // Replaces the level bits alone; the hidden-state bits share this word.
    m->detail = (m->detail & ~MODEL_DETAIL_LEVEL_MASK) | level;
    m->flags |= MODEL_FLAG_DIRTY;
}

void ShowParts(const ModelInstance * m, uint32_t first, uint32_t count, bool visible) {
    for (uint32_t part = first; part < first + count; ++part)
        GrModelSetPartVisible(m->renderModel, part, visible);
}

} // namespace IMdlDetail

void ModelUpdateDetail(ModelInstance * m, uint32_t flags) {
    using namespace IMdlDetail;
    if (!(m->flags & MODEL_FLAG_BUILT))
        return;
    if (!(flags & MODEL_ANIMATE_KEEP_DETAIL) && !ModelDetailHeld(m)) {
        const uint32_t level = ChooseLevel(m);
        if ((m->detail & MODEL_DETAIL_LEVEL_MASK) != level)
            SetLevel(m, level);
        // Stamped even if the level came out the same.
        m->detailStamp = ModelViewStamp();
    }
    if (m->flags & MODEL_FLAG_EFFECTS_ENDING)
        flags |= MODEL_ANIMATE_UNPICKABLE;
    const uint32_t geosets = uint32_t(m->geometry->meshes.size());
    if (flags & MODEL_ANIMATE_HIDE_CLOUDS) {
        // Cloud parts are numbered directly after the geosets. The recorded bit lets the clouds be
        // shown again once, when the request ends.
        ShowParts(m, geosets, m->geometry->cloudCount, false);
        m->detail |= MODEL_DETAIL_CLOUDS_HIDDEN;
    } else if (m->detail & MODEL_DETAIL_CLOUDS_HIDDEN) {
        ShowParts(m, geosets, m->geometry->cloudCount, true);
        m->detail &= ~MODEL_DETAIL_CLOUDS_HIDDEN;
    }
    // Must follow the level change, since SetLevel can make marked geosets visible again.
    if (flags & MODEL_ANIMATE_UNPICKABLE) {
        ShowParts(m, 0, geosets, false);
        m->detail |= MODEL_DETAIL_GEOSETS_HIDDEN;
    } else if (m->flags & MODEL_FLAG_SHOW_GEOSETS) {
        // Unlike clouds, geosets return only through the instance flag, not through the recorded
        // bit.
        ShowParts(m, 0, geosets, true);
        m->detail &= ~MODEL_DETAIL_GEOSETS_HIDDEN;
    }
}
