// Footprints over a scripted terrain with a recording device: the edge cases of spacing, cutting,
// cell eviction, mirrored columns, ground types and the trail grid; the cutting's properties over
// seeded footprints; the ring keeping the newest footprints in order; both drawing paths; a long
// random run of bad and edge footsteps. The cells are read as the back end reads them.
#include "AgentView/Av.h"
#include "AgentView/Ground/AvFootprint.h"
#include "AgentView/Ground/AvFootprintPieces.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/MdlTestDevice.h"

#include "AgentView/AvTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// Lays footprints through the public calls and then reads the resulting vertices and indices back
// out of the dynamic geometry of each ground cell. A cell spans 3072 units, that is 32 by 32
// terrain squares of 96, each split by a diagonal, and footprints are cut so that no triangle
// crosses a grid line or a diagonal. Start has to run before anything is laid, since it makes the
// device whose capability bits choose the lit or the plain path; the test of the cutting alone
// calls the piece builder directly and needs no device.
constexpr float    NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float    GRID = 96.0f, CELL = 3072.0f;
// The second bit alone separates the two paths here: AvFootprintDevLit is expected to be true with
// CAPS_LIT and false with CAPS_PLAIN.
constexpr uint32_t CAPS_LIT = 0x8000 | 0x800000, CAPS_PLAIN = 0x8000;

float Hills(float x, float y) {
    return -80.0f * std::sin(x / 410.0f) * std::cos(y / 370.0f) - 25.0f * std::sin((x + 2.0f * y) / 130.0f);
}

// Hills, with a hole where the terrain gives no height.
float HillsWithHole(float x, float y) {
    // The hole lies wholly inside cell 1, which spans x from 3072 to 6144, so cell 0 is untouched
    // by it.
    return x > 5000.0f && x < 5200.0f ? NAN_F : Hills(x, y);
}

// A copy of one cell's geometry, flattened to floats so that both vertex formats can be read
// alike. The texture coordinates are the last two floats of a vertex in either format, which is
// why U and V count back from the stride.
struct Cell {
    uint32_t              format = 0;
    std::vector<float>    floats;  // the vertices
    std::vector<uint16_t> indices;
    uint32_t              stride = 0;  // floats per vertex

    // A cell that does not exist has stride 0 and counts as empty, so tests can take a count
    // before the first footprint without dividing by zero.
    uint32_t Vertices() const { return stride ? uint32_t(floats.size() / stride) : 0; }
    float    At(uint32_t vertex, uint32_t field) const { return floats[size_t(vertex) * stride + field]; }
    float    U(uint32_t vertex) const { return At(vertex, stride - 2); }
    float    V(uint32_t vertex) const { return At(vertex, stride - 1); }
};

// A cell's vertex set as the back end fetches it; empty without the cell.
Cell ReadCell(int32_t cx, int32_t cy) {
    Cell out;
    HandleRec * handle = AvFootprintDevCellVertices(cx, cy);
    if (!handle)
        return out;
    auto * source = static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(handle));
    const uint32_t id = source->Id();
    out.format = DdiGeometryGetVertexFormat(id);
    // The vertex size comes in bytes; four of them make one float.
    out.stride = GrFvfGetVertexSize(out.format) / 4;
    const uint32_t vertices = DdiGeometryGetVertexCount(id), indices = DdiGeometryGetIndexCount(id);
    // Both arrays must have their full size before the call below, which writes straight into
    // them.
    out.floats.resize(size_t(vertices) * out.stride);
    out.indices.resize(indices);
    uint32_t transformed = 0;
    source->OutputVertices(vertices, out.floats.data(), out.format, indices, out.indices.data(), nullptr, nullptr,
                           &transformed, 0);
    return out;
}

class AvFootprintTest : public testing::Test {
protected:
    void SetUp() override {
        TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
        TimeUseThreadClocks();
        // Wide enough for the eviction case, whose 257th cell is laid in at x = 256 * 3072 + 1000
        // = 787432.
        MapDevSetRect(0.0f, 0.0f, 800000.0f, 800000.0f);
        MapDevSetTerrain(Hills);
        MapDevSetGround({0.0f, 0.0f, -1.0f}, 4);
        AvSetCamera({0.0f, 0.0f, -500.0f}, {1.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        AvFootprintShutdown();
        // Stays null in the test that never calls Start.
        if (m_device)
            HandleClose(m_device);
        MapDevSetTerrain(nullptr);
        MapDevSetGround({0.0f, 0.0f, -1.0f}, 4);
        MapDevReset();
        TimeUseRealClock();
    }

    // A device reporting these capability bits, and the module started on it.
    void Start(uint32_t caps) {
        if (m_device)
            HandleClose(m_device);
        AvFootprintShutdown();
        m_device = MdlTestDevice(m_recorder, caps);
        AvFootprintInitialize();
    }

    // Puts the foot one unit above Hills (z points down), whatever terrain is set at the time. The
    // plane goes into the map position, where anything but 0 stands for a prop.
    static void Lay(float x, float y, uint32_t kind = 0, Vec2 facing = {1.0f, 0.0f}, float size = 1.0f,
                    uint32_t plane = 0) {
        AvFootprintLay({x, y, plane, 0}, {x, y, Hills(x, y) - 1.0f}, facing, size, kind);
    }

    CAvTestContext m_context;
    CGrRecorder    m_recorder{DDI_BACKEND_DX9};
    HGrDevice      m_device = nullptr;
};

// Every vertex within a grid cell and on one side of its diagonal with the other vertices of its
// triangle; false (with the triangle) when one is not.
bool InsideOneGridTriangle(const Vec3 (&t)[3], float tolerance) {
    // The centre chooses the square, because a vertex on a grid line belongs to two squares and
    // could choose the wrong one.
    const float cx = (t[0].x + t[1].x + t[2].x) / 3.0f, cy = (t[0].y + t[1].y + t[2].y) / 3.0f;
    const float x0 = std::floor(cx / GRID) * GRID, y0 = std::floor(cy / GRID) * GRID;
    // Positive on one side of the diagonal and negative on the other. A centre at (80, 20) within
    // its square gives -60, so its vertices may exceed zero only by the tolerance.
    const float side = (cy - y0) - (cx - x0);
    for (const Vec3 & v : t) {
        if (v.x < x0 - tolerance || v.x > x0 + GRID + tolerance || v.y < y0 - tolerance || v.y > y0 + GRID + tolerance)
            return false;
        const float s = (v.y - y0) - (v.x - x0);
        if ((side > 0.0f && s < -tolerance) || (side < 0.0f && s > tolerance))
            return false;
    }
    return true;
}

// Each case starts the module afresh, so cells and the last step's position do not carry over, and
// counts can be given as absolute numbers.
TEST_F(AvFootprintTest, EdgeCases) {
    struct Case {
        const char *          name;
        uint32_t              caps;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"two steps 2 units apart leave one footprint, also of two agents", CAPS_PLAIN,
         [] {
             // At (48, 70) within its terrain square the footprint reaches 7 units along x and 3.5
             // along y. It stays on one side of the diagonal, is not cut and has just its 4
             // corners.
             Lay(1008.0f, 1030.0f);
             const uint32_t one = ReadCell(0, 0).Vertices();
             EXPECT_EQ(one, 4u);
             Lay(1010.0f, 1030.0f);  // the next agent's step
             EXPECT_EQ(ReadCell(0, 0).Vertices(), one);
             // Shows which step the spacing is measured from: had the refused one at 1010 become
             // the last, this would be only 2 units away and refused too.
             Lay(1012.0f, 1030.0f);  // 4 units from the first laid, which stays the last
             EXPECT_EQ(ReadCell(0, 0).Vertices(), 2 * one);
         }},
        {"inside one terrain cell across its diagonal: two polygons", CAPS_PLAIN,
         [] {
             // The centre (48, 48) lies on the diagonal, which cuts both long sides. The 4 corners
             // and 2 cut points make 6 vertices, shared by the two polygons.
             Lay(1008.0f, 1008.0f);
             const Cell c = ReadCell(0, 0);
             EXPECT_EQ(c.Vertices(), 6u);
             EXPECT_LE(c.indices.size(), 12u);
             EXPECT_EQ(c.indices.size(), 12u);  // two quadrilaterals
         }},
        {"across a grid line: cut along it and the diagonals", CAPS_PLAIN,
         [] {
             // x = 1056 is 11 * 96, a grid line, and the slanted facing keeps the edges from
             // running along the grid.
             Lay(1056.0f, 1010.0f, 0, {0.6f, 0.8f});
             const Cell c = ReadCell(0, 0);
             // An uncut footprint has two triangles, so more than 6 indices proves that a cut took
             // place.
             ASSERT_GT(c.indices.size(), 6u);
             for (size_t i = 0; i < c.indices.size(); i += 3) {
                 Vec3 t[3];
                 for (int k = 0; k < 3; ++k)
                     t[k] = {c.At(c.indices[i + k], 0), c.At(c.indices[i + k], 1), 0.0f};
                 EXPECT_TRUE(InsideOneGridTriangle(t, 1e-3f)) << "triangle " << i / 3;
             }
         }},
        {"the 257th cell destroys the least recently laid in or drawn", CAPS_PLAIN,
         [] {
             // Fills the table exactly to its limit, with cell 0 the oldest and cell 255 the
             // newest.
             for (int32_t i = 0; i < 256; ++i)
                 Lay(CELL * float(i) + 1000.0f, 1030.0f);
             EXPECT_EQ(AvFootprintDevCellCount(), 256u);
             ModelRenderList drawn;
             AvSetCamera({1000.0f, 1000.0f, -500.0f}, {1001.0f, 1000.0f, 0.0f});
             AvFootprintDraw(&drawn);  // cells 0 and 1 around the camera
             EXPECT_EQ(drawn.size(), 2u);
             // Cells 0 and 1 were refreshed by being drawn and cell 2 is by this step, which
             // leaves cell 3 as the oldest when the next one needs a place.
             Lay(CELL * 2.0f + 1500.0f, 1030.0f);  // cell 2 laid in again
             Lay(CELL * 256.0f + 1000.0f, 1030.0f);
             EXPECT_EQ(AvFootprintDevCellCount(), 256u);
             EXPECT_EQ(AvFootprintDevCellVertices(3, 0), nullptr);
             for (int32_t kept : {0, 1, 2, 4, 256})
                 EXPECT_NE(AvFootprintDevCellVertices(kept, 0), nullptr) << kept;
         }},
        {"kinds 1 and 3 mirror u within the column pair of kinds 0 and 2", CAPS_PLAIN,
         [] {
             // The least u of each kind's column pair: kinds 0 and 1 share the upper half of the
             // texture, kinds 2 and 3 the lower. The sign of the step below tells a kind from its
             // mirror image.
             const float lower[4] = {0.5f, 0.5f, 0.0f, 0.0f};
             const float step[4] = {0.25f, -0.25f, 0.25f, -0.25f};
             for (uint32_t kind = 0; kind < 4; ++kind) {
                 // Every kind gets its own terrain square at the same offset (48, 70), so none is
                 // cut and the vertices of kind k begin at 4 * k.
                 const float x = 1008.0f + GRID * float(kind + 2);
                 Lay(x, 1030.0f, kind);
                 const Cell c = ReadCell(0, 0);
                 ASSERT_EQ(c.Vertices(), 4u * (kind + 1));
                 const uint32_t first = 4 * kind;  // corners 1-4 of this footprint
                 EXPECT_FLOAT_EQ(c.U(first + 1) - c.U(first), step[kind]) << kind;
                 EXPECT_FLOAT_EQ(c.U(first + 2), c.U(first + 1)) << kind;
                 for (uint32_t k = 0; k < 4; ++k) {
                     EXPECT_GE(c.U(first + k), lower[kind]) << kind;
                     EXPECT_LE(c.U(first + k), lower[kind] + 0.5f) << kind;
                 }
             }
         }},
        {"lit path: ground type 48 takes row 1 and relief 4, type 0 relief 0, type 8 nothing", CAPS_LIT,
         [] {
             const struct {
                 uint32_t type;
                 float    relief;
                 float    vNear;  // -1: no footprint
             } rows[] = {{48, 4.0f, 0.5f}, {0, 0.0f, 0.0f}, {24, 0.1f, 0.0f}, {8, 0.0f, -1.0f}, {60, 1.0f, 0.0f}};
             float x = 1008.0f;
             for (const auto & row : rows) {
                 MapDevSetGround({0.0f, 0.0f, -1.0f}, row.type);
                 x += GRID;
                 const uint32_t before = ReadCell(0, 0).Vertices();
                 // Size 2 reaches 14 by 7 units from the centre (48, 70), so the corner nearest
                 // the diagonal is at (62, 63). It is still on the same side, and the footprint
                 // keeps 4 vertices.
                 Lay(x, 1030.0f, 0, {1.0f, 0.0f}, 2.0f);
                 const Cell c = ReadCell(0, 0);
                 EXPECT_EQ(c.format, 309u);
                 if (row.vNear < 0.0f) {
                     EXPECT_EQ(c.Vertices(), before) << row.type;
                     continue;
                 }
                 ASSERT_EQ(c.Vertices(), before + 4) << row.type;
                 EXPECT_FLOAT_EQ(c.V(before), row.vNear) << row.type;
                 EXPECT_FLOAT_EQ(c.V(before + 3), row.vNear + 0.5f) << row.type;
                 // Side axis (fields 6-8): 3.5 x size across; length axis (9-11): 7 x size back.
                 EXPECT_NEAR(std::hypot(c.At(before, 6), c.At(before, 7)), 3.5f * 2.0f * row.relief, 1e-4f);
                 // For type 48 the relief of 4 gives a length axis of -7 * 2 * 4 = -56 and a side
                 // axis of 28; for type 0 both vanish.
                 EXPECT_NEAR(c.At(before, 9), -7.0f * 2.0f * row.relief, 1e-4f);
                 EXPECT_FLOAT_EQ(c.At(before, 5), -1.0f);  // the ground normal
             }
         }},
        {"plain path: row 0 for types 24, 44 and 48, row 1 for the others", CAPS_PLAIN,
         [] {
             float x = 1008.0f;
             for (const auto & [type, vNear] : {std::pair{24u, 0.0f}, {44u, 0.0f}, {48u, 0.0f}, {4u, 0.5f}, {0u, 0.5f}}) {
                 // The type has to be set before the step, as the texture row is fixed in the
                 // vertices laid by it. Moving on by one square keeps the footprint uncut.
                 MapDevSetGround({0.0f, 0.0f, -1.0f}, type);
                 x += GRID;
                 const uint32_t before = ReadCell(0, 0).Vertices();
                 Lay(x, 1030.0f);
                 const Cell c = ReadCell(0, 0);
                 EXPECT_EQ(c.format, 257u);
                 ASSERT_EQ(c.Vertices(), before + 4) << type;
                 EXPECT_FLOAT_EQ(c.V(before), vNear) << type;
             }
         }},
        {"on a prop plane, outside the map's margin and without terrain: nothing", CAPS_PLAIN,
         [] {
             Lay(1008.0f, 1030.0f, 0, {1.0f, 0.0f}, 1.0f, 1);
             Lay(6.0f, 1030.0f);  // 7 units inside the map are needed
             MapDevSetTerrain(HillsWithHole);
             // The foot itself has a finite height, because Lay takes it from Hills; only the
             // terrain under it gives none.
             Lay(5100.0f, 1030.0f);
             EXPECT_EQ(AvFootprintDevCellCount(), 1u);  // the hole's cell, made before its heights
             EXPECT_EQ(ReadCell(1, 0).Vertices(), 0u);
             EXPECT_EQ(ReadCell(0, 0).Vertices(), 0u);
         }},
        {"trail positions 1000 units apart in neighbouring cells record one", CAPS_PLAIN,
         [] {
             // Trail cells are 1152 units wide. The position at 2100 falls into cell 1 but lies
             // only 1000 from the first, so its word stays 0.
             AvFootprintMarkTrail({1100.0f, 500.0f, 0.0f});
             AvFootprintMarkTrail({2100.0f, 500.0f, 0.0f});
             AvFootprintMarkTrail({2400.0f, 500.0f, 0.0f});  // 1300 away: recorded
             uint32_t width = 0, height = 0;
             const uint16_t * words = nullptr;
             AvGetFootprintGrid(&width, &height, &words);
             ASSERT_NE(words, nullptr);
             EXPECT_EQ(width, uint32_t(800000.0f / 1152.0f) + 1);
             EXPECT_EQ(height, width);
             // Bit 15 marks a recorded position, y sits above the low six bits and x in them: 1100
             // * 63 / 1152 = 60 and 500 * 63 / 1152 = 27, rounded down. For 2400 the offset in
             // cell 2 is 96, which gives 5.
             EXPECT_EQ(words[0], 0x8000 | (27 << 6) | 60);  // 1100 and 500 in 63rds of the cell
             EXPECT_EQ(words[1], 0);
             EXPECT_EQ(words[2], 0x8000 | (27 << 6) | 5);
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.caps);
        // Earlier cases change the ground type and the terrain, and Start resets neither.
        MapDevSetGround({0.0f, 0.0f, -1.0f}, 4);
        MapDevSetTerrain(Hills);
        EXPECT_EQ(AvFootprintDevLit(), c.caps == CAPS_LIT);
        c.run();
    }
}

// Two checks together prove the cutting: every triangle stays within one terrain triangle, and the
// areas add up to the whole footprint. A gap would make the sum too small and an overlap too
// large.
TEST_F(AvFootprintTest, PiecesCoverTheFootprintOnTheTerrainTriangles) {
    const uint32_t seed = 19211;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(0.0f, 20000.0f), angle(0.0f, 6.2831853f), size(0.3f, 3.0f);
    std::vector<AvFootprintVertex> vertices;
    std::vector<uint16_t> indices;
    AvFootprintPiecesReserve();
    for (int n = 0; n < 10000; ++n) {
        const float a = angle(random), s = size(random);
        const Vec2 along = {std::cos(a) * 7.0f * s, std::sin(a) * 7.0f * s};
        // At right angles to the length and half as long; both are half axes, measured from the
        // centre.
        const Vec2 across = {-std::sin(a) * 3.5f * s, std::cos(a) * 3.5f * s};
        const AvFootprintQuad quad = {{place(random), place(random)}, across, along, 0.0f, 0.25f, 0.0f, 0.5f};
        // The 7 stands for vertices already in the buffer: indices count from it, while the vertex
        // array starts at 0, hence the subtraction below.
        ASSERT_EQ(AvFootprintBuildPieces(quad, 7, 512, &vertices, &indices), AvFootprintBuild::BUILT) << n;
        ASSERT_EQ(indices.size() % 3, 0u);
        double area = 0.0;
        for (size_t i = 0; i < indices.size(); i += 3) {
            Vec3 t[3];
            for (int k = 0; k < 3; ++k) {
                ASSERT_GE(indices[i + k], 7u);
                const AvFootprintVertex & v = vertices.at(indices[i + k] - 7u);
                t[k] = {v.x, v.y, v.z};
            }
            area += 0.5 * std::fabs(double(t[1].x - t[0].x) * (t[2].y - t[0].y) - double(t[2].x - t[0].x) * (t[1].y - t[0].y));
            ASSERT_TRUE(InsideOneGridTriangle(t, 2e-3f)) << "footprint " << n << " triangle " << i / 3;
        }
        // The full sides are twice the half axes, so the area is four times their cross product: 4
        // * 3.5 * 7 = 98 at size 1.
        const double want = 4.0 * std::fabs(double(across.x) * along.y - double(across.y) * along.x);
        ASSERT_NEAR(area / want, 1.0, 1e-3) << "footprint " << n;
        for (const AvFootprintVertex & v : vertices)
            ASSERT_NEAR(v.z, Hills(v.x, v.y) - 1.0f, 1e-3f) << "footprint " << n;
    }
    AvFootprintPiecesRelease();
}

TEST_F(AvFootprintTest, AFullRingKeepsTheNewestFootprintsInOrder) {
    Start(CAPS_PLAIN);
    // 600 footprints each inside a terrain cell of cell (0, 0): every other one across its
    // diagonal (6 vertices), the rest below it (4).
    std::vector<Vec2> feet;
    std::vector<uint32_t> counts;
    // Thirty squares of 96 make 2880 units, less than the cell's 3072, and twenty rows make 1920,
    // so all 600 fall into cell (0, 0).
    for (int i = 0; i < 600; ++i) {
        const float x0 = GRID * float(i % 30), y0 = GRID * float(i / 30);
        feet.push_back(i % 2 ? Vec2{x0 + 70.0f, y0 + 20.0f} : Vec2{x0 + 48.0f, y0 + 48.0f});
        counts.push_back(i % 2 ? 4 : 6);
        Lay(feet.back().x, feet.back().y);
    }
    const Cell c = ReadCell(0, 0);
    // A pair takes 6 + 4 = 10 vertices. After 51 pairs the next footprint would need 516, more
    // than the limit of 512, so from there on old footprints give way.
    ASSERT_EQ(c.Vertices(), 510u);  // 51 pairs: the ring stopped growing before 512
    // Each footprint's triangles in turn; whose they are by the nearest foot to their centre.
    std::vector<int> order;
    for (size_t i = 0; i < c.indices.size(); i += 3) {
        ASSERT_LT(c.indices[i], c.Vertices());
        const float x = (c.At(c.indices[i], 0) + c.At(c.indices[i + 1], 0) + c.At(c.indices[i + 2], 0)) / 3.0f;
        const float y = (c.At(c.indices[i], 1) + c.At(c.indices[i + 1], 1) + c.At(c.indices[i + 2], 1)) / 3.0f;
        int nearest = -1;
        for (int f = 0; f < int(feet.size()); ++f) {
            // A triangle's centre lies within 7 by 3.5 units of its own foot, and feet are much
            // further apart than this window, so only one can match.
            if (std::fabs(feet[f].x - x) < 10.0f && std::fabs(feet[f].y - y) < 10.0f)
                nearest = f;
        }
        ASSERT_GE(nearest, 0);
        // Successive triangles of one footprint count once. Had a footprint's triangles been
        // scattered, it would appear again and break the consecutive numbering checked below.
        if (order.empty() || order.back() != nearest)
            order.push_back(nearest);
    }
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), 599);
    uint32_t kept = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(order[k], order.front() + int(k));
        kept += counts[size_t(order[k])];
    }
    EXPECT_LE(kept, 510u);
    // No more was dropped than needed: with the newest dropped footprint added back, the total
    // must exceed 504. Keeping 500 after dropping one of 4 would fail. The index is valid because
    // 600 footprints need 3000 vertices, so some were dropped.
    EXPECT_GT(kept + counts[size_t(order.front() - 1)], 510u - 6u);
}

TEST_F(AvFootprintTest, RandomFootstepsNeverBreakTheCells) {
    const uint32_t seed = 115192;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    // Besides non-finite and huge values these are the edges in use: 7 and 19993 are the map's
    // margins, 20000 its far side, 3072 a cell border and 96 a grid line.
    const float specials[] = {NAN_F, std::numeric_limits<float>::infinity(), -1.0e30f, 1.0e30f, 0.0f, -0.0f,
                              7.0f, 19993.0f, 20000.0f, 1e-30f, 3072.0f, 96.0f};
    const auto pick = [&](float low, float high) {
        // About one value in eight is a special one, so most calls mix good and bad arguments.
        if (random() % 8 == 0)
            return specials[random() % std::size(specials)];
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    for (uint32_t caps : {CAPS_PLAIN, CAPS_LIT}) {
        Start(caps);
        MapDevSetRect(0.0f, 0.0f, 20000.0f, 20000.0f);
        MapDevSetTerrain(HillsWithHole);
        for (int n = 0; n < 100000; ++n) {
            MapDevSetGround({pick(-1.0f, 1.0f), pick(-1.0f, 1.0f), pick(-1.0f, 0.0f)}, 4 * (random() % 16));
            const Vec3 foot = {pick(-100.0f, 20100.0f), pick(-100.0f, 20100.0f), pick(-200.0f, 200.0f)};
            // About a quarter of the steps are on a prop plane, and every thousandth may be up to
            // 400 in size, far larger than a terrain square, to strain the vertex limit.
            AvFootprintLay({foot.x, foot.y, random() % 4 == 0 ? 1u : 0u, 0}, foot, {pick(-1.0f, 1.0f), pick(-1.0f, 1.0f)},
                           pick(0.0f, n % 1000 == 0 ? 400.0f : 4.0f), random() % 4);
            if (n % 50 == 0)
                AvFootprintMarkTrail({pick(-100.0f, 20100.0f), pick(-100.0f, 20100.0f), 0.0f});
        }
        EXPECT_LE(AvFootprintDevCellCount(), 256u);
        // The map's 20000 units reach into the seventh cell (20000 / 3072 = 6.5), so 0 to 6 covers
        // it on both axes. Cells never made read as empty and pass.
        for (int32_t cy = 0; cy < 7; ++cy) {
            for (int32_t cx = 0; cx < 7; ++cx) {
                const Cell c = ReadCell(cx, cy);
                EXPECT_LE(c.Vertices(), 512u);
                for (uint16_t index : c.indices)
                    ASSERT_LT(index, c.Vertices());
            }
        }
    }
}

} // namespace
