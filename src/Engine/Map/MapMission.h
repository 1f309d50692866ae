// The map's "Mission" section: three lists of points and two vectors that the game's user
// interface reads (the loading screen's camera among them).
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct MapMissionPoint {
    float    x;
    float    y;
    float    angle;  // radians
    uint32_t value;
};
static_assert(sizeof(MapMissionPoint) == 16);

constexpr uint32_t MAP_MISSION_LISTS = 3;

struct MapMission {
    std::vector<MapMissionPoint> lists[MAP_MISSION_LISTS];
    Vec3                         vectors[2];
};

// A map without the section: one zeroed point in each list and the default vectors.
void MapMissionCreate(MapMission * mission);
// Reads a section body into the mission: false, the mission unchanged, when the header or the
// vectors do not fit; a list whose count or records run past the end is left as it was, and the
// next list is read from where its count ended.
bool MapMissionLoad(MapMission * mission, size_t size, const uint8_t * body);
