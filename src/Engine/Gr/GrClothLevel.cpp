/*
 * Gives a cloth a second level with fewer particles and switches the simulation between the two,
 * carrying positions across. Level 1 holds the leading particles of level 0, so a switch copies
 * the common prefix and, on the way back up, rebuilds the rest from level-1 triangles. The reduced
 * level has to be set before a request for detail 1 takes effect.
 */
#include "Engine/Gr/GrClothInt.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

void GrClothSetReducedLevel(HGrCloth handle, uint32_t particleCount, uint32_t indexCount, const uint16_t indices[],
                            const float weights[], const uint16_t triangleIndices[]) {
    CIGrCloth * cloth = GrClothFromHandle(handle);
    const uint32_t full = cloth->counts[0];
    ASSERT(cloth->pinned <= particleCount && particleCount <= full && cloth->levelsInUse == 1);
    ASSERT(indexCount % 3 == 0);
    cloth->SetupLevel(1, particleCount, cloth->levels[0].current.data(), indexCount, indices);
    cloth->rebuilds.resize(full - particleCount);
    for (size_t k = 0; k < cloth->rebuilds.size(); ++k) {
        IGrCloth::Rebuild & r = cloth->rebuilds[k];
        for (int i = 0; i < 3; ++i) {
            r.weights[i] = weights[k * 3 + i];
            r.particles[i] = triangleIndices[k * 3 + i];
            ASSERT(r.particles[i] < particleCount);
        }
    }
    cloth->levelsInUse = 2;
}

void GrClothSetDetail(HGrCloth handle, uint32_t level) {
    CIGrCloth * cloth = GrClothFromHandle(handle);
    // A request beyond the levels set up falls back to the highest one: asking for 1 while only
    // level 0 is in use gives 0.
    level = std::min(level, cloth->levelsInUse - 1);
    if (level == cloth->level)
        return;
    const IGrCloth::Level & from = cloth->levels[cloth->level];
    IGrCloth::Level & to = cloth->levels[level];
    cloth->normals.resize(to.count);
    cloth->previousNormals.resize(to.count);
    const uint32_t shared = std::min(from.count, to.count);
    std::copy_n(from.current.begin(), shared, to.current.begin());
    // Copying the previous positions too keeps the particles' velocity, which a Verlet step reads
    // from the difference of the two.
    std::copy_n(from.previous.begin(), shared, to.previous.begin());
    if (level == 0) {
        // The particles level 1 lacks come back from their triangles, without velocity.
        ASSERT(cloth->level == 1);
        for (size_t k = 0; k < cloth->rebuilds.size(); ++k) {
            const IGrCloth::Rebuild & r = cloth->rebuilds[k];
            Vec3 p{0, 0, 0};
            for (int i = 0; i < 3; ++i)
                p = Vec3Add(p, Vec3MulScalar(from.current[r.particles[i]], r.weights[i]));
            // With 40 particles in level 1, record k = 3 is particle 43 of level 0.
            to.current[from.count + k] = p;
            to.previous[from.count + k] = p;
        }
    }
    cloth->level = level;
}

void GrClothSetVertexData(HGrCloth handle, uint32_t count, const float weights[]) {
    CIGrCloth * cloth = GrClothFromHandle(handle);
    ASSERT(count == cloth->counts[0] - cloth->pinned);
    cloth->rigidity.assign(weights, weights + count);
    cloth->flags |= GR_CLOTH_GROUP_PER_PARTICLE;
}
