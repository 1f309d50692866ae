/*
 * Builds and caches the geometry that makes a model's collision data visible: convex volumes as
 * flat faces, and chains of points as upright walls or level-sided strips. ModelDebugVolumes reads
 * groups of planes and has each group clipped into a mesh, while ModelDebugWalls and
 * ModelDebugPaths share one reader, which walks the chain records and hands the segments to quad
 * lists. Results stay in the geometry's debug cache. The cache is marked as filled before the
 * stream is opened, so a failed attempt is not repeated at the next request.
 */
#include "Engine/Model/MdlDebugCollision.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/MdlCollision.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>

namespace IMdlDebugCollision {

constexpr float     FACE_HALF = 100000.0f;  // the start square of every face
constexpr float     ON_PLANE = 1e-8f;
constexpr float     UNIT_TOLERANCE = 0.01f;
constexpr float     STEEP = 0.95f;  // a normal this close to the z axis takes x as its helper
// Counts vertices, not the highest index: 65536 vertices use the indices 0 to 65535, which just
// fit in uint16_t.
constexpr size_t    VERTEX_LIMIT = 0x10000;
constexpr GrFvfCode VOLUME_FORMAT = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEX0;
constexpr uint8_t   LONE_POINT = 0x1;
constexpr uint8_t   CHAIN_END = 0x2;
constexpr float     WALL_BELOW[2] = {100, 25}, WALL_ABOVE[2] = {100, 0};  // kind 0, other kinds
constexpr float     PATH_HALF_WIDTH[2] = {10, 5};
constexpr float     PATH_POINT_HALF = 20;

struct VolumeVertex {
    Vec3  position;
    Vec3  normal;
    float uv[2];
};
static_assert(sizeof(VolumeVertex) == 32);

struct VolumePlane {
    Vec3  n;
    float d;
};
// One record type carries both planes and chain points; the equal size lets ModelBuildConvexVolume
// copy a record straight over a VolumePlane.
static_assert(sizeof(VolumePlane) == sizeof(MdlCollisionRecord));

struct Point {
    uint8_t flags;
    uint8_t kind;
    Vec3    at;
};

// Flags sit in byte 1, the kind in byte 2 and the position in bytes 4 to 15. The position is
// copied out, so the record needs no float alignment.
Point ReadPoint(const MdlCollisionRecord & record) {
    Point p{record.data[1], record.data[2], {}};
    std::memcpy(&p.at, record.data + 4, sizeof(p.at));
    return p;
}

bool Finite(const Vec3 & v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Finite, of unit length, and through its own point -d n.
bool Usable(const VolumePlane & p) {
    if (!Finite(p.n) || !std::isfinite(p.d))
        return false;
    const float squared = Vec3Dot(p.n, p.n);
    // The second test amounts to |d (1 - n.n)|, so the normal must be more exact the farther the
    // plane lies from the origin. With n.n = 1.005 the first test passes, but d = 10 gives -10.05
    // + 10 = -0.05 and the plane is refused.
    return std::fabs(squared - 1) < UNIT_TOLERANCE &&
           std::fabs(Vec3Dot(Vec3MulScalar(p.n, -p.d), p.n) + p.d) < UNIT_TOLERANCE;
}

// Faces are clipped from a 200,000-unit square: in single precision their corners would come out
// a tenth of a unit off where planes meet at shallow angles.
struct Corner {
    double x, y, z;
};

Corner operator+(const Corner & a, const Corner & b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Corner operator-(const Corner & a, const Corner & b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Corner operator*(const Corner & a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
Corner ToCorner(const Vec3 & v) {
    return {v.x, v.y, v.z};
}

// Keeps the part of the polygon where n.p + d >= 0; vertices on the plane stay.
void ClipPolygon(std::vector<Corner> * polygon, const Vec3 & n, float d) {
    // Works on signed distances: a polygon with nothing behind the plane is left as it is, also
    // when it is empty or lies in the plane, and one with nothing in front is emptied even if an
    // edge touches the plane.
    std::vector<Corner> & p = *polygon;
    const size_t m = p.size();
    std::vector<double> s(m);
    std::vector<int> side(m);  // 1 in front, 0 on the plane, -1 behind
    bool front = false, behind = false;
    for (size_t k = 0; k < m; ++k) {
        s[k] = n.x * p[k].x + n.y * p[k].y + n.z * p[k].z + d;
        side[k] = s[k] > ON_PLANE ? 1 : s[k] >= -ON_PLANE ? 0 : -1;
        front |= side[k] > 0;
        behind |= side[k] < 0;
    }
    if (!behind)
        return;
    if (!front) {
        p.clear();
        return;
    }
    std::vector<Corner> out;
    for (size_t k = 0; k < m; ++k) {
        const size_t next = (k + 1) % m;
        if (side[k] >= 0)
            out.push_back(p[k]);
        // A new corner is made only where an edge runs from one side to the other. An end on the
        // plane is kept as a corner itself, so cutting there would double it. Distances of 3 and
        // -1 put the cut at 3 / (3 + 1), three quarters along the edge. The signs differ, so the
        // divisor is never 0.
        if (side[k] != 0 && side[next] != 0 && side[next] != side[k])
            out.push_back(p[k] + (p[next] - p[k]) * (s[k] / (s[k] - s[next])));
    }
    p = std::move(out);
}

// Quads of positions in 16-bit indices; a quad that would outgrow them, or with a corner that is
// no finite number (bounds of such geometry mean nothing), is dropped.
class CQuads {
public:
    // `triangles` counts from the quad's own first corner; the base added here turns it into
    // indices of the whole list.
    void Add(std::initializer_list<Vec3> corners, std::initializer_list<uint16_t> triangles) {
        // Tested before anything is appended, so a quad goes in whole or not at all and the
        // narrowing of base + i below cannot wrap. Later quads are still tried after a drop, but
        // the flag stays set.
        if (m_positions.size() + corners.size() > VERTEX_LIMIT ||
            !std::all_of(corners.begin(), corners.end(), Finite)) {
            m_dropped = true;
            return;
        }
        const size_t base = m_positions.size();
        m_positions.insert(m_positions.end(), corners);
        for (uint16_t i : triangles)
            m_indices.push_back(uint16_t(base + i));
    }
    bool Dropped() const { return m_dropped; }
    HGrGeoset Create() const {
        if (m_positions.empty())
            return nullptr;
        return GrGeosetCreate(uint32_t(m_positions.size()), GR_FVF_POSITION, m_positions.data(),
                              uint32_t(m_indices.size()), m_indices.data(), 0);
    }

private:
    std::vector<Vec3>     m_positions;
    std::vector<uint16_t> m_indices;
    bool                  m_dropped = false;
};

// Lone points and the segments of the chains in order; false when a record that starts a
// segment is the last one or ends a chain itself: the walk stops there.
bool Walk(const MdlCollisionRecord * records, size_t count, const std::function<void(const Point &)> & point,
          const std::function<void(const Point &, const Point &)> & segment) {
    size_t i = 0;
    while (i < count) {
        const Point p = ReadPoint(records[i]);
        if (p.flags & LONE_POINT) {
            point(p);
            ++i;
            continue;
        }
        // Also guards the read of records[i + 1] below, since a segment needs a second record.
        // Segments already handed out stay with the caller.
        if (i + 1 == count || (p.flags & CHAIN_END))
            return false;
        const Point q = ReadPoint(records[i + 1]);
        segment(p, q);
        // The end of a segment starts the next one unless it closes the chain. For A, B, C (chain
        // end), D (lone point) the walk gives A-B, steps by 1, gives B-C, steps by 2 and reports D
        // as a point.
        i += (q.flags & CHAIN_END) ? 2 : 1;
    }
    return true;
}

// Reads the collision stream once into the cache of `count` geosets made by `build`.
const std::vector<HandleRec *> & Chains(const ModelGeometry * g, std::vector<HandleRec *> * cache, size_t count,
                                        const wchar_t * fileName,
                                        bool (*build)(const MdlCollisionRecord *, size_t, HGrGeoset *)) {
    // A list that is not empty means the stream was already tried, even when its entries are all
    // null, so users of the list must expect null geosets.
    if (!cache->empty())
        return *cache;
    cache->assign(count, nullptr);  // made first: a failure is not retried
    HFile file = ModelOpenCollision(fileName, nullptr);
    if (!file)
        return *cache;
    std::vector<MdlCollisionRecord> records;
    ModelParseFile(file, nullptr, nullptr, &records, nullptr);
    HandleClose(file);
    // `build` writes through the cache's own storage, so `count` must equal the number of geosets
    // it fills: 2 for walls, 3 for paths.
    if (!build(records.data(), records.size(), cache->data()))
        LogErrorOnceW(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"Model '%ls': collision record chains drawn in part",
                      MdlShowName(g->name.c_str()).c_str());
    return *cache;
}

// The colour of a volume group of the mapped kind (12, 13, 14, 4 or 8).
uint32_t VolumeColour(uint32_t kind) {
    // The order of the tests decides: 13 and 14 also contain bits 4 and 8 but take green and blue
    // from their low bits, and 12 must be caught before the test of bit 4 would make it yellow.
    // Kind 0 comes out opaque black, the others translucent.
    uint32_t rgb = 0;
    if (kind & 0x1)
        rgb = 0x00FF00;
    else if (kind & 0x2)
        rgb = 0x0000FF;
    else if (kind == 12)
        rgb = 0xCF6060;
    else if (kind & 0x4)
        rgb = 0xFFFF00;
    else if (kind & 0x8)
        rgb = 0x00FFFF;
    return (kind ? 0x60000000u : 0xFF000000u) | rgb;
}

}  // namespace IMdlDebugCollision

HGrGeoset ModelBuildConvexVolume(const MdlCollisionRecord * records, uint32_t count, bool * refused) {
    using namespace IMdlDebugCollision;
    *refused = count > MDL_VOLUME_PLANE_LIMIT;
    if (*refused)
        return nullptr;
    std::vector<VolumePlane> planes(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(&planes[i], &records[i], sizeof(VolumePlane));
        // One unusable plane refuses the whole volume, because without it the other faces would be
        // clipped too little and show a shape that is not there.
        if (!Usable(planes[i])) {
            *refused = true;
            return nullptr;
        }
    }
    std::vector<VolumeVertex> vertices;
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3 n = planes[i].n;
        // The helper must not be nearly parallel to the normal, or the cross product would shrink
        // towards zero and leave no direction to normalize.
        const Vec3 helper = std::fabs(n.z) > STEEP ? Vec3{1, 0, 0} : Vec3{0, 0, -1};
        Vec3 u, v;
        Vec3Cross(&u, helper, n);
        MathVec3Normalize(&u, u);
        Vec3Cross(&v, n, u);
        MathVec3Normalize(&v, v);
        // The point of the plane nearest the origin: for n = (0, 0, 1) and d = -50 it is (0, 0,
        // 50). The start square lies around it, and the other planes, negated, then cut away what
        // is outside them. Where planes do not close the volume, the face runs on to the square's
        // border.
        const Corner origin = ToCorner(n) * -double(planes[i].d);
        const Corner U = ToCorner(u) * FACE_HALF, V = ToCorner(v) * FACE_HALF;
        std::vector<Corner> polygon = {origin + U - V, origin + U + V, origin - U + V, origin - U - V};
        for (uint32_t j = 0; j < count && !polygon.empty(); ++j)
            if (j != i)
                ClipPolygon(&polygon, Vec3MulScalar(planes[j].n, -1), -planes[j].d);
        // Rounding can make a face no longer convex; past the index range it is not drawn, nor
        // where planes far out leave corners that are no finite numbers.
        if (vertices.size() + polygon.size() > VERTEX_LIMIT) {
            *refused = true;
            return nullptr;
        }
        const size_t base = vertices.size();
        for (const Corner & corner : polygon) {
            const Vec3 at{float(corner.x), float(corner.y), float(corner.z)};
            // Tested after the narrowing to float, since a finite double can still be too large
            // for a float.
            if (!Finite(at)) {
                *refused = true;
                return nullptr;
            }
            vertices.push_back({at, n, {0, 0}});
        }
        // A fan around the face's first corner: five corners from base 8 give (8, 9, 10), (8, 10,
        // 11) and (8, 11, 12). A face clipped away completely adds nothing. Faces share no
        // vertices, so each keeps its own normal.
        for (size_t k = 2; k < polygon.size(); ++k)
            indices.insert(indices.end(), {uint16_t(base), uint16_t(base + k - 1), uint16_t(base + k)});
    }
    // No planes, or planes with no common space, end here with *refused still false, which the
    // caller takes as nothing to draw rather than an error.
    if (vertices.empty())
        return nullptr;
    return GrGeosetCreate(uint32_t(vertices.size()), VOLUME_FORMAT, vertices.data(), uint32_t(indices.size()),
                          indices.data(), 0);
}

bool ModelBuildWalls(const MdlCollisionRecord * records, size_t count, HGrGeoset walls[2]) {
    using namespace IMdlDebugCollision;
    CQuads quads[2];
    const bool whole = Walk(
        records, count, [](const Point &) {},
        [&](const Point & p, const Point & q) {
            // The segment's first record alone picks the list and the heights. At z = 30 a wall of
            // kind 0 spans -70 to 130, one of another kind 5 to 30.
            const int k = p.kind ? 1 : 0;
            const float below = WALL_BELOW[k], above = WALL_ABOVE[k];
            quads[k].Add({{p.at.x, p.at.y, p.at.z - below}, {p.at.x, p.at.y, p.at.z + above},
                          {q.at.x, q.at.y, q.at.z + above}, {q.at.x, q.at.y, q.at.z - below}},
                         {0, 1, 2, 0, 2, 3});
        });
    for (int k = 0; k < 2; ++k)
        walls[k] = quads[k].Create();
    return whole && !quads[0].Dropped() && !quads[1].Dropped();
}

bool ModelBuildPaths(const MdlCollisionRecord * records, size_t count, HGrGeoset paths[3]) {
    using namespace IMdlDebugCollision;
    CQuads quads[3];
    const bool whole = Walk(
        records, count,
        [&](const Point & p) {
            const float h = PATH_POINT_HALF, x = p.at.x, y = p.at.y, z = p.at.z;
            quads[2].Add({{x - h, y - h, z}, {x + h, y - h, z}, {x + h, y + h, z}, {x - h, y + h, z}},
                         {0, 1, 2, 0, 2, 3});
        },
        [&](const Point & p, const Point & q) {
            const int k = p.kind ? 1 : 0;
            Vec3 e = Vec3Sub(q.at, p.at);
            // Only the direction is flattened, so the strip stays level across its width while its
            // ends keep their own heights. From (0, 0, 0) to (100, 0, 50) with kind 0, w is about
            // (0, 10, 0) and the strip is 20 wide.
            e.z = 0;
            float scale = Vec3Dot(e, e);
            e = Vec3MulScalar(e, MathFastInvSqrt(scale));
            const Vec3 w = Vec3MulScalar({-e.y, e.x, 0}, PATH_HALF_WIDTH[k]);
            // The corners go left and right at p, then left and right at q, so the two triangles
            // share the diagonal 1-2, unlike the corner order of the walls.
            quads[k].Add({Vec3Sub(p.at, w), Vec3Add(p.at, w), Vec3Sub(q.at, w), Vec3Add(q.at, w)},
                         {0, 1, 2, 1, 2, 3});
        });
    bool dropped = false;
    for (int k = 0; k < 3; ++k) {
        paths[k] = quads[k].Create();
        dropped |= quads[k].Dropped();
    }
    return whole && !dropped;
}

void ModelDebugVolumes(ModelGeometry * g, const wchar_t * fileName) {
    ModelDebugCache & cache = g->debug;
    if (cache.volumeCount != 0)
        return;
    // 0 means not tried yet, -1 tried without a result, and a positive value is the number of
    // geosets.
    cache.volumeCount = -1;
    HFile file = ModelOpenCollision(fileName, nullptr);
    if (!file)
        return;
    std::vector<uint32_t> kinds, counts;
    std::vector<MdlCollisionRecord> planes;
    ModelReadExtraChunk(file, &kinds, &counts, &planes);
    HandleClose(file);
    size_t at = 0;
    for (size_t group = 0; group < kinds.size() && group < counts.size(); ++group) {
        // `at` never passes planes.size(), so the subtraction cannot wrap. A group asking for more
        // planes than are left ends the loop, as the start of the groups behind it is then
        // unknown.
        if (counts[group] > planes.size() - at)
            break;
        bool refused = false;
        HGrGeoset geoset = ModelBuildConvexVolume(planes.data() + at, counts[group], &refused);
        // Advanced before the result is looked at, so a refused or empty group does not shift the
        // planes of the next one: counts of 6 and 4 always read planes 0-5 and 6-9.
        at += counts[group];
        if (refused)
            LogErrorOnceW(LOG_LEVEL_ERROR, __FILE__, __LINE__,
                          L"Model '%ls': a collision volume of unusable planes is left out",
                          MdlShowName(g->name.c_str()).c_str());
        if (!geoset)
            continue;
        // Geosets and colours are added in pairs and share an index, which after a skipped group
        // is no longer the group's number in the file.
        cache.volumeGeosets.push_back(geoset);
        cache.volumeColours.push_back(IMdlDebugCollision::VolumeColour(kinds[group]));
    }
    if (!cache.volumeGeosets.empty())
        cache.volumeCount = int32_t(cache.volumeGeosets.size());
}

const std::vector<HandleRec *> & ModelDebugWalls(ModelGeometry * g, const wchar_t * fileName) {
    return IMdlDebugCollision::Chains(g, &g->debug.wallGeosets, 2, fileName, ModelBuildWalls);
}

const std::vector<HandleRec *> & ModelDebugPaths(ModelGeometry * g, const wchar_t * fileName) {
    return IMdlDebugCollision::Chains(g, &g->debug.pathGeosets, 3, fileName, ModelBuildPaths);
}
