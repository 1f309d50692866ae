// View states: the camera of the moment frozen for the models bound to it, pooled and
// registered under a fresh id each time they are rebuilt.
#pragma once
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTrans.h"

#include <cstdint>
#include <vector>

// A plane (normal, d): a point p is inside when normal . p + d <= 0.
struct GrPlane {
    float n[3];
    float d;
};

class CIGrView : public GrIdObject {
public:
    CIGrView() : GrIdObject(GR_KIND_NONE) {}

    float                depthExtent = 0.0f;
    GrMatrix4x3          view{};
    GrMatrix4x3          projection{};
    GrPlane              planes[5]{};
    Vec3                 points[5]{};  // apex, then the four far corners
    std::vector<GrPlane> occluders;
};

// The current view state, built from the stacks when there is none.
CIGrView * GrTransformGetView();
// Drops one reference a model held.
void GrTransformReleaseViewRef(CIGrView * view);
// Occluder planes of the current view state from `count` quadrilaterals (4 points each).
void GrTransformSetCullPlanes(uint32_t count, const Vec3 points[]);
// The plane of a point triple: normal normalise((c - b) x (a - b)), d = -normal . a.
GrPlane GrPlaneFromPoints(const Vec3 & a, const Vec3 & b, const Vec3 & c);
