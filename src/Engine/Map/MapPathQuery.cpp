// The walkable-surface questions of the query interface, answered from the current map's path data.
#include "Base/rtl/EdError.h"
#include "Client/CliPending.h"
#include "Engine/Map/MapNavDouble.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapPropPath.h"
#include "Engine/Map/MapQueryInt.h"
#include "Engine/Map/PathData.h"

namespace {

#ifdef OV_DEV
// When false, MapHasPathData reports that the data is missing, whatever the map holds.
bool s_devPathData = true;
#endif

// Null both without a current map and for a map without path data; the callers here treat the two
// alike.
IPath::PathObject * CurrentPath() {
    MapObject * map = MapGetCurrent();
    return map ? map->path : nullptr;
}

} // namespace

bool MapIsPointOnPath(const MapPosition * position) {
    ASSERT(position);
#if defined(OV_DEV) || defined(OV_MAP_BENCH)
    // The double is asked first, and its answer is used only if it says it has one; otherwise the
    // real path data decides.
    if (bool answer; MapDevNavAnswers(*position, false, &answer))
        return answer;
#endif
    IPath::PathObject * path = CurrentPath();
    PathPoint located;
    // Only the success of the search matters here; the located point is dropped.
    return path && PathLocate(path, *position, &located);
}

bool MapIsPointInsidePath(const MapPosition * position) {
    ASSERT(position);
#if defined(OV_DEV) || defined(OV_MAP_BENCH)
    if (bool answer; MapDevNavAnswers(*position, true, &answer))
        return answer;
#endif
    IPath::PathObject * path = CurrentPath();
    // The map can be used without a check of its own, since a path was just obtained from it.
    return path && PathIsPointInside(path, MapGetCurrent()->params.rect, *position);
}

// `points` must have room for maxCount entries. The result is the number of points, and stays 0 if
// there is no path data.
uint32_t MapNavFindRoute(const MapPosition * from, const MapPosition * to, float costLimit, uint32_t maxCount,
                         MapPosition * points) {
    ASSERT(from && to && points && maxCount > 0);
#if defined(OV_DEV) || defined(OV_MAP_BENCH)
    if (uint32_t count; MapDevRouteDouble(*from, *to, maxCount, points, &count))
        return count;
#endif
    IPath::PathObject * path = CurrentPath();
    uint32_t count = 0;
    if (path)
        PathFindRoute(path, *from, *to, costLimit, maxCount, &count, points);
    return count;
}

bool MapHasPathData() {
#ifdef OV_DEV
    if (!s_devPathData)
        return false;
#endif
    IPath::PathObject * path = CurrentPath();
    // No path object counts as true, so false means that a path exists and its data does not
    // match.
    return !path || PathHasMatchingData(path);
}

// The ground (path map 0) is never switched off.
void MapPathSetPropPathEnabled(uint32_t prop, uint32_t part, bool enabled) {
    IPath::PathObject * path = CurrentPath();
    if (!path)
        return;
    uint32_t index = PathFindPropPathMap(path, int32_t(prop), int32_t(part));
    // Index 0 is both the ground's map and the answer for a part that was not found, so this one
    // test covers the two.
    if (!index)
        return;
    if (enabled)
        PathEnablePathMap(path, index);
    else
        PathDisablePathMap(path, index);
}

#ifdef OV_DEV
void MapDevSetPathData(bool present) {
    s_devPathData = present;
}
#endif
