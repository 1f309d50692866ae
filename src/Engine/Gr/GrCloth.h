// Particle cloth: particles joined by distance constraints, some pinned to the skeleton, the
// rest moved by a Verlet step at 30 Hz under gravity, wind and the anchor's drag and kept out of
// colliders; a reduced second level; drawn interpolated between the last two steps.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrModel.h"

#include <cstdint>

using HGrCloth = HandleRec *;

// Creation flags.
enum : uint32_t {
    GR_CLOTH_DOUBLE_SIDED = 0x1,
    GR_CLOTH_NORMALIZE = 0x2,        // unit normals
    GR_CLOTH_GROUP_PER_PARTICLE = 0x4,  // a vertex group for every particle, not only the pinned
};

enum GrClothColliderKind : uint32_t {
    GR_CLOTH_CAPSULE = 0,
    GR_CLOTH_PLANE = 1,
    GR_CLOTH_SPHERE = 2,
};

// A dynamic geometry source: its handle is a render-model part of its own. Particle records: a
// position, then `texSets` (u, v) pairs. Particles 0..pinned-1 are pinned; `groupIndices`
// (pinned entries, or one per particle with GR_CLOTH_GROUP_PER_PARTICLE; null gives 0) select
// palette entries; the groups and their slots are those of dynamic geometry.
HGrCloth GrClothCreate(uint32_t texSets, uint32_t particleCount, const void * particles, uint32_t indexCount,
                       const uint16_t indices[], uint32_t pinnedCount, const uint32_t groupIndices[],
                       uint32_t groupCount, const uint32_t groupSizes[], uint32_t slotListLength,
                       const uint32_t slotList[], uint32_t flags);
// `pairs` holds two particle numbers per constraint.
void GrClothSetConstraints(HGrCloth cloth, uint32_t level, uint32_t count, const uint16_t pairs[],
                           const float restLengths[]);
void GrClothAddCollider(HGrCloth cloth, GrClothColliderKind kind, uint32_t slot, const Vec3 & point,
                        const Vec3 & vector, float radius);
// A step posed by the render model whose part `part` the cloth is: the model's user id, the
// part's matrix palette and the model's slot matrices. `acceleration` in world units per second
// squared; `weight` divides the anchor's drag.
void GrClothAnimate(HGrCloth cloth, uint32_t iterations, float elapsed, HGrModel model, uint32_t part,
                    const Vec3 & acceleration, float weight);
// While off no cloth steps and every cloth reports no vertices and no indices.
void GrClothEnableSimulation(bool enable);

// The reduced level: its first `particleCount` particles are level 0's; each removed particle is
// rebuilt from three weights and three level-1 particles (`weights` and `triangleIndices`, three
// per removed particle).
void GrClothSetReducedLevel(HGrCloth cloth, uint32_t particleCount, uint32_t indexCount, const uint16_t indices[],
                            const float weights[], const uint16_t triangleIndices[]);
void GrClothSetDetail(HGrCloth cloth, uint32_t level);
// Rigidity weights of the free particles of level 0: 0 simulated, 1 at the skinned rest place.
void GrClothSetVertexData(HGrCloth cloth, uint32_t count, const float weights[]);

// What the dynamic-geometry interface reads.
uint32_t              GrClothGetUserId(HGrCloth cloth);
GrFvfCode             GrClothGetVertexFormat(HGrCloth cloth);
uint32_t              GrClothGetVertexCount(HGrCloth cloth);
uint32_t              GrClothGetIndexCount(HGrCloth cloth);
const GrBoundVolume & GrClothGetBounds(HGrCloth cloth);
// Writes the interpolated vertices (and their mirror copy when double-sided) and the indices;
// the palette is the drawn part's current one. Sets *transformed: the vertices are final.
void GrClothOutputVertices(HGrCloth cloth, uint32_t vertexCount, void * vertices, GrFvfCode code,
                           uint32_t indexCount, uint16_t indices[], const GrMatrix4x3 palette[],
                           uint32_t paletteCount, bool * transformed);

#ifdef OV_DEV
// Test seams: positions of a level (current, previous), the time accumulator and the rest length
// of a constraint.
const Vec3 * GrClothTestPositions(HGrCloth cloth, uint32_t level, bool previous);
float        GrClothTestAccumulator(HGrCloth cloth);
void         GrClothTestSetAccumulator(HGrCloth cloth, float seconds);
float        GrClothTestRestLength(HGrCloth cloth, uint32_t level, uint32_t constraint);
// Writes `count` vertices with the writer of (texSets, flip); false without one.
bool         GrClothTestWrite(uint32_t texSets, bool flip, void * destination, const Vec3 positions[],
                              const Vec3 normals[], const float texCoords[], uint32_t count);
#endif
