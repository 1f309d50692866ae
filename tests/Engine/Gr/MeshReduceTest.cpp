#include "Engine/Gr/MeshReduce.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <set>
#include <vector>

namespace {

// Vertices of position and one texture set; the position-only tests ignore (u, v).
struct Vert {
    float x, y, z, u, v;
};

struct Mesh {
    std::vector<Vert>     verts;
    std::vector<uint16_t> indices;
    bool                  uv = false;

    GrFvfCode Format() const { return uv ? GR_FVF_POSITION | GR_FVF_TEX0 : GR_FVF_POSITION; }
    // Position-only meshes pack their vertices to 12 bytes.
    std::vector<float> Data() const {
        std::vector<float> data;
        for (const Vert & v : verts) {
            data.insert(data.end(), {v.x, v.y, v.z});
            if (uv)
                data.insert(data.end(), {v.u, v.v});
        }
        return data;
    }
    MeshReduceAdjacency Adjacency(float tolerance = 0.1f) const {
        MeshReduceAdjacency adjacency;
        std::vector<float> data = Data();
        MeshReduceBuildAdjacency(GrFvfGetVertexSize(Format()), uint32_t(verts.size()), data.data(),
                                 uint32_t(indices.size()), indices.data(), tolerance, &adjacency);
        return adjacency;
    }
    std::vector<uint16_t> Reduce(const std::vector<uint16_t> & locked, bool cloth, float maxError,
                                 uint32_t target = 0) const {
        MeshReduceAdjacency adjacency = Adjacency();
        std::vector<float> data = Data();
        MeshReduceInput input{Format(), uint32_t(verts.size()), data.data(), uint32_t(indices.size()), indices.data(),
                              uint32_t(locked.size()), locked.data(), &adjacency, 100.0f, 100.0f};
        std::vector<uint16_t> out;
        if (cloth)
            MeshReduceCloth(input, target, &out);
        else
            MeshReduceModel(input, maxError, &out);
        return out;
    }
};

// A regular octahedron, faces wound outwards.
Mesh Octahedron() {
    Mesh m;
    m.verts = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    m.indices = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    return m;
}

void ExpectNoDegenerateFace(const std::vector<uint16_t> & out) {
    for (size_t i = 0; i + 2 < out.size(); i += 3)
        EXPECT_TRUE(out[i] != out[i + 1] && out[i + 1] != out[i + 2] && out[i] != out[i + 2]) << "face " << i / 3;
}

} // namespace

TEST(MeshReduceAdj, NeighboursAndWelding) {
    // Two triangles sharing an edge through copies of its vertices with other texture coordinates.
    Mesh seam;
    seam.uv = true;
    seam.verts = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 0, 0, 0, 0}, {0, 1, 0, 1, 1}, {1, 1, 0, 1, 1}};
    seam.indices = {0, 1, 2, 3, 5, 4};
    MeshReduceAdjacency a = seam.Adjacency();
    EXPECT_EQ(a.byPosition, (std::vector<int32_t>{-1, 1, -1, -1, -1, 0}));
    EXPECT_EQ(a.byIndex, (std::vector<int32_t>(6, -1)));
    // Most recently welded first, the founder last; groups in the order their points were founded.
    EXPECT_EQ(a.groups, (std::vector<uint16_t>{2, 3, 1, 2, 4, 2}));

    // An isolated triangle has no neighbour either way.
    Mesh alone;
    alone.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    alone.indices = {0, 1, 2};
    a = alone.Adjacency();
    EXPECT_EQ(a.byIndex, (std::vector<int32_t>(3, -1)));
    EXPECT_EQ(a.byPosition, (std::vector<int32_t>(3, -1)));
    EXPECT_TRUE(a.groups.empty());
}

TEST(MeshReduceAdj, WeldSearchesItsOwnCellAndTheTwoAbove) {
    // Cells of 10 x tolerance on x + y + z; the later vertex searches only its key and the two above.
    struct Case {
        const char * name;
        float        first, second;
        bool         welded;
    } cases[] = {
        {"same cell, 0.05 apart", 0.50f, 0.55f, true},
        {"later in the cell above", 0.98f, 1.03f, false},
        {"later in the cell below", 1.03f, 0.98f, true},
        {"further than the tolerance", 0.50f, 0.65f, false},
        {"coincident", 3.0f, 3.0f, true},
    };
    for (const Case & c : cases) {
        Mesh m;
        m.verts = {{c.first, 0, 0}, {c.second, 0, 0}, {5, 5, 0}};
        m.indices = {0, 1, 2};
        MeshReduceAdjacency a = m.Adjacency();
        EXPECT_EQ(a.groups == (std::vector<uint16_t>{2, 1, 0}), c.welded) << c.name;
    }
}

TEST(MeshReduceAdj, HubWithManySpokes) {
    // A closed wheel: triangle k is (hub, k, k + 1), so its spokes meet triangles k - 1 and k + 1
    // and its rim edge meets nothing; the hub starts as many edges as there are spokes, around the
    // length where its edge list is searched another way.
    for (uint32_t spokes : {15u, 16u, 17u, 40u}) {
        Mesh m;
        m.verts.push_back({0, 0, 0});
        for (uint32_t k = 0; k < spokes; ++k) {
            const float angle = 6.2831853f * float(k) / float(spokes);
            m.verts.push_back({std::cos(angle), std::sin(angle), 0});
        }
        std::vector<int32_t> expected;
        for (uint32_t k = 0; k < spokes; ++k) {
            m.indices.insert(m.indices.end(), {0, uint16_t(1 + k), uint16_t(1 + (k + 1) % spokes)});
            expected.insert(expected.end(), {int32_t((k + spokes - 1) % spokes), -1, int32_t((k + 1) % spokes)});
        }
        MeshReduceAdjacency a = m.Adjacency();
        EXPECT_EQ(a.byIndex, expected) << spokes << " spokes";
        EXPECT_EQ(a.byPosition, expected) << spokes << " spokes";
        EXPECT_TRUE(a.groups.empty()) << spokes << " spokes";
    }
}

TEST(MeshReduceAdj, RepeatedDirectedEdge) {
    Mesh m;
    m.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 1, 0}};
    // Triangles 0 and 1 both hold 0->1; triangle 2 holds 1->0.
    m.indices = {0, 1, 2, 0, 1, 3, 1, 0, 4};
    MeshReduceAdjacency a;
    std::vector<float> data = m.Data();
    EXPECT_EQ(MeshReduceBuildAdjacency(12, 5, data.data(), 9, m.indices.data(), 0.1f, &a), 1);
    EXPECT_EQ(a.byPosition[6], 0);
    EXPECT_EQ(a.byPosition[3], 2);
    EXPECT_EQ(a.byIndex[6], 0);
    m.indices.resize(6);
    m.indices = {0, 1, 2, 1, 0, 3};
    EXPECT_EQ(MeshReduceBuildAdjacency(12, 5, data.data(), 6, m.indices.data(), 0.1f, &a), 0);
    EXPECT_ASSERTS(MeshReduceBuildAdjacency(8, 5, data.data(), 6, m.indices.data(), 0.1f, &a));
    EXPECT_ASSERTS(MeshReduceBuildAdjacency(12, 5, data.data(), 5, m.indices.data(), 0.1f, &a));
}

TEST(MeshReduce, ClosedMeshWithoutErrorBudgetIsUnchanged) {
    Mesh m = Octahedron();
    EXPECT_EQ(m.Reduce({}, false, 0.0f), m.indices);
    // With a bound every collapse of a convex solid exceeds, nothing moves either.
    EXPECT_EQ(m.Reduce({}, false, 1e-4f), m.indices);
    // A cloth target at or above the count asks for no collapse.
    EXPECT_EQ(m.Reduce({}, true, 0, 8), m.indices);
    EXPECT_EQ(m.Reduce({}, true, 0, 100), m.indices);
}

TEST(MeshReduce, LockedEndsAreNeverCollapsed) {
    Mesh m = Octahedron();
    // Every vertex locked: the cheapest edge is infinite and the loop stops at once.
    EXPECT_EQ(m.Reduce({0, 1, 2, 3, 4, 5}, true, 0, 0), m.indices);
    EXPECT_TRUE(MeshReduceTestStats().stoppedAtInfinite);
    EXPECT_EQ(MeshReduceTestStats().collapses, 0u);
    // One free vertex: it goes onto a locked neighbour; the locked ones all stay in use.
    std::vector<uint16_t> out = m.Reduce({0, 1, 2, 3, 5}, true, 0, 0);
    EXPECT_EQ(MeshReduceTestStats().collapses, 1u);
    EXPECT_EQ(out.size(), 6u * 3);
    std::set<uint16_t> used(out.begin(), out.end());
    EXPECT_EQ(used, (std::set<uint16_t>{0, 1, 2, 3, 5}));
    ExpectNoDegenerateFace(out);
}

TEST(MeshReduce, FlipIsTakenAfterCheaperCollapses) {
    // A raised centre (5) in a locked ring; its nearest neighbour (2) would flip a face.
    Mesh m;
    m.verts = {{1.7f, 0.6f, 0}, {0.5f, 0.3f, 0}, {0.1f, 0.2f, 0}, {-1.5f, 0.1f, 0}, {-1.4f, -1.0f, 0}, {0, 0, 0.3f}};
    m.indices = {5, 0, 1, 5, 1, 2, 5, 2, 3, 5, 3, 4, 5, 4, 0};
    std::vector<uint16_t> out = m.Reduce({0, 1, 2, 3, 4}, true, 0, 3);
    ASSERT_EQ(MeshReduceTestStats().collapses, 1u);
    ASSERT_EQ(out.size(), 3u * 3);
    for (size_t i = 0; i < out.size(); i += 3) {
        const Vert & a = m.verts[out[i]], & b = m.verts[out[i + 1]], & c = m.verts[out[i + 2]];
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0) << "face " << i / 3 << " flipped";
    }
    EXPECT_LT(std::count(out.begin(), out.end(), 2), 3) << "the fan went to the flipping vertex";
}

TEST(MeshReduce, SeamSidesCollapseTogether) {
    // A flat 3 x 2 grid of quads; column x = 1 is a seam: vertices 0-2 and 3-5 on its left
    // (u = 0.5) and right (u = 0.6) sides, the outer columns 6-8 (x = 0) and 9-11 (x = 2).
    Mesh m;
    m.uv = true;
    for (int y = 0; y < 3; ++y)
        m.verts.push_back({1, float(y), 0, 0.5f, float(y)});
    for (int y = 0; y < 3; ++y)
        m.verts.push_back({1, float(y), 0, 0.6f, float(y)});
    for (int y = 0; y < 3; ++y)
        m.verts.push_back({0, float(y), 0, 0.0f, float(y)});
    for (int y = 0; y < 3; ++y)
        m.verts.push_back({2, float(y), 0, 1.0f, float(y)});
    auto quad = [&](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {  // a b along x, c d above them
        m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
    };
    for (uint16_t y = 0; y < 2; ++y) {
        quad(uint16_t(6 + y), uint16_t(0 + y), uint16_t(7 + y), uint16_t(1 + y));
        quad(uint16_t(3 + y), uint16_t(9 + y), uint16_t(4 + y), uint16_t(10 + y));
    }
    // Everything locked but the middle of the seam (1 and 4).
    std::vector<uint16_t> locked = {0, 2, 3, 5, 6, 7, 8, 9, 10, 11};
    std::vector<uint16_t> out = m.Reduce(locked, true, 0, 0);
    EXPECT_EQ(MeshReduceTestStats().collapses, 1u);
    ASSERT_EQ(out.size(), 6u * 3);  // one face on each side
    ExpectNoDegenerateFace(out);
    for (size_t i = 0; i < out.size(); i += 3) {
        std::set<uint16_t> face(out.begin() + i, out.begin() + i + 3);
        EXPECT_FALSE(face.count(1) || face.count(4));
        // Each side onto its own copy of the kept vertex: no face mixes the two sides.
        bool left = face.count(6) || face.count(7) || face.count(8);
        for (uint16_t v : face)
            EXPECT_TRUE(left ? v < 3 || (v >= 6 && v < 9) : (v >= 3 && v < 6) || v >= 9) << "face " << i / 3;
    }
}

TEST(MeshReduce, DegenerateFacesAreDropped) {
    // A repeated vertex, a repeated face and zero-area faces, through both entry points.
    Mesh m = Octahedron();
    m.indices.insert(m.indices.end(), {0, 0, 2, 4, 4, 4, 0, 2, 4});
    m.verts.push_back({0, 0, 0});
    m.verts.push_back({0, 0, 0});
    m.indices.insert(m.indices.end(), {6, 7, 0});
    for (bool cloth : {false, true}) {
        std::vector<uint16_t> out = m.Reduce({}, cloth, 10.0f, 2);
        EXPECT_LE(out.size(), m.indices.size());
        ExpectNoDegenerateFace(out);
    }
}

namespace {

// A bumpy 24 x 24 grid of unit squares whose middle column is split into a texture seam, the
// heights from an integer hash so that every platform builds the same floats.
Mesh BumpyGrid(bool uv) {
    constexpr int N = 24, SEAM = N / 2;
    Mesh m;
    m.uv = uv;
    auto height = [](int i, int j) {
        uint32_t h = uint32_t(i * 73856093) ^ uint32_t(j * 19349663);
        h = (h ^ (h >> 13)) * 0x5bd1e995u;
        return float((h ^ (h >> 15)) % 1000) / 2000.0f;
    };
    // Columns 0..N, then the seam column again with other texture coordinates.
    for (int i = 0; i <= N + 1; ++i)
        for (int j = 0; j <= N; ++j) {
            const int x = i <= N ? i : SEAM;
            m.verts.push_back({float(x), float(j), height(x, j), float(x) / N + (i > N ? 0.5f : 0.0f), float(j) / N});
        }
    auto at = [](int i, int j) { return uint16_t(i * (N + 1) + j); };
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            // The squares right of the seam use its second copy.
            const int left = i == SEAM ? N + 1 : i;
            m.indices.insert(m.indices.end(), {at(left, j), at(i + 1, j), at(i + 1, j + 1), at(left, j),
                                               at(i + 1, j + 1), at(left, j + 1)});
        }
    return m;
}

// Two hubs with fans over one rim, whose first vertex comes again with other texture coordinates
// (a seam through both fans): merges into a vertex with many edges around it.
Mesh Bicone(bool uv) {
    constexpr int N = 40;
    Mesh m;
    m.uv = uv;
    m.verts = {{0, 0, 1, 0.5f, 0}, {0, 0, -1, 0.5f, 1}};
    for (int i = 0; i <= N; ++i) {
        const float a = 6.2831853f * float(i % N) / N;
        m.verts.push_back({std::cos(a), std::sin(a), 0.05f * float(i % 5), float(i) / N, 0.5f});
    }
    for (int i = 0; i < N; ++i) {
        const auto r = uint16_t(2 + i), s = uint16_t(3 + i);
        m.indices.insert(m.indices.end(), {0, r, s, 1, s, r});
    }
    return m;
}

// Checked apart from the hash: every directed edge at most once (the faces stay an oriented
// surface, no edge shared by more than two of them) and the locked vertices still in use.
void ExpectOrientedSurfaceKeepingLocked(const std::vector<uint16_t> & out, const std::vector<uint16_t> & locked,
                                        const char * name) {
    std::set<std::pair<uint16_t, uint16_t>> edges;
    for (size_t i = 0; i + 2 < out.size(); i += 3)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_TRUE(edges.insert({out[i + k], out[i + (k + 1) % 3]}).second)
                << name << ": edge " << out[i + k] << "-" << out[i + (k + 1) % 3] << " twice";
    for (uint16_t v : locked)
        EXPECT_NE(std::find(out.begin(), out.end(), v), out.end()) << name << ": locked vertex " << v << " gone";
}

uint32_t Fnv(const std::vector<uint16_t> & values) {
    uint32_t h = 2166136261u;
    for (uint16_t v : values)
        h = (h ^ v) * 16777619u;
    return h;
}

} // namespace

TEST(MeshReduce, ResultsKeepTheirRecordedHash) {
    // The order of collapses is fixed down to ties, so faster code must give the same faces.
    struct Case {
        const char * name;
        bool         hubs, uv, cloth;
        float        maxError;
        uint32_t     target;
        uint32_t     hash;
    } cases[] = {
        {"cloth with texture", false, true, true, 0, 288, 236555688u},
        {"cloth without texture", false, false, true, 0, 288, 2071441965u},
        {"model with texture", false, true, false, 0.3f, 0, 745596611u},
        {"model without texture", false, false, false, 0.3f, 0, 2825692913u},
        {"hubs, cloth with texture", true, true, true, 0, 8, 3620002067u},
        {"hubs, model with texture", true, true, false, 0.3f, 0, 2577638697u},
        {"hubs, model without texture", true, false, false, 0.3f, 0, 99443459u},
    };
    for (const Case & c : cases) {
        const Mesh m = c.hubs ? Bicone(c.uv) : BumpyGrid(c.uv);
        std::vector<uint16_t> out = m.Reduce({0, 24}, c.cloth, c.maxError, c.target);
        ExpectOrientedSurfaceKeepingLocked(out, {0, 24}, c.name);
        out.push_back(uint16_t(MeshReduceTestStats().collapses));
        EXPECT_EQ(Fnv(out), c.hash) << c.name << " (" << out.size() / 3 << " faces)";
    }
}

namespace {

template <typename T>
void WriteLine(std::ofstream & out, const std::vector<T> & values) {
    for (size_t i = 0; i < values.size(); ++i)
        out << (i ? " " : "") << values[i];
    out << '\n';
}

} // namespace

// Run by tools/mesh_check.py with its folder in OV_MESH_DIR. Input per mesh: "mesh format
// vertices indices locked maxError target", the vertices (3 or 5 floats each), the indices and the
// locked vertices (a line each). Output per mesh: the adjacency's result, both neighbour arrays and
// the groups, then for the model and the cloth entry "collapses stoppedAtInfinite stopCost" and
// the indices left.
TEST(MeshReduceForNumpy, DISABLED_Write) {
    const char * folder = std::getenv("OV_MESH_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\meshes.txt");
    std::ofstream out(std::string(folder) + "\\meshes_out.txt");
    out.precision(9);
    std::string word;
    GrFvfCode format;
    uint32_t vertexCount, indexCount, lockedCount, target;
    float maxError;
    while (in >> word >> format >> vertexCount >> indexCount >> lockedCount >> maxError >> target) {
        ASSERT_EQ(word, "mesh");
        std::vector<float> vertices(size_t(vertexCount) * GrFvfGetVertexSize(format) / 4);
        for (float & v : vertices)
            in >> v;
        std::vector<uint16_t> indices(indexCount), locked(lockedCount);
        for (uint16_t & i : indices)
            in >> i;
        for (uint16_t & i : locked)
            in >> i;
        ASSERT_TRUE(in);
        MeshReduceAdjacency adjacency;
        out << MeshReduceBuildAdjacency(GrFvfGetVertexSize(format), vertexCount, vertices.data(), indexCount,
                                        indices.data(), 0.1f, &adjacency)
            << '\n';
        WriteLine(out, adjacency.byIndex);
        WriteLine(out, adjacency.byPosition);
        WriteLine(out, adjacency.groups);
        MeshReduceInput input{format, vertexCount, vertices.data(), indexCount, indices.data(), lockedCount,
                              locked.data(), &adjacency, 100.0f, 100.0f};
        for (bool cloth : {false, true}) {
            std::vector<uint16_t> result;
            if (cloth)
                MeshReduceCloth(input, target, &result);
            else
                MeshReduceModel(input, maxError, &result);
            const MeshReduceStats stats = MeshReduceTestStats();
            out << stats.collapses << ' ' << stats.stoppedAtInfinite << ' ' << stats.stopCost << '\n';
            WriteLine(out, result);
        }
    }
}
