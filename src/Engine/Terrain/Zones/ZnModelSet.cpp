/*
 * Keeps the records that model and cluster names lead to. Full models are read from their files on
 * first request and then cached; cluster records are replaced as a whole from names and sizes the
 * caller gives. Both tables live in one ZnModelSet and ignore case in names.
 */
#include "Engine/Terrain/Zones/ZnModel.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Model/MdlCollision.h"
#include "Engine/Model/Model.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace IZnModel {
namespace {

enum : uint32_t {
    BOUND_FOOTPRINT = 0,  // size records: (extent, footprint radius)
    BOUND_COLLISION = 1,  // (collision radius, footprint radius)
};

// Read over the bytes of a collision record; what a and b mean depends on kind.
struct Bound {
    uint32_t kind;
    float    a, b, c;
};
static_assert(sizeof(Bound) == sizeof(MdlCollisionRecord));

void ReadBounds(ZnModel * model) {
    HFile file = ModelOpenCollision(model->name.c_str(), nullptr);
    if (!file)
        return;
    uint32_t animationFlags = 0, geometryFlags = 0;
    std::vector<MdlCollisionRecord> sizes;
    ModelParseFile(file, &animationFlags, &geometryFlags, nullptr, &sizes);
    HandleClose(file);
    for (const MdlCollisionRecord & record : sizes) {
        Bound bound;
        std::memcpy(&bound, record.data, sizeof(bound));
        if (bound.kind == BOUND_FOOTPRINT) {
            // A collision record overwrites the footprint, so its nonzero radius wins in whichever
            // order the two come.
            if (model->footprintRadius == 0.0f)
                model->footprintRadius = bound.b;
            const float f = std::max(2 * bound.a, bound.b) * 5.2083335f * 1.3032253f;
            // Held between 3000 and 16000: with a footprint of 50, an extent of 300 gives about
            // 4073 and one of 100 stays at 3000.
            model->fadeDistance = f > ZN_MODEL_FADE ? std::min(f, ZN_MODEL_FADE_MAX) : ZN_MODEL_FADE;
        } else if (bound.kind == BOUND_COLLISION) {
            model->collisionRadius = bound.a;
            model->footprintRadius = bound.b;
        }
    }
    model->noSeeThrough = geometryFlags & ZN_MODEL_NO_SEE_THROUGH;
}

} // namespace
} // namespace IZnModel

// A model whose file did not open is cached as well, so it is not tried again. The set owns the
// records, which lie on the heap, so pointers stay good as it grows.
ZnModel * ZnModelFindOrLoad(ZnModelSet * set, const wchar_t name[]) {
    ASSERT(set && name);
    auto found = set->models.find(name);
    if (found != set->models.end())
        return found->second.get();
    auto model = std::make_unique<ZnModel>();
    model->name = name;
    IZnModel::ReadBounds(model.get());
    return set->models.emplace(name, std::move(model)).first->second.get();
}

const ZnCluster * ZnClusterFind(const ZnModelSet * set, const wchar_t name[]) {
    ASSERT(set && name);
    auto found = set->clusters.find(name);
    return found != set->clusters.end() ? &found->second : nullptr;
}

// For "A", "B", "a" the third is skipped: the first size stays and the numbers have no gaps. The
// clear ends all pointers ZnClusterFind gave out before.
void ZnClusterSetCreate(ZnModelSet * set, uint32_t count, const wchar_t * const names[], const ZnSize sizes[]) {
    ASSERT(set && (!count || (names && sizes)));
    set->clusters.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (set->clusters.count(names[i]))
            continue;
        const uint32_t index = uint32_t(set->clusters.size()) + 1;
        set->clusters.emplace(names[i], ZnCluster{names[i], index, sizes[i].first, sizes[i].second});
    }
}

void ZnClusterSizes(const ZnModelSet * set, uint32_t count, const wchar_t * const names[], ZnSize sizes[]) {
    for (uint32_t i = 0; i < count; ++i) {
        const ZnCluster * cluster = ZnClusterFind(set, names[i]);
        ASSERT(cluster);
        sizes[i] = {cluster->width, cluster->height};
    }
}

// Width and height double in turn, width first: code 5 gives 8 << 3 by 8 << 2, or 64 x 32.
ZnSize ZnClusterTextureSize(uint32_t code) {
    ASSERT(code < 16);
    return {8u << ((code + 1) / 2), 8u << (code / 2)};
}
