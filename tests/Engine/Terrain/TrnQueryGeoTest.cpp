// The ground geometry query on the recorder's device: the stated edge cases, the caller's geoset
// kept, replaced and closed by the key, the full grid of a window chunk without a record, the
// drawn leaf of a far chunk, and the vertex limit.
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Terrain/Mesh/TrnMeshCheck.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Engine/Terrain/TrnTestGenerated.h"
#include "Engine/Terrain/TrnTestWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

namespace {

using Triangle = std::array<float, 9>;

class TrnQueryGeo : public GrTextureFixture {
protected:
    ~TrnQueryGeo() override {
        if (m_geoset)
            HandleClose(m_geoset);
    }

    // The caller's mesh after a disc query.
    bool Disc(ITerrain::CTerrain * t, const Vec3 & disc) {
        bool changed = false;
        TrnQueryGeometry(t, disc, &m_geoset, &m_key, &changed);
        return changed;
    }

    std::set<Triangle> Triangles() const {
        std::set<Triangle> out;
        if (!m_geoset)
            return out;
        const CIGrGeosetData & data = *GrGeosetFromHandle(m_geoset)->data;
        const auto * v = reinterpret_cast<const float *>(data.vertices.get());
        EXPECT_EQ(data.vertexCount % 3, 0u);
        for (uint32_t i = 0; i + 2 < data.vertexCount; i += 3) {
            Triangle tri;
            std::copy_n(v + 3 * i, 9, tri.begin());
            EXPECT_TRUE(out.insert(tri).second) << "a triangle twice";
        }
        return out;
    }

    HandleRec * m_geoset = nullptr;
    uint32_t    m_key = 0;
};

// 30 x 2 chunks at -100 with the viewer over chunk (1, 0): the window ends well before chunk 20.
TrnTestTerrain WindowedTerrain() {
    TrnTestTerrain t = TrnTestMakeTerrain(30, 2);
    TrnTestView(t.get(), 1.5f, 0.5f, false);
    while (t->tasks.total)
        TrnRunTasks(t.get(), 5000);
    return t;
}

Vec3 WorldCorner(const ITerrain::CTerrain * t, const TrnMeshPoint & p) {
    const uint32_t col = uint32_t(p.x / 2), row = uint32_t(p.y / 2);
    return {t->extent.minX + 96.0f * float(col), t->extent.maxY - 96.0f * float(row), *TrnMapHeight(t->map, col, row)};
}

} // namespace

TEST_F(TrnQueryGeo, StatedEdgeCases) {
    TrnTestTerrain t = WindowedTerrain();
    ASSERT_LT(t->update.window.x1, 20);
    const Vec3 inside = TrnTestAt(t.get(), 2.3f, 0.6f);
    const Vec3 outside = TrnTestAt(t.get(), 20.3f, 0.6f);

    EXPECT_TRUE(Disc(t.get(), {inside.x, inside.y, 200}));
    ASSERT_TRUE(m_geoset);
    HandleRec * const first = m_geoset;
    const uint32_t open = HandleTestOpenCount();
    EXPECT_GT(Triangles().size(), 0u);

    // The same disc again: no change, the same geoset, nothing made.
    EXPECT_FALSE(Disc(t.get(), {inside.x, inside.y, 200}));
    EXPECT_EQ(m_geoset, first);
    EXPECT_EQ(HandleTestOpenCount(), open);
    // Another one: a new geoset in place of the old one.
    const uint32_t key = m_key;
    EXPECT_TRUE(Disc(t.get(), {inside.x + 700, inside.y, 200}));
    EXPECT_NE(m_key, key);
    EXPECT_EQ(HandleTestOpenCount(), open);

    // Radius 0, a disc beyond the window, a quadrilateral beside the extent: the geoset closed, a change.
    EXPECT_TRUE(Disc(t.get(), {inside.x, inside.y, 0}));
    EXPECT_FALSE(m_geoset);
    EXPECT_EQ(m_key, 0u);
    EXPECT_EQ(HandleTestOpenCount(), open - 1);
    EXPECT_TRUE(Disc(t.get(), {inside.x, inside.y, 200}));
    EXPECT_TRUE(Disc(t.get(), {outside.x, outside.y, 500}));
    EXPECT_FALSE(m_geoset);
    EXPECT_TRUE(Disc(t.get(), {inside.x, inside.y, 200}));
    const Vec2 beside[4] = {{-900, 100}, {-900, 900}, {-100, 900}, {-100, 100}};
    bool changed = false;
    TrnQueryGeometryRect(t.get(), beside, &m_geoset, &m_key, &changed);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(m_geoset);
    // Nothing under a region that is already empty is still a change reported.
    TrnQueryGeometryRect(t.get(), beside, &m_geoset, &m_key, &changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(TrnQueryGeo, DiscInsideOneCellOfAFarChunk) {
    TrnTestTerrain t = WindowedTerrain();
    // Level ground far from the viewer: the chunk is drawn with a few large triangles.
    const ITerrain::Chunk * chunk = TrnChunkAt(&t->chunks, 9, 1);
    ASSERT_TRUE(chunk && (chunk->flags & TRN_CHUNK_PRESENT) && !(chunk->flags & TRN_CHUNK_FULL_DETAIL));
    const std::vector<TrnMeshTri> drawn = TrnMeshChunkTriangles(chunk);
    ASSERT_LT(drawn.size(), 64u);
    // Cell (5, 20) of the chunk, away from the diagonals of its larger squares.
    const Vec3 centre{chunk->westX + 96 * 5.5f, chunk->northY - 96 * 20.5f, 50};
    std::set<Triangle> want;
    for (const TrnMeshTri & tri : drawn) {
        Vec3 v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = WorldCorner(t.get(), tri[k]);
        // The centre inside, edges included, in either winding.
        float cross[3];
        for (int k = 0; k < 3; ++k)
            cross[k] = (v[(k + 1) % 3].x - v[k].x) * (centre.y - v[k].y) - (v[(k + 1) % 3].y - v[k].y) * (centre.x - v[k].x);
        if ((cross[0] >= 0 && cross[1] >= 0 && cross[2] >= 0) || (cross[0] <= 0 && cross[1] <= 0 && cross[2] <= 0))
            want.insert({v[0].x, v[0].y, v[0].z, v[1].x, v[1].y, v[1].z, v[2].x, v[2].y, v[2].z});
    }
    ASSERT_EQ(want.size(), 1u);
    EXPECT_TRUE(Disc(t.get(), centre));
    EXPECT_EQ(Triangles(), want);
}

TEST_F(TrnQueryGeo, AWindowChunkWithoutARecordGivesItsCells) {
    TrnTestTerrain t = WindowedTerrain();
    // Heights of their own, so that every vertex is told apart.
    for (uint32_t y = 0; y <= t->map.height; ++y)
        for (uint32_t x = 0; x <= t->map.width; ++x)
            *TrnMapHeight(t->map, x, y) = float(x) + 1000.0f * float(y);
    TrnWindowRelease(t.get(), {3, 0, 4, 1});
    ASSERT_FALSE(TrnChunkAt(&t->chunks, 3, 0));
    // A disc over the chunk's corner (3, 0) to (4, 1): its square covers cells on both sides.
    const Vec3 corner = TrnTestAt(t.get(), 3, 1);
    const float r = 150;
    EXPECT_TRUE(Disc(t.get(), {corner.x + 10, corner.y + 20, r}));
    std::set<Triangle> want;
    std::set<Triangle> others;
    for (int32_t row = 32 - 3; row < 32; ++row)
        for (int32_t col = 3 * 32; col < 3 * 32 + 3; ++col) {
            auto at = [&](int32_t c, int32_t r2) {
                return Vec3{96.0f * float(c), t->extent.maxY - 96.0f * float(r2), float(c) + 1000.0f * float(r2)};
            };
            const Vec3 tl = at(col, row), tr = at(col + 1, row), bl = at(col, row + 1), br = at(col + 1, row + 1);
            // Cells whose squares meet the disc's square, both triangles as the full grid has them.
            const bool meets = tl.x <= corner.x + 10 + r && tr.x >= corner.x + 10 - r && bl.y <= corner.y + 20 + r &&
                               tl.y >= corner.y + 20 - r;
            if (meets) {
                want.insert({tl.x, tl.y, tl.z, tr.x, tr.y, tr.z, bl.x, bl.y, bl.z});
                want.insert({br.x, br.y, br.z, tr.x, tr.y, tr.z, bl.x, bl.y, bl.z});
            }
        }
    // The released chunk's triangles, then the built neighbours' drawn ones.
    std::set<Triangle> got = Triangles();
    size_t fromGrid = 0;
    for (const Triangle & tri : got) {
        const bool inChunk = tri[0] >= corner.x && tri[3] >= corner.x && tri[6] >= corner.x && tri[1] <= corner.y + 3072 &&
                             tri[1] >= corner.y && tri[4] >= corner.y && tri[7] >= corner.y;
        if (inChunk) {
            ++fromGrid;
            EXPECT_TRUE(want.count(tri));
        }
    }
    EXPECT_EQ(fromGrid, want.size());
    EXPECT_GT(got.size(), want.size());
}

TEST_F(TrnQueryGeo, StopsAtTheVertexLimit) {
    TrnTestTerrain t = TrnTestGeneratedFullDetail();
    ASSERT_TRUE(t);
    const Vec3 viewer = TrnTestAt(t.get(), 4, 3);
    Logged();
    EXPECT_TRUE(Disc(t.get(), {viewer.x, viewer.y, 8000}));
    ASSERT_TRUE(m_geoset);
    EXPECT_EQ(GrGeosetFromHandle(m_geoset)->data->vertexCount, TRN_GEO_MAX_VERTICES);
    EXPECT_EQ(Logged().size(), 1u);
    // Again: the same mesh and the same one line.
    EXPECT_FALSE(Disc(t.get(), {viewer.x, viewer.y, 8000}));
    EXPECT_EQ(Logged().size(), 1u);
}
