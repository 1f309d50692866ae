/*
 * Freezes the tops of the view and projection stacks into a view state with its world-space
 * frustum, and recycles such states through a pool. GrTransformGetView hands out the current
 * state, building one when the holder is empty, and the holder keeps it until GrTransformDropView
 * lets go. A state down to its last reference returns to the pool without its id, and the next
 * build registers it again.
 */
#include "Engine/Gr/GrView.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"

#include <cmath>
#include <utility>

namespace IGrView {

// The holder: the current view state (one counted reference) and the idle ones, each still
// carrying its one reference.
CIGrView *              s_current;
std::vector<CIGrView *> s_pool;

// A projection-space point through the inverse projection and the inverse view.
Vec3 ToWorld(const GrMatrix4x3 & inverseProjection, const GrMatrix4x3 & view, const Vec3 & p) {
    return GrMatrixApplyInversePoint(view, GrMatrixApplyPoint(inverseProjection, p));
}

// Swaps the inside and the outside; the points on the plane stay on it.
GrPlane Negated(const GrPlane & p) {
    return {{-p.n[0], -p.n[1], -p.n[2]}, -p.d};
}

// Fills everything but the occluders, which stay empty until GrTransformSetCullPlanes.
void Build(CIGrView * v) {
    GrObjectRegister(v, GR_KIND_VIEW_STATE);
    v->view = GrTransformGetTop(GR_TRANSFORM_VIEW);
    v->projection = GrTransformGetTop(GR_TRANSFORM_PROJECTION);
    const GrMatrix4x3 & inverse = GrTransformGetInverseProjection();
    const Vec3 projected[5] = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 5; ++i)
        v->points[i] = ToWorld(inverse, v->view, projected[i]);
    const Vec3 * p = v->points;
    if (v->projection.flags & GR_MATRIX_ORTHO) {
        // Parallel rays share no apex, so each side plane takes a near corner as its third point.
        const Vec3 nearProjected[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        Vec3 n[4];
        for (int i = 0; i < 4; ++i)
            n[i] = ToWorld(inverse, v->view, nearProjected[i]);
        v->planes[0] = GrPlaneFromPoints(p[1], p[4], n[3]);
        v->planes[1] = GrPlaneFromPoints(p[2], p[1], n[0]);
        v->planes[2] = GrPlaneFromPoints(p[3], p[2], n[1]);
        v->planes[3] = GrPlaneFromPoints(p[4], p[3], n[2]);
        v->planes[4] = GrPlaneFromPoints(p[3], p[4], p[1]);
    } else {
        // In projection space: the sides x = -1, y = -1, x = 1, y = 1, then the far plane; none is
        // kept for the near plane.
        v->planes[0] = GrPlaneFromPoints(p[1], p[4], p[0]);
        v->planes[1] = GrPlaneFromPoints(p[2], p[1], p[0]);
        v->planes[2] = GrPlaneFromPoints(p[3], p[2], p[0]);
        v->planes[3] = GrPlaneFromPoints(p[4], p[3], p[0]);
        v->planes[4] = GrPlaneFromPoints(p[1], p[2], p[3]);
    }
    // Depth 1/1024 is where the back end's form of the projection has its depth 0.
    Vec3 nearCentre = ToWorld(inverse, v->view, {0, 0, 1.0f / 1024.0f});
    Vec3 farCentre = Vec3MulScalar(Vec3Add(Vec3Add(p[1], p[2]), Vec3Add(p[3], p[4])), 0.25f);
    Vec3 gap = Vec3Sub(farCentre, nearCentre);
    v->depthExtent = std::sqrt(Vec3Dot(gap, gap));
}

} // namespace IGrView

GrPlane GrPlaneFromPoints(const Vec3 & a, const Vec3 & b, const Vec3 & c) {
    Vec3 n;
    Vec3Cross(&n, Vec3Sub(c, b), Vec3Sub(a, b));
    MathVec3Normalize(&n, n);
    // The point order picks the inside: (1,0,2), (0,0,2), (0,1,2) give n = (0,0,-1), d = 2, so z =
    // 3 yields -1, inside. Swapping a and c flips it.
    return {{n.x, n.y, n.z}, -Vec3Dot(n, a)};
}

CIGrView * GrTransformGetView() {
    using namespace IGrView;
    // No reference is added for the caller.
    if (s_current)
        return s_current;
    ASSERT(GrDeviceExists());
    CIGrView * v;
    if (s_pool.empty()) {
        v = new CIGrView;
        v->AddRef();
    } else {
        v = s_pool.back();
        s_pool.pop_back();
    }
    ASSERT(v->RefCount() == 1);
    ASSERT(v->Id() == GR_ID_NONE && v->Kind() == GR_KIND_NONE);
    s_current = v;
    Build(v);
    return v;
}

void GrTransformReleaseViewRef(CIGrView * view) {
    // The last reference moves to the pool with the object instead of being released.
    if (view->RefCount() == 1) {
        GrObjectReleaseId(view);
        view->occluders.clear();
        IGrView::s_pool.push_back(view);
    } else {
        view->Release();
    }
}

void GrTransformDropView() {
    if (CIGrView * v = std::exchange(IGrView::s_current, nullptr))
        GrTransformReleaseViewRef(v);
}

void GrTransformReleaseView() {
    // Dropped first, so that a current state nobody else holds is in the pool for the loop below.
    GrTransformDropView();
    for (CIGrView * v : IGrView::s_pool) {
        ASSERT(v->RefCount() == 1 && v->Id() == GR_ID_NONE);
        v->Release();
    }
    IGrView::s_pool.clear();
}

void GrTransformSetCullPlanes(uint32_t count, const Vec3 points[]) {
    CIGrView * v = GrTransformGetView();
    Vec3 camera = GrMatrixApplyInversePoint(v->view, {0, 0, 0});
    // Five planes a quadrilateral, replacing earlier ones: number 2 reads points 8 to 11 and fills
    // planes 10 to 14.
    v->occluders.assign(size_t(count) * 5, GrPlane{});
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 * q = points + 4 * i;
        GrPlane * out = &v->occluders[size_t(i) * 5];
        out[0] = GrPlaneFromPoints(q[0], q[1], q[2]);
        Vec3 n = {out[0].n[0], out[0].n[1], out[0].n[2]};
        // The quadrilateral's plane must have the camera outside. Either winding then works, as
        // the side planes are negated along with it, and a point inside all five lies behind the
        // quadrilateral as seen from the camera.
        bool flipped = Vec3Dot(n, Vec3Sub(camera, q[0])) < 0;
        if (flipped)
            out[0] = IGrView::Negated(out[0]);
        for (int k = 0; k < 4; ++k) {
            const Vec3 & a = q[k];
            const Vec3 & b = q[(k + 1) % 4];
            Vec3 e;
            Vec3Cross(&e, Vec3Sub(b, a), Vec3Sub(camera, a));
            MathVec3Normalize(&e, e);
            out[1 + k] = {{e.x, e.y, e.z}, -Vec3Dot(e, camera)};
            if (flipped)
                out[1 + k] = IGrView::Negated(out[1 + k]);
        }
    }
}
