// Moves over the path maps that slide along walls against the navigation-mesh library's
// moveAlongSurface on the same free space: moves per second. The map is the generator's bench
// ground (a room with 400 pillars); the moves start at seeded points of the free space in seeded
// directions, 200 to 3,000 units long, mostly meeting a pillar on the way.
#include "../BenchUtil.h"
#include "PathBenchGround.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int      MOVES = 5000;
constexpr uint32_t MAX_POINTS = 64;
constexpr int      MAX_VISITED = 256;

struct Move {
    PathPoint start;
    Vec2      direction;
    float     distance;
};

} // namespace

int main() {
    BenchGround ground;
    if (!ground.Open())
        return 1;
    IPath::PathObject * object = ground.object;
    dtNavMeshQuery * query = ground.query;

    std::mt19937 random(17320);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), length(200, 3000);
    std::vector<Move> moves;
    for (const PathPoint & p : BenchFreePoints(object, 17320, MOVES)) {
        const float a = angle(random);
        moves.push_back({p, {std::cos(a), std::sin(a)}, length(random)});
    }

    std::vector<PathPoint> points(MAX_POINTS);
    double oursLength = 0;
    const auto ours = [&] {
        oursLength = 0;
        for (const Move & m : moves) {
            uint32_t count = 0;
            PathTraceMove(object, m.start, m.direction, m.distance, false, MAX_POINTS, &count, points.data());
            if (count > 0)
                oursLength += std::hypot(points[count - 1].x - m.start.x, points[count - 1].y - m.start.y);
        }
    };

    dtQueryFilter filter;
    const float extents[3] = {1, 1, 1};
    std::vector<dtPolyRef> visited(MAX_VISITED);
    double refLength = 0;
    const auto ref = [&] {
        refLength = 0;
        for (const Move & m : moves) {
            const float a[3] = {m.start.x, 0, m.start.y};
            const float b[3] = {m.start.x + m.direction.x * m.distance, 0, m.start.y + m.direction.y * m.distance};
            dtPolyRef startRef = 0;
            float onStart[3], reached[3];
            query->findNearestPoly(a, extents, &filter, &startRef, onStart);
            int count = 0;
            if (startRef && dtStatusSucceed(query->moveAlongSurface(startRef, a, b, &filter, reached, visited.data(),
                                                                     &count, MAX_VISITED)))
                refLength += std::hypot(reached[0] - a[0], reached[2] - a[2]);
        }
    };
    std::printf("# PathTraceMove: %zu trapezoids, %zu triangles, %d moves\n",
                object->set.pathMaps[0].trapezoids.size(), ground.mesh.triangles.size() / 6, MOVES);
    BenchCompareRate("path_trace_move", MOVES, "moves/s", ours, ref);
    std::printf("# PathTraceMove: mean reach from the start %.1f (ours), %.1f (reference)\n", oursLength / MOVES,
                refLength / MOVES);
    return 0;
}
