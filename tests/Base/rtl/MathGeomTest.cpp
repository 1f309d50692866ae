#include "Base/rtl/RtlMath.h"
#include "Support/TestAssert.h"

TEST(MathGeom, PlaneThroughThreePoints) {
    Plane plane;
    Vec3 p0 = {0, 0, 5}, p1 = {1, 0, 5}, p2 = {0, 1, 5};
    MathPlaneFromPoints(&plane, p0, p1, p2);
    EXPECT_FLOAT_EQ(plane.normal.x, 0.0f);
    EXPECT_FLOAT_EQ(plane.normal.y, 0.0f);
    EXPECT_FLOAT_EQ(plane.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(plane.d, -5.0f);

    Vec3 q0 = {1, 2, 3}, q1 = {-4, 0, 2}, q2 = {2, -3, 7};
    MathPlaneFromPoints(&plane, q0, q1, q2);
    for (const Vec3 & q : {q0, q1, q2})
        EXPECT_NEAR(Vec3Dot(plane.normal, q) + plane.d, 0.0f, 1e-5f);
    EXPECT_NEAR(Vec3Dot(plane.normal, plane.normal), 1.0f, 1e-6f);
}

TEST(MathGeom, ClosestPointOnSegment) {
    const Vec3 a = {0, 0, 0}, b = {10, 0, 0};
    struct Case {
        Vec3 p;
        float x;
    } cases[] = {{{-3, 4, 0}, 0}, {{0, 1, 0}, 0}, {{4, -2, 1}, 4}, {{10, 5, 0}, 10}, {{25, 0, 0}, 10}};
    for (const Case & c : cases) {
        Vec3 out;
        MathClosestPointOnSegment(&out, c.p, a, b);
        EXPECT_FLOAT_EQ(out.x, c.x);
        EXPECT_EQ(out.y, 0.0f);
    }
    Vec3 out;
    MathClosestPointOnSegment(&out, {5, 5, 5}, b, b);
    EXPECT_EQ(out.x, 10.0f);
}

TEST(MathGeom, DistanceFromPointToSegment) {
    const Vec2 a = {0, 0}, b = {4, 0};
    float t;
    EXPECT_FLOAT_EQ(MathDistSqPointSegment2dT({2, 3}, a, b, &t), 9.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(MathDistSqPointSegment2dT({-1, 1}, a, b, &t), 2.0f);
    EXPECT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(MathDistSqPointSegment2dT({7, 4}, a, b, &t), 25.0f);
    EXPECT_EQ(t, 1.0f);
    // A zero-length segment: the distance to b, with t 1.
    EXPECT_FLOAT_EQ(MathDistSqPointSegment2dT({1, 1}, b, b, &t), 10.0f);
    EXPECT_EQ(t, 1.0f);
    EXPECT_FLOAT_EQ(MathDistSqPointSegment2d(b, b, b), 0.0f);
}

TEST(MathGeom, SegmentsAndLines) {
    struct Case {
        Vec2 p, d, q, e;
        bool crosses;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, -2}, true},   // an X
        {{0, 2}, {2, -2}, {0, 0}, {2, 2}, true},   // the same crossing seen from the other segment
        {{0, 0}, {1, 0}, {1, -1}, {0, 2}, true},   // touching at the end t = 1
        {{0, 0}, {1, 0}, {2, -1}, {0, 2}, false},  // the lines cross beyond the first segment
        {{0, 0}, {4, 0}, {2, 1}, {0, 2}, false},   // beyond the second segment
        {{0, 0}, {4, 0}, {0, 0}, {8, 0}, false},   // parallel (collinear) never intersects
        {{0, 0}, {4, 0}, {0, 1}, {4, 0}, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(MathSegmentsIntersect2d(c.p, c.d, c.q, c.e), c.crosses) << c.p.x << "," << c.p.y;

    float t, s;
    EXPECT_FALSE(MathLineIntersect2d({0, 0}, {1, 1}, {0, 1}, {2, 2}, &t, &s));
    ASSERT_TRUE(MathLineIntersect2d({0, 0}, {1, 0}, {3, -2}, {0, 1}, &t, &s));
    EXPECT_FLOAT_EQ(t, 3.0f);
    EXPECT_FLOAT_EQ(s, 2.0f);
}

TEST(MathGeom, LinesAndSegmentsAgainstCircles) {
    const Vec2 centre = {5, 0};
    float t1, t2;
    EXPECT_FALSE(MathLineCircleIntersect(centre, 1, {0, 0}, {0, 0}, &t1, &t2));
    EXPECT_FALSE(MathLineCircleIntersect(centre, 1, {0, 2}, {1, 0}, &t1, &t2));
    ASSERT_TRUE(MathLineCircleIntersect(centre, 1, {0, 0}, {1, 0}, &t1, &t2));
    EXPECT_FLOAT_EQ(t1, 4.0f);
    EXPECT_FLOAT_EQ(t2, 6.0f);
    ASSERT_TRUE(MathLineCircleIntersect(centre, 1, {10, 1}, {-2, 0}, &t1, &t2));  // tangent
    EXPECT_FLOAT_EQ(t1, 2.5f);
    EXPECT_FLOAT_EQ(t2, 2.5f);

    struct Case {
        Vec2 point, direction;
        bool touches;
    } cases[] = {
        {{0, 0}, {10, 0}, true},      // through the circle
        {{0, 0}, {4.5f, 0}, true},    // ends inside
        {{5.5f, 0}, {10, 0}, true},   // starts inside
        {{4.8f, 0}, {0.4f, 0}, true}, // wholly inside: t1 < 0 and t2 > 1
        {{0, 0}, {3, 0}, false},      // stops short
        {{7, 0}, {3, 0}, false},      // starts beyond
        {{0, 3}, {10, 0}, false},     // the line misses
    };
    for (const Case & c : cases)
        EXPECT_EQ(MathSegmentCircleIntersect(centre, 1, c.point, c.direction, &t1, &t2), c.touches) << c.point.x;
}

TEST(MathGeom, WindingNumberAndPointInPolygon) {
    const Vec2 square[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Vec2 closed[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    const Vec2 clockwise[] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
    EXPECT_EQ(MathPolygonWinding({50, 50}, closed, 5), 1);
    EXPECT_EQ(MathPolygonWinding({50, 50}, clockwise, 5), -1);
    EXPECT_EQ(MathPolygonWinding({150, 50}, closed, 5), 0);
    // Without the closing edge the open chain counts only the edges it has.
    EXPECT_EQ(MathPolygonWinding({50, 50}, square, 4), 1);
    EXPECT_EQ(MathPolygonWinding({50, 50}, square, 3), 1);
    EXPECT_EQ(MathPolygonWinding({50, 50}, square, 2), 0);

    EXPECT_TRUE(MathPointInPolygon({50, 50}, square, 4));
    EXPECT_FALSE(MathPointInPolygon({-1, 50}, square, 4));
    EXPECT_FALSE(MathPointInPolygon({50, 100.5f}, square, 4));
    // Every cross product inside a 1 x 1 square is below 1 and truncates to 0.
    const Vec2 unit[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_FALSE(MathPointInPolygon({0.5f, 0.5f}, unit, 4));
    // A concave polygon: the notch lies outside.
    const Vec2 u[] = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    EXPECT_TRUE(MathPointInPolygon({5, 20}, u, 8));
    EXPECT_FALSE(MathPointInPolygon({15, 20}, u, 8));
    EXPECT_TRUE(MathPointInPolygon({15, 5}, u, 8));
    EXPECT_FALSE(MathPointInPolygon({15, 5}, u, 0));
}

TEST(MathGeom, CentroidAndRadius) {
    const Vec2 points[] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    Vec2 centre;
    float radiusSq;
    MathPolygonCentroid(points, 4, &centre, &radiusSq);
    EXPECT_FLOAT_EQ(centre.x, 2.0f);
    EXPECT_FLOAT_EQ(centre.y, 1.0f);
    EXPECT_FLOAT_EQ(radiusSq, 5.0f);
    EXPECT_ASSERTS(MathPolygonCentroid(points, 0, &centre, &radiusSq));
}

// Rotations with known results: a quarter turn about z, a third of a turn about the cube's
// diagonal (which cycles the axes), a vector along the axis unchanged, and the length kept.
TEST(MathGeom, RotationAboutAnAxis) {
    const float third = 2.0943951f, diagonal = 0.57735027f;
    struct Case {
        Vec3  v, axis;
        float angle;
        Vec3  want;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, 1.5707964f, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, 1.5707964f, {0, -1, 0}},
        {{1, 0, 0}, {diagonal, diagonal, diagonal}, third, {0, 1, 0}},
        {{0, 0, 1}, {diagonal, diagonal, diagonal}, third, {1, 0, 0}},
        {{2, 2, 2}, {diagonal, diagonal, diagonal}, 1.0f, {2, 2, 2}},
        {{3, 0, 4}, {0, 1, 0}, 3.1415927f, {-3, 0, -4}},
    };
    for (const Case & c : cases) {
        Vec3 out;
        Vec3RotateAxis(&out, c.v, c.axis, c.angle);
        EXPECT_NEAR(out.x, c.want.x, 1e-5f);
        EXPECT_NEAR(out.y, c.want.y, 1e-5f);
        EXPECT_NEAR(out.z, c.want.z, 1e-5f);
    }
}
