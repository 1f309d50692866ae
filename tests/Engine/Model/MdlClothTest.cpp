// Cloth validation and the expansion of packed cloth records.
#include "Engine/Model/MdlClothValidate.h"
#include "Engine/Model/MdlDecompCloth.h"
#include "MdlTestPack.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Tests cloth at two levels: MdlClothValidate is called directly on small index lists, and
// MdlDecompClothList is run on records that are packed here, expanded and read back. Most
// expansion tests go through ExpandOne, from an MdlTestCloth to an MdlReadCloth. Pinned vertices
// are the lowest numbers, so one count describes them. Bindings come back as 100 plus the original
// vertex number, which lets a test follow a vertex through renumbering.
struct ValidateCase {
    const char *             name;
    uint32_t                 vertexCount;
    std::vector<uint16_t>    indices;
    uint32_t                 pinned;
    uint32_t                 result;
    std::vector<std::string> lines;
};

TEST(MdlClothValidate, Cases) {
    // One pinned vertex means vertex 0. In the chain case the triangles (3, 4, 5), (5, 6, 2) and
    // (0, 1, 2) connect vertex 3 to vertex 0 by way of 5 and 2. In the second case 3, 4 and 5
    // share nothing with the first triangle, and this is the only rejection that logs a line.
    const ValidateCase cases[] = {
        {"joined at one vertex", 5, {0, 1, 2, 2, 3, 4}, 1, 1, {}},
        {"second triangle apart", 6, {0, 1, 2, 4, 3, 5}, 1, 0,
         {"Cloth edge (3, 4) is not connected to a locked vertex."}},
        {"pinned vertex unused", 4, {1, 2, 3}, 1, 0, {}},
        {"pinned reached through a chain", 7, {3, 4, 5, 5, 6, 2, 0, 1, 2}, 1, 1, {}},
        {"no indices", 3, {}, 1, 0, {}},
        {"not whole triangles", 3, {0, 1, 2, 0}, 1, 0, {}},
        {"nothing pinned", 3, {0, 1, 2}, 0, 0, {}},
        {"index past the vertices", 3, {0, 1, 3}, 1, 0, {}},
    };
    for (const ValidateCase & c : cases) {
        SCOPED_TRACE(c.name);
        CTestLogLines log;
        EXPECT_EQ(MdlClothValidate(c.vertexCount, uint32_t(c.indices.size()), c.indices.data(), c.pinned), c.result);
        // Compares the whole log, so an unexpected line fails a case as much as a missing one.
        EXPECT_EQ(log.Lines(), c.lines);
    }
}

bool Expand(const MdlBytes & packed, uint32_t count, MdlBytes * out) {
    return MdlDecompClothList(CMdlCursor(packed.data(), packed.size()), count, out);
}

// Output shorter than a cloth head gives an empty result, so the reader is not started on a head
// that is not there.
MdlReadCloth ExpandOne(const MdlTestCloth & cloth) {
    MdlBytes out;
    EXPECT_TRUE(Expand(MdlPackCloth(cloth), 1, &out));
    const uint8_t * at = out.data();
    if (out.size() < sizeof(MdlClothHead))
        return {};
    MdlReadCloth read = MdlReadBloatedCloth(at, out.data() + out.size());
    EXPECT_TRUE(read.consumed);
    return read;
}

std::vector<std::pair<uint16_t, uint16_t>> Pairs(const std::vector<uint16_t> & flat) {
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    // Takes two entries at a time: {0, 1, 0, 2} becomes (0, 1) and (0, 2). An odd last entry would
    // be dropped.
    for (size_t i = 0; i + 1 < flat.size(); i += 2)
        pairs.emplace_back(flat[i], flat[i + 1]);
    return pairs;
}

TEST(MdlDecompCloth, AllPinnedIsSimulatedInFull) {
    MdlTestCloth cloth;
    cloth.pinned = 3;
    cloth.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
    cloth.indices = {0, 1, 2};
    const MdlReadCloth c = ExpandOne(cloth);
    // The test does not set this flag itself; the expansion turns it on, and the simulation counts
    // below stay zero.
    EXPECT_TRUE(c.head.common.flags & MDL_CLOTH_FULL_MESH);
    EXPECT_EQ(MdlVal(c.head.simVertexCount), 0);
    EXPECT_EQ(MdlVal(c.head.simIndexCount), 0u);
    EXPECT_EQ(MdlVal(c.head.weightCount), 0);
    EXPECT_EQ(MdlVal(c.head.fullConstraintCount), 0);  // every edge joins two pinned vertices
    EXPECT_EQ(MdlVal(c.head.pinnedCount), 3u);
    EXPECT_EQ(MdlVal(c.head.colliderCount), 1u);
    // Bindings in their original order show that no vertex was renumbered.
    EXPECT_EQ(c.bindings, (std::vector<uint32_t>{100, 101, 102}));
}

// Two triangles sharing the edge (1, 2): bending adds the pair of the opposite vertices 0 and 3
// once; an edge between two pinned vertices gets no constraint.
TEST(MdlDecompCloth, BendAndPinnedEdges) {
    MdlTestCloth cloth;
    cloth.flags = MDL_CLOTH_FULL_MESH;
    cloth.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {1, 0, -1}};
    cloth.indices = {0, 2, 1, 1, 2, 3};
    using P = std::vector<std::pair<uint16_t, uint16_t>>;
    for (uint8_t bend : {0, 1}) {
        for (uint16_t pinned : {1, 2}) {
            SCOPED_TRACE(std::to_string(bend) + " " + std::to_string(pinned));
            cloth.bend = bend;
            cloth.pinned = pinned;
            const MdlReadCloth c = ExpandOne(cloth);
            // The two triangles have five different edges. With one pinned vertex all five remain;
            // with two, the edge (0, 1) joins pinned vertices and drops out, leaving these four.
            P expected = {{0, 2}, {1, 2}, {2, 3}, {1, 3}};
            if (pinned == 1)
                expected.insert(expected.begin(), {0, 1});
            if (bend)
                expected.push_back({0, 3});
            P got = Pairs(c.fullPairs);
            // Sorting leaves the order of the constraints open, while a pair that occurs twice
            // still makes the lists differ. Within a pair the lower vertex must come first.
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got, expected);
            for (size_t i = 0; i < c.fullLengths.size(); ++i) {
                const MdlPoint & a = c.positions[c.fullPairs[2 * i]];
                const MdlPoint & b = c.positions[c.fullPairs[2 * i + 1]];
                // The stored length must be the distance between the two expanded positions, for
                // example the square root of 2 for the edge (1, 2).
                EXPECT_FLOAT_EQ(c.fullLengths[i], std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
            }
        }
    }
}

// A second piece that hangs from nothing: its simulation mesh fails validation, so the cloth
// keeps its full mesh and the log names the piece's edge.
TEST(MdlDecompCloth, UnconnectedSimulationMeshFallsBackToTheFullMesh) {
    MdlTestCloth cloth;
    // All four pinned vertices belong to the first grid of 16, so no vertex of the second grid has
    // a pinned one to hang from.
    cloth.pinned = 4;
    MdlTestGrid(cloth, 4, 4);
    MdlTestGrid(cloth, 4, 4, 10.0f);
    CTestLogLines log;
    const MdlReadCloth c = ExpandOne(cloth);
    EXPECT_TRUE(c.head.common.flags & MDL_CLOTH_FULL_MESH);
    EXPECT_EQ(MdlVal(c.head.simVertexCount), 0);
    EXPECT_EQ(MdlVal(c.head.simConstraintCount), 0);
    EXPECT_TRUE(c.attachWeights.empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    // Only the start of the line is compared, which leaves open which edge is named.
    EXPECT_EQ(log.Lines()[0].rfind("Cloth edge (", 0), 0u) << log.Lines()[0];
    // The renumbered full mesh still holds every vertex once.
    EXPECT_EQ(c.positions.size(), 32u);
    EXPECT_EQ(c.indices.size(), cloth.indices.size());
}

// Expands a grid of 25 vertices whose first five are pinned. In the result the simulated vertices
// come first and the attached ones fill the rest, so attached vertex i has the number simVertices
// + i.
TEST(MdlDecompCloth, ReducedClothIsRenumberedAndAttached) {
    MdlTestCloth cloth;
    cloth.flags = MDL_CLOTH_ALL_BINDINGS;
    cloth.bend = 1;
    cloth.pinned = 5;
    MdlTestGrid(cloth, 5, 5);
    // Weights are packed as bytes and expand to a fraction of 255: 255 gives 1.0 and 51 gives 0.2.
    // Vertices not listed get 0.
    cloth.weights = {{7, 255}, {24, 51}};
    const MdlReadCloth c = ExpandOne(cloth);
    ASSERT_FALSE(c.head.common.flags & MDL_CLOTH_FULL_MESH);
    const uint32_t simVertices = c.head.simVertexCount;
    EXPECT_GT(simVertices, 5u);
    EXPECT_LT(simVertices, 25u);
    EXPECT_LT(MdlVal(c.head.simIndexCount), cloth.indices.size());
    for (uint16_t v : c.simIndices)
        EXPECT_LT(v, simVertices);
    // Each vertex keeps its position and binding under its new number; pinned ones keep theirs.
    for (uint32_t v = 0; v < 25; ++v) {
        // Undoes the renumbering: a binding of 107 at v means that v was vertex 7 in the source.
        const uint32_t old = c.bindings[v] - 100;
        EXPECT_EQ(c.positions[v], cloth.positions[old]);
        if (v < 5) {
            EXPECT_EQ(old, v);
        }
    }
    // Only the 20 free vertices have a weight, so entry v - 5 belongs to vertex v.
    ASSERT_EQ(c.weights.size(), 20u);
    for (uint32_t v = 5; v < 25; ++v) {
        const uint32_t old = c.bindings[v] - 100;
        EXPECT_FLOAT_EQ(c.weights[v - 5], old == 7 ? 1.0f : old == 24 ? 0.2f : 0.0f);
    }
    // Attached vertices lie in the plane of the grid: their weights rebuild them.
    ASSERT_EQ(c.attachWeights.size(), 3 * (25 - simVertices));
    for (uint32_t i = 0; i < 25 - simVertices; ++i) {
        const float * w = &c.attachWeights[3 * i];
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-5f);
        for (int k = 0; k < 3; ++k) {
            float rebuilt = 0;
            for (int j = 0; j < 3; ++j)
                rebuilt += w[j] * c.positions[c.attachTriangles[3 * i + j]][k];
            // The weighted sum of the three corners must give back the vertex's own position on
            // each axis.
            EXPECT_NEAR(rebuilt, c.positions[simVertices + i][k], 1e-4f);
        }
    }
    EXPECT_GT(MdlVal(c.head.simConstraintCount), 0);
    EXPECT_GT(MdlVal(c.head.fullConstraintCount), MdlVal(c.head.simConstraintCount));
}

// Vertices 1 and 2 share a position, so the edge (1, 2) has length zero. It is left out and
// counted in the log, while the two edges from vertex 0 stay.
TEST(MdlDecompCloth, CoincidentVerticesLeaveTheirConstraintOut) {
    MdlTestCloth cloth;
    cloth.flags = MDL_CLOTH_FULL_MESH;
    cloth.positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    cloth.indices = {0, 1, 2};
    CTestLogLines log;
    const MdlReadCloth c = ExpandOne(cloth);
    EXPECT_EQ(Pairs(c.fullPairs), (std::vector<std::pair<uint16_t, uint16_t>>{{0, 1}, {0, 2}}));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Cloth: 1 constraints of zero length left out"});
}

// Each case builds the same valid cloth anew and spoils one thing. The intact case shows that the
// failures come from the damage and not from the base record.
TEST(MdlDecompCloth, MalformedRecordsFail) {
    struct Case {
        const char * name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*damage)(MdlTestCloth &);
        size_t cut;  // bytes cut off the packed record
        bool valid;
    };
    const Case cases[] = {
        {"intact", [](MdlTestCloth &) {}, 0, true},
        {"index past the vertices", [](MdlTestCloth & c) { c.indices[4] = 3; }, 0, false},
        {"more pinned than vertices", [](MdlTestCloth & c) { c.pinned = 4; }, 0, false},
        {"weight on a pinned vertex", [](MdlTestCloth & c) { c.weights = {{0, 9}}; }, 0, false},
        {"weight past the vertices", [](MdlTestCloth & c) { c.weights = {{3, 9}}; }, 0, false},
        {"not whole triangles", [](MdlTestCloth & c) { c.indices.pop_back(); }, 0, false},
        {"no indices", [](MdlTestCloth & c) { c.indices.clear(); }, 0, false},
        {"cut short", [](MdlTestCloth &) {}, 1, false},
    };
    for (const Case & test : cases) {
        SCOPED_TRACE(test.name);
        MdlTestCloth cloth;
        cloth.flags = MDL_CLOTH_FULL_MESH;
        cloth.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
        cloth.indices = {0, 2, 1, 1, 2, 0};
        cloth.weights = {{2, 9}};
        // Field damage has to come before packing, whereas the cut removes bytes from the finished
        // record.
        test.damage(cloth);
        MdlBytes packed = MdlPackCloth(cloth);
        packed.resize(packed.size() - test.cut);
        MdlBytes out;
        EXPECT_EQ(Expand(packed, 1, &out), test.valid);
    }
}

}  // namespace
