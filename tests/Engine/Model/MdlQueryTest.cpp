#include "Engine/Model/MdlCollision.h"
#include "Engine/Model/MdlQuery.h"
#include "Engine/Model/MdlQueryFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

class MdlQuery : public CMdlQueryFixture {};

MdlBytes Words(std::initializer_list<uint32_t> words, uint32_t records = 0) {
    MdlBytes out;
    for (uint32_t w : words)
        MdlPut(out, w);
    for (uint32_t r = 0; r < records; ++r)
        MdlPut(out, MdlCollisionRecord{{uint8_t(r + 1)}});
    return out;
}

// A collision stream with all four chunks: flag words, two collision records, one size record
// and two groups (kinds 1 and 4).
MdlBytes CollisionStream() {
    MdlBytes groups = Words({1, 2, 1, 1}, 1);
    const MdlBytes empty = Words({4, 0});
    groups.insert(groups.end(), empty.begin(), empty.end());
    return MdlPackContainer(2, {{MDL_CHUNK_FLAG_WORDS, Words({1, 0x1000, 0x4})},
                                {MDL_CHUNK_COLLISION, Words({2, 2}, 2)},
                                {MDL_CHUNK_SIZE_RECORDS, Words({1, 1}, 1)},
                                {MDL_CHUNK_RECORD_LIST, groups}});
}

TEST_F(MdlQuery, CollisionQueriesAtTheEdges) {
    // Two floors in one mesh: from 12,000 units above, a point below both finds the upper one.
    HModel prop = Create(0x7101, Prop({MdlTestJoin({MdlTestSquare(-5, 4), MdlTestSquare(0, 4)}), MdlTestSquare(0, 4),
                                       MdlTestSquare(-1, 1, 20, 20)}));
    HModel bare = Create(0x7102, Prop({}));
    ASSERT_EQ(ModelFromHandle(prop)->geometry->collisionGeosets.size(), 3u);
    ModelSetPositionOnly(prop, {10, 20, 0});
    ModelSetScale(prop, 2);
    struct Case {
        Vec3     point;
        uint32_t n;
        bool     hit;
        float    height;
    } cases[] = {
        {{11, 21, 100}, 1, true, -10},       // below the prop: the top floor
        {{11, 21, -100}, 1, true, -10},      // above it: the ray starts above the point still
        {{11, 21, 100}, 2, true, 0},
        {{30, 21, 100}, 1, false, 0},        // beside the floors
        {{50, 60, 100}, 3, true, -2},        // the third mesh under its own offset, scaled
        {{11, 21, 100}, 4, false, 0},        // beyond the collision meshes
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.n);
        float height = 12345;
        EXPECT_EQ(ModelCollisionTest(prop, c.point, c.n, 0, &height), c.hit);
        if (c.hit) {
            EXPECT_NEAR(height, c.height, 1e-3);
        }
    }
    float distance = 1000;
    uint32_t contact = 9;
    EXPECT_FALSE(ModelSweepTest(bare, {0, 0, -50}, {0, 0, 1}, 0, &distance, &contact));
    EXPECT_EQ(contact, 0u);
    EXPECT_EQ(distance, 1000);
    float height = 0;
    EXPECT_FALSE(ModelCollisionTest(bare, {0, 0, 0}, 1, 0, &height));
    // A sweep meets the first mesh in order, not the nearest.
    distance = 1000;
    EXPECT_TRUE(ModelSweepTest(prop, {11, 21, -50}, {0, 0, 1}, 0, &distance, &contact));
    EXPECT_EQ(contact, 1u);
    EXPECT_NEAR(distance, 40, 1e-3);
    distance = 1000;
    EXPECT_TRUE(ModelSweepTest(prop, {50, 60, -50}, {0, 0, 1}, 0.05f, &distance, &contact));
    EXPECT_EQ(contact, 3u);
    HandleClose(prop);
    HandleClose(bare);
}

TEST_F(MdlQuery, CollectedHitsAreWorldTrianglesRebuiltOnlyWhenTheyChange) {
    HModel prop = Create(0x7103, Prop({MdlTestJoin({MdlTestSquare(-5, 4), MdlTestSquare(0, 4)})}));
    ModelSetPositionOnly(prop, {10, 20, 0});
    ModelSetScale(prop, 2);
    HGrGeoset geoset = nullptr;
    uint32_t hash = 0, changed = 9;
    ModelCollectHits(prop, {11, 21, 100}, 1, 0, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 1u);
    ASSERT_TRUE(geoset);
    const CIGrGeosetData & d = *GrGeosetFromHandle(geoset)->data;
    ASSERT_EQ(d.vertexCount, 6u);  // one triangle of each floor
    Vec3 first;
    std::memcpy(&first, d.vertices.get(), sizeof first);
    EXPECT_EQ(first.z, -10);
    EXPECT_EQ(first.x, 18);  // the top floor's triangle over x + y > 0 comes first
    EXPECT_EQ(first.y, 12);
    const HGrGeoset kept = geoset;
    const uint32_t keptHash = hash;
    ModelCollectHits(prop, {11, 21, 100}, 1, 0, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(geoset, kept);
    EXPECT_EQ(hash, keptHash);
    // The other triangle of the floors: a new geoset.
    ModelCollectHits(prop, {3, 13, 100}, 1, 0, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 1u);
    EXPECT_NE(hash, keptHash);
    ASSERT_TRUE(geoset);
    // Nothing under the point: cleared.
    ModelCollectHits(prop, {40, 20, 100}, 1, 0, &geoset, &hash, &changed);
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(geoset, nullptr);
    EXPECT_EQ(hash, 0u);
    HandleClose(prop);
}

TEST_F(MdlQuery, SideChunksAreTakenOnlyWhenAsked) {
    const MdlBytes image = CollisionStream();
    // Only the first array: the flag words and the size records stay in the container.
    HRiff riff = RiffOpen(RIFF_OPEN_BORROW | RIFF_OPEN_WRITE, image.size(), image.data());
    ASSERT_TRUE(riff);
    std::vector<MdlCollisionRecord> collision, sizes;
    MdlParseCollision(riff, nullptr, nullptr, &collision, nullptr);
    EXPECT_EQ(collision.size(), 2u);
    size_t size = 0;
    EXPECT_FALSE(RiffFindChunk(riff, MDL_CHUNK_COLLISION, &size));
    for (uint32_t kept : {MDL_CHUNK_FLAG_WORDS, MDL_CHUNK_SIZE_RECORDS}) {
        EXPECT_TRUE(RiffFindChunk(riff, kept, &size)) << kept;
        RiffReleaseChunk(riff, kept);
    }
    HandleClose(riff);
    // Through the file: everything.
    PutStream(0x7104, MDL_STREAM_COLLISION, image);
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, 0x7104, MDL_STREAM_COLLISION, FILE_OPEN_READ, &error);
    ASSERT_TRUE(file);
    uint32_t a = 7, b = 7;
    collision.clear();
    ModelParseFile(file, &a, &b, &collision, &sizes);
    EXPECT_EQ(a, 0x4u);
    EXPECT_EQ(b, 0x1000u);
    EXPECT_EQ(collision.size(), 2u);
    EXPECT_EQ(sizes.size(), 1u);
    std::vector<uint32_t> kinds, counts;
    std::vector<MdlCollisionRecord> records;
    ModelReadExtraChunk(file, &kinds, &counts, &records);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{13, 8}));
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(records.size(), 1u);
    HandleClose(file);
    ModelParseFile(nullptr, &a, &b, &collision, &sizes);  // nothing without a file
}

// Run by tools/model_query_check.py with its folder in OV_MODEL_QUERY_DIR. Input: "model id hex",
// "place px py pz fx fy fz ux uy uz scale", then "height x y z n" and "sweep ox oy oz dx dy dz
// spread limit" lines. Output per line: "hit height" or "contact distance".
// The keyed sound table: every name of a key, in table order, after what the array held.
TEST_F(MdlQuery, SoundEventsOfAKey) {
    MdlTestAnim anim = Anim();
    anim.sounds = {{0, 5, 0}};
    anim.soundExtras = {{0, 0x55, 3}, {1, 0x56, 7}, {0, 0x57, 7}, {1, 0x58, 9}};
    PutStream(0x7140, MDL_STREAM_ARCHIVE, ModelWithSounds(anim, 0x7141));
    HModel model = ModelCreateSimple(Name(0x7140).c_str(), {});
    ASSERT_EQ(ModelFromHandle(model)->file->soundExtras.size(), 4u);
    const std::wstring first = Name(0x7141), second = Name(0x7142);
    const struct {
        uint32_t                  key;
        std::vector<std::wstring> names;
    } cases[] = {{3, {first}}, {7, {second, first}}, {9, {second}}, {0, {}}, {5, {}}, {10, {}}};
    for (const auto & c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<std::wstring> names = {L"kept"};
        ModelGetSoundEvents(model, c.key, &names);
        std::vector<std::wstring> want = {L"kept"};
        want.insert(want.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(names, want);
    }
    HandleClose(model);
}

class MdlQueryForNumpy : public CMdlQueryFixture {};

TEST_F(MdlQueryForNumpy, DISABLED_Write) {
    const char * folder = std::getenv("OV_MODEL_QUERY_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\queries.txt");
    std::ofstream out(std::string(folder) + "\\queries_out.txt");
    ASSERT_TRUE(in && out);
    HModel model = nullptr;
    std::string word;
    char text[64];
    while (in >> word) {
        if (word == "model") {
            uint32_t id;
            std::string hex;
            in >> id >> hex;
            MdlBytes bytes(hex.size() / 2);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
            model = Create(id, bytes);
        } else if (word == "place") {
            Vec3 p, f, u;
            float scale;
            in >> p.x >> p.y >> p.z >> f.x >> f.y >> f.z >> u.x >> u.y >> u.z >> scale;
            ModelSetPosition(model, p, f, u);
            ModelSetScale(model, scale);
        } else if (word == "height") {
            Vec3 p;
            uint32_t n;
            in >> p.x >> p.y >> p.z >> n;
            float height = 0;
            const bool hit = ModelCollisionTest(model, p, n, 0, &height);
            std::snprintf(text, sizeof text, "%d %.9g\n", hit, double(height));
            out << text;
        } else {
            ASSERT_EQ(word, "sweep");
            Vec3 from, direction;
            float spread, distance;
            in >> from.x >> from.y >> from.z >> direction.x >> direction.y >> direction.z >> spread >> distance;
            uint32_t contact = 0;
            ModelSweepTest(model, from, direction, spread, &distance, &contact);
            std::snprintf(text, sizeof text, "%u %.9g\n", contact, double(distance));
            out << text;
        }
    }
    ASSERT_TRUE(model);
    HandleClose(model);
}

}  // namespace
