// Routes with way points over the path maps against the navigation-mesh library's path search and
// straight path (findPath + findStraightPath) on the same free space: routes per second. The map
// is the generator's bench ground (tools/content/pathmaps.py --bench): a room with 400 pillars; its
// free space triangulated for the reference, which sees the map's (x, y) as its (x, z) with
// height 0 (agent radius 0). The pairs are seeded points of the free space.
#include "../BenchUtil.h"
#include "PathBenchGround.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int      PAIRS = 2000;
constexpr uint32_t MAX_POINTS = 256;
constexpr float    COST_LIMIT = 1.0e6f;

double Length(const PathPoint & from, const PathPoint * points, uint32_t count) {
    double length = 0, x = from.x, y = from.y;
    for (uint32_t i = 0; i < count; ++i) {
        length += std::hypot(points[i].x - x, points[i].y - y);
        x = points[i].x, y = points[i].y;
    }
    return length;
}

} // namespace

int main() {
    BenchGround ground;
    if (!ground.Open())
        return 1;
    IPath::PathObject * object = ground.object;
    dtNavMeshQuery * query = ground.query;

    const std::vector<PathPoint> ends = BenchFreePoints(object, 14142, 2 * PAIRS);

    std::vector<PathPoint> points(MAX_POINTS);
    double oursLength = 0;
    size_t oursRoutes = 0;
    const auto ours = [&] {
        oursLength = 0, oursRoutes = 0;
        for (int i = 0; i < PAIRS; ++i) {
            uint32_t count = 0;
            PathFindRoute(object, ends[2 * i], ends[2 * i + 1], COST_LIMIT, MAX_POINTS, &count, points.data());
            oursRoutes += count > 0;
            oursLength += Length(ends[2 * i], points.data(), count);
        }
    };

    dtQueryFilter filter;
    const float extents[3] = {1, 1, 1};
    std::vector<dtPolyRef> corridor(4096), straightRefs(MAX_POINTS);
    std::vector<float> straight(MAX_POINTS * 3);
    std::vector<unsigned char> straightFlags(MAX_POINTS);
    double refLength = 0;
    size_t refRoutes = 0;
    const auto ref = [&] {
        refLength = 0, refRoutes = 0;
        for (int i = 0; i < PAIRS; ++i) {
            const float a[3] = {ends[2 * i].x, 0, ends[2 * i].y}, b[3] = {ends[2 * i + 1].x, 0, ends[2 * i + 1].y};
            dtPolyRef startRef = 0, goalRef = 0;
            float onStart[3], onGoal[3];
            query->findNearestPoly(a, extents, &filter, &startRef, onStart);
            query->findNearestPoly(b, extents, &filter, &goalRef, onGoal);
            int polys = 0, count = 0;
            query->findPath(startRef, goalRef, a, b, &filter, corridor.data(), &polys, int(corridor.size()));
            if (polys == 0)
                continue;
            query->findStraightPath(a, b, corridor.data(), polys, straight.data(), straightFlags.data(),
                                    straightRefs.data(), &count, int(MAX_POINTS));
            refRoutes += count > 0;
            double x = a[0], y = a[2];
            for (int k = 0; k < count; ++k) {
                refLength += std::hypot(straight[3 * k] - x, straight[3 * k + 2] - y);
                x = straight[3 * k], y = straight[3 * k + 2];
            }
        }
    };
    std::printf("# PathRoute: %zu trapezoids, %zu triangles, %d pairs\n", object->set.pathMaps[0].trapezoids.size(),
                ground.mesh.triangles.size() / 6, PAIRS);
    BenchCompareRate("path_route", PAIRS, "routes/s", ours, ref);
    std::printf("# PathRoute: routes %zu (ours), %zu (reference); mean length %.1f (ours), %.1f (reference)\n",
                oursRoutes, refRoutes, oursLength / PAIRS, refLength / PAIRS);
    return 0;
}
