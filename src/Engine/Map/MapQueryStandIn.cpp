// Stands in for the current map's queries until the world map is built: no map is open, unless
// a test names a procedure that answers the sight queries.
#include "Base/rtl/EdError.h"
#include "Engine/Map/Map.h"

namespace {

#ifdef OV_DEV
MapDevSightProc    s_sight;
MapDevAltitudeProc s_altitude;
#endif

} // namespace

bool MapIsOpen() {
#ifdef OV_DEV
    return s_sight != nullptr;
#else
    return false;
#endif
}

bool MapQueryLineOfSight(const Vec3 & from, const Vec3 & to, uint32_t flags, float * fraction) {
    ASSERT(fraction);
    *fraction = 1.0f;
    if (from.x == to.x && from.y == to.y && from.z == to.z)
        return false;
#ifdef OV_DEV
    if (s_sight)
        return s_sight(from, to, flags, fraction);
#else
    (void)flags;
#endif
    return false;
}

bool MapQueryAltitude(float x, float y, uint32_t plane, float radius, float * altitude, Vec3 * normal) {
    ASSERT(altitude && normal);
    (void)radius;
    *altitude = 0.0f;
    *normal = {0.0f, 0.0f, -1.0f};
#ifdef OV_DEV
    if (s_altitude)
        return s_altitude(x, y, plane, altitude, normal);
#else
    (void)x, (void)y, (void)plane;
#endif
    return true;
}

struct MapOverlay {
    uint32_t    layers;
    float       halfSize;
    uint32_t    value = 0;
    uint32_t    settings = 0;
    uint32_t    color = 0xFFFFFFFF;
    MapPosition position = {};
    Vec2        rotation = {0.0f, 1.0f};
};

namespace {

uint32_t s_liveOverlays;

} // namespace

HMapOverlay MapOverlayCreate(uint32_t layers, HandleRec * const textures[], float halfSize, const uint32_t values[]) {
    ASSERT(layers && textures && values);
    ++s_liveOverlays;
    return new MapOverlay{layers, halfSize > 1.0f ? halfSize : 1.0f};
}

void MapOverlayDestroy(HMapOverlay overlay) {
    ASSERT(overlay);
    --s_liveOverlays;
    delete overlay;
}

void MapOverlaySetLayer(HMapOverlay overlay, uint32_t value, uint32_t settings) {
    ASSERT(overlay);
    overlay->value = value;
    overlay->settings = settings;
}

void MapOverlaySetRgba(HMapOverlay overlay, uint32_t color) {
    ASSERT(overlay);
    overlay->color = color;
}

void MapOverlaySetPosition(HMapOverlay overlay, const MapPosition & position, const Vec2 & rotation) {
    ASSERT(overlay);
    overlay->position = position;
    overlay->rotation = rotation;
}

#ifdef OV_DEV
MapDevOverlayState MapDevGetOverlay(HMapOverlay overlay) {
    ASSERT(overlay);
    return {overlay->layers, overlay->halfSize, overlay->value, overlay->settings, overlay->color, overlay->position,
            overlay->rotation};
}

uint32_t MapDevLiveOverlays() {
    return s_liveOverlays;
}

void MapDevSetAltitude(MapDevAltitudeProc proc) {
    s_altitude = proc;
}

void MapDevSetSight(MapDevSightProc proc) {
    s_sight = proc;
}
#endif
