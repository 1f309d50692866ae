// Overlays of the collision stream: convex volumes of plane groups, walls and paths along the
// record chains, their caches on the geometry, and damaged streams.
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlCollision.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlDebugCollision.h"
#include "Engine/Model/MdlDebugFixture.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlQueryFixture.h"
#include "Engine/Model/MdlTestPack.h"
#include "Os/OsMemGuard.h"

#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// One plane group as GroupsChunk writes it: the kind and the plane count form the list head, and
// the planes follow. The kind picks the colour of the volume that the planes enclose.
struct Group {
    uint32_t                        kind;  // stored 0-4
    std::vector<MdlCollisionRecord> planes;
};

// Builds a chain record: flags in byte 1, kind in byte 2, the position as three floats from byte
// 4. The builders take flag 0x2 as the end of a chain and 0x1 as a lone point. The record starts
// zeroed, so the bytes not set here are defined.
MdlCollisionRecord Point(float x, float y, float z, uint8_t flags = 0, uint8_t kind = 0) {
    MdlCollisionRecord r{};
    r.data[1] = flags;
    r.data[2] = kind;
    const float at[3] = {x, y, z};
    std::memcpy(r.data + 4, at, sizeof(at));
    return r;
}

// The same record type read as four floats, a normal and an offset, which fill the bytes Point
// uses for flags, kind and position. A point p is inside where n·p + d <= 0, so a face at distance
// 0.5 from the origin has d = -0.5.
MdlCollisionRecord Plane(float nx, float ny, float nz, float d) {
    MdlCollisionRecord r;
    const float words[4] = {nx, ny, nz, d};
    std::memcpy(r.data, words, sizeof(words));
    return r;
}

// The six planes of a unit box around (x, y, z), normals outwards.
std::vector<MdlCollisionRecord> Box(float x = 0, float y = 0, float z = 0) {
    // Moving the box shifts opposite offsets in opposite directions. With x = 3 the first two
    // planes become (1, 0, 0, -3.5) and (-1, 0, 0, 2.5), which meet the x axis at 3.5 and 2.5.
    return {Plane(1, 0, 0, -0.5f - x), Plane(-1, 0, 0, -0.5f + x), Plane(0, 1, 0, -0.5f - y),
            Plane(0, -1, 0, -0.5f + y), Plane(0, 0, 1, -0.5f - z), Plane(0, 0, -1, -0.5f + z)};
}

// The count is taken from the vector, so this chunk is consistent; DamagedStream writes the same
// layout by hand in order to make the two disagree.
MdlBytes RecordsChunk(const std::vector<MdlCollisionRecord> & records) {
    MdlBytes out;
    MdlPut(out, MDL_COLLISION_VERSION);
    MdlPut(out, uint32_t(records.size()));
    MdlPutAll(out, records);
    return out;
}

// Groups lie back to back with no offsets, so a reader finds the next head only by trusting the
// plane count of the one before.
MdlBytes GroupsChunk(const std::vector<Group> & groups) {
    MdlBytes out;
    MdlPut(out, MDL_BLOCK_VERSION);
    MdlPut(out, uint32_t(groups.size()));
    for (const Group & g : groups) {
        MdlPut(out, MdlRecordListHead{g.kind, uint32_t(g.planes.size())});
        MdlPutAll(out, g.planes);
    }
    return out;
}

// Both chunks are present even when a list is empty, in which case the chunk holds a version and a
// count of 0. A test that needs a chunk to be absent has to pack its own container.
MdlBytes CollisionStream(const std::vector<MdlCollisionRecord> & records, const std::vector<Group> & groups) {
    return MdlPackContainer(2, {{MDL_CHUNK_COLLISION, RecordsChunk(records)},
                                {MDL_CHUNK_RECORD_LIST, GroupsChunk(groups)}});
}

// Finds the geometry that a part draws through its geoset id. The reference points into the
// geoset, so it must not be used once that geoset is gone.
const CIGrGeosetData & PartData(HGrModel model, uint32_t part) {
    return MdlTestGeosetData(GrModelTestPart(model, part).geosetId);
}

uint32_t MaterialOf(HGrModel model, uint32_t part) {
    return GrModelTestPart(model, part).materialObjectId;
}

// Resolves a default material to its object id, the form in which a model part stores its
// material, so the result compares directly with MaterialOf.
uint32_t DefaultId(MdlDefaultMatId which) {
    return GrMaterialGetInfo(GrMaterialFromHandle(ModelDefaultMaterial(which))).objectId;
}

// Compares each axis on its own; a tolerance of 0 asks for exact equality.
void ExpectNear(const Vec3 & got, const Vec3 & want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Matches a part of the line, so whatever the log puts before or after the message does not
// matter.
size_t CountLines(const CTestLogLines & log, const char * text) {
    return size_t(std::count_if(log.Lines().begin(), log.Lines().end(),
                                [&](const std::string & l) { return l.find(text) != std::string::npos; }));
}

class MdlDebugCollision : public CMdlDebugFixture {
protected:
    // The stream is stored after the model is created. That is early enough because the collision
    // data is read when an overlay first asks for it.
    HModel CreateWith(uint32_t id, const MdlBytes & stream) {
        HModel model = Create(id);
        PutStream(id, MDL_STREAM_COLLISION, stream);
        return model;
    }
};

TEST_F(MdlDebugCollision, UnitBoxGivesSixSquaresOfSideOne) {
    // Starts as true so that the check after the call proves the builder clears it on success.
    bool refused = true;
    const std::vector<MdlCollisionRecord> box = Box();
    HGrGeoset geoset = ModelBuildConvexVolume(box.data(), uint32_t(box.size()), &refused);
    ASSERT_TRUE(geoset);
    EXPECT_FALSE(refused);
    const CIGrGeosetData & d = MdlTestGeosetData(GrGeosetFromHandle(geoset)->Id());
    EXPECT_EQ(d.format, 0x105u);
    ASSERT_EQ(d.vertexCount, 24u) << "four corners per face";
    ASSERT_EQ(d.indexCount, 36u) << "two triangles per face";
    for (uint32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        Vec3 n;
        // The normal follows the 12 bytes of the position. Faces keep the order of the planes and
        // own four vertices each, so face 2 starts at vertex 8.
        std::memcpy(&n, d.vertices.get() + size_t(4 * face) * d.vertexSize + 12, sizeof(n));
        float plane[4];
        std::memcpy(plane, box[face].data, sizeof(plane));
        EXPECT_EQ(n.x, plane[0]);
        EXPECT_EQ(n.y, plane[1]);
        EXPECT_EQ(n.z, plane[2]);
        for (uint32_t k = 0; k < 4; ++k) {
            // q is the next corner around the face. A side of length 1 shows that the corners are
            // stored in order around the square, as a diagonal would measure about 1.414.
            const Vec3 p = MdlTestPosition(d, 4 * face + k), q = MdlTestPosition(d, 4 * face + (k + 1) % 4);
            for (float c : {p.x, p.y, p.z})
                EXPECT_NEAR(std::fabs(c), 0.5f, 1e-6f);
            EXPECT_NEAR(std::hypot(q.x - p.x, q.y - p.y, q.z - p.z), 1.0f, 1e-6f) << "side " << k;
        }
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(d.indices[6 * face + i] / 4u, face) << "a fan of its own corners";
    }
    HandleClose(geoset);

    // Clipped away entirely, or a normal not of unit length.
    std::vector<MdlCollisionRecord> apart = {Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1)};
    // These two planes ask for x <= -1 and x >= 1 at once. An empty volume is a valid answer, so
    // there is no geoset but nothing is refused either.
    EXPECT_FALSE(ModelBuildConvexVolume(apart.data(), 2, &refused));
    EXPECT_FALSE(refused);
    std::vector<MdlCollisionRecord> bad = Box();
    // One normal of length 2 is enough to have the whole group refused; the five good planes do
    // not make an open volume instead.
    bad[3] = Plane(0, -2, 0, -0.5f);
    EXPECT_FALSE(ModelBuildConvexVolume(bad.data(), 6, &refused));
    EXPECT_TRUE(refused);
    bad[3] = Plane(0, 0, 0, 0);
    EXPECT_FALSE(ModelBuildConvexVolume(bad.data(), 6, &refused));
    EXPECT_TRUE(refused) << "no normal at all";
    // Up to 254 planes fit 16-bit indices however they clip.
    std::vector<MdlCollisionRecord> many = Box();
    // The padding repeats the first face, so the limit is reached with duplicate planes. They are
    // accepted and still leave a volume.
    many.resize(MDL_VOLUME_PLANE_LIMIT, many[0]);
    HGrGeoset most = ModelBuildConvexVolume(many.data(), MDL_VOLUME_PLANE_LIMIT, &refused);
    EXPECT_TRUE(most);
    EXPECT_FALSE(refused);
    HandleClose(most);
    // One more duplicate would not change the shape, yet the group is now refused: the limit
    // counts the planes given, not the faces that remain.
    many.push_back(many[0]);
    EXPECT_FALSE(ModelBuildConvexVolume(many.data(), uint32_t(many.size()), &refused));
    EXPECT_TRUE(refused);
}

TEST_F(MdlDebugCollision, RecordChainGivesOneWallQuadAStripAndASquare) {
    // A, then B ending the chain, then the lone point C.
    const std::vector<MdlCollisionRecord> records = {Point(0, 0, 0), Point(30, 40, 0, 0x2), Point(5, 5, 7, 0x1)};
    HModel model = CreateWith(0x5c01, CollisionStream(records, {{1, Box()}}));
    ModelInstance * m = ModelFromHandle(model);

    EXPECT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_WALLS), 1u);
    ASSERT_TRUE(m->overlayModel);
    ASSERT_EQ(GrModelTestPartCount(m->overlayModel), 1u) << "no collision meshes, no wall B";
    EXPECT_EQ(MaterialOf(m->overlayModel, 0), DefaultId(MDL_MAT_RED_HALF));
    EXPECT_EQ(GrModelTestPart(m->overlayModel, 0).argb, 0xFFFFFFFFu);
    const CIGrGeosetData & wall = PartData(m->overlayModel, 0);
    ASSERT_EQ(wall.vertexCount, 4u);
    // Each end of the segment is stretched from 100 below its own z to 100 above it, in the order
    // A low, A high, B high, B low. The index check after it splits that outline into two
    // triangles from corner 0.
    const Vec3 corners[4] = {{0, 0, -100}, {0, 0, 100}, {30, 40, 100}, {30, 40, -100}};
    for (uint32_t k = 0; k < 4; ++k)
        ExpectNear(MdlTestPosition(wall, k), corners[k], 0);
    EXPECT_EQ(std::vector<uint16_t>(wall.indices.get(), wall.indices.get() + wall.indexCount),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    EXPECT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_PATHS), 1u);
    // The path lists come in the order kind 0 strips, strips of other kinds, squares. No segment
    // here has another kind, and that empty list takes up no part, so the square is part 1.
    ASSERT_EQ(GrModelTestPartCount(m->overlayModel), 2u) << "kind 0 strip and the square";
    EXPECT_EQ(MaterialOf(m->overlayModel, 0), DefaultId(MDL_MAT_RED));
    EXPECT_EQ(MaterialOf(m->overlayModel, 1), DefaultId(MDL_MAT_WHITE));
    const CIGrGeosetData & strip = PartData(m->overlayModel, 0);
    ASSERT_EQ(strip.vertexCount, 4u);
    // Across the segment's direction (0.6, 0.8) by 10 each way (a fast inverse square root).
    const Vec3 sides[4] = {{8, -6, 0}, {-8, 6, 0}, {38, 34, 0}, {22, 46, 0}};
    // The vector across (0.6, 0.8) is (0.8, -0.6), times 10 that is (8, -6). Adding it to and
    // taking it from A = (0, 0) gives the first pair, and B = (30, 40) gives (38, 34) and (22,
    // 46).
    for (uint32_t k = 0; k < 4; ++k)
        ExpectNear(MdlTestPosition(strip, k), sides[k], 0.05f);
    // Index 3 opens the second triangle. It is 1 here and 0 in a wall, because the path vertices
    // lie in pairs across the segment and not around an outline.
    EXPECT_EQ(strip.indices[3], 1) << "a strip: (b+1, b+2, b+3)";
    const CIGrGeosetData & square = PartData(m->overlayModel, 1);
    ASSERT_EQ(square.vertexCount, 4u);
    // The square reaches 20 to each side of C = (5, 5, 7), from -15 to 25, and lies flat at C's
    // own height.
    const Vec3 around[4] = {{-15, -15, 7}, {25, -15, 7}, {25, 25, 7}, {-15, 25, 7}};
    for (uint32_t k = 0; k < 4; ++k)
        ExpectNear(MdlTestPosition(square, k), around[k], 0);

    // Walls, then the volumes in their colours.
    EXPECT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_COLLISION), 1u);
    ASSERT_EQ(GrModelTestPartCount(m->overlayModel), 2u);
    // The wall is the geoset that the geometry cached for the walls overlay, so the combined
    // overlay draws it again without building a second one.
    EXPECT_EQ(GrModelTestPart(m->overlayModel, 0).geosetId,
              GrGeosetFromHandle(m->geometry->debug.wallGeosets[0])->Id());
    EXPECT_EQ(GrModelTestPart(m->overlayModel, 1).argb, 0x6000FF00u);
    EXPECT_EQ(MaterialOf(m->overlayModel, 1), DefaultId(MDL_MAT_COMPLEXITY));
    HandleClose(model);

    // The geometry's collision meshes come first, in half blue.
    PutStream(0x5c06, MDL_STREAM_ARCHIVE, CMdlQueryFixture::Prop({MdlTestSquare(0, 4), MdlTestSquare(-3, 2)}));
    HModel prop = ModelCreateSimple(Name(0x5c06).c_str(), {});
    PutStream(0x5c06, MDL_STREAM_COLLISION, CollisionStream(records, {}));
    EXPECT_EQ(ModelSetDebugOverlayKind(prop, MODEL_OVERLAY_WALLS), 1u);
    HGrModel overlay = ModelFromHandle(prop)->overlayModel;
    ASSERT_TRUE(overlay);
    // Two parts come from the collision meshes of the prop and one from the wall between A and B.
    // The parts of the meshes use the geometry's own geosets, in the geometry's order.
    ASSERT_EQ(GrModelTestPartCount(overlay), 3u);
    for (uint32_t part = 0; part < 2; ++part) {
        EXPECT_EQ(GrModelTestPart(overlay, part).geosetId,
                  GrGeosetFromHandle(ModelFromHandle(prop)->geometry->collisionGeosets[part])->Id());
        EXPECT_EQ(MaterialOf(overlay, part), DefaultId(MDL_MAT_BLUE_HALF));
    }
    EXPECT_EQ(MaterialOf(overlay, 2), DefaultId(MDL_MAT_RED_HALF));
    HandleClose(prop);
}

TEST_F(MdlDebugCollision, VolumeGroupsAreColouredByKindAndBadGroupsLeftOut) {
    std::vector<Group> groups;
    for (uint32_t kind = 0; kind < 5; ++kind)
        groups.push_back({kind, Box(3.0f * float(kind))});
    std::vector<MdlCollisionRecord> skewed = Box();
    skewed[0] = Plane(0.5f, 0, 0, -0.5f);
    // The bad group sits between kinds 1 and 2, so a reader that lost its place, or gave colours
    // by position in the stream, would be wrong for the groups behind it.
    groups.insert(groups.begin() + 2, Group{0, skewed});
    HModel model = CreateWith(0x5c02, CollisionStream({}, groups));
    ModelInstance * m = ModelFromHandle(model);
    CTestLogLines log(true);
    EXPECT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_VOLUMES), 1u);
    EXPECT_EQ(CountLines(log, "unusable planes"), 1u);
    EXPECT_EQ(m->geometry->debug.volumeCount, 5);
    ASSERT_TRUE(m->overlayModel);
    ASSERT_EQ(GrModelTestPartCount(m->overlayModel), 5u);
    const uint32_t colours[] = {0x60CF6060, 0x6000FF00, 0x600000FF, 0x60FFFF00, 0x6000FFFF};
    for (uint32_t part = 0; part < 5; ++part) {
        EXPECT_EQ(GrModelTestPart(m->overlayModel, part).argb, colours[part]) << part;
        // Vertex 0 is a corner, 0.5 away from the centre of its box. The centres are 3 apart, so a
        // tolerance of 0.6 cannot accept the box of another group.
        EXPECT_NEAR(MdlTestPosition(PartData(m->overlayModel, part), 0).x, 3.0f * float(part), 0.6f) << part;
    }
    // Made once for the geometry: a second instance shares the geosets.
    HModel other = ModelCreateSimple(Name(0x5c02).c_str(), {});
    // Both instances were made from the same stored model and share one geometry, which is where
    // the volumes are cached.
    ModelSetDebugOverlayKind(other, MODEL_OVERLAY_VOLUMES);
    EXPECT_EQ(GrModelTestPart(ModelFromHandle(other)->overlayModel, 4).geosetId,
              GrModelTestPart(m->overlayModel, 4).geosetId);
    HandleClose(other);
    HandleClose(model);
}

TEST_F(MdlDebugCollision, MissingDataIsReadOnce) {
    // Records but no volume groups: kind 1 makes nothing and remembers it.
    HModel model = CreateWith(0x5c03, MdlPackContainer(2, {{MDL_CHUNK_COLLISION, RecordsChunk({Point(1, 2, 3, 1)})}}));
    ModelInstance * m = ModelFromHandle(model);
    // The result 1 means that the kind is known, not that something is drawn.
    EXPECT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_VOLUMES), 1u);
    EXPECT_FALSE(m->overlayModel);
    // -1 records that the read was tried and found no groups. The complete stream stored next is
    // therefore ignored for volumes, as the state belongs to the geometry and not to the stream.
    EXPECT_EQ(m->geometry->debug.volumeCount, -1);
    PutStream(0x5c03, MDL_STREAM_COLLISION, CollisionStream({}, {{1, Box()}}));
    EXPECT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_VOLUMES), 1u);
    EXPECT_FALSE(m->overlayModel) << "not read again";
    // Paths were not asked for yet: read now, from the new stream (no records).
    EXPECT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_PATHS), 1u);
    EXPECT_FALSE(m->overlayModel);
    // The list has its three entries, one per path list, although no records means that none of
    // them holds a geoset.
    EXPECT_EQ(m->geometry->debug.pathGeosets.size(), 3u);
    HandleClose(model);
}

// A record with flag 0x1 gives a square; any other record starts a segment to the one after it.
// The walk stops, and the builders return false, when a start is the last record or itself carries
// the chain end flag. What was gathered before that is still built.
TEST(MdlDebugChains, BrokenChainsEndTheWalk) {
    const MdlCollisionRecord a = Point(0, 0, 0), b = Point(10, 0, 0), end = Point(20, 0, 0, 0x2);
    const MdlCollisionRecord lone = Point(5, 5, 5, 0x1), other = Point(0, 10, 0, 0, 7);
    const struct {
        const char *                    name;
        std::vector<MdlCollisionRecord> records;
        // Segments whose start has kind 0 count as A, those with another kind as B. In the third
        // case the start of kind 7 gives the B quad, and the kind 0 record after it starts the A
        // quad.
        uint32_t                        quadsA, quadsB, squares;
        // The value both builders must return. In the last case it is true, because a lone point
        // may end a segment and still gets a square of its own: one quad and two squares.
        bool                            whole;
    } cases[] = {
        {"empty", {}, 0, 0, 0, true},
        {"chain of three", {a, b, end}, 2, 0, 0, true},
        {"kind of the segment's start", {other, a, end, lone}, 1, 1, 1, true},
        {"last record starts a segment", {a, end, b}, 1, 0, 0, false},
        {"chain end starts a segment", {end, a, end}, 0, 0, 0, false},
        {"chain ended by a lone point", {a, lone, lone}, 1, 0, 2, true},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        HGrGeoset walls[2], paths[3];
        EXPECT_EQ(ModelBuildWalls(c.records.data(), c.records.size(), walls), c.whole);
        EXPECT_EQ(ModelBuildPaths(c.records.data(), c.records.size(), paths), c.whole);
        const uint32_t quads[3] = {c.quadsA, c.quadsB, c.squares};
        for (int k = 0; k < 3; ++k) {
            // A list without quads leaves its handle null, which counts as 0 vertices. A quad and
            // a square both have four.
            const uint32_t vertices = paths[k] ? GrGeosetFromHandle(paths[k])->data->vertexCount : 0;
            EXPECT_EQ(vertices, 4 * quads[k]) << "path list " << k;
            if (k < 2) {
                // Walls follow the same segments as the path strips, so the same counts hold. They
                // have no third list, since lone points give no wall.
                EXPECT_EQ(walls[k] ? GrGeosetFromHandle(walls[k])->data->vertexCount : 0, 4 * quads[k]) << k;
                if (walls[k])
                    HandleClose(walls[k]);
            }
            if (paths[k])
                HandleClose(paths[k]);
        }
    }
}

// ---- damaged streams --------------------------------------------------------------------------

class CDamage {
public:
    // The fixed seed repeats the same sequence, so a failing run can be reached again by its
    // number. Adding or removing a draw anywhere changes the streams of the runs that follow.
    explicit CDamage(uint32_t seed) : m_rng(seed) {}
    // True about once in `in` calls. Neither `in` here nor `n` in Below may be 0, as both are
    // divisors.
    bool     Chance(uint32_t in) { return m_rng() % in == 0; }
    uint32_t Below(uint32_t n) { return m_rng() % n; }
    float    Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_rng); }
    // About one value in twelve ignores the range and is NaN, an infinity, 1e30 or 0.
    float    Value(float low, float high) {
        return Chance(12) ? Pick<float>({NAN, INFINITY, -INFINITY, 1e30f, 0.0f}) : Uniform(low, high);
    }
    // About one count in six is wrong. For an actual count of 0 the third choice wraps to
    // 0xFFFFFFFF. The last one, times the 16 bytes of a plane, is 2^32, which is 0 in 32 bits.
    uint32_t Count(uint32_t actual) {
        return Chance(6) ? Pick<uint32_t>({0, actual + 1, actual - 1, 0x10000000}) : actual;
    }
    // Listing a value more than once raises its odds: {0, 0, 0, 0x1, 0x2} gives 0 three times in
    // five. The list must not be empty.
    template <typename T>
    T Pick(std::initializer_list<T> values) {
        return values.begin()[Below(uint32_t(values.size()))];
    }

private:
    std::mt19937 m_rng;
};

MdlCollisionRecord DamagedPoint(CDamage & d) {
    // Usually a plain, lone or ending record in the proportion 3 : 1 : 1, so real chains form; one
    // in six gets a random flag byte instead.
    const uint32_t flags = d.Chance(6) ? d.Below(256) : d.Pick<uint32_t>({0, 0, 0, 0x1, 0x2});
    return Point(d.Value(-200, 200), d.Value(-200, 200), d.Value(-50, 50), uint8_t(flags),
                 uint8_t(d.Chance(3) ? d.Below(256) : 0));
}

// Mostly closed groups around the origin: tilted planes at 10-100 units, some damaged.
MdlCollisionRecord DamagedPlane(CDamage & d) {
    Vec3 n = {d.Uniform(-1, 1), d.Uniform(-1, 1), d.Uniform(-1, 1)};
    MathVec3Normalize(&n, n);
    // One normal in ten is scaled, half of those to zero length. Nearly all of these are no longer
    // unit vectors and so make their group unusable.
    if (d.Chance(10))
        n = Vec3MulScalar(n, d.Chance(2) ? d.Value(0, 3) : 0);
    // An offset of -10 to -100 keeps the origin inside the plane, so intact groups share at least
    // that point and do not clip away. The rare offsets of up to a million either way may leave
    // nothing.
    return Plane(n.x, n.y, n.z, d.Chance(10) ? d.Value(-1e6f, 1e6f) : -d.Uniform(10, 100));
}

// A cut chunk is at least one byte shorter than it was and may become empty. The container is
// packed afterwards, so the damage lies within the chunk and not in the chunk table.
MdlBytes Cut(CDamage & d, MdlBytes bytes) {
    if (d.Chance(8) && !bytes.empty())
        bytes.resize(d.Below(uint32_t(bytes.size())));
    return bytes;
}

MdlBytes DamagedStream(CDamage & d) {
    MdlTestChunks chunks;
    if (!d.Chance(8)) {
        MdlBytes records;
        const uint32_t count = d.Below(14);
        MdlPut(records, d.Chance(10) ? d.Below(4) : MDL_COLLISION_VERSION);
        MdlPut(records, d.Count(count));
        for (uint32_t r = 0; r < count; ++r)
            MdlPut(records, DamagedPoint(d));
        chunks.push_back({MDL_CHUNK_COLLISION, Cut(d, records)});
    }
    if (!d.Chance(8)) {
        MdlBytes groups;
        const uint32_t count = d.Below(5);
        MdlPut(groups, d.Chance(10) ? d.Below(4) : MDL_BLOCK_VERSION);
        MdlPut(groups, d.Count(count));
        for (uint32_t g = 0; g < count; ++g) {
            // One group in sixty has 255 to 257 planes, just past the limit of 254. The others
            // have 4 to 8, or 0 to 4 when the four are taken off again, so the subtraction cannot
            // wrap.
            const uint32_t planes = d.Chance(60) ? 255 + d.Below(3) : 4 + d.Below(5) - (d.Chance(8) ? 4 : 0);
            // One kind in eight lies outside the stored 0 to 4. The count in the head may differ
            // from the planes written below it, which makes the reader take later heads for planes
            // or planes for heads.
            MdlPut(groups, MdlRecordListHead{d.Chance(8) ? 5 + d.Below(1000) : d.Below(5), d.Count(planes)});
            for (uint32_t p = 0; p < planes; ++p)
                MdlPut(groups, DamagedPlane(d));
        }
        chunks.push_back({MDL_CHUNK_RECORD_LIST, Cut(d, groups)});
    }
    return MdlPackContainer(2, chunks);
}

// The builders again over copies of the records that end at an inaccessible page.
struct Expected {
    uint32_t parts = 0;
    // Flags and not counters, as one stream logs each message at most once, however many of its
    // groups are refused.
    bool     brokenChains = false, refusedVolume = false;
};

// The copy is freed as soon as build returns, so build must not keep the pointer. An empty list
// still gets an allocation of one byte, which gives build a real address to receive.
template <typename Build>
void OnGuarded(const MdlCollisionRecord * records, size_t count, Build build) {
    const size_t size = count * sizeof(MdlCollisionRecord);
    auto * guarded = static_cast<MdlCollisionRecord *>(OsGuardedAlloc(std::max<size_t>(size, 1)));
    std::memcpy(guarded, records, size);
    build(guarded);
    OsGuardedFree(guarded);
}

// Works out what the overlay should show by parsing the image and calling the builders directly,
// without the model's cache. The riff borrows its memory and is opened for writing, so it gets a
// copy that outlives it, and the image stays as it was for the model to load.
Expected Expect(const MdlBytes & image, int32_t kind) {
    MdlBytes copy = image;
    std::vector<MdlCollisionRecord> records, planes;
    std::vector<uint32_t> kinds, counts;
    if (HRiff riff = RiffOpen(RIFF_OPEN_BORROW | RIFF_OPEN_WRITE, copy.size(), copy.data())) {
        MdlParseCollision(riff, nullptr, nullptr, &records, nullptr);
        MdlReadExtraGroups(riff, &kinds, &counts, &planes);
        HandleClose(riff);
    }
    Expected e;
    // Each geoset made is one part of the overlay, since the model used here has no collision
    // meshes to add. It is closed at once because only the number matters.
    const auto count = [&](HGrGeoset geoset) {
        if (geoset) {
            ++e.parts;
            HandleClose(geoset);
        }
    };
    if (kind == MODEL_OVERLAY_WALLS || kind == MODEL_OVERLAY_COLLISION || kind == MODEL_OVERLAY_PATHS)
        OnGuarded(records.data(), records.size(), [&](const MdlCollisionRecord * at) {
            // Three entries serve both builders; walls fill the first two and the third stays
            // null.
            HGrGeoset out[3] = {};
            e.brokenChains = kind == MODEL_OVERLAY_PATHS ? !ModelBuildPaths(at, records.size(), out)
                                                         : !ModelBuildWalls(at, records.size(), out);
            for (HGrGeoset geoset : out)
                count(geoset);
        });
    if (kind == MODEL_OVERLAY_VOLUMES || kind == MODEL_OVERLAY_COLLISION) {
        // The planes of all groups lie end to end, so the offset moves on by the group's count
        // even when the group is refused. Each group gets its own guarded copy, where reading on
        // into the next group would fault.
        size_t at = 0;
        for (uint32_t c : counts) {
            OnGuarded(planes.data() + at, c, [&](const MdlCollisionRecord * group) {
                bool refused = false;
                count(ModelBuildConvexVolume(group, c, &refused));
                e.refusedVolume |= refused;
            });
            at += c;
        }
    }
    return e;
}

TEST_F(MdlDebugCollision, DamagedStreamsGiveOverlaysOrNoneAndAreLogged) {
    constexpr int RUNS = 2000;
    HModel model = Create(0x5c04);
    ModelInstance * m = ModelFromHandle(model);
    CDamage damage(116);
    int made = 0, absent = 0, logged = 0;
    for (int run = 0; run < RUNS; ++run) {
        SCOPED_TRACE(run);
        const int32_t kind = MODEL_OVERLAY_VOLUMES + run % 4;
        const MdlBytes image = DamagedStream(damage);
        const Expected expected = Expect(image, kind);
        // The geometry remembers what it read, even a failure, so without clearing the cache each
        // run would show the first stream's result. The overlay is dropped first, then the cache,
        // and only then is the new stream stored.
        ModelSetDebugOverlayKind(model, MODEL_OVERLAY_NONE);
        ModelDebugCacheFree(&m->geometry->debug);
        PutStream(0x5c04, MDL_STREAM_COLLISION, image);
        LogSetTestTime(true, 20000u * uint32_t(run + 1));  // every run may log once again
        CTestLogLines log(true);
        try {
            CTestAssertCatcher catcher;
            EXPECT_EQ(ModelSetDebugOverlayKind(model, kind), 1u);
        } catch (const TestAssertion & a) {
            FAIL() << "assertion " << a.expression << " at " << a.file << ":" << a.line;
        }
        const uint32_t parts = m->overlayModel ? GrModelTestPartCount(m->overlayModel) : 0;
        EXPECT_EQ(parts, expected.parts);
        EXPECT_EQ(CountLines(log, "record chains drawn in part"), expected.brokenChains ? 1u : 0u);
        EXPECT_EQ(CountLines(log, "unusable planes"), expected.refusedVolume ? 1u : 0u);
        (m->overlayModel ? made : absent) += 1;
        logged += expected.brokenChains || expected.refusedVolume;
    }
    LogSetTestTime(false, 0);
    HandleClose(model);
    // These bounds check the generator: more than 500 runs must draw something, more than 100
    // nothing, and more than 100 must log. Changing the odds in CDamage or its users can break
    // them without any change in the model code.
    EXPECT_GT(made, RUNS / 4);
    EXPECT_GT(absent, RUNS / 20);
    EXPECT_GT(logged, RUNS / 20);
}

// Run by tools/model_volume_check.py with its folder in OV_MODEL_VOLUME_DIR. Input: one plane
// group a line, "nx ny nz d" per plane. Output: a line per group's volume geoset, "v" and the
// vertices (x y z nx ny nz), then a line "t" and the indices.
TEST_F(MdlDebugCollision, DISABLED_WriteVolumes) {
    const char * folder = std::getenv("OV_MODEL_VOLUME_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\volumes.txt");
    std::ofstream out(std::string(folder) + "\\volumes_out.txt");
    ASSERT_TRUE(in && out);
    std::vector<Group> groups;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Group group{0, {}};
        float plane[4];
        // Reads four numbers at a time and drops an incomplete rest. An empty line still adds a
        // group, one without planes.
        while (words >> plane[0] >> plane[1] >> plane[2] >> plane[3])
            group.planes.push_back(Plane(plane[0], plane[1], plane[2], plane[3]));
        groups.push_back(group);
    }
    HModel model = CreateWith(0x5c05, CollisionStream({}, groups));
    ModelInstance * m = ModelFromHandle(model);
    ASSERT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_VOLUMES), 1u);
    ASSERT_TRUE(m->overlayModel);
    // Output lines are matched to input lines by position alone, so every group has to give a
    // volume; one left out would shift the rest.
    ASSERT_EQ(GrModelTestPartCount(m->overlayModel), groups.size());
    char text[160];
    for (uint32_t part = 0; part < groups.size(); ++part) {
        const CIGrGeosetData & d = PartData(m->overlayModel, part);
        out << "v";
        for (uint32_t v = 0; v < d.vertexCount; ++v) {
            float f[6];
            std::memcpy(f, d.vertices.get() + size_t(v) * d.vertexSize, sizeof(f));
            // Nine significant digits are enough to read the same float back. A number takes at
            // most 16 characters with its space, so six of them fit the buffer.
            std::snprintf(text, sizeof text, " %.9g %.9g %.9g %.9g %.9g %.9g", double(f[0]), double(f[1]),
                          double(f[2]), double(f[3]), double(f[4]), double(f[5]));
            out << text;
        }
        out << "\nt";
        for (uint32_t i = 0; i < d.indexCount; ++i)
            out << ' ' << d.indices[i];
        out << '\n';
    }
    HandleClose(model);
}

}  // namespace
