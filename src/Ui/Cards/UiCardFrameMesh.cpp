// The frame is a rim swept along the card's edge: a cross-section of five points (inner lip, the
// flat front, the outer bevel and the outer side) carried along each corner's path, which runs
// from the middle of the horizontal edge round a rounded corner to the middle of the vertical
// one. The paths' ends of neighbouring corners are joined by the strips that stretch.
#include "Ui/Cards/UiCardFrameMesh.h"

#include "Base/rtl/RtlMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace IUiCardFrameMesh {
namespace {

constexpr float INNER_END = 0.0913f;   // where a corner group's straight parts end, from the origin
constexpr float OUTER_EDGE = 0.1946f;  // the rim's outer side, from the origin
constexpr float ROUNDING = 0.02f;      // radius of the corner's path
constexpr uint32_t ARC_STEPS = 6;
// Texture coordinates: the corner regions of the texture, |x| and |y| from INNER_END to
// OUTER_EDGE mapped to 0.6877..1 (mirrored on the left and at the bottom).
constexpr float UV_INNER = 0.6877f;

// The cross-section, inner to outer: offset outwards from the edge, depth (-z faces the eye) and
// the normal's outward and depth parts.
struct ProfilePoint {
    float offset, depth, normalOut, normalDepth;
};
constexpr ProfilePoint PROFILE[] = {
    {-0.012f, 0.004f, -0.6f, -0.8f},
    {-0.006f, -0.0191f, -0.3f, -0.95f},
    {0.004f, -0.0191f, 0.2f, -0.98f},
    {OUTER_EDGE - UI_CARD_FRAME_K, -0.006f, 0.8f, -0.6f},
    {OUTER_EDGE - UI_CARD_FRAME_K, 0.0159f, 1.0f, 0.0f},
};
constexpr uint32_t PROFILE_POINTS = std::size(PROFILE);
constexpr uint32_t PATH_POINTS = ARC_STEPS + 3;
constexpr uint32_t GROUP_VERTICES = PATH_POINTS * PROFILE_POINTS;

// A point of the top-right corner's path on the edge line and the outward direction there.
struct PathPoint {
    float x, y, outX, outY;
};

PathPoint Path(uint32_t i) {
    if (i == 0)
        return {INNER_END, UI_CARD_FRAME_K, 0, 1};
    if (i == PATH_POINTS - 1)
        return {UI_CARD_FRAME_K, INNER_END, 1, 0};
    const float angle = std::numbers::pi_v<float> / 2 * (1 - float(i - 1) / ARC_STEPS);
    const float c = std::cos(angle), s = std::sin(angle), centre = UI_CARD_FRAME_K - ROUNDING;
    return {centre + ROUNDING * c, centre + ROUNDING * s, c, s};
}

float MapToCorner(float a) {
    return std::clamp(UV_INNER + (a - INNER_END) / (OUTER_EDGE - INNER_END) * (1 - UV_INNER), UV_INNER, 1.0f);
}

// Corner c of the top-right one mirrored: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
UiCardFrameVertex Vertex(uint32_t corner, uint32_t path, uint32_t profile) {
    const float sx = corner == 1 || corner == 3 ? 1.0f : -1.0f, sy = corner <= 1 ? 1.0f : -1.0f;
    const PathPoint p = Path(path);
    const ProfilePoint & q = PROFILE[profile];
    Vec3 normal{q.normalOut * p.outX * sx, q.normalOut * p.outY * sy, q.normalDepth};
    Vec3NormalizeSelf(&normal);
    const float x = p.x + q.offset * p.outX, y = p.y + q.offset * p.outY;
    const float u = MapToCorner(x), v = MapToCorner(y);
    return {{x * sx, y * sy, q.depth}, corner, {normal.x, normal.y, normal.z},
            {sx > 0 ? u : 1 - u, sy > 0 ? v : 1 - v}};
}

uint16_t Index(uint32_t corner, uint32_t path, uint32_t profile) {
    return uint16_t(corner * GROUP_VERTICES + path * PROFILE_POINTS + profile);
}

Vec3 At(const UiCardFrameMesh & mesh, uint16_t i, bool normal) {
    const float * f = normal ? mesh.vertices[i].normal : mesh.vertices[i].position;
    return {f[0], f[1], f[2]};
}

// A triangle turned, when needed, to run clockwise seen from the side its normals face.
void Triangle(UiCardFrameMesh * mesh, uint16_t a, uint16_t b, uint16_t c) {
    Vec3 facing;
    Vec3Cross(&facing, Vec3Sub(At(*mesh, b, false), At(*mesh, a, false)),
              Vec3Sub(At(*mesh, c, false), At(*mesh, a, false)));
    const Vec3 normal = Vec3Add(Vec3Add(At(*mesh, a, true), At(*mesh, b, true)), At(*mesh, c, true));
    if (Vec3Dot(facing, normal) < 0)
        std::swap(b, c);
    mesh->indices.insert(mesh->indices.end(), {a, b, c});
}

// The band between two cross-sections.
void Strip(UiCardFrameMesh * mesh, uint32_t cornerA, uint32_t pathA, uint32_t cornerB, uint32_t pathB) {
    for (uint32_t k = 0; k + 1 < PROFILE_POINTS; ++k) {
        const uint16_t a0 = Index(cornerA, pathA, k), a1 = Index(cornerA, pathA, k + 1);
        const uint16_t b0 = Index(cornerB, pathB, k), b1 = Index(cornerB, pathB, k + 1);
        Triangle(mesh, a0, a1, b0);
        Triangle(mesh, b0, a1, b1);
    }
}

UiCardFrameMesh Build() {
    UiCardFrameMesh mesh;
    for (uint32_t corner = 0; corner < UI_CARD_FRAME_CORNERS; ++corner)
        for (uint32_t path = 0; path < PATH_POINTS; ++path)
            for (uint32_t profile = 0; profile < PROFILE_POINTS; ++profile)
                mesh.vertices.push_back(Vertex(corner, path, profile));
    for (uint32_t corner = 0; corner < UI_CARD_FRAME_CORNERS; ++corner)
        for (uint32_t path = 0; path + 1 < PATH_POINTS; ++path)
            Strip(&mesh, corner, path, corner, path + 1);
    // The edges: top, bottom (the paths' first sections), left, right (their last).
    constexpr uint32_t LAST = PATH_POINTS - 1;
    Strip(&mesh, 0, 0, 1, 0);
    Strip(&mesh, 2, 0, 3, 0);
    Strip(&mesh, 0, LAST, 2, LAST);
    Strip(&mesh, 1, LAST, 3, LAST);
    return mesh;
}

} // namespace
} // namespace IUiCardFrameMesh

const UiCardFrameMesh UiCardFrameVertices = IUiCardFrameMesh::Build();
