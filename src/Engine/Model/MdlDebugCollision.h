// Overlay geometry of a model's collision stream: its convex volumes clipped from their planes,
// and walls and paths along the chains of its collision records. Made once per geometry.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlRecords.h"

#include <vector>

enum : uint32_t {
    // A face starts as 4 corners and each clip adds at most one: c planes give at most
    // c (c + 3) vertices, which 16-bit indices hold up to this count.
    MDL_VOLUME_PLANE_LIMIT = 254,
};

// The faces of the volume where n.p + d <= 0 for every plane (records of n.x, n.y, n.z, d), a
// triangle fan per face with the face's normal; null when nothing remains, and with *refused
// set when a plane is unusable (a normal not of unit length, a value not finite), there are more
// planes than the limit, or a corner comes out no finite number.
HGrGeoset ModelBuildConvexVolume(const MdlCollisionRecord * planes, uint32_t count, bool * refused);
// Walls (A of kind 0, B of other kinds) and paths (A kind 0, B other kinds, C lone points) along
// the chains of the records; a list left empty gives null. False when a chain was broken and the
// walk stopped there, a list outgrew 16-bit indices or a position was no finite number (that quad
// is left out); what was made stays.
bool      ModelBuildWalls(const MdlCollisionRecord * records, size_t count, HGrGeoset walls[2]);
bool      ModelBuildPaths(const MdlCollisionRecord * records, size_t count, HGrGeoset paths[3]);

// The geometry's caches of the above, read from the collision stream of the model file on the
// first request (a failure is remembered).
void      ModelDebugVolumes(ModelGeometry * geometry, const wchar_t * fileName);
const std::vector<HandleRec *> & ModelDebugWalls(ModelGeometry * geometry, const wchar_t * fileName);
const std::vector<HandleRec *> & ModelDebugPaths(ModelGeometry * geometry, const wchar_t * fileName);
