// Particle clouds and streaks: one update of a cloud of 10,000 particles (forces, drag, a
// collision plane, no emission) against a bare position-and-velocity integration of the same
// particles written here; and one step of a streak holding 1,000 cross-sections with the
// vertex output of its ribbon, in microseconds (informative).
#include "BenchUtil.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrStreak.h"

#include <vector>

namespace {

volatile float g_sink;

} // namespace

int main() {
    // 10,000 particles: an emitter every 0.1 ms over one second, living long enough for every
    // repeat; then no more emission.
    HGrCloud cloud = GrCloudCreate(0, {0.5f, 0, 0}, 0.2f, {0, 0, -9.8f}, 0.3f, 1000, 1000, 0, nullptr, GR_CLOUD_QUADS);
    GrCloudSeed(cloud, 1);
    GrCloudSetEmitter(cloud, GR_CLOUD_BALL, 0.0001f, {0, 1}, {0, 0, 5}, {0, 0}, {1, 2}, {0, 1}, {1, 2});
    const GrCloudPlane ground{{0, 0, 1}, 1000};
    const uint32_t kind = GR_CLOUD_BOUNCE;
    const float factor = 0.2f;
    GrCloudSetPlanes(cloud, 1, &ground, &kind, &factor);
    const uint32_t emit = 1;
    GrCloudUpdate(cloud, {0, 0, 0}, 1.00005f, 1, &emit);
    uint32_t count = 0;
    const GrCloudParticle * start = GrCloudTestParticles(cloud, &count);
    std::vector<GrCloudParticle> copy(start, start + count);
    constexpr float DT = 0.0001f;
    const uint32_t none = 0;
    auto ours = [&] { GrCloudUpdate(cloud, {0, 0, 0}, DT, 1, &none); };
    // The same particles moved by their velocities and accelerations, nothing else.
    auto ref = [&] {
        for (GrCloudParticle & p : copy) {
            p.position = Vec3Add(p.position, Vec3MulScalar(p.velocity, DT));
            p.velocity = Vec3Add(p.velocity, Vec3MulScalar(p.acceleration, DT));
        }
        g_sink = copy[count / 2].position.z;
    };
    const std::vector<BenchSide> sides = BenchInterleaved({ours, ref}, 51);
    std::printf("# %u particles\n", count);
    BenchPrintSides("GrCloudUpdate10000", sides[0].best * 1e6, sides[1].best * 1e6, "us",
                    sides[1].best / sides[0].best, sides[0], sides[1]);
    HandleClose(cloud);

    // A trail of 1,000 cross-sections: a spacing of 1 ms over a duration of one second.
    HGrStreak streak = GrStreakCreate(0);
    const uint32_t trail = GrStreakSetup(streak, 0, 1, 0.001f, 1);
    float x = 0;
    auto step = [&] {
        x += 0.01f;
        GrStreakAddPoint(streak, trail, 0.001f, {x, 0, 0}, {0, 1, 0}, {x, 1, 0}, {0, 1, 0});
    };
    for (int i = 0; i < 1100; ++i)
        step();
    auto * source = static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(streak));
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    const BenchSide streakSide = BenchInterleaved({[&] {
        step();
        vertices.resize(size_t(source->VertexCount()) * 24);
        indices.resize(source->IndexCount());
        uint32_t transformed = 0;
        source->OutputVertices(source->VertexCount(), vertices.data(), source->VertexFormat(),
                               uint32_t(indices.size()), indices.data(), nullptr, nullptr, &transformed, 0);
    }}, 101)[0];
    std::printf("# %u streak points\n", source->VertexCount() / 2);
    BenchReportEnv("GrStreak1000", streakSide.best * 1e6, nullptr, "us", &streakSide);
    HandleClose(streak);
    return 0;
}
