// Vertex conversion against memcpy of the same source bytes (MB/s of source), and view culling
// of bounding volumes against a plain five-plane sphere test (volumes per microsecond).
#include "BenchUtil.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrFvf.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kVertices = 1 << 15;
constexpr int kRepeats = 31;

volatile float g_sink;

void Conversion(const char name[], GrFvfCode dst, GrFvfCode src, bool transform) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> in(size_t(GrFvfGetVertexSize(src)) * kVertices / 4);
    for (float & f : in)
        f = value(rng);
    if (src & GR_FVF_MATRIX_INDEX) {
        for (uint32_t v = 0; v < kVertices; ++v) {
            uint32_t index = v % 4;
            std::memcpy(&in[size_t(v) * GrFvfGetVertexSize(src) / 4 + 3], &index, 4);
        }
    }
    GrMatrix4x3 palette[4];
    for (auto & m : palette)
        m = {{{0.8f, 0.6f, 0, 1}, {-0.6f, 0.8f, 0, 2}, {0, 0, 1, 3}}, GR_MATRIX_ROTATION};
    std::vector<uint8_t> out(size_t(GrFvfGetVertexSize(dst)) * kVertices), copy(in.size() * 4);
    const double bytes = double(in.size() * 4);
    // The two take turns, so that a change in the machine's load touches both alike.
    const std::vector<BenchSide> sides = BenchInterleaved(
        {[&] {
             ConvertFvf(out.data(), 0, dst, in.data(), src, kVertices, palette, transform);
             g_sink = float(out[7]);
         },
         [&] {
             std::memcpy(copy.data(), in.data(), copy.size());
             g_sink = float(copy[7]);
         }},
        kRepeats);
    BenchPrintRate(name, bytes / 1e6, "MB/s", sides[0], sides[1]);
}

bool PlainSphereTest(const GrBoundVolume & v, const GrPlane planes[5]) {
    for (int i = 0; i < 5; ++i) {
        const GrPlane & p = planes[i];
        if (p.n[0] * v.centre.x + p.n[1] * v.centre.y + p.n[2] * v.centre.z + p.d > v.radius)
            return false;
    }
    return true;
}

void Culling() {
    const GrPlane planes[5] = {
        {{-0.70710678f, 0, -0.70710678f}, 0}, {{0, -0.70710678f, -0.70710678f}, 0},
        {{0.70710678f, 0, -0.70710678f}, 0},  {{0, 0.70710678f, -0.70710678f}, 0},
        {{0, 0, -1}, 0},
    };
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> position(-100, 100), size(0.5f, 5);
    std::vector<GrBoundVolume> volumes(1 << 14);
    for (auto & v : volumes) {
        Vec3 c = {position(rng), position(rng), position(rng) + 100};
        Vec3 h = {size(rng), size(rng), size(rng)};
        v = {c, std::sqrt(Vec3Dot(h, h)), h};
    }
    int visible = 0;
    // The two sides take turns, so that a change in the machine's load touches both alike. Load
    // only ever lengthens a sample: many short samples (four passes, far above the clock's steps)
    // give each side clean ones to take the best of, where a few long ones rarely do.
    constexpr int PASSES = 4;
    constexpr int REPEATS = 201;
    const std::vector<BenchSide> sides = BenchInterleaved(
        {[&] {
             float key;
             for (int pass = 0; pass < PASSES; ++pass)
                 for (const auto & v : volumes)
                     visible += GrBoundTestView(v, planes, 200, 0, nullptr, &key);
         },
         [&] {
             for (int pass = 0; pass < PASSES; ++pass)
                 for (const auto & v : volumes)
                     visible += PlainSphereTest(v, planes);
         }},
        REPEATS, 0);
    BenchPrintRate("gr_bound_test_view", double(volumes.size()) * PASSES / 1e6, "parts/us", sides[0], sides[1]);
    g_sink = float(visible);
}

} // namespace

int main() {
    Conversion("gr_fvf_skin_105_from_107", 0x105, 0x107, true);
    Conversion("gr_fvf_pack_141_from_135", 0x141, 0x135, false);
    Culling();
    return 0;
}
