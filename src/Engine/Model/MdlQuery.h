// Questions the world asks of a placed model: the height of its collision geosets under a point,
// the collision triangles under a point (as a geoset for a ground decal), a sweep against them,
// and the sounds of a key. Collision geosets are numbered from 1 here and not animated.
#pragma once
#include "Engine/Gr/GrGeo.h"
#include "Engine/Model/Model.h"

#include <string>
#include <vector>

// The height of collision geoset n under the point, found from 12,000 units above it (the world's
// up is -z) with a thin ray (value 0) or a cylinder of that radius; false when n is beyond the
// geosets or nothing is hit.
bool ModelCollisionTest(HModel model, const Vec3 & point, uint32_t n, float value, float * height);
// The world-space triangles of collision geoset n under the point in *geoset (closed and
// replaced, or cleared when none are hit). *changed is 0 when they hash as the caller's *hash.
void ModelCollectHits(HModel model, const Vec3 & point, uint32_t n, float value, HGrGeoset * geoset,
                      uint32_t * hash, uint32_t * changed);
// The first collision geoset that a ray (value 0) or cone (spread `value`) from `from` along
// `direction` hits before *distance, which it lowers; *contact is its number, 0 for none.
bool ModelSweepTest(HModel model, const Vec3 & from, const Vec3 & direction, float value, float * distance,
                    uint32_t * contact);
// Appends the sound names of the keyed sound table's entries with the key.
void ModelGetSoundEvents(HModel model, uint32_t key, std::vector<std::wstring> * names);
