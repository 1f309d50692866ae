#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrTestDevice.h"
#include "Support/TestAssert.h"

#include <cmath>

namespace {

bool Inside(const CIGrView * view, const Vec3 & p) {
    for (const GrPlane & plane : view->planes) {
        if (plane.n[0] * p.x + plane.n[1] * p.y + plane.n[2] * p.z + plane.d > 1e-5f)
            return false;
    }
    return true;
}

// Pushes both camera stacks and loads identities; pops them on exit.
class GrView : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t stack : {GR_TRANSFORM_PROJECTION, GR_TRANSFORM_VIEW}) {
            GrTransformPush(stack);
            GrTransformLoadIdentity(stack);
        }
    }
    void TearDown() override {
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformReleaseView();
    }

    CGrTestDevice m_device;
};

} // namespace

TEST_F(GrView, KeptUntilTheCameraChangesThenRecycledUnderANewId) {
    CIGrView * first = GrTransformGetView();
    uint32_t firstId = first->Id();
    EXPECT_NE(firstId, GR_ID_NONE);
    EXPECT_EQ(GrTransformGetView(), first);
    // A model holds the first view across a camera change.
    first->AddRef();
    GrTransformTranslate(GR_TRANSFORM_VIEW, {1, 0, 0});
    CIGrView * second = GrTransformGetView();
    EXPECT_NE(second, first);
    EXPECT_NE(second->Id(), firstId);
    EXPECT_EQ(first->Id(), firstId);
    GrTransformReleaseViewRef(first);
    // Nobody holds the second: a camera change pools it and the next request reuses it.
    GrTransformTranslate(GR_TRANSFORM_VIEW, {1, 0, 0});
    EXPECT_EQ(second->Id(), GR_ID_NONE);
    CIGrView * third = GrTransformGetView();
    EXPECT_EQ(third, second);
    // Registered again (the id table hands out released ids again, after their release was queued).
    EXPECT_NE(third->Id(), GR_ID_NONE);
    EXPECT_EQ(GrObjectFromId(GR_KIND_VIEW_STATE, third->Id()), third);
}

TEST_F(GrView, FrustumPointsAndPlanes) {
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 1);
    const CIGrView * view = GrTransformGetView();
    const Vec3 corners[] = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(view->points[i].x, corners[i].x, 1e-5f) << i;
        EXPECT_NEAR(view->points[i].y, corners[i].y, 1e-5f) << i;
        EXPECT_NEAR(view->points[i].z, corners[i].z, 1e-5f) << i;
    }
    EXPECT_NEAR(view->planes[4].n[2], 1.0f, 1e-6f);
    EXPECT_NEAR(view->planes[4].d, -1.0f, 1e-6f);
    EXPECT_TRUE(Inside(view, {0, 0, 0.5f}));
    EXPECT_FALSE(Inside(view, {0, 0, 1.5f}));
    EXPECT_FALSE(Inside(view, {0.8f, 0, 0.5f}));
    EXPECT_NEAR(view->depthExtent, 1 - 1.0f / 1024, 1e-5f);
}

TEST_F(GrView, OrthographicBox) {
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-2, -1, 2, 1}, 10);
    const CIGrView * view = GrTransformGetView();
    EXPECT_TRUE(Inside(view, {1.9f, 0.9f, 0.1f}));
    EXPECT_TRUE(Inside(view, {-1.9f, -0.9f, 9.9f}));
    EXPECT_FALSE(Inside(view, {2.1f, 0, 5}));
    EXPECT_FALSE(Inside(view, {0, -1.1f, 5}));
    EXPECT_FALSE(Inside(view, {0, 0, 10.1f}));
}

TEST_F(GrView, OccluderPlanesFaceTheCamera) {
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-1, -1, 1, 1}, 100);
    // Two quads in front of the camera at the origin, wound both ways.
    const Vec3 quads[] = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5},
                          {-1, 1, 8}, {1, 1, 8},   {1, -1, 8}, {-1, -1, 8}};
    GrTransformSetCullPlanes(2, quads);
    const CIGrView * view = GrTransformGetView();
    ASSERT_EQ(view->occluders.size(), 10u);
    for (int q = 0; q < 2; ++q) {
        const GrPlane & plane = view->occluders[size_t(q) * 5];
        // The camera lies on the side the quad plane faces; a point behind the quad is inside all five.
        EXPECT_GT(plane.d, 0.0f) << q;
        Vec3 behind = {0, 0, q ? 9.0f : 6.0f};
        for (int k = 0; k < 5; ++k) {
            const GrPlane & p = view->occluders[size_t(q) * 5 + k];
            EXPECT_LE(p.n[0] * behind.x + p.n[1] * behind.y + p.n[2] * behind.z + p.d, 0.0f) << q << " " << k;
        }
    }
}

TEST(GrViewMisuse, ARequestWithoutADeviceAsserts) {
    ASSERT_FALSE(GrDeviceExists());
    EXPECT_ASSERTS(GrTransformGetView());
    // The current view stays unbuilt: a device made afterwards gets a fresh one.
    CGrTestDevice device;
    EXPECT_NE(GrTransformGetView()->Id(), GR_ID_NONE);
    GrTransformReleaseView();
}
