// The model cache and loader, the shared records' delayed release, and the instance interface.
#include "Engine/Model/MdlConvert.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlQueryFixture.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

using MdlLoad = CMdlLoadFixture;

// Matches anywhere in a captured line, not just at its start, and is case-sensitive, so callers
// can look for a bare result such as "(4)" or tell "Rebloating" from "rebloating".
bool Logged(const CTestLogLines & log, const std::string & start) {
    return std::any_of(log.Lines().begin(), log.Lines().end(),
                       [&](const std::string & line) { return line.find(start) != std::string::npos; });
}

// Stream 2 of a stored model with its 4001 replaced.
MdlBytes WithAnimChunk(uint32_t id, const MdlBytes & anim) {
    // The geometry chunk is read back from the stored model, so `id` must have been stored first.
    // The new container holds these two chunks and nothing else; a name table of the stored model
    // would be lost.
    return MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY, CMdlBloatFixture::Chunk(id, MDL_CHUNK_GEOMETRY)},
                                {MDL_CHUNK_ANIM, anim}});
}

// The fixture starts the clock at 5000. Both instances close then, and at 6000, exactly 1000
// later, the records must still be there. The third instance takes the same record and closes at
// 6000; at 7001 the sweep frees both records. The limit is therefore strict: 1000 keeps, 1001
// frees.
TEST_F(MdlLoad, InstancesShareRecordsThatWaitASecondAfterTheLastRelease) {
    ASSERT_TRUE(Store(0x5001, Model(Anim())));
    // SetUp turned the keeping off. Without this line the second close would flush the records at
    // once, as the end of the test shows, and there would be nothing to wait for.
    ModelSetKeepCache(1);
    const std::wstring name = Name(0x5001);
    HModel a = ModelCreateSimple(name.c_str(), {1, 2, 3});
    HModel b = ModelCreate(name.c_str(), {0, 0, 0}, 0, nullptr);
    ModelFile * file = ModelFromHandle(a)->file;
    ModelGeometry * geometry = ModelFromHandle(a)->geometry;
    EXPECT_EQ(ModelFromHandle(b)->file, file);
    EXPECT_EQ(ModelFromHandle(b)->geometry, geometry);
    EXPECT_EQ(file->refCount, 2u);
    EXPECT_EQ(file->sequences.size(), 2u);
    EXPECT_EQ(geometry->meshes.size(), 1u);
    // One file record and one geometry record, however many instances share them; the instances
    // are counted apart from the records.
    EXPECT_EQ(ModelCacheCount(), 2u);
    EXPECT_EQ(ModelGetLiveCount(), 2u);
    HandleClose(a);
    HandleClose(b);
    TimeAdvanceThreadClock(1000);
    ModelFreeUnusedRecords();
    ASSERT_EQ(ModelCacheCount(), 2u) << "kept for a second";
    HModel c = ModelCreateSimple(name.c_str(), {});
    // Comparing with the pointer saved before the closes is meaningful because the count above has
    // just shown that the records were never freed.
    EXPECT_EQ(ModelFromHandle(c)->file, file) << "reused";
    HandleClose(c);
    TimeAdvanceThreadClock(1001);
    ModelFreeUnusedRecords();
    EXPECT_EQ(ModelCacheCount(), 0u);

    ModelSetKeepCache(0);
    HandleClose(ModelCreateSimple(name.c_str(), {}));
    EXPECT_EQ(ModelCacheCount(), 0u) << "the last instance flushes at once";
}

// A path that cannot be opened still yields records, so the keys can be tested without storing a
// model. The first call asks for both kinds and the second for the file alone, in other letter
// case: it must get the same file record, while the geometry record under the same name stays a
// separate one.
TEST_F(MdlLoad, CacheKeysIgnoreCaseButNotKind) {
    CTestLogLines log;
    ModelFile *lower = nullptr, *upper = nullptr;
    ModelGeometry * geometry = nullptr;
    ModelLoad(L"C:\\missing\\a.mdl", &geometry, &lower, nullptr);
    ModelLoad(L"C:\\MISSING\\A.MDL", nullptr, &upper, nullptr);
    EXPECT_EQ(lower, upper);
    EXPECT_NE(static_cast<ModelCacheRecord *>(lower), static_cast<ModelCacheRecord *>(geometry));
    EXPECT_TRUE(ModelIsCached(MDL_RECORD_FILE, L"c:\\missing\\A.mdl"));
    EXPECT_FALSE(ModelIsCached(MDL_RECORD_FILE, L"c:\\missing\\b.mdl"));
    EXPECT_TRUE(Logged(log, "could not be opened"));
    // No instance holds these records, so the test drops them itself; TearDown expects the cache
    // to be empty.
    ModelCacheRecordDrop(lower);
    ModelCacheRecordDrop(geometry);
}

// A missing record takes record 0, or, when there is no record 0, the one that is given: record 1
// alone fills all three. With no records each is 36, 72, 0. The fade distance stays between 3000
// and 16000: a first record of 1000 gives 2000 * 5.2083335 * 1.3032253, about 13575, while 5000
// would give about 67876 and is held at 16000.
TEST_F(MdlLoad, SizeRecordsAndFadeDistance) {
    const struct {
        std::vector<MdlSizeRecord> sizes;
        MdlVec3 want[3];
        float fade;
    } cases[] = {
        {{}, {{36, 72, 0}, {36, 72, 0}, {36, 72, 0}}, 3000},
        {{{1, {4, 5, 6}}}, {{4, 5, 6}, {4, 5, 6}, {4, 5, 6}}, 3000},
        {{{0, {10, 100, 0}}, {2, {7, 8, 9}}}, {{10, 100, 0}, {10, 100, 0}, {7, 8, 9}}, 3000},
        {{{0, {1000, 100, 0}}, {1, {1, 2, 3}}, {2, {7, 8, 9}}}, {{1000, 100, 0}, {1, 2, 3}, {7, 8, 9}},
         2000 * 5.2083335f * 1.3032253f},
        {{{0, {5000, 1, 0}}}, {{5000, 1, 0}, {5000, 1, 0}, {5000, 1, 0}}, 16000},
    };
    uint32_t id = 0x5100;
    for (const auto & c : cases) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(Store(id, Model(Anim(c.sizes))));
        HModel model = ModelCreateSimple(Name(id).c_str(), {});
        for (uint32_t n = 0; n < 3; ++n) {
            float x, y, z;
            ModelGetSizeRecord(model, n, &x, &y, &z);
            EXPECT_EQ(x, c.want[n].x);
            EXPECT_EQ(y, c.want[n].y);
            EXPECT_EQ(z, c.want[n].z);
        }
        EXPECT_FLOAT_EQ(ModelFromHandle(model)->file->fadeDistance, c.fade);
        EXPECT_EQ(ModelGetFileScale(model), 1.0f);
        // Record numbers run from 0 to 2; the first one past them must assert instead of falling
        // back to another record.
        EXPECT_ASSERTS(ModelGetSizeRecord(model, 3, nullptr, nullptr, nullptr));
        HandleClose(model);
        ++id;
    }
}

TEST_F(MdlLoad, GeometryEdgeCases) {
    // A header only loads empty; 0x400 records fail with 4; too few entries for the mesh's
    // material index fail with 14.
    MdlBytes geo0x400 = Geometry(8, {});
    // The section is written by hand behind a geometry that has no meshes: a count of 1, one head
    // and 14 zero bytes. Its bit must then go into the header's section word at byte 8, which
    // Geometry() left at 0, or the loader would not look for the section.
    MdlPut(geo0x400, uint32_t(1));
    MdlPut(geo0x400, MdlGeo0x400Head{0, 1, 1});
    geo0x400.insert(geo0x400.end(), 14, 0);
    const uint32_t sections = MDL_GEO_0X400;
    std::memcpy(&geo0x400[8], &sections, 4);
    // The mesh uses texture entry 7. Seven entries end at index 6, so 0x5203 fails, while the
    // eight of 0x5204 are just enough.
    const struct {
        uint32_t id;
        MdlBytes geometry;
        uint32_t result;
    } cases[] = {{0x5201, Geometry(0, {}), 0},
                 {0x5202, geo0x400, 4},
                 {0x5203, Geometry(7, {MdlPackMesh(MdlTestMeshGrid(3))}), 14},
                 {0x5204, Geometry(8, {MdlPackMesh(MdlTestMeshGrid(3))}), 0}};
    for (const auto & c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(Store(c.id, MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, c.geometry},
                                                     {MDL_CHUNK_ANIM_PACKED, MdlPackAnim(Anim())}})));
        CTestLogLines log;
        HModel model = ModelCreateSimple(Name(c.id).c_str(), {});
        const std::string failed = "Model: load failed on '" + Hex(c.id);
        // For the cases with result 0 this also checks that no "(0)" was logged.
        EXPECT_EQ(Logged(log, "(" + std::to_string(c.result) + ")"), c.result != 0);
        // 0x5201 loads without an error but has no mesh, so it ends with the placeholder just like
        // the two failures. The animation is parsed on its own: its two sequences are there in
        // each case, whatever became of the geometry.
        EXPECT_EQ(ModelFromHandle(model)->geometry->meshes.size(), c.id == 0x5204 ? 1u : 0u);
        EXPECT_EQ(ModelFromHandle(model)->file->sequences.size(), 2u);
        EXPECT_EQ(ModelIsLoaded(model), c.id == 0x5204 ? 1u : 0u) << "built, or the placeholder";
        HandleClose(model);
    }
}

// A vertex position that is not a number, infinite or beyond the world's reach fails the
// geometry with 14 and leaves the placeholder, as does the same in a collision mesh.
TEST_F(MdlLoad, PositionsOutsideTheWorldFailTheGeometry) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    uint32_t id = 0x5251;
    // NaN compares false with everything, so a check that merely asks whether a value is too large
    // would let it through. -1.5e20 is finite, but its square no longer fits a float. 2.0e6 is
    // twice the reach tested below.
    for (const float bad : {nan, inf, -inf, 2.0e6f, -1.5e20f}) {
        for (const bool collision : {false, true}) {
            SCOPED_TRACE(id);
            // Both meshes are made anew in each round, so exactly one coordinate is bad: the z of
            // a collision vertex or the y of a drawn one.
            MdlTestMesh mesh = MdlTestMeshGrid(3);
            MdlTestCollisionMesh square = MdlTestSquare(0, 1);
            (collision ? square.positions[2].z : mesh.positions[4][1]) = bad;
            CTestLogLines log(true);
            HModel model = CMdlQueryFixture::Create(id, CMdlQueryFixture::Prop({square}, MdlPackMesh(mesh)));
            char line[48];
            std::snprintf(line, sizeof line, "Model: load failed on '0x%06x' (14)", id);
            EXPECT_TRUE(Logged(log, line));
            // Both lists must be empty although one of the meshes was good: the geometry is
            // refused as a whole, not mesh by mesh.
            EXPECT_TRUE(ModelFromHandle(model)->geometry->meshes.empty());
            EXPECT_TRUE(ModelFromHandle(model)->geometry->collisionGeosets.empty());
            EXPECT_EQ(ModelIsLoaded(model), 0u);
            HandleClose(model);
            ++id;
        }
    }
    // At the reach itself both load.
    MdlTestMesh mesh = MdlTestMeshGrid(3);
    // The limit is inclusive and holds for either sign: 1.0e6 is still accepted on each axis.
    mesh.positions[4] = {-1.0e6f, 1.0e6f, 1.0e6f};
    HModel model = CMdlQueryFixture::Create(id, CMdlQueryFixture::Prop({MdlTestSquare(-1.0e6f, 1)}, MdlPackMesh(mesh)));
    EXPECT_EQ(ModelFromHandle(model)->geometry->meshes.size(), 1u);
    EXPECT_EQ(ModelFromHandle(model)->geometry->collisionGeosets.size(), 1u);
    EXPECT_EQ(ModelIsLoaded(model), 1u);
    HandleClose(model);
}

// A texture entry whose stages draw from coordinate sets with a gap, or beyond the 32 a
// material can hold, fails the geometry with 11 before any material is built from it.
TEST_F(MdlLoad, CoordinateSetsWithGapsFailTheGeometry) {
    // The sets that the two stages name must run from 0 without a hole, in any order and with
    // repeats. Sources -1 to -3 are not sets and leave the rule alone: {-3, -2} loads with no set
    // at all, but {1, -1} fails because set 0 is missing. {0, 31} stays below 32 and still fails,
    // for the gap between.
    const struct {
        int8_t first, second;
        bool   loads;
    } cases[] = {{0, 1, true},   {1, 0, true},   {0, 0, true},    {-1, 0, true},   {-3, -2, true},
                 {1, 1, false},  {1, -1, false}, {0, 2, false},   {0, 31, false},  {0, 32, false},
                 {-1, 127, false}};
    uint32_t id = 0x5261;
    for (const auto & c : cases) {
        SCOPED_TRACE(id);
        // Eight entries of one stage as the fixture packs them, but entry 7 (the mesh's) has two.
        MdlBytes body;
        for (uint8_t i = 0; i < 8; ++i)
            MdlPut(body, MdlTextureEntry{0, 1, 0x40000u + i, 0, uint8_t(i == 7 ? 2 : 1)});
        // One name for each stage, not for each entry: seven entries of one stage and one of two
        // make nine.
        for (uint8_t i = 0; i < 9; ++i)
            MdlPut(body, uint16_t(0x0010));  // no texture name
        // The coordinate sources come first, one byte a stage. Seven zeros cover entries 0 to 6,
        // and the two bytes of the case then fall on the stages of entry 7. The remaining 4 + 1 +
        // 1 bytes of each stage follow, so the order of these three inserts matters.
        body.insert(body.end(), 7, 0);
        body.insert(body.end(), {uint8_t(c.first), uint8_t(c.second)});
        body.insert(body.end(), 9 * (4 + 1 + 1), 0);
        const MdlBytes section = MdlMeshSection({MdlPackMesh(MdlTestMeshGrid(3))});
        body.insert(body.end(), section.begin(), section.end());
        MdlBytes geometry = MdlPackGeometry(MDL_GEO_MESHES, body);
        // The counts must agree with the arrays packed above: eight entries but nine stages.
        // Geometry() cannot be used here, as it writes the same number for both.
        geometry[24] = 8;  // texture count
        geometry[28] = 9;  // stage count
        ASSERT_TRUE(Store(id, MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, geometry},
                                                   {MDL_CHUNK_ANIM_PACKED, MdlPackAnim(Anim())}})));
        CTestLogLines log(true);
        HModel model = ModelCreateSimple(Name(id).c_str(), {});
        char line[48];
        std::snprintf(line, sizeof line, "Model: load failed on '0x%06x' (11)", id);
        EXPECT_EQ(Logged(log, line), !c.loads);
        EXPECT_EQ(ModelFromHandle(model)->geometry->meshes.size(), c.loads ? 1u : 0u);
        EXPECT_EQ(ModelIsLoaded(model), c.loads ? 1u : 0u);
        HandleClose(model);
        ++id;
    }
}

// Two ways to a rebuilt stream 2. A present but damaged one is tried first, fails with 6 and is
// then rebloated, so both lines are logged. A missing one is built before any load can fail, which
// is logged in other words. Either way the instance ends up with its sequences.
TEST_F(MdlLoad, DamagedAnimationIsRebloatedOnceAndMissingStreamsAtOnce) {
    ASSERT_TRUE(Store(0x5301, Model(Anim())));
    MdlBytes anim = Chunk(0x5301, MDL_CHUNK_ANIM);
    anim[0] = 37;  // version
    // Stream 2 alone is replaced. The model's packed stream is left as stored, so there is
    // something good to rebuild from.
    PutStream(0x5301, MDL_STREAM_BLOATED_MODEL, WithAnimChunk(0x5301, anim));
    {
        CTestLogLines log(true);
        HModel model = ModelCreateSimple(Name(0x5301).c_str(), {});
        EXPECT_TRUE(Logged(log, "Model: load failed on '0x005301' (6)"));
        EXPECT_TRUE(Logged(log, "Model: rebloating '0x005301'"));
        EXPECT_EQ(ModelFromHandle(model)->file->sequences.size(), 2u);
        EXPECT_EQ(ModelFromHandle(model)->geometry->meshes.size(), 1u);
        HandleClose(model);
    }
    PutStream(0x5302, MDL_STREAM_ARCHIVE, Model(Anim()));
    // Storing stream 0 directly must not have made a stream 2, or the second half would test an
    // ordinary load.
    ASSERT_FALSE(Exists(0x5302, MDL_STREAM_BLOATED_MODEL));
    {
        CTestLogLines log(true);
        HModel model = ModelCreateSimple(Name(0x5302).c_str(), {});
        EXPECT_TRUE(Logged(log, "Rebloating model file 0x5302"));
        EXPECT_FALSE(Logged(log, "Model: rebloating"));
        EXPECT_EQ(ModelFromHandle(model)->file->sequences.size(), 2u);
        HandleClose(model);
    }
}

// A file on disk has no packed stream behind it, so the failure with 6 stands and nothing is
// rebloated. The geometry must survive it: one mesh, no sequences.
TEST_F(MdlLoad, LooseFilesLoadTheirGeometryWhenTheirAnimationFails) {
    ASSERT_TRUE(Store(0x5311, Model(Anim())));
    MdlBytes anim = Chunk(0x5311, MDL_CHUNK_ANIM);
    anim[0] = 37;
    const std::wstring path = m_folder.Path(L"loose.mdl");
    uint32_t error = 0;
    HFile file = FileOpen(path.c_str(), FILE_OPEN_WRITE, &error);
    ASSERT_NE(file, nullptr) << error;
    const MdlBytes image = WithAnimChunk(0x5311, anim);
    FileWrite(file, image.data(), uint32_t(image.size()));
    // Closed before the model is created, since the loader opens the same path itself.
    HandleClose(file);
    CTestLogLines log(true);
    HModel model = ModelCreateSimple(path.c_str(), {});
    EXPECT_TRUE(Logged(log, "(6)"));
    EXPECT_FALSE(Logged(log, "rebloating"));
    EXPECT_EQ(ModelFromHandle(model)->file->sequences.size(), 0u);
    EXPECT_EQ(ModelFromHandle(model)->geometry->meshes.size(), 1u);
    EXPECT_TRUE(ModelFromHandle(model)->geometry->recordFlags & MDL_GEO_LOOSE_FILE);
    HandleClose(model);
}

// Each model carries a sound animation chunk of its own, taken from 0x5401, so a failure can come
// from the named part alone. It then costs the model its own sequences too and logs 4.
TEST_F(MdlLoad, PartFilesWithoutSequencesOrNamingTheModelBackFailIt) {
    ASSERT_TRUE(Store(0x5401, Model(Anim())));
    ASSERT_TRUE(Store(0x5402, MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, Geometry(0, {})}})));
    // 0x5411 names 0x5401, 0x5412 names 0x5402, 0x5413 itself.
    for (const auto & [part, sequences] : {std::pair<uint32_t, size_t>{0x5401, 2}, {0x5402, 0}, {0x5413, 0}}) {
        // The low digit of the part picks the model: 0x5401 gives 0x5411, 0x5402 gives 0x5412, and
        // 0x5413 gives itself, which makes the loop.
        const uint32_t id = 0x5410 + (part & 0xf);
        MdlBytes image = Chunk(0x5401, MDL_CHUNK_ANIM);
        PutStream(id, MDL_STREAM_BLOATED_MODEL,
                  MdlPackContainer(2, {{MDL_CHUNK_ANIM, image},
                                       {MDL_CHUNK_ANIM_FILE_NAMES, MdlPackNames({Name(part)}, false)}}));
        CTestLogLines log;
        HModel model = ModelCreateSimple(Name(id).c_str(), {});
        const ModelFile * file = ModelFromHandle(model)->file;
        // With a good part the count is 2, not 4: the sequences of the part are not merged into
        // the model's list but reached through `parts`.
        EXPECT_EQ(file->sequences.size(), sequences);
        EXPECT_EQ(file->parts.size(), sequences ? 1u : 0u);
        EXPECT_EQ(Logged(log, "(4)"), !sequences);
        HandleClose(model);
    }
}

// The copy is private in both halves: its file record differs from the shared one and remembers it
// in `clonedFrom`, and its geometry has no name to be found by. The impostor flag is set although
// 0 was passed.
TEST_F(MdlLoad, CompositeInstancesTakeAPrivateCopy) {
    ASSERT_TRUE(Store(0x5501, Model(Anim())));
    HModel shared = ModelCreateSimple(Name(0x5501).c_str(), {});
    HModel composite = ModelCreateFromData(Name(0x5501).c_str(), {}, 0, nullptr);
    const ModelInstance * m = ModelFromHandle(composite);
    EXPECT_NE(m->file, ModelFromHandle(shared)->file);
    EXPECT_EQ(m->file->clonedFrom, ModelFromHandle(shared)->file);
    EXPECT_EQ(m->file->sequences.size(), 2u);
    EXPECT_TRUE(m->geometry->name.empty());
    EXPECT_TRUE(m->flags & MODEL_CREATE_NO_IMPOSTOR);
    // The shared instance has to go first. With keeping off its close would flush the source
    // record, were it not for the one reference that the copy holds.
    HandleClose(shared);
    EXPECT_EQ(m->file->clonedFrom->refCount, 1u) << "the copy holds its source";
    HandleClose(composite);
}

TEST_F(MdlLoad, PlacementAndQueries) {
    ASSERT_TRUE(Store(0x5601, Model(Anim())));
    HModel model = ModelCreate(Name(0x5601).c_str(), {1, 2, 3}, MODEL_CREATE_NO_SOUNDS, nullptr);
    ModelInstance * m = ModelFromHandle(model);
    // Creation adds three flags to the one passed in; comparing the whole word also catches any
    // other.
    EXPECT_EQ(m->flags, uint32_t(MODEL_CREATE_NO_SOUNDS) | MODEL_FLAG_DIRTY | MODEL_FLAG_OWN_AXES | MODEL_FLAG_ANIMATED);
    EXPECT_EQ(m->impostorDistanceSq, std::numeric_limits<float>::infinity());
    // `longer` has length 1.05. The logged "mag" is the squared length, 1.05 * 1.05 = 1.1025.
    const Vec3 longer{0, 1.05f, 0}, side{1, 0, 0}, up{0, 0, -1};
    {
        CTestLogLines log;
        ModelSetPosition(model, {4, 5, 6}, longer, up);
        EXPECT_TRUE(Logged(log, "ModelSetPosition: Invalid forward(0.000000,1.050000,0.000000) mag 1.102500"));
        EXPECT_EQ(m->forward.y, 1.0f);
        EXPECT_EQ(m->position.z, 6.0f);
    }
    {
        CTestLogLines log;
        // Logs under the same function name as the call above but keeps the vector as given, 1.05,
        // where ModelSetPosition stored a length of 1.
        ModelSetPositionForward(model, {}, longer);
        EXPECT_TRUE(Logged(log, "ModelSetPosition: Invalid forward(0.000000,1.050000,0.000000)"));
        EXPECT_EQ(m->forward.y, 1.05f);
    }
    // Turns forward to x first, so that the return to y after ModelSetPositionOnly can be seen;
    // that call also clears the flag for own axes.
    ModelSetPosition(model, {}, side, up);
    EXPECT_EQ(m->forward.x, 1.0f);
    ModelSetPositionOnly(model, {});
    EXPECT_FALSE(m->flags & MODEL_FLAG_OWN_AXES);
    EXPECT_EQ(m->forward.y, 1.0f);
    ModelSetScale(model, 2.5f);
    EXPECT_EQ(ModelGetScale(model), 2.5f);
    // Both ends are outside the allowed range: a scale must be above 0 and below 10000.
    EXPECT_ASSERTS(ModelSetScale(model, 0));
    EXPECT_ASSERTS(ModelSetScale(model, 10000));
    wchar_t name[8];
    ModelGetFileName(model, 8, name);
    EXPECT_EQ(std::wstring(name), Name(0x5601));
    EXPECT_EQ(ModelGetFileHeaderFlags(model), 0x4u);
    EXPECT_EQ(ModelGetFileFlags(model), 0x1000u);
    EXPECT_EQ(ModelIsPrepared(model), 0u);
    ModelSetOpacity(model, 128);
    EXPECT_EQ(m->requestedOpacity, 128u);
    EXPECT_ASSERTS(ModelFromHandle(nullptr));

    float r0[4], r1[4], r2[4];
    // Forward along +y and up along -z is the unturned pose, so the rows are the scale 2 on the
    // diagonal with the position, unscaled, in the fourth column.
    ModelComputePlacement({7, 8, 9}, {0, 1, 0}, {0, 0, -1}, 2, r0, r1, r2);
    const float want[3][4] = {{2, 0, 0, 7}, {0, 2, 0, 8}, {0, 0, 2, 9}};
    const float * rows[3] = {r0, r1, r2};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(rows[r][k], want[r][k]) << r << " " << k;
    HandleClose(model);
}

// The converters need no archive, context or clock, so this is a plain test without the fixture.
TEST(MdlConvert, EveryRowAndTheFallbacks) {
    // The top bit is set on each input to show that it is ignored: 0x86 converts like 6, to 5.
    // Rows 5 to 7 share one result, as do 8 and 9.
    const uint32_t sorts[] = {0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15};
    for (uint8_t i = 0; i < 11; ++i)
        EXPECT_EQ(ModelConvertSortOrder(uint8_t(i | 0x80)), sorts[i]) << int(i);
    const uint32_t ops[] = {0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6};
    for (uint32_t i = 0; i < 13; ++i)
        EXPECT_EQ(ModelConvertTextureOp(i), ops[i]) << i;
    // Slot 0 goes to 6 and the others move down by one. Bit 0x20 is carried over unchanged: 0x23
    // becomes 0x22.
    const uint32_t slots[] = {6, 0, 1, 2, 3, 4, 5};
    for (uint8_t i = 0; i < 7; ++i) {
        EXPECT_EQ(ModelConvertSlot(i), slots[i]) << int(i);
        EXPECT_EQ(ModelConvertSlot(uint8_t(i | 0x20)), slots[i] | 0x20) << int(i);
    }
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(ModelConvertObstacle(i), i);
    {
        CTestLogLines log(true);
        // The first value past each table logs a line with its number and falls back to the result
        // of row 0, which for slots is 6.
        EXPECT_EQ(ModelConvertSortOrder(11), 0u);
        EXPECT_EQ(ModelConvertTextureOp(13), 0u);
        EXPECT_EQ(ModelConvertSlot(7), 6u);
        EXPECT_EQ(ModelConvertObstacle(4), 0u);
        for (const char * text : {"Model: Unknown mtl sort order 11", "Model: Unknown texture op 13",
                                  "Model: Unknown tex blit id 7", "Model: Unknown obstacle type 4"})
            EXPECT_TRUE(Logged(log, text)) << text;
    }
    // 5 comes first so that a call that succeeds without writing `source` is noticed: the 5 would
    // still be there when 0 is expected. -3 is the lowest source accepted.
    int32_t source = 0;
    for (int32_t s : {5, 0, -1, -2, -3})
        EXPECT_TRUE(ModelConvertCoordSource(s, &source) && source == s);
    EXPECT_FALSE(ModelConvertCoordSource(-4, &source));

    // Pairs cancel before dependent bits are checked. 0x0001 | 0x0004 | 0x0008 first loses 0x0004
    // and 0x0008 to each other; 0x0001 is then left without a partner and goes too, giving 0.
    // Either bit of 0x0001 | 0x0004 alone also gives 0, though together they convert.
    const struct {
        uint32_t stored, converted;
    } stages[] = {{0x0001 | 0x0004, 0x1 | 0x8}, {0x0002 | 0x0008, 0x2 | 0x20}, {0x0001 | 0x0800, 0x1 | 0x10},
                  {0x0002 | 0x1000, 0x2 | 0x40}, {0x0010, 0x200000}, {0x0020, 0x40000}, {0x0040, 0x800},
                  {0x0080, 0x80}, {0x0100, 0x100}, {0x0200, 0x200}, {0x0400, 0x400}, {0x2000, 0x4000},
                  {0x4000, 0x8000}, {0x8000, 0x20000}, {0x10000, 0x80000},
                  // Pairs that cancel, then the dependent bits.
                  {0x0001 | 0x0002 | 0x0004, 0}, {0x0001 | 0x0004 | 0x0008, 0}, {0x0001 | 0x0800 | 0x1000, 0},
                  {0x0004, 0}, {0x0001, 0}};
    for (const auto & s : stages)
        EXPECT_EQ(ModelConvertStageFlags(s.stored), s.converted) << std::hex << s.stored;

    // 0x02 and 0x04 together give more than their sum: 0x20000 and 0x80000 make 0xA0000, and
    // 0x40000 is added for the combination. 0x10 and 0x20 show up in `aux` alone.
    const struct {
        uint8_t  stored;
        uint32_t flags, aux;
    } textures[] = {{0x01, 0x80, 0}, {0x02, 0x20000, 0x2}, {0x04, 0x80000, 0}, {0x06, 0xA0000 | 0x40000, 0x2},
                    {0x08, 0x40, 0}, {0x10, 0, 0x4}, {0x20, 0, 0x8}};
    for (const auto & t : textures) {
        const ModelTextureFlags f = ModelConvertTextureFlags(t.stored);
        EXPECT_EQ(f.flags, t.flags) << int(t.stored);
        EXPECT_EQ(f.aux, t.aux) << int(t.stored);
    }
}

}  // namespace
