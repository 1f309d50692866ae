// The bench ground of the path benchmarks (tools/content/pathmaps.py --bench): its file, its
// free space triangulated and built into the navigation-mesh library's mesh, which sees the map's
// (x, y) as its (x, z) with height 0 (agent radius 0); and what the path walks ask of the map and
// the event loop, which a host program has not: the ground's room is the map.
#pragma once
#include "Engine/Map/Map.h"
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

constexpr float CELL = 0.5f;  // the reference's vertex grid; the map's corners are whole units

inline std::string ReadAll(const std::string & path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct Mesh {
    std::vector<float>    xy;
    std::vector<uint32_t> triangles;  // three corners, three neighbours each
};

inline bool ReadMesh(const std::string & bytes, Mesh * mesh) {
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
inline dtNavMesh * BuildReference(const Mesh & mesh) {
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

// The ground of OV_BENCH_PATH's folder, ours and the reference's with its query.
struct BenchGround {
    IPath::PathObject * object = nullptr;
    Mesh                mesh;
    dtNavMesh *         navMesh = nullptr;
    dtNavMeshQuery *    query = nullptr;

    // False, said on stderr, when the folder is not named or its ground does not load.
    bool Open() {
        const char * folder = std::getenv("OV_BENCH_PATH");
        if (!folder) {
            std::fprintf(stderr, "OV_BENCH_PATH names the folder of bench.path and bench.mesh\n");
            return false;
        }
        const std::string body = ReadAll(std::string(folder) + "/bench.path");
        const uint32_t guid[4] = {};
        object = PathImport(guid, body.size(), reinterpret_cast<const uint8_t *>(body.data()), nullptr);
        if (!object || !ReadMesh(ReadAll(std::string(folder) + "/bench.mesh"), &mesh) ||
            !(navMesh = BuildReference(mesh))) {
            std::fprintf(stderr, "the bench map does not load\n");
            return false;
        }
        query = dtAllocNavMeshQuery();
        if (!query || dtStatusFailed(query->init(navMesh, 4096))) {
            std::fprintf(stderr, "the reference's query does not start\n");
            return false;
        }
        return true;
    }

    ~BenchGround() {
        if (query)
            dtFreeNavMeshQuery(query);
        if (navMesh)
            dtFreeNavMesh(navMesh);
        if (object)
            PathDestroy(object);
    }
};

// Seeded points of the ground's free space, each found by exact location.
inline std::vector<PathPoint> BenchFreePoints(IPath::PathObject * object, uint32_t seed, size_t count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(0.0f, 20000.0f);
    std::vector<PathPoint> found;
    while (found.size() < count) {
        const PathPoint p = {coordinate(random), coordinate(random), 0, 0};
        PathPoint located;
        if (PathLocate(object, p, &located) && located.x == p.x && located.y == p.y)
            found.push_back(p);
    }
    return found;
}

uint32_t MapGetId() { return 0; }
MapRect MapGetRect() { return {0, 0, 20000, 20000}; }
bool PathLogAllowed() { return true; }
