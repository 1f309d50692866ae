// Stands in for the current map's queries until the world map is built: no map is open, unless
// a test names a procedure that answers the sight queries.
#include "Base/rtl/EdError.h"
#include "Engine/Map/Map.h"

namespace {

#ifdef OV_DEV
MapDevSightProc s_sight;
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

#ifdef OV_DEV
void MapDevSetSight(MapDevSightProc proc) {
    s_sight = proc;
}
#endif
