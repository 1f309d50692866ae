// Meshes for things drawn on the ground: the terrain's triangles under a disc or a convex
// quadrilateral, as the terrain is drawn, handed over as a geoset of world positions. The key of
// the gathered vertices lets a caller that asks every frame keep its geoset while nothing changed.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

#include <cstdint>

namespace ITerrain { struct CTerrain; }

// Gathering stops at the last whole triangle within this many vertices (one log line a query).
constexpr uint32_t TRN_GEO_MAX_VERTICES = 16383;

// The caller's state is its geoset (or none) and the key it was made from: a new geoset replaces
// it when the key changes (the old one closed), none when nothing lies under the region, and
// *changed tells whether either happened.
// The triangles under the disc (x, y, radius).
void TrnQueryGeometry(ITerrain::CTerrain * terrain, const Vec3 & disc, HandleRec ** geoset, uint32_t * key,
                      bool * changed);
// The triangles under the quadrilateral, corners clockwise with y up.
void TrnQueryGeometryRect(ITerrain::CTerrain * terrain, const Vec2 quad[4], HandleRec ** geoset, uint32_t * key,
                          bool * changed);
// The gathered vertices' scratch array, released with each terrain.
void TrnGeoFreeScratch();
