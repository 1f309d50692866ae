// Routes with way points over the path maps against the navigation-mesh library's path search and
// straight path (findPath + findStraightPath) on the same free space: routes per second. The map
// is the generator's bench ground (tools/content/pathmaps.py --bench): a room with 400 pillars; its
// free space triangulated for the reference, which sees the map's (x, y) as its (x, z) with
// height 0 (agent radius 0). The pairs are seeded points of the free space.
#include "../BenchUtil.h"
#include "Engine/Map/PathData.h"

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
constexpr float    CELL = 0.5f;  // the reference's vertex grid; the map's corners are whole units

std::string ReadAll(const std::string & path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct Mesh {
    std::vector<float>    xy;
    std::vector<uint32_t> triangles;  // three corners, three neighbours each
};

bool ReadMesh(const std::string & bytes, Mesh * mesh) {
    uint32_t n = 0, t = 0;
    if (bytes.size() < 4)
        return false;
    std::memcpy(&n, bytes.data(), 4);
    if (bytes.size() < 8 + size_t(n) * 8)
        return false;
    mesh->xy.resize(size_t(n) * 2);
    std::memcpy(mesh->xy.data(), bytes.data() + 4, mesh->xy.size() * 4);
    std::memcpy(&t, bytes.data() + 4 + size_t(n) * 8, 4);
    if (bytes.size() < 8 + size_t(n) * 8 + size_t(t) * 24)
        return false;
    mesh->triangles.resize(size_t(t) * 6);
    std::memcpy(mesh->triangles.data(), bytes.data() + 8 + size_t(n) * 8, mesh->triangles.size() * 4);
    return true;
}

// One tile of triangles; the reference winds its polygons clockwise seen from above (its y up),
// that is the map's counter-clockwise triangles with x kept and y as its z.
dtNavMesh * BuildReference(const Mesh & mesh) {
    const size_t vertices = mesh.xy.size() / 2, polys = mesh.triangles.size() / 6;
    std::vector<unsigned short> verts(vertices * 3), polyData(polys * 6), flags(polys, 1);
    std::vector<unsigned char> areas(polys, 0);
    for (size_t i = 0; i < vertices; ++i) {
        verts[3 * i] = static_cast<unsigned short>(std::lround(mesh.xy[2 * i] / CELL));
        verts[3 * i + 1] = 0;
        verts[3 * i + 2] = static_cast<unsigned short>(std::lround(mesh.xy[2 * i + 1] / CELL));
    }
    for (size_t p = 0; p < polys; ++p) {
        const uint32_t * t = &mesh.triangles[6 * p];
        // Corners a, c, b; the edge from each corner to the next has the neighbour across it.
        const uint32_t corners[3] = {t[0], t[2], t[1]}, across[3] = {t[5], t[4], t[3]};
        for (int i = 0; i < 3; ++i) {
            polyData[6 * p + i] = static_cast<unsigned short>(corners[i]);
            polyData[6 * p + 3 + i] = across[i] == PATH_NONE ? 0xFFFF : static_cast<unsigned short>(across[i]);
        }
    }
    dtNavMeshCreateParams params{};
    params.verts = verts.data();
    params.vertCount = int(vertices);
    params.polys = polyData.data();
    params.polyFlags = flags.data();
    params.polyAreas = areas.data();
    params.polyCount = int(polys);
    params.nvp = 3;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.0f;
    params.walkableClimb = 1.0f;
    params.bmin[0] = 0, params.bmin[1] = -1, params.bmin[2] = 0;
    params.bmax[0] = 20000, params.bmax[1] = 1, params.bmax[2] = 20000;
    params.cs = CELL;
    params.ch = 1.0f;
    params.buildBvTree = true;
    unsigned char * data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return nullptr;
    dtNavMesh * navMesh = dtAllocNavMesh();
    if (!navMesh || dtStatusFailed(navMesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFreeNavMesh(navMesh);
        return nullptr;
    }
    return navMesh;
}

double Length(const PathPoint & from, const PathPoint * points, uint32_t count) {
    double length = 0, x = from.x, y = from.y;
    for (uint32_t i = 0; i < count; ++i) {
        length += std::hypot(points[i].x - x, points[i].y - y);
        x = points[i].x, y = points[i].y;
    }
    return length;
}

} // namespace

// The way-point walk's log lines name the current map and keep quiet during a playback: a host
// program has neither map nor event loop.
uint32_t MapGetId() { return 0; }
bool PathLogAllowed() { return true; }

int main() {
    const char * folder = std::getenv("OV_BENCH_PATH");
    if (!folder) {
        std::fprintf(stderr, "OV_BENCH_PATH names the folder of bench.path and bench.mesh\n");
        return 1;
    }
    const std::string body = ReadAll(std::string(folder) + "/bench.path");
    const uint32_t guid[4] = {};
    IPath::PathObject * object = PathImport(guid, body.size(), reinterpret_cast<const uint8_t *>(body.data()), nullptr);
    Mesh mesh;
    dtNavMesh * navMesh = nullptr;
    if (!object || !ReadMesh(ReadAll(std::string(folder) + "/bench.mesh"), &mesh) || !(navMesh = BuildReference(mesh))) {
        std::fprintf(stderr, "the bench map does not load\n");
        return 1;
    }
    dtNavMeshQuery * query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(navMesh, 4096))) {
        std::fprintf(stderr, "the reference's query does not start\n");
        return 1;
    }

    std::mt19937 random(14142);
    std::uniform_real_distribution<float> coordinate(0.0f, 20000.0f);
    std::vector<PathPoint> ends;
    while (ends.size() < 2 * PAIRS) {
        const PathPoint p = {coordinate(random), coordinate(random), 0, 0};
        PathPoint located;
        if (PathLocate(object, p, &located) && located.x == p.x && located.y == p.y)
            ends.push_back(p);
    }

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
    const IPath::PathMap & ground = object->set.pathMaps[0];
    std::printf("# PathRoute: %zu trapezoids, %zu triangles, %d pairs\n", ground.trapezoids.size(),
                mesh.triangles.size() / 6, PAIRS);
    BenchCompareRate("path_route", PAIRS, "routes/s", ours, ref);
    std::printf("# PathRoute: routes %zu (ours), %zu (reference); mean length %.1f (ours), %.1f (reference)\n",
                oursRoutes, refRoutes, oursLength / PAIRS, refLength / PAIRS);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(navMesh);
    PathDestroy(object);
    return 0;
}
