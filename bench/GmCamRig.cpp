// The camera rig's solve step over the generated terrain against the map's terrain line query of
// the same eye lines (the clearance's two per solve), in the same run.
#include "BenchUtil.h"
#include "MapBench.h"
#include "Ui/Game/Camera/GmCamRig.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int SOLVES = 1000;
constexpr float DT = 0.016f;
constexpr float FOV = 1.3089969f;

struct Line {
    Vec2 from, behind, ahead;
};

float g_sink;

} // namespace

int main() {
    // The map's terrain alone: the rig asks the map for nothing else.
    RectF rect;
    if (!MapBenchTerrainMap(&rect)) {
        std::printf("BENCH gm_cam_rig_solve ours=- ref=- unit=solves/s ratio=- (no terrain in OV_BENCH_TERRAIN)\n");
        return 1;
    }

    // A walk over the map, turning as it goes, with the look-at point above the ground.
    std::mt19937 random(262);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Vec3> lookAts;
    std::vector<float> turns;
    Vec2 p = {rect.maxX / 2, rect.maxY / 2};
    for (int i = 0; i < SOLVES; ++i) {
        p.x = std::fmod(p.x + 40.0f * (unit(random) - 0.3f) + rect.maxX, rect.maxX);
        p.y = std::fmod(p.y + 40.0f * (unit(random) - 0.3f) + rect.maxY, rect.maxY);
        lookAts.push_back({p.x, p.y, MapGetTerrainAltitude(p) - 80.0f});
        turns.push_back(0.2f * (unit(random) - 0.5f));
    }
    GmCamRig start;
    GmCamRigReset(&start, FOV);
    // The eye lines the solves query, for the reference.
    std::vector<Line> lines;
    {
        GmCamRig rig = start;
        for (int i = 0; i < SOLVES; ++i) {
            GmCamRigAddYaw(&rig, turns[size_t(i)], false);
            GmCamRigSolve(&rig, DT, 6.0f, lookAts[size_t(i)], {1.0f, 0.0f}, FOV);
            const Vec3 t = rig.lookAt.target;
            const float d = rig.distance, cy = std::cos(rig.yaw), sy = std::sin(rig.yaw);
            lines.push_back({{t.x, t.y}, {t.x - d * cy, t.y - d * sy}, {t.x + d * cy, t.y + d * sy}});
        }
    }
    std::vector<Vec3> profile;
    profile.reserve(64);
    BenchCompareRate("gm_cam_rig_solve", SOLVES, "solves/s",
                     [&] {
                         GmCamRig rig = start;
                         for (int i = 0; i < SOLVES; ++i) {
                             GmCamRigAddYaw(&rig, turns[size_t(i)], false);
                             GmCamRigSolve(&rig, DT, 6.0f, lookAts[size_t(i)], {1.0f, 0.0f}, FOV);
                         }
                         g_sink = rig.eye.current.z;
                     },
                     [&] {
                         for (const Line & line : lines) {
                             MapQueryTerrainLine(line.from, line.behind, &profile);
                             MapQueryTerrainLine(line.from, line.ahead, &profile);
                         }
                         g_sink = profile.empty() ? 0.0f : profile.back().z;
                     });
    // The map holds the terrain alone, which its destruction does not expect: the run ends here.
    std::fflush(stdout);
    std::_Exit(0);
}
