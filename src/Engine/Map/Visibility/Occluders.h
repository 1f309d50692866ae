// The map maker's occluders: upright quadrilaterals behind which nothing needs drawing, kept in
// a two-pivot distance tree so that each pass gathers only those near the camera.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t OCCLUDER_POINTS = 4;         // the culling reads four per occluder
constexpr float    OCCLUDER_GATHER_RADIUS = 20000.0f;

struct Occluder {
    uint32_t                             value;
    std::array<Vec3, OCCLUDER_POINTS>    points;
    Vec3                                 centroid;
};

// Pivot A's side holds the occluders nearer to A than to B; each side's radius bounds the
// distance from its pivot to the centroids below it. Children are indices into the node pool.
struct OccluderNode {
    const Occluder * pivotA = nullptr;
    const Occluder * pivotB = nullptr;
    float            leftRadius = 0.0f;
    float            rightRadius = 0.0f;
    int32_t          left = -1;
    int32_t          right = -1;
};

struct Occluders {
    std::vector<Occluder>     list;   // file order
    std::vector<OccluderNode> nodes;  // the root first
    uint32_t                  treeDirty = 1;
};

Occluders * OccludersCreate();
// The "BCUF" section body; none (logged) when short or malformed.
Occluders * OccludersLoad(const uint8_t * data, size_t size);
void        OccludersDestroy(Occluders * occluders);
// Inserts the occluder below the root.
void        OccluderTreeInsert(Occluders * occluders, const Occluder * occluder);
// Appends the occluders within `radius` of `q`, the tree rebuilt first when dirty.
void        OccluderTreeQuery(Occluders * occluders, const Vec3 & q, float radius, std::vector<const Occluder *> * out);
// The points (four each) of the occluders within 20,000 units of the camera, in gathering order;
// the number of occluders.
uint32_t    OccludersGather(Occluders * occluders, const Vec3 & camera, std::vector<Vec3> * points);
