// The current map's props in its queries: the ray against every prop, a prop's file name, and
// the prop standing under a walkable plane with its surface height and ground type.
#include "Base/rtl/EdError.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQueryInt.h"
#include "Engine/Map/PathData.h"
#include "Engine/Map/Props.h"
#include "Engine/Model/Model.h"

#include <algorithm>

namespace IMapQueryProps {
namespace {

// Ground types of a prop's surface by its model's file flags, the first that it has.
struct SurfaceType {
    uint32_t fileFlag;
    uint32_t type;
};
// The order decides when a model has several of the flags: 0x90 gives 40, because 0x10 is tested
// before 0x80.
constexpr SurfaceType SURFACES[] = {{0x100, 28}, {0x10, 40}, {0x80, 12}};

Props * CurrentProps() {
    MapObject * map = MapGetCurrent();
    return map ? map->props : nullptr;
}

} // namespace
} // namespace IMapQueryProps

using namespace IMapQueryProps;

bool MapIntersectProps(const Vec3 & origin, const Vec3 & direction, float * fraction, uint32_t * prop) {
    ASSERT(fraction && prop);
    Props * props = CurrentProps();
    if (!props)
        return false;
    bool hit = false;
    for (uint32_t i = 0, count = PropsGetCount(props); i < count; ++i) {
        // The cylinder test shortens its distance to the cylinder's entry, so it works on a copy.
        // Only a hit on the models may shorten the caller's fraction, which each later prop then
        // has to beat.
        float cylinder = *fraction;
        if (!PropsIntersectCylinder(props, i, origin, direction, &cylinder))
            continue;
        if (PropsIntersectModels(props, i, origin, direction, fraction)) {
            *prop = i;
            hit = true;
        }
    }
    return hit;
}

const wchar_t * MapGetPropFileName(uint32_t prop) {
    Props * props = CurrentProps();
    return props && prop < PropsGetCount(props) ? PropsGetFileName(props, prop) : nullptr;
}

// Without a hit the plane is left as it was. The sweep numbers geosets from 1 and the path lookup
// takes parts from 0, hence the 1 taken off; a map without path data gives plane 0.
bool MapSweepProps(const Vec3 & origin, const Vec3 & direction, float * range, uint32_t * plane) {
    ASSERT(range && plane);
    MapObject * map = MapGetCurrent();
    uint32_t prop = 0, contact = 0;
    if (!map || !map->props || !PropsSweepVisible(map->props, origin, direction, range, &prop, &contact))
        return false;
    *plane = map->path ? PathFindPropPathMap(map->path, int32_t(prop), int32_t(contact) - 1) : 0;
    return true;
}

bool MapPropOfPlane(uint32_t plane, uint32_t * prop, uint32_t * part) {
    ASSERT(prop && part);
    MapObject * map = MapGetCurrent();
    int32_t index = 0, propPart = 0;
    if (!map || !map->props || !map->path || !PathGetProp(map->path, plane, &index, &propPart))
        return false;
    // The indices come from the path data, so they are checked against the loaded props before
    // they are made unsigned. The outputs are written only on success.
    if (index < 0 || propPart < 0 || uint32_t(index) >= PropsGetCount(map->props))
        return false;
    *prop = uint32_t(index);
    *part = uint32_t(propPart);
    return true;
}

bool MapPropSurfaceHeight(uint32_t plane, const Vec3 & point, float value, float * height) {
    ASSERT(height);
    uint32_t prop = 0, part = 0;
    *height = 0.0f;
    // The plane lookup must come first: it fills prop and part, and its success means that the
    // current map has props.
    return MapPropOfPlane(plane, &prop, &part) && PropsCollisionTest(CurrentProps(), prop, part, point, value, height);
}

uint32_t MapPropGroundType(uint32_t plane) {
    uint32_t prop = 0, part = 0;
    if (!MapPropOfPlane(plane, &prop, &part))
        return 0;
    HandleRec * model = PropsGetModel(CurrentProps(), prop);
    if (!model)
        return 0;
    const uint32_t flags = ModelGetFileFlags(model);
    // The handle is this function's to close, and the flags are already copied, so it is closed
    // before the search can return.
    HandleClose(model);
    for (const SurfaceType & s : SURFACES)
        if (flags & s.fileFlag)
            return s.type;
    return 0;
}
