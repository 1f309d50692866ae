// The loaded map: its parameters, one object per section, the camera of the last update and the
// state of the per-frame cycle. The sections not built yet stay null.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Map/MapMission.h"
#include "Engine/Map/MapParams.h"

#include <cstdint>
#include <vector>

struct ZnZones;
struct Props;
struct EnvObject;
struct MapWater;
struct CubeMapSet;
struct Occluders;
struct VisData;
struct MapSection;  // a section whose object is not built yet
struct MapLocations;
struct MapCollision;
struct MapLightObject;
struct MapSoundObject;
namespace ITerrain {
struct CTerrain;
}
namespace IPath {
struct PathObject;
}

enum : uint32_t {
    MAP_UPDATE_RAN = 0x1,      // an update has run since the last reset
    MAP_UPDATE_FLUSHED = 0x2,  // the graphics device was flushed once for this map
};
enum : uint32_t {
    MAP_DRAW_OVERLAYS = 0x1,
    MAP_DRAW_WATER = 0x2,  // water is in view this frame: a reflection is needed
};

struct MapObject {
    uint32_t                 kind;
    MapParams                params;
    MapLocations *           locations;
    MapMission               mission;
    IPath::PathObject *      path;
    MapSection *             pathEngine;
    Props *                  props;
    MapSection *             sight;
    ITerrain::CTerrain *     terrain;
    MapCollision *           collision;
    uint32_t                 mapId;
    uint32_t                 frameCounter;
    Vec3                     eye;
    Vec3                     target;
    Vec3                     up;
    Vec3                     viewDirection;  // of the last update, kept while the eye is on the target
    uint32_t                 streamingSuspended;
    uint32_t                 updateFlags;
    CubeMapSet *             cubeMap;
    uint32_t                 debugViewShown;
    EnvObject *              environment;
    MapLightObject *         light;
    uint32_t                 drawFlags;
    std::vector<HandleRec *> reflectionList;  // models of one reflection or preview pass; empty between
    Occluders *              occluders;
    MapSection *             shore;
    MapSoundObject *         sound;
    VisData *                visData;
    MapWater *               water;
    ZnZones *                zones;
    uint32_t                 clampedQueries;  // points queried outside the rectangle; the first is logged
};

// Empties the mission lists and the reflection list, sets every draw flag; everything else zero.
void MapObjectInit(MapObject * map);

// The calling thread's current map; null without one.
MapObject * MapGetCurrent();
// Destroys the thread's current map, when there is one, and makes `map` (or none) current.
void        MapSetCurrent(MapObject * map);
