// Lines over the terrain: where a ray or segment first meets the full-resolution surface, and the
// polyline of a horizontal segment draped over the surface as drawn. Surfaces are hit only from
// the side their normal faces (from above); with the floor flag the plane z = 0 is hit inside the
// extent as well.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

#include <cstdint>

namespace ITerrain { struct CTerrain; }

constexpr float TRN_RAY_LIMIT = 40000.0f;  // the longest ray, in world units

// The fraction of the way from start to end where the segment first meets the terrain.
bool TrnIntersectSegment(const ITerrain::CTerrain * terrain, const Vec3 & start, const Vec3 & end, float * fraction);
// A ray of a unit direction, at most TRN_RAY_LIMIT long; on a hit *distance becomes the distance
// to it, on a miss it is left as it was.
bool TrnIntersectRay(const ITerrain::CTerrain * terrain, const Vec3 & origin, const Vec3 & direction, float * distance);
bool TrnIntersectRayEx(const ITerrain::CTerrain * terrain, const Vec3 & start, const Vec3 & end, float * fraction);
// One cell (column, row) of the grid: its upper-left triangle, then its lower-right one.
bool TrnIntersectCell(const ITerrain::CTerrain * terrain, int32_t col, int32_t row, const Vec3 & start, const Vec3 & end,
                      float * fraction);

// *points becomes the points where the segment crosses the drawn triangles' edges, from where it
// enters the extent to its end, with heights on the drawn surface; points closer than 0.1 on every
// axis are merged. Chunks outside the window add nothing. Fewer than two points become the two
// end points at z = 0. False when the segment misses the extent.
bool TrnIntersectLine(ITerrain::CTerrain * terrain, const Vec2 & start, const Vec2 & end, TArray<Vec3> * points);
// The line's scratch points, released with each terrain.
void TrnIntersectLineFreeScratch();
