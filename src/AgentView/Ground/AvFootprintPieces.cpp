// Cutting a footprint's quad into the pieces that each lie on one terrain triangle: the quad of
// one terrain cell is cut by that cell's diagonal alone, a larger one by every grid line and
// diagonal across its box; each polygon cut is replaced by its front part and its back part is
// appended. Heights come from the map's terrain lines.
#include "AgentView/Ground/AvFootprintPieces.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/Map.h"

#include <cmath>

namespace IAvFootprintPieces {
namespace {

// Turns one parallelogram on the map into vertices that follow the ground and a triangle list.
// AvFootprintBuildPieces puts the four corners through CBuilder::Add, which looks up each height,
// then picks the cutting planes from the corners' bounding box, runs CBuilder::Cut with one plane
// after another, and fans what is left into indices. Polygons hold only vertex numbers, so the two
// parts of a cut share the vertices made on it. The scratch lists at file scope are reused from
// build to build, so two builds must not overlap.
constexpr double DIAGONAL = 0.70710677;  // the diagonal planes' normal (-d, d, 0)
constexpr double ON_PLANE = 1e-8;
// A box wider than this many grid steps cuts the quad into more vertices than a ring holds.
constexpr double MAX_STEPS = 260.0;
constexpr uint32_t SPARE = 16;

// A vertical plane, nx * x + ny * y + d = 0; points where the sum is positive are in front. Height
// plays no part in a cut.
struct CutPlane {
    double nx, ny, d;
};

// A polygon's vertex numbers: eight inline, the rest in an overflow list.
class CPolygon {
public:
    void     Clear() { m_count = 0, m_more.clear(); }
    uint32_t Size() const { return m_count; }
    uint32_t operator[](uint32_t i) const { return i < INLINE ? m_inline[i] : m_more[i - INLINE]; }
    void     Push(uint32_t vertex) {
        if (m_count < INLINE)
            m_inline[m_count] = vertex;
        else
            m_more.push_back(vertex);
        ++m_count;
    }

private:
    static constexpr uint32_t INLINE = 8;
    uint32_t              m_inline[INLINE] = {};
    uint32_t              m_count = 0;
    std::vector<uint32_t> m_more;
};

std::vector<CutPlane>    s_planes;
std::vector<CPolygon> s_polygons;  // the first s_used are in use; the rest keep their room
size_t                s_used;
CPolygon              s_front, s_back;
std::vector<Vec3>     s_line;
std::vector<double>   s_sides;

// Takes the next slot, reusing an old polygon when there is one. Growing the list may move the
// polygons, so a reference to one must not be used after the next call.
CPolygon & NewPolygon() {
    if (s_used == s_polygons.size())
        s_polygons.emplace_back();
    CPolygon & p = s_polygons[s_used++];
    p.Clear();
    return p;
}

// The ground 1 unit below which the vertex lies (z points down); false without terrain there.
bool GroundZ(float x, float y, float * z) {
    if (!MapQueryTerrainLine({x, y}, {x, y}, &s_line) || s_line.empty() || !std::isfinite(s_line.front().z))
        return false;
    *z = s_line.front().z - 1.0f;
    return true;
}

class CBuilder {
public:
    CBuilder(uint32_t limit, std::vector<AvFootprintVertex> * vertices) : m_limit(limit), m_vertices(vertices) {}

    AvFootprintBuild status = AvFootprintBuild::BUILT;

    bool Add(float x, float y, float u, float v) {
        float z = 0.0f;
        if (!GroundZ(x, y, &z)) {
            status = AvFootprintBuild::NO_TERRAIN;
            return false;
        }
        if (m_vertices->size() >= m_limit) {
            status = AvFootprintBuild::TOO_LARGE;
            return false;
        }
        m_vertices->push_back({x, y, z, u, v});
        return true;
    }

    // Polygon `index` cut by the plane: false when building must stop.
    bool Cut(size_t index, const CutPlane & plane) {
        const CPolygon & p = s_polygons[index];
        ASSERT(p.Size() != 0);
        const uint32_t n = p.Size();
        s_sides.resize(n);
        bool front = false, back = false;
        for (uint32_t i = 0; i < n; ++i) {
            const AvFootprintVertex & v = (*m_vertices)[p[i]];
            s_sides[i] = plane.nx * double(v.x) + plane.ny * double(v.y) + plane.d;
            front |= s_sides[i] > ON_PLANE;
            back |= s_sides[i] < -ON_PLANE;
        }
        if (!front || !back)
            return true;
        s_front.Clear();
        s_back.Clear();
        for (uint32_t i = 0; i < n; ++i) {
            const double di = s_sides[i], dn = s_sides[(i + 1) % n];
            if (di > ON_PLANE) {
                s_front.Push(p[i]);
            } else if (di < -ON_PLANE) {
                s_back.Push(p[i]);
            } else {
                s_front.Push(p[i]);
                s_back.Push(p[i]);
            }
            if ((di > ON_PLANE && dn < -ON_PLANE) || (di < -ON_PLANE && dn > ON_PLANE)) {
                // Copies, not references: Add appends to the same vector and may move its storage.
                const AvFootprintVertex a = (*m_vertices)[p[i]], b = (*m_vertices)[p[(i + 1) % n]];
                // The crossing's share of the edge: sides of 24 and -72 give 24 / 96 = 0.25. The
                // two signs differ, so the divisor cannot be zero.
                const double t = di / (di - dn);
                const auto mix = [t](float from, float to) { return float(double(from) + (double(to) - from) * t); };
                // Only position and texture coordinates are interpolated; Add takes the height
                // from the terrain at the new point.
                if (!Add(mix(a.x, b.x), mix(a.y, b.y), mix(a.u, b.u), mix(a.v, b.v)))
                    return false;
                const uint32_t made = uint32_t(m_vertices->size() - 1);
                s_front.Push(made);
                s_back.Push(made);
            }
        }
        s_polygons[index] = s_front;
        NewPolygon() = s_back;
        return true;
    }

private:
    uint32_t                         m_limit;
    std::vector<AvFootprintVertex> * m_vertices;
};

CutPlane Diagonal(double offset) {
    return {-DIAGONAL, DIAGONAL, offset};
}

} // namespace
} // namespace IAvFootprintPieces

// On any result but BUILT the index list is empty, while the vertex list may hold the points added
// before the stop.
AvFootprintBuild AvFootprintBuildPieces(const AvFootprintQuad & q, uint32_t base, uint32_t limit,
                                        std::vector<AvFootprintVertex> * vertices, std::vector<uint16_t> * indices) {
    using namespace IAvFootprintPieces;
    ASSERT(vertices && indices);
    vertices->clear();
    indices->clear();
    s_used = 0;
    CBuilder build(limit, vertices);
    const Vec2 w = q.halfWidth, l = q.halfLength, f = q.foot;
    const float corners[4][4] = {
        {f.x - w.x + l.x, f.y - w.y + l.y, q.uLeft, q.vNear},
        {f.x + w.x + l.x, f.y + w.y + l.y, q.uRight, q.vNear},
        {f.x + w.x - l.x, f.y + w.y - l.y, q.uRight, q.vFar},
        {f.x - w.x - l.x, f.y - w.y - l.y, q.uLeft, q.vFar},
    };
    float xMin = corners[0][0], xMax = xMin, yMin = corners[0][1], yMax = yMin;
    CPolygon & quad = NewPolygon();
    for (const auto & c : corners) {
        if (!build.Add(c[0], c[1], c[2], c[3]))
            return build.status;
        quad.Push(uint32_t(vertices->size() - 1));
        xMin = std::fmin(xMin, c[0]), xMax = std::fmax(xMax, c[0]);
        yMin = std::fmin(yMin, c[1]), yMax = std::fmax(yMax, c[1]);
    }
    // The comparison is negated so that a NaN extent is refused too, before the conversions to
    // integers below.
    if (!(double(xMax) - xMin <= MAX_STEPS * AV_FOOTPRINT_GRID && double(yMax) - yMin <= MAX_STEPS * AV_FOOTPRINT_GRID))
        return AvFootprintBuild::TOO_LARGE;
    const double g = AV_FOOTPRINT_GRID;
    // First and last grid line around the box: x from 100 to 180 gives 1 and 2, one cell; x from
    // 100 to 200 gives 1 and 3.
    const int64_t fx0 = int64_t(std::floor(xMin / g)), fx1 = int64_t(std::ceil(xMax / g));
    const int64_t fy0 = int64_t(std::floor(yMin / g)), fy1 = int64_t(std::ceil(yMax / g));
    s_planes.clear();
    if (fx1 - fx0 < 2 && fy1 - fy0 < 2) {
        // The diagonal through the cell's low corner: fx0 = 1 and fy0 = 0 give y = x - 96, which
        // runs from (96, 0) to (192, 96).
        s_planes.push_back(Diagonal(double(fx0 - fy0) * g * DIAGONAL));
    } else {
        for (int64_t i = fx0; i <= fx1; ++i)
            s_planes.push_back({1.0, 0.0, -g * double(i)});
        for (int64_t j = fy0; j <= fy1; ++j)
            s_planes.push_back({0.0, 1.0, -g * double(j)});
        // Diagonal k meets the line y = fy0 * g at x = k * g. Three columns and two rows from the
        // origin give k from -2 to 2; the first of these only touches the corner where lines fx0
        // and fy1 meet.
        const int64_t first = fx0 - (fy1 - fy0), count = (fx1 - fx0) + (fy1 - fy0);
        for (int64_t k = first; k < first + count; ++k)
            s_planes.push_back(Diagonal(g * DIAGONAL * double(k) - g * DIAGONAL * double(fy0)));
    }
    for (const CutPlane & plane : s_planes) {
        // The count is taken before the plane's pass: back parts appended during it already lie on
        // one side and wait for the next plane.
        const size_t present = s_used;
        for (size_t i = 0; i < present; ++i) {
            if (!build.Cut(i, plane))
                return build.status;
        }
    }
    for (size_t i = 0; i < s_used; ++i) {
        const CPolygon & p = s_polygons[i];
        // Cutting a convex polygon by a line leaves convex parts, so a fan from the first vertex
        // covers each one: five vertices make three triangles.
        for (uint32_t k = 2; k < p.Size(); ++k) {
            // The cast keeps 16 bits, so base plus the vertex count must not pass 65536.
            indices->push_back(uint16_t(base + p[0]));
            indices->push_back(uint16_t(base + p[k - 1]));
            indices->push_back(uint16_t(base + p[k]));
        }
    }
    return AvFootprintBuild::BUILT;
}

void AvFootprintPiecesReserve() {
    using namespace IAvFootprintPieces;
    s_planes.reserve(s_planes.size() + SPARE);
    s_polygons.reserve(s_polygons.size() + SPARE);
}

void AvFootprintPiecesRelease() {
    using namespace IAvFootprintPieces;
    std::vector<CutPlane>().swap(s_planes);
    std::vector<CPolygon>().swap(s_polygons);
    std::vector<Vec3>().swap(s_line);
    std::vector<double>().swap(s_sides);
    s_used = 0;
}
