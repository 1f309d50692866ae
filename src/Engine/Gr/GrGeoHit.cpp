#include "Engine/Gr/GrGeoHit.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTrans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace IGrGeoHit {

constexpr float NONE = std::numeric_limits<float>::infinity();

// Scratch shared by every test: ray-space vertices and their outcodes.
std::vector<Vec3>    s_points;
std::vector<uint8_t> s_codes;

uint8_t Outcode(const Vec3 & p, uint32_t volume, float size, float limit) {
    uint8_t code = 0;
    if (volume == GR_HIT_CONE && p.z > 0) {
        const float g = size * p.z;
        code |= p.x < -g ? 0x01 : p.x > g ? 0x02 : 0;
        code |= p.y < -g ? 0x04 : p.y > g ? 0x08 : 0;
    } else if (volume == GR_HIT_CYLINDER) {
        code |= p.x < -size ? 0x01 : p.x > size ? 0x02 : 0;
        code |= p.y < -size ? 0x04 : p.y > size ? 0x08 : 0;
        code |= p.z < 0 ? 0x10 : 0;
    } else {
        // The thin ray, and a cone behind its apex.
        code |= p.x >= 0 ? 0x02 : 0x01;
        code |= p.y >= 0 ? 0x08 : 0x04;
        code |= p.z < 0 || (volume == GR_HIT_CONE && p.z <= 0) ? 0x10 : 0;
    }
    if (p.z > limit)
        code |= 0x20;
    return code;
}

// Cross product z of (b - a) x (p - a) on the xy plane.
float Side(const Vec3 & a, const Vec3 & b, float px, float py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

bool Inside(const Vec3 p[3], float x, float y) {
    return Side(p[0], p[1], x, y) <= 0 && Side(p[1], p[2], x, y) <= 0 && Side(p[2], p[0], x, y) <= 0;
}

Vec3 Normal(const Vec3 p[3]) {
    Vec3 n;
    Vec3Cross(&n, Vec3Sub(p[2], p[1]), Vec3Sub(p[0], p[1]));
    MathVec3Normalize(&n, n);
    return n;
}

// The lowest depth of the part of an edge a -> a + t D (t in 0..1) where q(t) = qa t² + qb t + qc
// is not positive: the ends inside and the roots in range. With qa > 0 this is the usual
// entering or leaving point; it also holds when the edge is steeper than the cone (qa < 0),
// where the inside lies outside the roots.
float EdgeDepth(const Vec3 & a, const Vec3 & b, float qa, float qb, float qc) {
    const float dz = b.z - a.z;
    float depth = NONE;
    auto take = [&](float t) { depth = std::min(depth, a.z + dz * t); };
    if (qc <= 0)
        depth = a.z;
    if (qa + qb + qc <= 0)
        depth = std::min(depth, b.z);
    if (qa == 0.0f) {
        if (qb != 0.0f && -qc / qb >= 0 && -qc / qb <= 1)
            take(-qc / qb);
        return depth;
    }
    const float disc = qb * qb - 4 * qa * qc;
    if (disc < 0)
        return depth;
    const float root = std::sqrt(disc);
    for (float t : {(-qb - root) / (2 * qa), (-qb + root) / (2 * qa)}) {
        if (t >= 0 && t <= 1)
            take(t);
    }
    return depth;
}

float ConeEdge(const Vec3 & a, const Vec3 & b, float s) {
    const Vec3 d = Vec3Sub(b, a);
    const float s2 = s * s;
    return EdgeDepth(a, b, d.x * d.x + d.y * d.y - s2 * d.z * d.z, 2 * (a.x * d.x + a.y * d.y - s2 * a.z * d.z),
                     a.x * a.x + a.y * a.y - s2 * a.z * a.z);
}

float CylinderEdge(const Vec3 & a, const Vec3 & b, float r) {
    const Vec3 d = Vec3Sub(b, a);
    if (d.x == 0.0f && d.y == 0.0f)
        return a.x * a.x + a.y * a.y <= r * r ? (d.z > 0 ? a.z : b.z) : NONE;
    return EdgeDepth(a, b, d.x * d.x + d.y * d.y, 2 * (a.x * d.x + a.y * d.y), a.x * a.x + a.y * a.y - r * r);
}

// The contact point of the cone or the swept disc with the triangle's plane.
bool Contact(const Vec3 p[3], uint32_t volume, float size, Vec3 * out) {
    // A sliver has no plane to speak of: rounding would aim its normal anywhere, and a contact
    // point from it could end the test early. Its edges cover it.
    const Vec3 e1 = Vec3Sub(p[2], p[1]), e2 = Vec3Sub(p[0], p[1]);
    Vec3 raw;
    Vec3Cross(&raw, e1, e2);
    const float area = Vec3Dot(raw, raw);
    if (!(area > 1e-10f * Vec3Dot(e1, e1) * Vec3Dot(e2, e2)))
        return false;
    const Vec3 n = Normal(p);
    const float a = n.x, b = n.y, c = n.z, d = -Vec3Dot(n, p[0]);
    // Near edge-on the contact point runs off to any depth, while the lowest touch lies on an edge.
    if (std::fabs(c) < 1e-3f)
        return false;
    const float f = std::sqrt(a * a + b * b);
    if (f == 0.0f) {
        *out = {0, 0, -d * c};
    } else if (volume == GR_HIT_CONE) {
        const float w = -d / c, h = f / c;
        const float k = w * size / (1 - size * h);
        *out = {-a * k / f, -b * k / f, h * k + w};
        // A plane steeper than the cone meets the cone in front on its other side.
        if (out->z < 0 && size * std::fabs(h) > 1) {
            const float z = w / (1 + size * h);
            *out = {a * size * z / f, b * size * z / f, z};
        }
    } else {
        const float x = -a * size / f, y = -b * size / f;
        *out = {x, y, -(a * x + b * y + d) / c};
    }
    return true;
}

void TestTriangle(const Vec3 p[3], uint32_t volume, float size, float * distance) {
    const float low = std::min({p[0].z, p[1].z, p[2].z});
    const float high = std::max({p[0].z, p[1].z, p[2].z});
    // Rounding on near edge-on triangles can put a depth outside the triangle: keep it inside.
    auto lower = [&](float depth) {
        if (depth != NONE)
            *distance = std::min(*distance, std::clamp(depth, low, high));
    };
    if (volume == GR_HIT_RAY || size == 0.0f) {
        if (!Inside(p, 0, 0))
            return;
        const Vec3 n = Normal(p);
        lower(n.z != 0.0f ? Vec3Dot(n, p[0]) / n.z : low);
        return;
    }
    if (low >= *distance)
        return;
    bool all = true;
    for (int i = 0; i < 3; ++i) {
        const float reach = volume == GR_HIT_CONE ? size * p[i].z : size;
        all = all && reach * reach >= p[i].x * p[i].x + p[i].y * p[i].y;
    }
    if (all) {
        *distance = low;
        return;
    }
    Vec3 contact;
    if (Contact(p, volume, size, &contact)) {
        if (contact.z >= *distance)
            return;
        if (Inside(p, contact.x, contact.y)) {
            lower(contact.z);
            return;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const Vec3 & a = p[i];
        const Vec3 & b = p[(i + 1) % 3];
        lower(volume == GR_HIT_CONE ? ConeEdge(a, b, size) : CylinderEdge(a, b, size));
    }
}

// Runs the common frame; `hit` sees each triangle that passed the early tests with its indices.
template <class Hit>
void Walk(const CIGrGeosetData & d, const GrMatrix4x3 matrices[], bool perGroup, const Vec3 & origin,
          const Vec3 & direction, uint32_t volume, float size, float limit, Hit hit) {
    const Vec3 up = std::fabs(direction.y) > std::fabs(direction.x) ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    GrMatrix4x3 raySpace;
    GrMatrixFromVectors(&raySpace, origin, direction, up);
    s_points.resize(d.verticesInUse);
    s_codes.resize(d.verticesInUse);
    uint32_t v = 0;
    uint8_t shared = 0x3F;
    for (size_t g = 0; g < d.groupVertexCounts.size() && v < d.verticesInUse; ++g) {
        GrMatrix4x3 m;
        GrMatrixMultiply4x3(&m, raySpace, matrices[perGroup ? g : 0]);
        const uint32_t end = std::min(d.verticesInUse, v + d.groupVertexCounts[g]);
        for (; v < end; ++v) {
            Vec3 q;
            std::memcpy(&q, d.vertices.get() + size_t(v) * d.vertexSize, sizeof(q));
            s_points[v] = GrMatrixApplyPoint(m, q);
            s_codes[v] = Outcode(s_points[v], volume, size, limit);
            shared &= s_codes[v];
        }
    }
    if (shared || v == 0)
        return;
    for (uint32_t i = 0; i + 3 <= d.indexCount; i += 3) {
        const uint16_t * t = &d.indices[i];
        ASSERT(t[0] < v && t[1] < v && t[2] < v);
        if (s_codes[t[0]] & s_codes[t[1]] & s_codes[t[2]])
            continue;
        const Vec3 p[3] = {s_points[t[0]], s_points[t[1]], s_points[t[2]]};
        Vec3 facing;
        Vec3Cross(&facing, Vec3Sub(p[2], p[1]), Vec3Sub(p[0], p[1]));
        if (facing.z > 0)
            continue;
        hit(p, t);
    }
}

CIGrGeoset * Resolve(HGrGeoset geoset) {
    return GrGeosetFromHandle(geoset);
}

} // namespace IGrGeoHit

bool GrGeosetIntersect(const CIGrGeoset * geoset, const GrMatrix4x3 matrices[], bool perGroup, const Vec3 & origin,
                       const Vec3 & direction, uint32_t volume, float size, float * distance) {
    const float before = *distance;
    IGrGeoHit::Walk(*geoset->data, matrices, perGroup, origin, direction, volume, size, *distance,
                    [&](const Vec3 p[3], const uint16_t *) { IGrGeoHit::TestTriangle(p, volume, size, distance); });
    return *distance < before;
}

bool GrGeosetIntersectRay(const CIGrGeoset * geoset, const GrMatrix4x3 groupMatrices[], const Vec3 & origin,
                          const Vec3 & direction, float spread, float * distance) {
    return GrGeosetIntersect(geoset, groupMatrices, true, origin, direction, spread > 0 ? GR_HIT_CONE : GR_HIT_RAY,
                             spread, distance);
}

void GrGeosetCollectHits(HGrGeoset handle, const Vec3 & origin, const Vec3 & direction, float radius,
                         std::vector<Vec3> * points) {
    const CIGrGeosetData & d = *IGrGeoHit::Resolve(handle)->data;
    const uint32_t volume = radius > 0 ? GR_HIT_CYLINDER : GR_HIT_RAY;
    IGrGeoHit::Walk(d, &GrTransformGetTop(GR_TRANSFORM_WORLD), false, origin, direction, volume, radius,
                    IGrGeoHit::NONE, [&](const Vec3 p[3], const uint16_t * t) {
                        float found = IGrGeoHit::NONE;
                        IGrGeoHit::TestTriangle(p, volume, radius, &found);
                        if (found == IGrGeoHit::NONE)
                            return;
                        for (int k = 0; k < 3; ++k) {
                            Vec3 q;
                            std::memcpy(&q, d.vertices.get() + size_t(t[k]) * d.vertexSize, sizeof(q));
                            points->push_back(q);
                        }
                    });
}

bool GrGeosetSweepTest(HGrGeoset geoset, const Vec3 & origin, const Vec3 & direction, float spread,
                       float * distance) {
    return GrGeosetIntersect(IGrGeoHit::Resolve(geoset), &GrTransformGetTop(GR_TRANSFORM_WORLD), false, origin,
                             direction, spread > 0 ? GR_HIT_CONE : GR_HIT_RAY, spread, distance);
}

bool GrGeosetSweepTestEx(HGrGeoset geoset, const Vec3 & origin, const Vec3 & direction, float radius,
                         float * distance) {
    return GrGeosetIntersect(IGrGeoHit::Resolve(geoset), &GrTransformGetTop(GR_TRANSFORM_WORLD), false, origin,
                             direction, radius > 0 ? GR_HIT_CYLINDER : GR_HIT_RAY, radius, distance);
}
