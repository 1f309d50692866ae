// Stands in for the directional walk across trapezoids until it is built: no walk reaches anywhere.
#include "Engine/Map/PathData.h"
#include "Base/rtl/EdError.h"

void PathTraceMove(IPath::PathObject * object, const PathPoint &, Vec2, float, bool, uint32_t, uint32_t * count,
                   PathPoint * points) {
    ASSERT(object && count && points);
    *count = 0;
}
