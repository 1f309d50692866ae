// A footprint's quad conformed to the terrain: cut by the 96-unit terrain grid and its diagonals
// so that every piece lies on one terrain triangle, each vertex on the ground.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>
#include <vector>

struct AvFootprintVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(AvFootprintVertex) == 20);

// Corners 1-4: foot - side + length, foot + side + length, foot + side - length, foot - side - length.
struct AvFootprintQuad {
    Vec2  foot;
    Vec2  halfWidth;
    Vec2  halfLength;
    float uLeft, uRight;
    float vNear, vFar;
};

enum class AvFootprintBuild : uint32_t {
    BUILT,
    NO_TERRAIN,  // a terrain line failed or gave a height that is not finite
    TOO_LARGE,   // more vertices than `limit`
};

constexpr float AV_FOOTPRINT_GRID = 96.0f;

// The pieces' vertices (1 unit above the terrain) and the triangles of their fans, as indices
// numbered from `base`. The outputs are cleared first.
AvFootprintBuild AvFootprintBuildPieces(const AvFootprintQuad & quad, uint32_t base, uint32_t limit,
                                        std::vector<AvFootprintVertex> * vertices, std::vector<uint16_t> * indices);
// Room for 16 more planes and polygons in the scratch lists; freeing them.
void             AvFootprintPiecesReserve();
void             AvFootprintPiecesRelease();
