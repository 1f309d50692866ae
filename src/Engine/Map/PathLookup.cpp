// The small lookups on the path set: the prop of a path map, the path map of a prop part, the
// enabled layers and the checksum flag.
#include "Engine/Map/PathData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"

using namespace IPath;

bool PathGetProp(const PathObject * object, uint32_t plane, int32_t * propIndex, int32_t * propPart) {
    ASSERT(object && propIndex && propPart);
    if (plane >= object->set.pathMaps.size()) {
        // Planes come from game messages: a stale one finds nothing.
        const uint32_t * guid = object->set.guid;
        LogPrintA(LOG_LEVEL_INFO, "PathGetProp: Map=%d (guid=%08x-%08x-%08x-%08x)", int(plane), guid[0], guid[1],
                  guid[2], guid[3]);
        LogPrintA(LOG_LEVEL_INFO, "PathGetProp: mission=%d map=%d", int(MapGetId()), int(plane));
        return false;
    }
    *propIndex = object->set.pathMaps[plane].propIndex;
    *propPart = object->set.pathMaps[plane].propPart;
    return true;
}

uint32_t PathFindPropPathMap(const PathObject * object, int32_t propIndex, int32_t part) {
    ASSERT(object);
    const auto found = object->set.propTable.find(uint32_t(propIndex) << 16 | uint32_t(part));
    return found == object->set.propTable.end() ? 0 : found->second;
}

void PathDisablePathMap(PathObject * object, uint32_t index) {
    ASSERT(object && index < object->disabled.size());
    object->disabled[index] |= 1;
}

void PathEnablePathMap(PathObject * object, uint32_t index) {
    ASSERT(object && index < object->disabled.size());
    object->disabled[index] &= ~1u;
}

bool PathHasMatchingData(const PathObject * object) {
    ASSERT(object);
    return !object->set.mismatch;
}
