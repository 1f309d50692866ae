// Animation evaluation: the key lookup of every track kind and the bone pass composing poses
// into the transform slots of a built instance.
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlAnimKeys.h"
#include "Engine/Model/MdlAnimParts.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlLoadFixture.h"

#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Appends the raw bytes of a value without padding or alignment, so T must be trivially copyable.
// Mixed records can thus be laid end to end as they lie in file data.
template <typename T>
void Put(std::vector<uint8_t> * out, const T & value) {
    const auto * p = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), p, p + sizeof(T));
}

// Times then values, as a track lies in file data.
std::vector<uint8_t> Track(const std::vector<int32_t> & times, const std::vector<float> & values) {
    std::vector<uint8_t> out;
    for (int32_t t : times)
        Put(&out, t);
    for (float v : values)
        Put(&out, v);
    return out;
}

TEST(MdlAnimKeys, LookupAndValuesOfEveryKind) {
    // Two keys take 8 bytes of times, then 12 bytes per key for three floats. At 50000 the
    // fraction is 0.5, so y goes from 2 to 4 and reads 3. Times before the first key or after the
    // last hold the end values.
    const std::vector<uint8_t> two = Track({0, 100000}, {0, 2, -4, 10, 4, 4});
    const struct {
        int64_t t;
        float   x, y, z;
    } cases[] = {{-5, 0, 2, -4}, {0, 0, 2, -4}, {50000, 5, 3, 0}, {100000, 10, 4, 4}, {200000, 10, 4, 4}};
    for (const auto & c : cases) {
        float v[3];
        ModelKeyFloats(two.data() + 8, 12, 3, ModelKeyLookup(two.data(), 2, 4, c.t), v);
        EXPECT_FLOAT_EQ(v[0], c.x) << c.t;
        EXPECT_FLOAT_EQ(v[1], c.y) << c.t;
        EXPECT_FLOAT_EQ(v[2], c.z) << c.t;
    }
    // Binary search over several keys; a one-key track is constant; equal times give fraction 0.
    const std::vector<uint8_t> four = Track({0, 10, 20, 40}, {});
    // A time exactly on a key opens the segment that starts there: 10 gives segment 1 with
    // fraction 0, not segment 0 with fraction 1. At 25 the segment runs from 20 to 40, so the
    // fraction is 5 / 20 = 0.25.
    const struct {
        int64_t  t;
        uint32_t segment;
        float    fraction;
    } spots[] = {{5, 0, 0.5f}, {10, 1, 0}, {25, 2, 0.25f}, {39, 2, 0.95f}};
    for (const auto & s : spots) {
        const ModelKeySpot spot = ModelKeyLookup(four.data(), 4, 4, s.t);
        EXPECT_EQ(spot.segment, s.segment) << s.t;
        EXPECT_EQ(spot.next, s.segment + 1) << s.t;
        EXPECT_FLOAT_EQ(spot.fraction, s.fraction) << s.t;
    }
    const std::vector<uint8_t> one = Track({7}, {3});
    for (int64_t t : {-1, 7, 100}) {
        float v;
        ModelKeyFloats(one.data() + 4, 4, 1, ModelKeyLookup(one.data(), 1, 4, t), &v);
        EXPECT_EQ(v, 3.0f);
    }
    // Of two keys at the same time the later one starts the segment, hence 2 for time 10. Offset
    // by 4 bytes with a count of 2, the same data is a track of {10, 10}, whose span is zero and
    // must not be divided by: the fraction is 0 at 10 and 1 past it.
    const std::vector<uint8_t> equal = Track({0, 10, 10, 20}, {});
    EXPECT_EQ(ModelKeyLookup(equal.data(), 4, 4, 10).segment, 2u);
    EXPECT_EQ(ModelKeyLookup(equal.data(), 4, 4, 10).fraction, 0.0f);
    EXPECT_EQ(ModelKeyLookup(equal.data() + 4, 2, 4, 10).fraction, 0.0f);
    EXPECT_EQ(ModelKeyLookup(equal.data() + 4, 2, 4, 11).fraction, 1.0f);
    // Bytes truncate toward zero.
    const uint8_t bytes[] = {0, 255, 3, 0};
    uint8_t b[2];
    // The two keys are {0, 255} and {3, 0}. Half-way they give 1.5 and 127.5, which are stored as
    // 1 and 127.
    ModelKeyBytes(bytes, 2, 2, {0, 1, 0.5f}, b);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 127);
    // Looping time stays non-negative for any clock.
    EXPECT_EQ(ModelLoopTime(250, 100), 50);
    // The % operator of C++ would give -50 here, so the length has to be added once to reach 50. A
    // length of 0 returns 0 instead of dividing by it.
    EXPECT_EQ(ModelLoopTime(-250, 100), 50);
    EXPECT_EQ(ModelLoopTime(int64_t(1) << 40, 0), 0);
}

// A quaternion and its negative are the same rotation, but averaging them as they stand gives all
// zeros, which cannot be normalised. One has to be flipped first, and the result keeps the sign of
// the first argument.
TEST(MdlAnimKeys, QuaternionInterpolationTakesTheShorterWay) {
    const float s = std::sqrt(0.5f);
    const float q[4] = {0, 0, s, s}, minus[4] = {0, 0, -s, -s}, identity[4] = {0, 0, 0, 1};
    float out[4];
    ModelQuatNlerp(q, minus, 0.5f, out);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(out[c], q[c], 1e-6f);
    ModelQuatNlerp(identity, q, 0.5f, out);
    // Half-way from no turn to a quarter turn is 45 degrees. A quaternion holds half the angle, so
    // z and w are the sine and cosine of 22.5 degrees, or 0.39269908 radians.
    const float half = std::sin(0.39269908f);
    EXPECT_NEAR(out[2], half, 1e-4f);
    EXPECT_NEAR(out[3], std::cos(0.39269908f), 1e-4f);
}

class MdlAnim : public CMdlLoadFixture {
protected:
    using Rows = std::array<std::array<float, 4>, 3>;

    // A built instance whose geoset uses slots 0-2.
    HModel Create(uint32_t id) {
        MdlTestMesh mesh = MdlTestMeshGrid(3);
        mesh.slots = {2};
        // EXPECT rather than ASSERT, because ASSERT_TRUE returns without a value and cannot be
        // used in a function that returns a handle. The caller closes the handle.
        EXPECT_TRUE(Store(id, MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, Geometry(8, {MdlPackMesh(mesh)})},
                                                   {MDL_CHUNK_ANIM_PACKED, MdlPackAnim(Anim())}})));
        return ModelCreateSimple(Name(id).c_str(), {});
    }

    // One bone in readable form. Each track pairs its times with three floats per key, or four for
    // a rotation; empty lists mean the bone has no such track and keeps its rest value for it.
    struct Bone {
        Vec3                 pivot;
        uint32_t             flags;
        std::vector<int32_t> posTimes, rotTimes, scaleTimes;
        std::vector<float>   pos, rot, scale;
    };
    // Bone 0 moves along x, bone 1 (its child) turns a quarter about z, bone 2 (bone 1's sibling)
    // scales up threefold and claims a light the geometry lacks.
    static void Fill(ModelFile * f) {
        const float s = std::sqrt(0.5f);
        // The flag value 1 on the last bone is what makes it a sibling of bone 1; with 0, as on
        // bone 1, a bone hangs under the one before it.
        const Bone bones[] = {
            {{1, 0, 0}, 0, {0, 100000}, {}, {}, {0, 0, 0, 10, 0, 0}, {}, {}},
            {{0, 2, 0}, 0, {}, {0, 100000}, {}, {}, {0, 0, 0, 1, 0, 0, s, s}, {}},
            {{0, 0, 1}, 1 | MODEL_BONE_LIGHT, {}, {}, {0, 100000}, {}, {}, {1, 1, 1, 3, 3, 3}},
        };
        for (const Bone & b : bones) {
            ModelBoneTrack t{};
            std::memcpy(t.head.words, &b.pivot, sizeof(Vec3));
            t.head.words[3] = b.flags;
            // The offset is taken before anything is appended, so it points at the key counts. The
            // position, rotation and scale tracks must follow in the order of those counts, since
            // their places are found only from them.
            t.keys = uint32_t(f->data.size());
            Put(&f->data, MdlKeyCounts{uint16_t(b.posTimes.size()), uint16_t(b.rotTimes.size()),
                                       uint16_t(b.scaleTimes.size())});
            for (const auto & [times, values] : {std::pair{&b.posTimes, &b.pos}, {&b.rotTimes, &b.rot},
                                                 {&b.scaleTimes, &b.scale}}) {
                const std::vector<uint8_t> track = Track(*times, *values);
                f->data.insert(f->data.end(), track.begin(), track.end());
            }
            f->boneTracks.push_back(t);
        }
        f->boneValue = 2;
    }

    // Reads a slot by loading it on top of the world stack. The push protects the caller's matrix,
    // and the values are copied out before the pop because the reference is to the entry being
    // dropped.
    static Rows Slot(HGrModel model, uint32_t slot) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrModelLoadTransform(model, slot);
        const GrMatrix4x3 & top = GrTransformGetTop(GR_TRANSFORM_WORLD);
        Rows rows;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                rows[r][c] = top.m[r][c];
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        return rows;
    }
};

void ExpectRows(const std::array<std::array<float, 4>, 3> & got, const std::array<std::array<float, 4>, 3> & want,
                const char * what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[r][c], want[r][c], 1e-4f) << what << " row " << r << " column " << c;
}

TEST_F(MdlAnim, BonePassComposesPosesDownTheHierarchy) {
    HModel model = Create(0x5c01);
    ModelInstance * m = ModelFromHandle(model);
    ASSERT_GE(m->geometry->RootSlot(), 3u);
    // The bone-groups overlay asks for the bone transforms (instance flag 0x400).
    ModelSetDebugOverlayKind(model, MODEL_OVERLAY_BONE_GROUPS);
    ASSERT_TRUE(m->overlayModel);
    ASSERT_TRUE(m->flags & 0x400);
    ModelFile bones(L"bones");
    Fill(&bones);
    ModelFile * own = m->file;
    // The instance now reads a local object that it does not own, so its own file is put back
    // before the handle is closed.
    m->file = &bones;
    GrTransformPush(GR_TRANSFORM_WORLD);
    // With identity underneath, the slots hold nothing but what the bones add.
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    CTestLogLines log(true);
    // Each bone acts about its pivot: translation = parent + pivot - M * pivot. Mid-way, bone 1
    // turns 45 degrees about (0, 2, 0), giving 5 - sqrt(2) and 2 - sqrt(2); bone 2 doubles about z
    // = 1, giving 1 - 2 = -1. The cross-fade blends quaternions, not angles: 0.3 of a quarter turn
    // comes to about 26.2 degrees instead of 27.
    const struct {
        const char * what;
        int32_t      ta, tb;
        float        w;
        bool         layered;
        Rows         slot0, slot1, slot2;
    } cases[] = {
        {"mid-way", 50000, 0, 0, false,
         {{{1, 0, 0, 5}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
         {{{std::sqrt(0.5f), std::sqrt(0.5f), 0, 5 - std::sqrt(2.0f)},
           {-std::sqrt(0.5f), std::sqrt(0.5f), 0, 2 - std::sqrt(2.0f)},
           {0, 0, 1, 0}}},
         {{{2, 0, 0, 5}, {0, 2, 0, 0}, {0, 0, 2, -1}}}},
        {"past the end", 200000, 0, 0, false,
         {{{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
         {{{0, 1, 0, 8}, {-1, 0, 0, 2}, {0, 0, 1, 0}}},
         {{{3, 0, 0, 10}, {0, 3, 0, 0}, {0, 0, 3, -2}}}},
        {"cross-fade at 0.3", 0, 100000, 0.3f, false,
         {{{1, 0, 0, 3}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
         {{{0.897376f, 0.441267f, 0, 2.117465f}, {-0.441267f, 0.897376f, 0, 0.205249f}, {0, 0, 1, 0}}},
         {{{1.6f, 0, 0, 3}, {0, 1.6f, 0, 0}, {0, 0, 1.6f, -0.6f}}}},
        {"layered on bone 1", 0, 0, 0, true,
         {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
         {{{0, 1, 0, -2}, {-1, 0, 0, 2}, {0, 0, 1, 0}}},
         {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}},
    };
    for (const auto & c : cases) {
        m->primary.time = c.ta;
        m->secondary.time = c.tb;
        m->layered.clear();
        if (c.layered)
            m->layered.push_back({{0, 100000, nullptr}, 1, 1.0f});
        ModelAnimateBones(m, c.w);
        ExpectRows(Slot(m->renderModel, 0), c.slot0, c.what);
        ExpectRows(Slot(m->renderModel, 1), c.slot1, c.what);
        ExpectRows(Slot(m->renderModel, 2), c.slot2, c.what);
        // The overlay is a separate render model, so the pass has to fill its slots as well.
        ExpectRows(Slot(m->overlayModel, 1), c.slot1, c.what);
        ExpectRows(Slot(m->overlayModel, 2), c.slot2, c.what);
        const GrMatrix4x3 & top = GrTransformGetTop(GR_TRANSFORM_WORLD);
        EXPECT_EQ(top.m[0][3], 0.0f) << c.what << ": the stack is back where it started";
        EXPECT_EQ(top.m[0][0], 1.0f) << c.what;
    }
    size_t lines = 0;
    for (const std::string & line : log.Lines())
        lines += line.find("its lights do not match its tables") != std::string::npos;
    EXPECT_EQ(lines, 1u) << "the light the geometry lacks, logged once for the model";
    // The last case leaves a layer with a null sequence, which must not stay on the instance.
    m->layered.clear();
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    m->file = own;
    HandleClose(model);
}

// Both instances share one geometry and one colour track, so different results can come only from
// their own opacity.
TEST_F(MdlAnim, PartColoursFollowTheirTrackUnderEachInstancesOpacity) {
    HModel first = Create(0x5c02), second = ModelCreateSimple(Name(0x5c02).c_str(), {});
    ModelInstance * a = ModelFromHandle(first);
    ModelInstance * b = ModelFromHandle(second);
    ASSERT_EQ(a->geometry, b->geometry);
    ModelFile colours(L"colours");
    // The entry is the offset of the track in the data. The texture's colorTrack of 1 below
    // selects this first track, so it counts from 1.
    colours.colorTracks.push_back(0);
    Put(&colours.data, MdlTrackHead{1, 2});
    // Here each time is followed directly by its colour, unlike the layout of Track, which puts
    // all times first.
    for (const auto & [time, argb] : {std::pair<int32_t, uint32_t>{0, 0x80FF0000}, {100000, 0xFF0000FF}}) {
        Put(&colours.data, time);
        Put(&colours.data, argb);
    }
    ModelTexture & entry = a->geometry->textures[ModelPartMaterialIndexes(a->geometry)[0]];
    // The texture entry belongs to the shared geometry, so the copy is put back before the
    // instances are closed.
    const ModelTexture saved = entry;
    entry.colorTrack = 1;
    ModelFile * own = a->file;
    a->file = b->file = &colours;
    a->currentOpacity = 255;
    b->currentOpacity = 100;
    const struct {
        uint32_t aux;
        int32_t  primary;
        // All three rows end up at 50000. With aux 0x4 the sequence time counts; without it the
        // clock does, looped over the track's 100000, so 150000 and -50000 both land there. The
        // primary time of 0 would give the first colour instead.
        int64_t  clock;
    } cases[] = {{0x4, 50000, 0}, {0, 0, 150000}, {0, 0, -50000}};
    for (const auto & c : cases) {
        entry.aux = c.aux;
        for (ModelInstance * m : {a, b}) {
            m->primary.time = c.primary;
            m->flags |= MODEL_FLAG_COLORS;
            ModelAnimateColors(m, c.clock);
        }
        EXPECT_EQ(IGrModel::Model(a->renderModel)->parts[0].rec.argb, 0xBF7F007Fu) << c.clock;
        // The blended alpha is 191.5, cut to 191 (0xBF). Under opacity 100 it becomes 191 * 100 /
        // 255 = 74.9, cut to 74 (0x4A).
        EXPECT_EQ(IGrModel::Model(b->renderModel)->parts[0].rec.argb, 0x4A7F007Fu) << c.clock;
    }
    entry = saved;
    a->file = b->file = own;
    HandleClose(first);
    HandleClose(second);
}

TEST_F(MdlAnim, VisibilityTracksToggleTheirGroups) {
    HModel model = Create(0x5c03);
    ModelInstance * m = ModelFromHandle(model);
    ModelGeometry * g = m->geometry;
    for (int group = 0; group < 2; ++group) {  // each shows part 0
        // The offset is noted before the group's count and item are appended, so it points at the
        // count.
        g->visGroups.push_back(uint32_t(g->data.size()));
        Put(&g->data, uint32_t(1));
        Put(&g->data, MdlVisItem{0, 0});
    }
    ModelFile tracks(L"tracks");
    tracks.visTracks = {0, sizeof(MdlVisTrackHead)};
    Put(&tracks.data, MdlVisTrackHead{0, 0, 1});  // never toggles: stays off
    Put(&tracks.data, MdlVisTrackHead{1, 3, 0});
    for (int32_t t : {0, 100, 200})
        Put(&tracks.data, t);
    ModelFile * own = m->file;
    m->file = &tracks;
    ModelSetDebugOverlayKind(model, MODEL_OVERLAY_NORMALS);
    ASSERT_TRUE(m->overlayModel);
    const struct {
        int32_t  time;
        // The rows run in order on one instance and depend on each other. Group 1 (mask 2) is on
        // only between 100 and 200, and that shows the part although group 0 stays off. In the
        // first row no group has come on yet and the part keeps its built state; it is hidden once
        // group 1 goes off. The last row shows the visibility mask overruling a track that is on.
        uint32_t visibility, groups, partVisible;
    } cases[] = {{50, ~0u, 0, 1}, {150, ~0u, 2, 1}, {250, ~0u, 0, 0}, {150, ~0u, 2, 1}, {150, ~2u, 0, 0}};
    for (const auto & c : cases) {
        m->primary.time = c.time;
        m->visibility = c.visibility;
        ModelAnimateVisibility(m);
        EXPECT_EQ(m->groupsOn, c.groups) << c.time;
        EXPECT_EQ(IGrModel::Model(m->renderModel)->parts[0].visible, c.partVisible) << c.time;
        EXPECT_EQ(IGrModel::Model(m->overlayModel)->parts[0].visible, c.partVisible) << c.time << ": the overlay";
    }
    m->file = own;
    HandleClose(model);
}

TEST_F(MdlAnim, CloudsGatherFiveMillisecondsBeforeAStep) {
    HModel model = Create(0x5c04);
    ModelInstance * m = ModelFromHandle(model);
    const struct {
        int32_t step, gathered;
    } cases[] = {{300, 300}, {199, 499}, {1, 0}, {2000, 0}, {499, 499}};
    // The time carries over between rows: 300 + 199 = 499 still gathers, and 1 more reaches 500,
    // which steps and clears it. The call returns true while gathering; after a step this model
    // has no clouds to report, so it returns false.
    for (const auto & c : cases) {
        EXPECT_EQ(ModelAnimateClouds(m, c.step), c.gathered != 0) << c.step << ": no clouds once stepped";
        EXPECT_EQ(m->cloudTime, c.gathered) << c.step;
    }
    HandleClose(model);
}

} // namespace
