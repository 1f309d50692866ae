// What ground lies under a point: the altitude under a disc (the height a body of that radius
// stands at), the surface normal there, and the altitude over the terrain as drawn. Smaller z is
// higher ground, so the altitude is the smallest z the disc touches. A query point is (x, y,
// radius); the radius must not be negative and is raised to 1 when below it.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>

namespace ITerrain { struct CTerrain; }

// The cells and chunks under a disc's bounding square clipped to the extent, ends exclusive.
struct TrnAltRange {
    CellRect cells;
    CellRect chunks;
};

// False when the clipped square is empty (the disc lies beside the extent).
bool TrnQueryAltRange(const ITerrain::CTerrain * terrain, const Vec3 & point, TrnAltRange * range);

constexpr uint32_t TRN_DISC_ALTITUDE = 1;  // lower *altitude to the triangle's lowest point in the disc
constexpr uint32_t TRN_DISC_NORMAL = 2;    // add the triangle's unit normal to *normalSum

// A triangle (x and y relative to the disc's centre, z absolute) against a disc of radius r
// about the origin; true when they touch.
bool TrnTriangleDisc(const Vec3 & a, const Vec3 & b, const Vec3 & c, float r, uint32_t flags, float * altitude,
                     Vec3 * normalSum);

// True when a triangle touches the disc (or the floor plane holds the point); the altitude is 0
// when nothing touched, and the normal, when asked for, the unit sum of the touched triangles'.
bool TrnQueryAltitude(const ITerrain::CTerrain * terrain, const Vec3 & point, float * altitude, Vec3 * normal);
// The same altitude over the terrain as drawn: chunks of the window are completed first (tasks
// run) and measured on their triangles at their level of detail, the others on the full grid.
bool TrnQueryAltitudeDrawn(ITerrain::CTerrain * terrain, const Vec3 & point, float * altitude);
// Below radius 96 the normal of the triangle under the point, from 96 the inner vertices' normals
// weighted by nearness; (0, 0, -1) beside the extent.
void TrnQueryNormal(const ITerrain::CTerrain * terrain, const Vec3 & point, Vec3 * normal);
