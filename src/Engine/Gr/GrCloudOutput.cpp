// A cloud's vertices: one camera-facing quad (or flat quad, or enclosing triangle) per particle.
#include "Engine/Gr/GrCloudInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrView.h"

#include <algorithm>
#include <cmath>

namespace IGrCloud {

namespace {

// Corners of flat quads: 0.5 (cos k 22.5 degrees, -sin k 22.5 degrees).
const std::array<Vec2, 16> ROTATIONS = [] {
    // Entries four apart are a quarter turn apart, so one table serves the four corners of all 16
    // variants. The radius of 0.5 makes the quad's diagonal 1, not its side.
    std::array<Vec2, 16> table{};
    for (int k = 0; k < 16; ++k) {
        const double angle = k * 22.5 * 3.14159265358979323846 / 180.0;
        table[size_t(k)] = {float(0.5 * std::cos(angle)), float(-0.5 * std::sin(angle))};
    }
    return table;
}();

// The camera's right, up and viewing axes in world space (unit axes without a view).
void CameraAxes(const CIGrView * view, Vec3 axes[3]) {
    // The rows of the view matrix are the axes. Those of a scaled matrix are brought back to unit
    // length, or particles would grow with the view's scale.
    const GrMatrix4x3 & v = PaletteFirst(view ? &view->view : nullptr);
    for (int r = 0; r < 3; ++r) {
        axes[r] = {v.m[r][0], v.m[r][1], v.m[r][2]};
        if (v.flags & GR_MATRIX_SCALE)
            MathVec3Normalize(&axes[r], axes[r]);
    }
}

// Reorders the stored particles themselves, farthest along `forward` first, so that nearer ones
// are drawn over them. The stable sort keeps particles of equal depth in their previous order.
void SortBackToFront(CParticles & particles, const GrMatrix4x3 & m, const Vec3 & forward) {
    std::vector<std::pair<float, uint32_t>> keys(particles.Size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const Vec3 position{particles.x[i], particles.y[i], particles.z[i]};
        keys[i] = {Vec3Dot(GrMatrixApplyPoint(m, position), forward), uint32_t(i)};
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto & a, const auto & b) { return a.first > b.first; });
    std::vector<uint32_t> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].second;
    particles.Reorder(order);
}

} // namespace

// Places each particle's centre with the palette's first matrix, looks up colour and size by age,
// and adds corners scaled by that size. The positions written already include the matrix, which
// `transformed` reports.
void CIGrCloud::OutputVertices(uint32_t vertexCount, void * vertices, GrFvfCode format, uint32_t indexCount,
                               uint16_t indices[], const GrMatrix4x3 * palette, const CIGrView * view,
                               uint32_t * transformed, uint32_t passThrough) {
    // The loop writes for every particle without checking space, so the counts must come from the
    // same particles and flags as now.
    ASSERTMSG(format == VERTEX_FORMAT && vertexCount == VertexCount() && indexCount == IndexCount(), "GrCloud");
    const GrMatrix4x3 & m = PaletteFirst(palette);
    Vec3 axes[3];
    CameraAxes(view, axes);
    const Vec3 & right = axes[0];
    const Vec3 & up = axes[1];
    // This must precede the loop, which writes particles in stored order.
    if (passThrough & 0xE0000)
        SortBackToFront(particles, m, axes[2]);
    // Only the first row is measured, so one factor stands for the whole matrix: a row of (0, 2,
    // 0) gives s = 2.
    float scale = m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2];
    const float s = MathFastSqrt(scale);
    const bool halve = passThrough & PASS_HALVE_COLOURS;
    const uint32_t last = uint32_t(colours.size()) - 1;
    auto * out = static_cast<Vertex *>(vertices);
    const bool quads = flags & GR_CLOUD_QUADS, flat = flags & GR_CLOUD_FLAT;
    // Camera-facing corners, the same for every particle.
    const Vec3 facing[4] = {Vec3MulScalar(Vec3Sub(up, right), 0.5f * s), Vec3MulScalar(Vec3Add(right, up), 0.5f * s),
                            Vec3MulScalar(Vec3Sub(right, up), 0.5f * s),
                            Vec3MulScalar(Vec3Sub(Vec3MulScalar(right, -1), up), 0.5f * s)};
    uint32_t written = 0, indexed = 0;
    for (size_t i = 0; i < particles.Size(); ++i) {
        const Vec3 centre = GrMatrixApplyPoint(m, {particles.x[i], particles.y[i], particles.z[i]});
        const float age = particles.age[i];
        // Rounds to the nearest table entry and clamps to the last: at 2 samples per second, age
        // 0.7 gives 1.4 and so entry 1. With a rate of 0 every age reads entry 0.
        const uint32_t entry = std::min(last, uint32_t(std::nearbyint(samplesPerSecond * age)));
        const float size = sizes.empty() ? this->size : sizes[entry];
        const uint32_t colour = halve ? HalveColour(colours[entry]) : colours[entry];
        if (!quads) {
            // The triangle encloses the unit quad: at height 0.5 its half width is 0.5, so the
            // quad's upper corners lie on its edges. The texture pairs run past 0..1 so that the
            // quad's own corners still get exactly 0 and 1.
            const Vec3 corners[3] = {Vec3MulScalar(up, 1.5f * s),
                                     Vec3Sub(Vec3MulScalar(right, s), Vec3MulScalar(up, 0.5f * s)),
                                     Vec3Sub(Vec3MulScalar(right, -s), Vec3MulScalar(up, 0.5f * s))};
            const float uv[3][2] = {{0.5f, -1}, {1.5f, 1}, {-0.5f, 1}};
            for (int k = 0; k < 3; ++k)
                out[written++] = {Vec3Add(centre, Vec3MulScalar(corners[k], size)), colour, uv[k][0], uv[k][1]};
            continue;
        }
        Vec3 corners[4];
        if (flat) {
            // The mask wraps the turn: variant 14 uses entries 14, 2, 6 and 10. These corners take
            // only the matrix's scale, not its rotation, and stay in the x-y plane.
            for (uint32_t k = 0; k < 4; ++k) {
                const Vec2 & r = ROTATIONS[(particles.variant[i] + 4 * k) & 15];
                corners[k] = {r.x * s, r.y * s, 0};
            }
        } else {
            std::copy(facing, facing + 4, corners);
        }
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (cells) {
            const auto frame = uint32_t(std::nearbyint(cells->perSecond * age)) + cells->first;
            const std::array<float, 4> & rect = cells->frames[frame % cells->count];
            u0 = rect[0], v0 = rect[1], u1 = rect[2], v1 = rect[3];
        }
        const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        const auto first = uint16_t(written);
        for (int k = 0; k < 4; ++k)
            out[written++] = {Vec3Add(centre, Vec3MulScalar(corners[k], size)), colour, uv[k][0], uv[k][1]};
        // Two triangles share the diagonal between corners 1 and 3; the second particle, with
        // first = 4, gets 4, 5, 7 and 7, 5, 6.
        const uint16_t quad[6] = {first, uint16_t(first + 1), uint16_t(first + 3), uint16_t(first + 3),
                                  uint16_t(first + 1), uint16_t(first + 2)};
        std::copy(quad, quad + 6, indices + indexed);
        indexed += 6;
    }
    *transformed = 1;
}

} // namespace IGrCloud
