// The model clock, the view stack and the frame of an instance on the recording back end:
// truncation and the record sweep, level of detail by distance, the fade-in after the textures
// become ready, static instances that only append, and billboard bones.
#include "Engine/Gr/GrMaterialInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlAnimKeys.h"
#include "Engine/Model/MdlAnimParts.h"
#include "Engine/Model/MdlClock.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlFrame.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlView.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Both starts give the same results: the second is 50,000 units short of 2^31.
constexpr int64_t CLOCK_STARTS[] = {0, (int64_t(1) << 31) - 50000};

// Gives each test a camera at the origin looking along +y and a clock that is put back afterwards.
// Tests build an instance with Create, run it with Frame, and close its handle themselves.
class MdlFrame : public CMdlLoadFixture {
protected:
    void SetUp() override {
        CMdlLoadFixture::SetUp();
        ModelViewChanged(0, 0, 0, 0, 1, 0);
    }
    void TearDown() override {
        // Tests move the clock close to 2^31, and the next one must not start from there.
        ModelDevSetClock(0);
        CMdlLoadFixture::TearDown();
    }
    // A model of one grid geoset; `still` gives it one empty sequence (nothing to advance).
    HModel Create(uint32_t id, uint32_t flags, bool still = false) {
        MdlTestAnim anim = Anim();
        // Without a sequence that advances, the instance can settle and stop updating, which the
        // tests of held and static instances need.
        if (still)
            anim.sequences = {{5, 0, 0, 0, 0, 0xC, 0xD}};
        EXPECT_TRUE(Store(id, Model(anim)));
        return ModelCreate(Name(id).c_str(), {}, flags, nullptr);
    }
    // The materials of the instance's opaque set count as ready or not, as their textures would.
    static void SetMaterialsReady(const ModelInstance * m, bool ready) {
        // Changes the materials themselves, not the instance, so the instance learns of it only in
        // its next frame. Empty entries of the set are skipped.
        for (HandleRec * material : m->opaqueSet->materials)
            if (material)
                GrMaterialFromHandle(material)->valid = ready;
    }
    // One frame in the required order: the clock moves first, then the instance is animated with
    // the same step. The list returned holds only what this frame appended.
    static ModelRenderList Frame(HModel model, float seconds, uint32_t flags = 0) {
        ModelRenderList list;
        ModelAdvanceTime(seconds);
        ModelAnimate(model, &list, seconds, flags);
        return list;
    }
};

TEST_F(MdlFrame, ClockTruncatesAndSweepsReleasedRecordsEveryTenSeconds) {
    ASSERT_TRUE(Store(0x5d01, Model(Anim())));
    ModelSetKeepCache(1);
    for (int64_t start : CLOCK_STARTS) {
        SCOPED_TRACE(start);
        ModelDevSetClock(start);
        // The clock counts 100,000 units a second, so 9 microseconds are 0.9 of a unit and are cut
        // to nothing.
        ModelAdvanceTime(0.000009f);
        EXPECT_EQ(ModelClock(), start);
        // Closing the only instance at once leaves its two records in the cache without a user,
        // since the cache is set to keep them.
        HandleClose(ModelCreateSimple(Name(0x5d01).c_str(), {}));
        TimeAdvanceThreadClock(1001);
        ASSERT_EQ(ModelCacheCount(), 2u);
        // The first nine seconds leave both records alone, and the tenth removes them together.
        for (int call = 1; call <= 10; ++call) {
            ModelAdvanceTime(1.0f);
            EXPECT_EQ(ModelCacheCount(), call < 10 ? 2u : 0u) << call;
        }
        EXPECT_EQ(ModelClock(), start + 1000000);
        // Released again: nine more seconds do not sweep.
        HandleClose(ModelCreateSimple(Name(0x5d01).c_str(), {}));
        TimeAdvanceThreadClock(1001);
        for (int call = 0; call < 9; ++call)
            ModelAdvanceTime(1.0f);
        EXPECT_EQ(ModelCacheCount(), 2u);
        // The nine seconds above left two records behind; they are freed so that the next start
        // counts its own.
        ModelFreeUnusedRecords();
    }
}

TEST_F(MdlFrame, LevelOfDetailFollowsDistanceOverSize) {
    HModel model = Create(0x5d02, MODEL_CREATE_TEXTURES_READY);
    ModelInstance * m = ModelFromHandle(model);
    // The levels are the bit values 1, 2 and 4, and for this model they change at distances of 500
    // and 1250. The high-detail setting forces level 1, and MODEL_ANIMATE_KEEP_DETAIL leaves the
    // level as it is.
    const struct {
        float    distance;
        uint32_t high, flags, level;
    } cases[] = {
        {499, 0, 0, 1}, {501, 0, 0, 2}, {1249, 0, 0, 2}, {1251, 0, 0, 4}, {501, 1, 0, 1},
        {499, 0, MODEL_ANIMATE_KEEP_DETAIL, 1}, {1251, 0, MODEL_ANIMATE_KEEP_DETAIL, 1},
    };
    for (const auto & c : cases) {
        // Each case starts from level 1; without this the cases that keep their level would show
        // the one left by the case before.
        m->detail = (m->detail & ~MODEL_DETAIL_LEVEL_MASK) | MODEL_DETAIL_LEVEL_1;
        // The model stands at the origin, so moving the camera back along y makes the distance
        // exactly that of the case.
        ModelViewChanged(0, -c.distance, 0, 0, 1, 0);
        if (c.high)
            ModelForceHighDetail(1);
        Frame(model, 0.01f, c.flags);
        if (c.high)
            ModelForceHighDetail(0);
        EXPECT_EQ(m->detail & MODEL_DETAIL_LEVEL_MASK, c.level) << c.distance << " flags " << c.flags;
    }
    HandleClose(model);
}

// An unchanged instance keeps its level without measuring again, until the view, the high-detail
// counter or its position changes (a child's position is written by its parent, nothing else).
TEST_F(MdlFrame, HeldLevelOfDetailFollowsEveryChangeOfItsInputs) {
    HModel model = Create(0x5d08, MODEL_CREATE_TEXTURES_READY, true);
    ModelInstance * m = ModelFromHandle(model);
    // The level is only brought up to date by a frame, so one is run before reading it.
    const auto level = [&] {
        Frame(model, 0.01f);
        return m->detail & MODEL_DETAIL_LEVEL_MASK;
    };
    ModelViewChanged(0, -499, 0, 0, 1, 0);
    // A few frames let the instance settle. The check below makes sure that it no longer updates,
    // as otherwise the level would be measured again anyway and the test would prove nothing.
    for (int frame = 0; frame < 3; ++frame)
        Frame(model, 0.01f);
    ASSERT_EQ(m->flags & MODEL_FLAGS_UPDATE, 0u) << std::hex << m->flags;
    EXPECT_EQ(level(), 1u);
    // Moves the instance the way a parent would, from 499 to 501 units away, just over the limit
    // of 500.
    ModelMoveInstance(m, {0, 2, 0});
    EXPECT_EQ(level(), 2u);
    ModelForceHighDetail(1);
    EXPECT_EQ(level(), 1u);
    ModelForceHighDetail(0);
    EXPECT_EQ(level(), 2u);
    // The pushed view is 1300 units back, giving level 4. The pop brings back the earlier camera
    // without a call to ModelViewChanged, and the level has to follow that as well.
    ModelViewPushTop();
    ModelViewChanged(0, -1300, 0, 0, 1, 0);
    EXPECT_EQ(level(), 4u);
    ModelViewPop();
    EXPECT_EQ(level(), 2u);
    HandleClose(model);
}

TEST_F(MdlFrame, OpacityFadesInOnceTheTexturesAreReady) {
    // Half of the requested opacity is rounded down: 127 for 255.
    const struct {
        uint32_t requested, half;
    } cases[] = {{255, 127}, {200, 100}};
    for (int64_t start : CLOCK_STARTS) {
        for (const auto & c : cases) {
            SCOPED_TRACE(testing::Message() << start << " opacity " << c.requested);
            // A frame is 5,000 units, so from the second start frame 10 lands on 2^31, in the
            // middle of the fade.
            ModelDevSetClock(start);
            HModel model = Create(0x5d03, 0);
            ModelInstance * m = ModelFromHandle(model);
            ModelSetOpacity(model, c.requested);
            SetMaterialsReady(m, false);
            EXPECT_FALSE(ModelMaterialsReady(m));
            // Frames of 50 ms; the textures are ready from 0.2 s.
            for (int frame = 1; frame <= 16; ++frame) {
                // Frame 4 ends at 20,000 units and is the first to find the textures ready. It
                // starts the fade at opacity 0 and so still appends nothing; half is reached at
                // frame 8 and the full value at frame 12.
                if (frame == 4)
                    SetMaterialsReady(m, true);
                const ModelRenderList list = Frame(model, 0.05f);
                const int64_t sinceReady = ModelClock() - start - 20000;
                if (sinceReady < 0) {
                    EXPECT_TRUE(list.empty()) << frame;
                    continue;
                }
                // Between those fixed points the opacity is compared with itself, so there only
                // the size of the list is checked: an instance is appended exactly when its
                // opacity is not 0.
                const uint32_t want = sinceReady == 0 ? 0 : sinceReady == 20000 ? c.half : sinceReady >= 40000 ? c.requested : m->currentOpacity;
                EXPECT_EQ(m->currentOpacity, want) << frame;
                EXPECT_EQ(list.size(), want ? 1u : 0u) << frame;
            }
            EXPECT_EQ(m->fadeInStart, start + 20000);
            HandleClose(model);
        }
    }
}

TEST_F(MdlFrame, LoopingColourTracksRunOnPastTwoToTheThirtyOne) {
    HModel model = Create(0x5d07, MODEL_CREATE_TEXTURES_READY);
    ModelInstance * m = ModelFromHandle(model);
    ModelFile colours(L"colours");
    // Builds a file with a single track at offset 0 of the data: the head, then two keys of a
    // 4-byte time and a 4-byte colour. The keys run from black to blue in 100,000 units, one
    // second.
    colours.colorTracks.push_back(0);
    const MdlTrackHead head{1, 2};
    const uint8_t * bytes = reinterpret_cast<const uint8_t *>(&head);
    colours.data.assign(bytes, bytes + sizeof head);
    for (const auto & [time, argb] : {std::pair<int32_t, uint32_t>{0, 0xFF000000}, {100000, 0xFF0000FF}}) {
        const uint8_t * t = reinterpret_cast<const uint8_t *>(&time);
        const uint8_t * c = reinterpret_cast<const uint8_t *>(&argb);
        colours.data.insert(colours.data.end(), t, t + 4);
        colours.data.insert(colours.data.end(), c, c + 4);
    }
    ModelTexture & entry = m->geometry->textures[ModelPartMaterialIndexes(m->geometry)[0]];
    // The entry belongs to the model's geometry, not to this test, so it is saved here and put
    // back at the end.
    const ModelTexture saved = entry;
    // Track numbers count from one: 1 names the track stored first in colorTracks.
    entry.colorTrack = 1;
    entry.aux = 0;
    ModelFile * own = m->file;
    // The instance now points at a local object. Its own file has to be put back before the handle
    // is closed and before the local goes out of scope.
    m->file = &colours;
    m->flags |= MODEL_FLAG_COLOR_TRACKS;
    for (int64_t start : CLOCK_STARTS) {
        ModelDevSetClock(start);
        // Six quarter seconds run past the end of the one-second loop; from the second start the
        // second frame already reaches 2^31.
        for (int frame = 0; frame < 6; ++frame) {
            Frame(model, 0.25f);
            // The remainder is taken in 64 bits and only then narrowed; a clock narrowed first
            // would turn negative from 2^31 on.
            const int32_t loop = int32_t(ModelClock() % 100000);
            EXPECT_EQ(IGrModel::Model(m->renderModel)->parts[0].rec.argb, ModelTrackColor(&colours, 1, loop, 255))
                << start << " frame " << frame;
        }
    }
    entry = saved;
    m->file = own;
    HandleClose(model);
}

// Unlike in the fade test, the materials are never marked as unready, so the first frame shows the
// requested opacity in full.
TEST_F(MdlFrame, TexturesReadyAtTheFirstFrameNeverFade) {
    HModel model = Create(0x5d04, 0);
    ModelSetOpacity(model, 90);
    const ModelRenderList list = Frame(model, 0.01f);
    EXPECT_EQ(ModelFromHandle(model)->currentOpacity, 90u);
    EXPECT_EQ(list.size(), 1u);
    HandleClose(model);
}

TEST_F(MdlFrame, StaticInstancesAppendWithoutWritingTransforms) {
    HModel model = Create(0x5d05, MODEL_CREATE_TEXTURES_READY, true);
    ModelInstance * m = ModelFromHandle(model);
    // The first frame still has work to do: it prepares the instance and clears its update flags.
    // The frames measured below begin after that.
    Frame(model, 0.02f);
    ASSERT_EQ(m->flags & MODEL_FLAGS_UPDATE, 0u) << std::hex << m->flags;
    EXPECT_TRUE(m->flags & MODEL_FLAG_PREPARED);
    // The transform is dirty for exactly the frame after the change of scale.
    const struct {
        bool scale, writes;
    } frames[] = {{false, false}, {false, false}, {true, true}, {false, false}, {false, false}};
    for (const auto & f : frames) {
        if (f.scale)
            ModelSetScale(model, 2.0f);
        // Comparing the counter before and after shows whether this frame wrote a transform; the
        // total does not matter.
        const uint32_t before = GrModelTestSlotWrites();
        const ModelRenderList list = Frame(model, 0.02f);
        EXPECT_EQ(GrModelTestSlotWrites() != before, f.writes);
        EXPECT_EQ(list, ModelRenderList{m->renderModel});
        EXPECT_EQ(m->flags & MODEL_FLAG_DIRTY, 0u);
    }
    // MODEL_ANIMATE_NOT_SELF runs the frame but keeps the instance itself out of the list.
    const ModelRenderList none = Frame(model, 0.02f, MODEL_ANIMATE_NOT_SELF);
    EXPECT_TRUE(none.empty());
    HandleClose(model);
}

// A settled instance whose frames only append its render model goes on doing so until something
// changes what a frame appends: an overlay, an opacity of 0, a move out to another level.
TEST_F(MdlFrame, PlainFramesFollowWhatChangesTheAppending) {
    // An overlay adds a second entry, opacity 0 removes the only one, and a move to 600 units
    // keeps the entry but takes the level from 1 to 2.
    const struct {
        const char * change;
        size_t       appended;  // by the frames after the change
        uint32_t     level;
    } cases[] = {{"overlay", 2, 1}, {"transparent", 0, 1}, {"moved", 1, 2}};
    for (const auto & c : cases) {
        SCOPED_TRACE(c.change);
        HModel model = Create(0x5d09, MODEL_CREATE_TEXTURES_READY, true);
        ModelInstance * m = ModelFromHandle(model);
        for (int frame = 0; frame < 2; ++frame)
            EXPECT_EQ(Frame(model, 0.01f), ModelRenderList{m->renderModel});
        // The stamp of the last plain frame equals the current view stamp, which shows that the
        // short path was in use. Without this the change below might not interrupt anything.
        ASSERT_EQ(m->plainStamp, ModelViewStamp()) << "the frames were plain";
        const std::string change = c.change;
        if (change == "overlay")
            ASSERT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_SIZE_0), 1u);
        else if (change == "transparent")
            ModelSetOpacity(model, 0);
        else
            ModelSetPositionOnly(model, {0, 600, 0});
        // Several frames are run because a return to the plain path after the first one must not
        // lose the change.
        for (int frame = 0; frame < 3; ++frame) {
            const ModelRenderList list = Frame(model, 0.01f);
            EXPECT_EQ(list.size(), c.appended) << frame;
            if (c.appended) {
                // The instance's own render model stays first, also when an overlay follows it.
                EXPECT_EQ(list[0], m->renderModel);
            }
        }
        EXPECT_EQ(m->detail & MODEL_DETAIL_LEVEL_MASK, c.level);
        HandleClose(model);
    }
}

TEST_F(MdlFrame, ViewStackAndItsBillboardMatrices) {
    // Forward (0, 1, 0): h = (-1, 0), n = (0, -1, 0).
    ModelViewChanged(1, 2, 3, 0, 1, 0);
    const float facing[3][4] = {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}};
    const float vertical[3][4] = {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}};
    const auto expectMatrices = [&](const char * what) {
        const ModelViewEntry & top = ModelViewTop();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(top.facing[r][c], facing[r][c]) << what << " " << r << c;
                EXPECT_EQ(top.vertical[r][c], vertical[r][c]) << what << " " << r << c;
            }
    };
    expectMatrices("level");
    // Looking straight up or down leaves no horizontal direction to build the axes from. The
    // matrices of the level view are kept, while the camera position still changes.
    for (float z : {1.0f, -1.0f}) {
        ModelViewChanged(4, 5, 6, 0, 0, z);
        EXPECT_EQ(ModelViewTop().camera.x, 4.0f);
        EXPECT_EQ(ModelViewTop().camera.z, 6.0f);
        expectMatrices("vertical camera");
    }
    // A tilted camera: forward (0.6, 0, -0.8) gives h = (0, 0.6) / 0.6 and n = (-0.6, 0, 0.8).
    ModelViewPushTop();
    // The columns are the axes: the first is horizontal, the second is the reversed forward (-0.6,
    // 0, 0.8), and the third, (0.8, 0, 0.6), is perpendicular to both.
    ModelViewChanged(7, 8, 9, 0.6f, 0, -0.8f);
    const ModelViewEntry & t = ModelViewTop();
    const float tilted[3][4] = {{0, -0.6f, 0.8f, 0}, {1, 0, 0, 0}, {0, 0.8f, 0.6f, 0}};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(t.facing[r][col], tilted[r][col], 1e-6f) << r << col;
    ModelViewPop();
    EXPECT_EQ(ModelViewTop().camera.x, 4.0f) << "the pushed entry is gone";
    expectMatrices("after the pop");
    // The last entry cannot be popped.
    EXPECT_ASSERTS(ModelViewPop());
    // Eight pushes on top of the first entry fill the stack at nine, so a further push has to
    // assert. The eight pops afterwards leave one entry again for the tests that follow.
    for (int push = 1; push < 9; ++push)
        ModelViewPushTop();
    EXPECT_ASSERTS(ModelViewPushTop());
    for (int pop = 1; pop < 9; ++pop)
        ModelViewPop();
}

TEST_F(MdlFrame, BillboardBonesTakeTheViewsRotation) {
    HModel model = Create(0x5d06, MODEL_CREATE_TEXTURES_READY);
    ModelInstance * m = ModelFromHandle(model);
    // A file with one bone and no keys, so that the rotation can come only from the billboard
    // flags. The first three words of the track head are the pivot and the fourth holds the flags.
    ModelFile bone(L"bone");
    ModelBoneTrack track{};
    const float pivot[3] = {0, 0, 0};
    std::memcpy(track.head.words, pivot, sizeof pivot);
    const MdlKeyCounts none{};
    bone.boneTracks.push_back(track);
    bone.data.resize(sizeof none);
    bone.boneValue = 1;
    ModelFile * own = m->file;
    m->file = &bone;
    ModelViewChanged(0, 0, 0, 0.6f, 0, -0.8f);
    const ModelViewEntry & view = ModelViewTop();
    // When both flags are set, the vertical axis wins.
    const struct {
        uint32_t flags;
        const float (*rows)[4];
    } cases[] = {{MODEL_BONE_FACE_CAMERA, view.facing}, {MODEL_BONE_VERTICAL_AXIS, view.vertical},
                 {MODEL_BONE_FACE_CAMERA | MODEL_BONE_VERTICAL_AXIS, view.vertical}};
    for (const auto & c : cases) {
        bone.boneTracks[0].head.words[3] = c.flags;
        GrTransformPush(GR_TRANSFORM_WORLD);
        // The parent transform carries a scale, a rotation and a position. The bone has to drop
        // the rotation in favour of the view's and keep the other two, hence the factor 2 in the
        // comparison.
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, 2.0f);
        GrTransformRotate(GR_TRANSFORM_WORLD, {0, 0, 1}, 0.5f);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 2, 3});
        // Kept as a copy, because the top of the world stack is overwritten when the bone's
        // transform is loaded below.
        const GrMatrix4x3 placed = GrTransformGetTop(GR_TRANSFORM_WORLD);
        ModelAnimateBones(m, 0);
        GrModelLoadTransform(m->renderModel, 0);
        const GrMatrix4x3 & slot = GrTransformGetTop(GR_TRANSFORM_WORLD);
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(slot.m[r][col], 2 * c.rows[r][col], 0.02f) << c.flags << " " << r << col;
            EXPECT_NEAR(slot.m[r][3], placed.m[r][3], 1e-4f) << "the position stays";
        }
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    // The instance has to get its own file back before it is closed, since the bone file is local
    // to this test.
    m->file = own;
    HandleClose(model);
}

} // namespace
