/*
 * Answers plane, distance and intersection questions about points, lines, segments and circles in
 * single precision, without shared state. In the 2D intersection tests a line is a point plus t
 * times a direction, so a segment is the same line with t held to 0..1. Parallel directions are
 * recognised by a cross product of exactly zero.
 */
#include "Base/rtl/RtlMath.h"

#include <cmath>

// Swapping p0 and p2 flips the normal. d uses the normalised normal, so that dot(normal, x) + d is
// zero for points on the plane.
void MathPlaneFromPoints(Plane * out, const Vec3 & p0, const Vec3 & p1, const Vec3 & p2) {
    Vec3 normal;
    Vec3Cross(&normal, Vec3Sub(p2, p1), Vec3Sub(p0, p1));
    MathVec3Normalize(&out->normal, normal);
    out->d = -Vec3Dot(out->normal, p0);
}

void MathClosestPointOnSegment(Vec3 * out, const Vec3 & p, const Vec3 & a, const Vec3 & b) {
    Vec3 ab = Vec3Sub(b, a);
    float t = Vec3Dot(Vec3Sub(p, a), ab);
    // Also catches a equal to b, where t is 0, before the division below.
    if (t <= 0.0f) {
        *out = a;
        return;
    }
    float lengthSq = Vec3Dot(ab, ab);
    // t is still scaled by the squared length: with a = (0,0,0), b = (4,0,0), p = (1,3,0), t is 4
    // and lengthSq 16, giving a + 0.25 ab = (1,0,0).
    if (t >= lengthSq) {
        *out = b;
        return;
    }
    *out = Vec3Add(a, Vec3MulScalar(ab, t / lengthSq));
}

float MathDistSqPointSegment2dT(const Vec2 & p, const Vec2 & a, const Vec2 & b, float * tOut) {
    Vec2 ab = Vec2Sub(b, a);
    float t = Vec2Dot(Vec2Sub(p, a), ab) / Vec2Dot(ab, ab);
    if (t < 0.0f)
        t = 0.0f;
    else if (!(t <= 1.0f))  // also the non-number of a zero-length segment
        t = 1.0f;
    *tOut = t;
    Vec2 offset = Vec2Sub(p, Vec2Add(a, Vec2MulScalar(ab, t)));
    return Vec2Dot(offset, offset);
}

float MathDistSqPointSegment2d(const Vec2 & p, const Vec2 & a, const Vec2 & b) {
    float t;
    return MathDistSqPointSegment2dT(p, a, b, &t);
}

bool MathSegmentsIntersect2d(const Vec2 & p, const Vec2 & d, const Vec2 & q, const Vec2 & e) {
    float c = Vec2Cross(d, e);
    if (c == 0.0f)
        return false;
    Vec2 pq = Vec2Sub(q, p);
    float tNum = Vec2Cross(pq, e);
    float sNum = Vec2Cross(pq, d);
    // Compares the numerators with c instead of dividing, so the range turns round with c's sign.
    // Touching end points count.
    if (c > 0.0f)
        return tNum >= 0.0f && tNum <= c && sNum >= 0.0f && sNum <= c;
    return tNum <= 0.0f && tNum >= c && sNum <= 0.0f && sNum >= c;
}

bool MathLineIntersect2d(const Vec2 & p, const Vec2 & d, const Vec2 & q, const Vec2 & e, float * tOut, float * sOut) {
    float c = Vec2Cross(d, e);
    if (c == 0.0f)
        return false;
    Vec2 pq = Vec2Sub(q, p);
    *tOut = Vec2Cross(pq, e) / c;
    *sOut = Vec2Cross(pq, d) / c;
    return true;
}

bool MathLineCircleIntersect(const Vec2 & centre, float radius, const Vec2 & point, const Vec2 & direction,
                             float * t1Out, float * t2Out) {
    float a = Vec2Dot(direction, direction);
    if (a == 0.0f)
        return false;
    Vec2 f = Vec2Sub(point, centre);
    float b = 2.0f * Vec2Dot(f, direction);
    float c = Vec2Dot(f, f) - radius * radius;
    float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return false;
    float root = std::sqrt(discriminant);
    *t1Out = (-b - root) / (2.0f * a);
    *t2Out = (-b + root) / (2.0f * a);
    return true;
}

bool MathSegmentCircleIntersect(const Vec2 & centre, float radius, const Vec2 & point, const Vec2 & direction,
                                float * t1Out, float * t2Out) {
    if (!MathLineCircleIntersect(centre, radius, point, direction, t1Out, t2Out))
        return false;
    float t1 = *t1Out;
    float t2 = *t2Out;
    // The last case is a segment wholly inside the circle. Both parameters are written even when
    // this answers false.
    return (t1 >= 0.0f && t1 <= 1.0f) || (t2 >= 0.0f && t2 <= 1.0f) || (t1 < 0.0f && t2 > 1.0f);
}
