// Animation evaluation beyond the bones: texture transforms, keyed material constants, link
// locations with their emitters and streak points, lightning, streaks, cloth and triggers.
#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/GrCloudInt.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlAnimEffects.h"
#include "Engine/Model/MdlAnimTex.h"
#include "Engine/Model/MdlBuild.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlTrigger.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Rows = std::array<std::array<float, 4>, 3>;

// Compares in row-major order, with the fourth column as the translation. The tolerance is
// absolute, so it suits the small values used here, and the label names the case that failed.
void ExpectRows(const GrMatrix4x3 & got, const Rows & want, const std::string & what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], want[r][c], 1e-5f) << what << " row " << r << " column " << c;
}

void ExpectVec(const Vec3 & got, const Vec3 & want, const std::string & what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Keys of `stride` bytes: a time, then the value's bytes.
template <typename V>
void PutKeys(MdlBytes & out, const std::vector<std::pair<int32_t, V>> & keys) {
    // The time and the value are put one by one, so the bytes hold no padding that std::pair might
    // have between its members.
    for (const auto & [time, value] : keys) {
        MdlPut(out, time);
        MdlPut(out, value);
    }
}

// A track record of the 0x40-0x2000 kinds, appended to the file's data and its table.
template <typename V>
void AddTrack(ModelFile * f, std::vector<uint32_t> * table, uint32_t key,
              const std::vector<std::pair<int32_t, V>> & keys) {
    // The table entry is the offset of the head about to be written, so it must be taken before
    // MdlPut makes the data grow.
    table->push_back(uint32_t(f->data.size()));
    MdlPut(f->data, MdlTrackHead{key, uint32_t(keys.size())});
    PutKeys(f->data, keys);
}

using Vec3Keys = std::vector<std::pair<int32_t, MdlVec3>>;

// A texture animation: key, base offset, flags; then its offset and scale tracks.
void AddTexAnim(ModelFile * f, uint32_t key, const MdlVec3 & base, uint32_t flags, const Vec3Keys & offsets,
                const Vec3Keys & scales, uint32_t recordFlags = 0) {
    ModelTexAnim a{};
    // The head is filled as raw bytes: the key at 0, the three base floats at 4 to 15 and the
    // flags at 16 to 19.
    std::memcpy(a.head.head, &key, 4);
    std::memcpy(a.head.head + 4, &base, 12);
    std::memcpy(a.head.head + 16, &flags, 4);
    // Taken before anything is put, so that the record points at the two counts and not behind
    // them.
    a.keys = uint32_t(f->data.size());
    a.flags = recordFlags;
    MdlPut(f->data, uint16_t(offsets.size()));
    MdlPut(f->data, uint16_t(scales.size()));
    // Unlike PutKeys, which alternates times and values, each track here has all its times first
    // and then all its values. An empty track adds nothing but its zero count.
    for (const Vec3Keys * keys : {&offsets, &scales}) {
        for (const auto & k : *keys)
            MdlPut(f->data, k.first);
        for (const auto & k : *keys)
            MdlPut(f->data, k.second);
    }
    f->texAnims.push_back(a);
}

class MdlAnimFx : public CMdlLoadFixture {
protected:
    // It returns a value, so it can only use EXPECT here; the ASSERT macros need a function that
    // returns void, which is why Load hands its results back through pointers.
    HModel Create(uint32_t id) {
        EXPECT_TRUE(Store(id, Model(Anim())));
        return ModelCreateSimple(Name(id).c_str(), {});
    }
    // A loaded pair to patch before an instance is built from it.
    void Load(uint32_t id, ModelGeometry ** g, ModelFile ** f) {
        ASSERT_TRUE(Store(id, Model(Anim())));
        ModelLoad(Name(id).c_str(), g, f, nullptr);
        ASSERT_TRUE(*g && *f);
    }
};

// Slot 0 fits base + offset - scale / 2: half-way the offset is (0.5, 1) and the scale 2, so x is
// 0.25 + 0.5 - 1 = -0.25 and y is 1 - 1 = 0. The cross-fade weighs the two times' values, giving
// scale 1 + 0.3 * 2 = 1.6. Times past the last key keep its value.
TEST_F(MdlAnimFx, TextureTransformsFollowTheirTracksAndProjection) {
    HModel model = Create(0x5d01);
    ModelInstance * m = ModelFromHandle(model);
    ModelFile anims(L"anims");
    AddTexAnim(&anims, 11, {0.25f, 0, 0}, 0, {{0, {0, 0, 0}}, {100000, {1, 2, 0}}},
               {{0, {1, 1, 1}}, {100000, {3, 3, 1}}});
    // This track is 200 long and follows the clock alone, whatever the animation times are. Clocks
    // 250 and -150 both wrap to 50, a quarter of the way, so the offset is (0.5, 1); 400 wraps to
    // 0. Being projected, it has the fixed scale 0.5, -0.5 and its offset as the translation.
    AddTexAnim(&anims, 12, {0, 0, 0}, MODEL_TEX_ANIM_ON_CLOCK, {{0, {0, 0, 0}}, {200, {2, 4, 0}}}, {},
               MDL_TEX_ANIM_PROJECTED);
    ModelFile * own = m->file;
    // The instance reads its tracks through this pointer at each call, so exchanging it is enough
    // to test with tracks made by hand.
    m->file = &anims;
    const struct {
        const char * what;
        int32_t      ta, tb;
        float        w;
        int64_t      clock;
        Rows         slot0, slot1;
    } cases[] = {
        {"primary mid-way, clock looped once", 50000, 0, 0, 250,
         {{{2, 0, 0, -0.25f}, {0, 2, 0, 0}, {0, 0, 1, 0}}},
         {{{0.5f, 0, 0, 0.5f}, {0, -0.5f, 0, 1}, {0, 0, 1, 0}}}},
        {"cross-fade at 0.3, negative clock", 0, 100000, 0.3f, -150,
         {{{1.6f, 0, 0, -0.25f}, {0, 1.6f, 0, -0.2f}, {0, 0, 1, 0}}},
         {{{0.5f, 0, 0, 0.5f}, {0, -0.5f, 0, 1}, {0, 0, 1, 0}}}},
        {"past the end, clock at the loop's start", 300000, 0, 0, 400,
         {{{3, 0, 0, -0.25f}, {0, 3, 0, 0.5f}, {0, 0, 1, 0}}},
         {{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}}}},
    };
    for (const auto & c : cases) {
        m->primary.time = c.ta;
        m->secondary.time = c.tb;
        ModelAnimateTextures(m, c.w, c.clock);
        const GrMatrix4x3 * transforms = nullptr;
        // At least two transforms are needed before the reads of slots 0 and 1 below.
        ASSERT_GE(GrModelObjectGetTextureTransforms(m->renderModel, &transforms), 2u);
        ExpectRows(transforms[0], c.slot0, c.what);
        ExpectRows(transforms[1], c.slot1, c.what);
    }
    // The local file dies with this test, so the instance gets its own back before it is closed.
    m->file = own;
    HandleClose(model);
}

// Bits 0x6 of the flags choose the track table: both for bytes, 0x2 for scalars, 0x4 for colours,
// none for four floats. Bit 0x1 reads the track at the primary animation's time; without it the
// track loops on the clock, so 275 and -75 on a track of 100 become 75 and 25, giving 2.5 and 1.5.
TEST_F(MdlAnimFx, MaterialConstantsOfEveryTrackKind) {
    HModel model = Create(0x5d02);
    ModelInstance * m = ModelFromHandle(model);
    ModelFile tracks(L"tracks");
    AddTrack<uint8_t>(&tracks, &tracks.byteTracks, 0xB1, {{0, 0}, {100, 255}});
    AddTrack<float>(&tracks, &tracks.scalarTracks, 0xB2, {{0, 1.0f}, {100, 3.0f}});
    AddTrack<uint32_t>(&tracks, &tracks.colorTracks, 0xB3, {{0, 0x00000000}, {100, 0xFF3366CC}});
    AddTrack<std::array<float, 4>>(&tracks, &tracks.float4Tracks, 0xB4, {{0, {0, 0, 0, 0}}, {100, {4, 8, -4, 2}}});
    ModelFile * own = m->file;
    m->file = &tracks;
    // Half-way through each track. Bytes are cut and not rounded: 127.5 gives 127, and the
    // colour's red 0x33 gives 0x19.
    m->primary.time = 50;
    const struct {
        const char *         what;
        uint32_t             flags, key;
        int64_t              clock;
        std::array<float, 4> want;
    } cases[] = {
        {"byte track", 0x6 | 0x1, 0xB1, 0, {127 / 255.0f, 127 / 255.0f, 127 / 255.0f, 127 / 255.0f}},
        {"scalar track", 0x2 | 0x1, 0xB2, 0, {2, 2, 2, 2}},
        {"colour track as red, green, blue, alpha", 0x4 | 0x1, 0xB3, 0,
         {0x19 / 255.0f, 0x33 / 255.0f, 0x66 / 255.0f, 0x7F / 255.0f}},
        {"four floats", 0x1, 0xB4, 0, {2, 4, -2, 1}},
        {"looping on the clock", 0x2, 0xB2, 275, {2.5f, 2.5f, 2.5f, 2.5f}},
        {"looping on a negative clock", 0x2, 0xB2, -75, {1.5f, 1.5f, 1.5f, 1.5f}},
        {"no track", 0x2 | 0x1, 0, 0, {0, 0, 0, 0}},
        {"a key the file lacks", 0x2 | 0x1, 0xEE, 0, {0, 0, 0, 0}},
    };
    for (const auto & c : cases) {
        // The track is looked up in the table that the flags choose, so the same flags must serve
        // both the lookup and the evaluation. Key 0 and a key not in the table both end in four
        // zeros.
        ModelConstant constant{c.flags, ModelFindTrack(&tracks, ModelConstantTracks(&tracks, c.flags), c.key), 0, 9, ""};
        float out[4];
        ModelConstantValue(m, constant, c.clock, out);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(out[k], c.want[k], 1e-5f) << c.what << " component " << k;
    }

    // Into the parts whose material binds them, under the register of their name.
    ModelGeometry * g = m->geometry;
    ModelMaterialSet * set = m->opaqueSet;
    ASSERT_NE(set, nullptr);
    // The geometry and the material set are patched in place below, so their lists are copied
    // first and put back before the model closes.
    const auto savedConstants = g->constants;
    const auto savedStarts = set->constantStarts, savedEnds = set->constantEnds, savedList = set->constants;
    // The second field is the track's number counted from 1, with 0 for none: Glow reads the only
    // scalar track and Off gives zeros. The fourth is the register, which becomes the key in the
    // part.
    g->constants = {{0x2 | 0x1, 1, 0, 41, "Glow"}, {0x4 | 0x1, 1, 0, 17, "Hue"}, {0x1, 0, 0, 5, "Off"}};
    const uint32_t material = ModelPartMaterialIndexes(g)[0];
    // Equal starts and ends give every material an empty range; only the first part's material
    // then gets the range 0 to 3 of the list.
    set->constantStarts.assign(g->EntryCount(), 0);
    set->constantEnds.assign(g->EntryCount(), 0);
    set->constantEnds[material] = 3;
    set->constants = {0, 1, 2};
    m->flags |= MODEL_FLAG_MATERIAL_ANIMS;
    ModelAnimateMaterialParams(m, 0);
    const std::vector<GrModelConstant> & got = IGrModel::Model(m->renderModel)->parts[0].constants;
    // The constants come out ordered by register, 5, 17, 41, although they were listed as 41, 17,
    // 5.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].key, 5u);
    EXPECT_EQ(got[0].value[0], 0.0f);
    EXPECT_EQ(got[1].key, 17u);
    EXPECT_NEAR(got[1].value[2], 0x66 / 255.0f, 1e-6f);
    EXPECT_EQ(got[2].key, 41u);
    EXPECT_EQ(got[2].value[3], 2.0f);
    g->constants = savedConstants;
    set->constantStarts = savedStarts;
    set->constantEnds = savedEnds;
    set->constants = savedList;
    m->file = own;
    HandleClose(model);
}

// One bone turned a quarter about z at (1, 2, 3) carrying two link locations, a cloud on no bone
// whose emitter sits at the first, a streak point between the two and a lightning definition
// from the first to the second.
class MdlAnimLinks : public MdlAnimFx {
protected:
    // The keys tie the two halves of the setup together: Effects names them in the geometry's
    // records and Bone puts them in the file's link table.
    static constexpr uint32_t KEY_A = 0x61, KEY_B = 0x62;
    static constexpr MdlVec3  OFFSET_A = {0, 0, 1}, OFFSET_B = {1, 0, 0};

    template <typename T>
    static uint32_t Append(ModelGeometry * g, const std::vector<T> & items) {
        // An offset stays valid when later records make the data grow, which a pointer into it
        // would not.
        const uint32_t at = uint32_t(g->data.size());
        for (const T & item : items)
            MdlPut(g->data, item);
        return at;
    }

    // Patches the geometry, so it has to run before the instance is created from it.
    static void Effects(ModelGeometry * g) {
        AddCloud(g, KEY_A, 0);
        MdlStreakPoint point{};
        point.duration = 1;
        point.spacing = 0.01f;
        point.textureScale = 1;
        point.links[0] = KEY_A;
        point.links[1] = KEY_B;
        // Two vectors, the second of length 2, so that the test also sees that turning them keeps
        // their length.
        const float directions[6] = {1, 0, 0, 0, 0, 2};
        std::memcpy(point.directions, directions, sizeof(directions));
        g->streaks = Append(g, std::vector<MdlStreak>{{0, 0, -1, 0}});
        g->streakPoints = Append(g, std::vector<MdlStreakPoint>{point});
        g->streakCount = g->streakPointCount = 1;
        MdlLightning bolt{};
        bolt.segments = 1;
        bolt.bone = -1;
        // Equal limits leave the bolt's life no range to vary in.
        bolt.lifeMinimum = bolt.lifeMaximum = 10;
        bolt.textureLength = bolt.halfWidth = 1;
        bolt.startCount = bolt.endCount = 1;
        g->lightningRecords = Append(g, std::vector<MdlLightning>{bolt});
        g->lightningStarts = Append(g, std::vector<MdlLightningStart>{{KEY_A, 0, 0.01f, {0, 0}, 1}});
        g->lightningEnds = Append(g, std::vector<MdlLightningEnd>{{KEY_B, 0, {0, 0}}});
        g->lightningCount = 1;
        g->recordFlags |= MDL_GEO_ROOT_BONE;
        g->boneCount = std::max(g->boneCount, 1u);  // the effects' root slot follows the bone's
    }

    static void Bone(ModelFile * f, uint32_t links) {
        // A quaternion with z and w both at the root of one half has a half angle of 45 degrees,
        // which is a quarter turn.
        const float s = std::sqrt(0.5f);
        ModelBoneTrack t{};
        const MdlVec3 pivot = {1, 2, 3};
        // The head's first three words are the pivot's floats; the fourth carries the number of
        // link locations above the shift.
        std::memcpy(t.head.words, &pivot, sizeof(pivot));
        t.head.words[3] = links << MODEL_BONE_LINK_SHIFT;
        t.keys = uint32_t(f->data.size());
        // The counts announce a single key, in the middle one of the three tracks: its time and
        // then the quaternion follow directly.
        MdlPut(f->data, MdlKeyCounts{0, 1, 0});
        MdlPut(f->data, int32_t(0));
        MdlPut(f->data, MdlQuat{0, 0, s, s});
        f->boneTracks = {t};
        f->boneValue = 1;
        f->links.clear();
        // The order matters, since a bone claims links by number and not by key: a bone that
        // claims one gets A.
        for (const auto & [key, offset] : {std::pair{KEY_A, OFFSET_A}, {KEY_B, OFFSET_B}}) {
            MdlLinkLocation link{key, {}};
            std::memcpy(link.data, &offset, sizeof(offset));
            f->links.push_back(link);
        }
    }
};

TEST_F(MdlAnimLinks, LinkLocationsPlaceTheirEmittersAndStreakPoints) {
    ModelGeometry * g = nullptr;
    ModelFile * f = nullptr;
    Load(0x5d03, &g, &f);
    // Both patches come before ModelCreateInstance, which sizes the links, clouds and streaks from
    // them.
    Effects(g);
    Bone(f, 2);
    HModel model = ModelCreateInstance(f, g, 0, {}, nullptr);
    ModelInstance * m = ModelFromHandle(model);
    ASSERT_EQ(m->links.size(), 2u);
    ASSERT_EQ(m->clouds.size(), 1u);
    ASSERT_EQ(m->streaks.size(), 1u);
    // With the identity as the world matrix, the positions below are plain model space. The
    // matching pop at the end leaves the stack as it was.
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    CTestLogLines log(true);
    ModelAnimateBones(m, 0);
    EXPECT_TRUE(log.Lines().empty());
    // The bone's matrix: x -> (0, -1, 0), y -> (1, 0, 0), at (1, 2, 3).
    ExpectVec(m->links[0].position, {1, 2, 4}, "link A");
    // Link B's offset (1, 0, 0) is turned to (0, -1, 0) and added to (1, 2, 3). Link A's offset
    // lies along the axis of the turn, so it is only added.
    ExpectVec(m->links[1].position, {1, 1, 3}, "link B");
    ExpectVec(m->links[0].direction, {1, 0, 0}, "link A's direction");
    EXPECT_EQ(m->links[0].key, KEY_A);
    EXPECT_EQ(m->links[1].key, KEY_B);
    ExpectVec(m->streakVectors[0].first, {0, -1, 0}, "first direction");
    ExpectVec(m->streakVectors[0].second, {0, 0, 2}, "second direction");
    // The emitter at link A, relative to the root slot the cloud is drawn in (identity here).
    ExpectRows(IGrCloud::Cloud(m->clouds[0])->emitters[0].matrix,
               {{{0, 1, 0, 1}, {-1, 0, 0, 2}, {0, 0, 1, 4}}}, "emitter");

    // Streaks take both link locations and the turned vectors in the space of their slot.
    ModelAnimateStreaks(m, 1000, 0);
    // A section has 14 floats, of which the first twelve are checked: link A, link B, then the two
    // turned directions.
    float sections[4][14];
    ASSERT_GE(GrStreakTestSections(m->streaks[0], 0, sections, 4), 1u);
    const float want[12] = {1, 2, 4, 1, 1, 3, 0, -1, 0, 0, 0, 2};
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(sections[0][k], want[k], 1e-5f) << "section value " << k;

    // Lightning fires from link A to link B while both are active.
    ModelAnimateLightning(m, 5000);
    ASSERT_GE(GrLightningTestBolts(m->lightning[0]), 1u);
    Vec3 ends[2];
    const Vec2 * offsets = nullptr;
    GrLightningTestBolt(m->lightning[0], 0, ends, &offsets);
    ExpectVec(ends[0], {1, 2, 4}, "bolt start");
    ExpectVec(ends[1], {1, 1, 3}, "bolt end");
    // Bolts that are already alive may stay, so the check after switching the start off is that
    // their number does not grow.
    const uint32_t bolts = GrLightningTestBolts(m->lightning[0]);
    m->links[0].active = 0;
    ModelAnimateLightning(m, 5000);
    EXPECT_LE(GrLightningTestBolts(m->lightning[0]), bolts) << "an inactive start strikes no more";
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    HandleClose(model);
}

TEST_F(MdlAnimLinks, BonesClaimingMoreLinkLocationsPlaceWhatExistsAndLogOnce) {
    ModelGeometry * g = nullptr;
    ModelFile * f = nullptr;
    Load(0x5d04, &g, &f);
    Effects(g);
    Bone(f, 2);
    HModel model = ModelCreateInstance(f, g, 0, {}, nullptr);
    ModelInstance * m = ModelFromHandle(model);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    const struct {
        const char * what;
        uint32_t     claimed;
        bool         secondPlaced;
    } cases[] = {{"three claimed, two in the table", 3, true}, {"one claimed", 1, false}};
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        // The claim is changed in the file after the instance was built; ModelAnimateBones reads
        // it again on each call.
        f->boneTracks[0].head.words[3] = c.claimed << MODEL_BONE_LINK_SHIFT;
        // The flag is what limits the log to one line per model, so it is cleared for each case to
        // be able to log.
        f->mismatchLogged = false;
        // Fresh link locations have an infinite position, which is how the check below tells a
        // link that was never placed.
        m->links = std::vector<ModelLinkLocation>(2);
        CTestLogLines log(true);
        for (int pass = 0; pass < 3; ++pass)
            ModelAnimateBones(m, 0);
        EXPECT_EQ(log.Lines().size(), 1u) << "once per model";
        ExpectVec(m->links[0].position, {1, 2, 4}, "link A");
        EXPECT_EQ(std::isinf(m->links[1].position.x), !c.secondPlaced);
    }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    HandleClose(model);
}

TEST_F(MdlAnimFx, ClothStepsUnderTheWindAndFollowsTheDetailLevel) {
    ModelGeometry * g = nullptr;
    ModelFile * f = nullptr;
    Load(0x5d05, &g, &f);
    // A bloated cloth: a triangle hanging from vertex 0 (one group of one bone on slot 0),
    // simulated in full, on texture entry 0, three steps a frame, stiffness 2, a sphere collider.
    MdlClothHead head{};
    head.common = {1, 1, 0, MDL_CLOTH_FULL_MESH, 2.0f, 3, 0, 1, 3, 3};
    head.pinnedCount = 1;
    head.colliderCount = 1;
    head.fullConstraintCount = 3;
    MdlBytes bloated;
    MdlPut(bloated, head);
    for (uint32_t word : {1u, 0u, 0u})  // group size, slot list, binding
        MdlPut(bloated, word);
    // Five floats for each of three vertices: (0, 0, 0), (1, 0, 0) and (0, 0, -1).
    for (float value : {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, -1, 0, 1})  // position, then u and v
        MdlPut(bloated, value);
    for (uint16_t index : {0, 1, 2})
        MdlPut(bloated, index);
    // Relative to the start of the cloth's own bytes; the patch near the end adds the cloth's
    // offset in the geometry.
    const size_t colliderAt = bloated.size();
    MdlPut(bloated, MdlClothCollider{0, 2, {0, 0, -10}, {0, 0, 0}, 0.5f});
    for (uint16_t index : {0, 1, 1, 2, 0, 2})
        MdlPut(bloated, index);
    // The rest lengths of the pairs 0-1, 1-2 and 0-2 equal the distances between the vertices, so
    // the cloth starts unstretched.
    for (float length : {1.0f, std::sqrt(2.0f), 1.0f})
        MdlPut(bloated, length);
    // The cloth's offset is the data's size before the insert, so this line must come first.
    g->cloth = {uint32_t(g->data.size())};
    g->data.insert(g->data.end(), bloated.begin(), bloated.end());
    HModel model = ModelCreateInstance(f, g, 0, {}, nullptr);
    ModelInstance * m = ModelFromHandle(model);
    ASSERT_EQ(m->cloth.size(), 1u);
    // The low flag needs both a chosen model and a level above 1. The last case shows that it is
    // also taken away again when the level returns to 1.
    const struct {
        uint32_t level;
        bool     chosen, low;
    } cases[] = {{1, true, false}, {2, false, false}, {2, true, true}, {4, true, true}, {1, true, false}};
    float stepped = -1;
    for (const auto & c : cases) {
        m->detail = (m->detail & ~7u) | c.level;
        // Emptied before each call, so that what is read afterwards is the time of that call
        // alone.
        GrClothTestSetAccumulator(m->cloth[0], 0);
        ModelAnimateCloth(m, 1000, c.chosen);
        EXPECT_EQ(bool(m->detail & MODEL_DETAIL_CLOTH_LOW), c.low) << c.level << " " << c.chosen;
        const float gathered = GrClothTestAccumulator(m->cloth[0]);
        EXPECT_GT(gathered, 0.0f) << "10 ms handed to the cloth";
        // The negative start value marks the first pass, which has nothing to compare with.
        EXPECT_TRUE(stepped < 0 || gathered == stepped) << "the same step every frame";
        stepped = gathered;
    }
    // A collider naming a slot the model lacks keeps the cloth still and is logged once.
    const MdlClothCollider far{999, 2, {0, 0, 0}, {0, 0, 0}, 0.5f};
    // Overwrites the collider record in the geometry's data; the cloth update looks at it there,
    // so the built instance need not be made again.
    std::memcpy(g->data.data() + g->cloth[0] + colliderAt, &far, sizeof(far));
    CTestLogLines log(true);
    GrClothTestSetAccumulator(m->cloth[0], 0);
    ModelAnimateCloth(m, 1000, false);
    ModelAnimateCloth(m, 1000, false);
    EXPECT_EQ(GrClothTestAccumulator(m->cloth[0]), 0.0f);
    EXPECT_EQ(log.Lines().size(), 1u);
    HandleClose(model);
}

TEST(MdlTrigger, TriggersFireInTheirRangeOnly) {
    ModelFile f(L"triggers");
    // The times are ascending, with one repeated, and the build marker stands last.
    f.triggerTimes = {0, 100, 100, 250, MODEL_TRIGGER_AT_BUILD};
    const struct {
        int32_t  a, b;
        // A range holds its start but not its end: 0 to 100 gives only the first trigger, 100 to
        // 101 both at 100, and 101 to 250 none. An empty or reversed range gives first equal to
        // end, as 50 to 40 gives 1, 1. The build marker stays out even when the range ends at
        // 0x7FFFFFFF.
        uint32_t first, end;
    } cases[] = {{0, 100, 0, 1}, {100, 101, 1, 3}, {101, 250, 3, 3}, {250, 300, 3, 4},
                 {300, 0x7FFFFFFF, 4, 4}, {-10, 0, 0, 0}, {50, 40, 1, 1}};
    for (const auto & c : cases) {
        const auto [first, end] = ModelFindTriggers(&f, c.a, c.b);
        EXPECT_EQ(first, c.first) << c.a << ".." << c.b;
        EXPECT_EQ(end, c.end) << c.a << ".." << c.b;
    }
}

} // namespace
