// Impostors on the recording back end: sharing by facing sector, re-placement, picture sizes,
// the weight and its fade, the texture transform of a picture, eviction when the sheets are full,
// pictures drawn again after a device flush, a device without impostor support, and the hand-off
// of the frame.
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Model/MdlClock.h"
#include "Engine/Model/MdlImpostorInt.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlTestDevice.h"
#include "Engine/Model/MdlView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t CAPS = MODEL_IMPOSTOR_CAP | MODEL_IMPOSTOR_CAP_EFFECT;
constexpr float    FADE = 1000;        // the test models' fade distance
// FAR lies beyond the fade distance and NEAR inside it, so moving the camera from one to the other
// crosses the threshold.
constexpr float    FAR = 2000, NEAR = 500;

Vec3 Heading(float degrees) {
    const float a = degrees * 3.14159265f / 180;
    return {std::cos(a), std::sin(a), 0};
}

// Fixture that runs the impostor code against a recorded back end. The impostor state is shared
// through ModelImpostorState(), so SetUp builds it after the device, and TearDown sets the clock
// and the last update time back to 0 to keep one test's time out of the next. Models, uses and
// filler textures are collected in vectors, which lets TearDown release them while the impostor
// state still exists.
class MdlImpostorTest : public CMdlLoadFixture {
protected:
    void SetUp() override {
        CMdlLoadFixture::SetUp();
        Device(CAPS);
        ModelImpostorsCreate();
        ModelViewChanged(0, 0, 0, 0, 1, 0);
    }
    void TearDown() override {
        for (HModel model : m_models)
            HandleClose(model);
        for (uint32_t use : m_uses)
            ModelImpostorUseDestroy(use);
        for (HandleRec * texture : m_filler)
            HandleClose(texture);
        ModelImpostorsDestroy();
        ModelDevSetClock(0);
        ModelImpostorState().lastUpdate = 0;
        CMdlLoadFixture::TearDown();
        // The device goes last, after the impostor state and the base fixture have been torn down.
        HandleClose(m_device);
    }

    // Replaces the device. A test that swaps it destroys the impostor state first and creates it
    // again afterwards, because support is settled when that state is created.
    void Device(uint32_t caps) {
        if (m_device)
            HandleClose(m_device);
        m_device = MdlTestDevice(m_recorder, caps);
    }

    // A model that fades to an impostor at FADE, of size record 0 (radius, top, bottom).
    // `meshes` false: a geometry without parts, drawn as the placeholder.
    HModel Fading(uint32_t id, float radius, float top, float bottom, const Vec3 & at = {}, bool meshes = true,
                  uint32_t createFlags = MODEL_CREATE_TEXTURES_READY) {
        MdlBytes anim = MdlPackAnim(Anim({{0, {radius, top, bottom}}}));
        std::memcpy(&anim[offsetof(MdlAnimHeaderPacked, fadeDistance)], &FADE, 4);
        std::vector<MdlBytes> parts;
        if (meshes)
            parts.push_back(MdlPackMesh(MdlTestMeshGrid(3)));
        EXPECT_TRUE(Store(id, MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, Geometry(8, parts)},
                                                   {MDL_CHUNK_ANIM_PACKED, anim}})));
        // The shared file record allows impostors from the second instance on.
        HModel probe = ModelCreate(Name(id).c_str(), at, 0, nullptr);
        // The flag has to be on the record before the second instance is created. The probe stays
        // open until then, so both instances work on the same record.
        ModelFromHandle(probe)->file->recordFlags |= MDL_FILE_DISTANCE_FADE;
        HModel model = ModelCreate(Name(id).c_str(), at, createFlags, nullptr);
        HandleClose(probe);
        m_models.push_back(model);
        EXPECT_NE(ModelFromHandle(model)->impostor, 0u);
        return model;
    }
    // Creates a use directly, without a model instance of its own, with up along -z. It is
    // remembered for TearDown, so a test that destroys a use itself must also take it off m_uses.
    uint32_t Use(ModelInstance * m, const Vec3 & at, float heading, uint32_t flag = 0) {
        const uint32_t use = ModelImpostorUseCreate(m->geometry, m->file, at, Heading(heading), {0, 0, -1}, flag);
        m_uses.push_back(use);
        return use;
    }
    static ModelViewEntry Camera(float x, float y) {
        ModelViewEntry entry = ModelViewTop();
        entry.camera = {x, y, 0};
        return entry;
    }
    // The fade distance is passed squared. A result of 1 means that the use has a picture to show,
    // 0 that the instance has to be drawn as a model.
    static uint32_t Select(uint32_t use, const ModelViewEntry & view, int64_t clock, uint32_t flags = 0) {
        uint32_t considered = 0;
        return ModelImpostorSelect(use, view, FADE * FADE, clock, flags, &considered);
    }
    // Finds the view by the horizontal direction from the camera to the use; height plays no part.
    // The camera must not stand at the use's own x and y, where the length would be 0.
    static ModelImpostorView & ViewOf(uint32_t use, const ModelViewEntry & view) {
        const ModelImpostorUse & u = ModelImpostorUseAt(use);
        const float x = u.position.x - view.camera.x, y = u.position.y - view.camera.y;
        const float length = std::sqrt(x * x + y * y);
        return ModelImpostorAt(u.impostor).views[ModelImpostorOctant(x / length, y / length)];
    }
    static uint32_t MaterialId(HandleRec * material) {
        return GrMaterialGetInfo(GrMaterialFromHandle(material)).objectId;
    }
    // Takes every free 32 x 32 rectangle of the sheets but `leave`.
    void FillSheets(uint32_t leave) {
        // Pictures of the model with radius 30 and height 60 are 32 x 32, so leave is the number
        // of them that still fit. Closing a texture frees its rectangle. At least leave rectangles
        // must have been taken.
        for (HGrTextureSheet sheet : ModelImpostorState().room) {
            ImgRect rect;
            while (HandleRec * texture = GrTextureSheetAlloc(sheet, {32, 32}, &rect))
                m_filler.push_back(texture);
        }
        for (uint32_t i = 0; i < leave; ++i) {
            HandleClose(m_filler.back());
            m_filler.pop_back();
        }
    }

    CGrRecorder              m_recorder{DDI_BACKEND_DX9};
    HGrDevice                m_device = nullptr;
    std::vector<HModel>      m_models;
    std::vector<uint32_t>    m_uses;
    std::vector<HandleRec *> m_filler;
};

TEST_F(MdlImpostorTest, InstancesShareAnImpostorBySectorAndMoveWhenTurned) {
    ModelInstance * m = ModelFromHandle(Fading(0x7101, 30, 60, 0));
    // Headings of 10 and 30 degrees fall into one facing sector, 50 degrees into another.
    const uint32_t at10 = Use(m, {}, 10), at30 = Use(m, {}, 30), at50 = Use(m, {}, 50);
    const uint32_t shared = ModelImpostorUseAt(at10).impostor;
    EXPECT_EQ(ModelImpostorUseAt(at30).impostor, shared);
    EXPECT_NE(ModelImpostorUseAt(at50).impostor, shared);
    EXPECT_EQ(ModelImpostorAt(shared).UseCount(), 2u);
    // The flag is part of the key.
    EXPECT_NE(ModelImpostorUseAt(Use(m, {}, 10, 0x40)).impostor, shared);

    // Turning the use moves it to the record of its new sector and takes it off the old one, whose
    // count drops from 2 to 1.
    ModelImpostorUsePlace(at10, {5, 6, 7}, Heading(50), {0, 0, -1});
    EXPECT_EQ(ModelImpostorUseAt(at10).impostor, ModelImpostorUseAt(at50).impostor);
    EXPECT_EQ(ModelImpostorUseAt(at10).position.x, 5);
    EXPECT_EQ(ModelImpostorAt(shared).UseCount(), 1u);
    // The last use leaves the shared record here, which puts that record on the free list.
    ModelImpostorUsePlace(at30, {}, Heading(50), {0, 0, -1});
    const auto & free = ModelImpostorState().freeImpostors;
    EXPECT_NE(std::find(free.begin(), free.end(), shared), free.end());
    // A recycled record serves the next new key.
    EXPECT_EQ(ModelImpostorUseAt(Use(m, {}, 100)).impostor, shared);

    // Through the model interface: the instance follows its placement.
    HModel model = m_models[0];
    // The record is looked up through the use again after the turn, since re-placement changes
    // which record a use points to.
    const uint32_t before = ModelImpostorUseAt(m->impostor).impostor;
    ModelSetPositionForward(model, {}, Heading(170));
    EXPECT_NE(ModelImpostorUseAt(m->impostor).impostor, before);
    EXPECT_EQ(ModelImpostorAt(ModelImpostorUseAt(m->impostor).impostor).sector, 0u);
}

TEST_F(MdlImpostorTest, PictureSizeFollowsRadiusAndHeight) {
    // The picture's height depends on the radius too: at height 60, radius 30 gives 32 x 32 but
    // radius 46 gives 64 x 64. Radius 50 with height 20 stays at 64 x 32.
    const struct {
        float    radius, height;
        uint32_t width, pictureHeight;
    } cases[] = {{50, 20, 64, 32}, {10, 100, 32, 64}, {30, 60, 32, 32}, {46, 60, 64, 64}, {40, 91, 64, 64}};
    uint32_t id = 0x7110;
    for (const auto & c : cases) {
        // Each case needs its own id, because the size record belongs to the file and not to the
        // instance.
        ModelInstance * m = ModelFromHandle(Fading(id++, c.radius, c.height, 0));
        for (const ModelImpostorView & view : ModelImpostorAt(ModelImpostorUseAt(m->impostor).impostor).views) {
            EXPECT_EQ(view.size.width, c.width) << c.radius << " x " << c.height;
            EXPECT_EQ(view.size.height, c.pictureHeight) << c.radius << " x " << c.height;
        }
    }
}

TEST_F(MdlImpostorTest, WeightFadesOverOneAndAHalfSeconds) {
    ModelInstance * m = ModelFromHandle(Fading(0x7120, 30, 60, 0));
    const ModelViewEntry far = Camera(0, -FAR), near = Camera(0, -NEAR);
    // Weights count clock units of 1/100000 second, so 150000 is the full fade. The first
    // selection of a use takes its end value at once, 0 or 150000. Later ones move by the time
    // passed: going far, 75000 units give 75000 and 200000 stop at 150000; coming near, 50000
    // units leave 100000.
    const struct {
        const char * name;
        ModelViewEntry first, second;
        int64_t      step;
        uint32_t     flags;
        int64_t      weight;
        // A selection is counted when the camera is beyond the fade distance, so far then far
        // gives 2 and a crossing gives 1. With the keep-detail flag the far frame is not counted.
        // Both cameras look along the same direction and so share a view.
        uint32_t     uses;  // of the second frame's view
    } cases[] = {
        {"first frame far", far, far, 0, 0, 150000, 2},
        {"first frame near", near, near, 0, 0, 0, 0},
        {"crossing, half way", near, far, 75000, 0, 75000, 1},
        {"crossing, past full", near, far, 200000, 0, 150000, 1},
        {"leaving", far, near, 50000, 0, 100000, 1},
        {"frozen by flag 0x2", near, far, 75000, MODEL_ANIMATE_KEEP_DETAIL, 0, 0},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        // A new use for each case, so that no weight is carried over from the case before.
        const uint32_t use = Use(m, {}, 90);
        Select(use, c.first, 1000, 0);
        Select(use, c.second, 1000 + c.step, c.flags);
        EXPECT_EQ(ModelImpostorWeight(use), c.weight);
        EXPECT_EQ(ViewOf(use, c.second).uses, c.uses);
        ModelImpostorUseDestroy(use);
        // The use is already destroyed; left in the list, it would be destroyed a second time by
        // TearDown.
        m_uses.pop_back();
    }
    // Half way: 255 requested gives the quad alpha 127 and the model 128.
    const uint32_t use = Use(m, {}, 90);
    Select(use, near, 0);
    ASSERT_EQ(Select(use, far, 75000), 1u);
    uint32_t opacity = 0;
    // A result of 0 means the model still has to be drawn beside its quad. At full weight the
    // result is 1 and the model's opacity 0.
    EXPECT_EQ(ModelImpostorFade(use, &opacity, 255), 0u);
    EXPECT_EQ(opacity, 128u);
    EXPECT_EQ(GrModelTestPart(ModelImpostorModel(use), 0).argb, 0x7FFFFFFFu);
    Select(use, far, 150000);
    EXPECT_EQ(ModelImpostorFade(use, &opacity, 255), 1u);
    EXPECT_EQ(opacity, 0u);
}

TEST_F(MdlImpostorTest, PictureRectangleBecomesTheQuadsTextureTransform) {
    ModelInstance * m = ModelFromHandle(Fading(0x7130, 50, 60, 0));  // 64 x 64 pictures
    bool found = false;
    // The allocator decides where a picture lands in its sheet, so headings are tried until one
    // picture lies at the wanted rectangle. The found flag keeps the test from passing without
    // having checked a matrix.
    for (float heading = 0; heading < 360 && !found; heading += 45) {
        const uint32_t use = Use(m, {}, heading);
        ASSERT_EQ(Select(use, Camera(0, -FAR), 10), 1u);
        const ModelImpostorView & view = ViewOf(use, Camera(0, -FAR));
        if (view.u0 != 0.25f || view.v0 != 0 || view.u1 != 0.5f || view.v1 != 0.25f)
            continue;
        found = true;
        const GrMatrix4x3 * matrix = nullptr;
        ASSERT_GE(GrModelObjectGetTextureTransforms(ModelImpostorModel(use), &matrix), 1u);
        // The rectangle is drawn in by 0.006 at each edge: u starts at 0.25 + 0.006 = 0.256 and
        // spans 0.25 - 0.012 = 0.238, ending at 0.494. v runs the other way, from 1 - 0.006 =
        // 0.994 down by 0.238 to 0.756.
        EXPECT_NEAR(matrix->m[0][3], 0.256f, 1e-6);
        EXPECT_NEAR(matrix->m[1][3], 0.994f, 1e-6);
        EXPECT_NEAR(matrix->m[0][0], 0.238f, 1e-6);
        EXPECT_NEAR(matrix->m[1][1], -0.238f, 1e-6);
        EXPECT_EQ(GrModelTestPart(ModelImpostorModel(use), 0).materialObjectId, MaterialId(view.material));
    }
    EXPECT_TRUE(found) << "no picture was placed at (64, 0) - (128, 64)";
}

TEST_F(MdlImpostorTest, FullSheetsGiveWayToTheMostWantedPicture) {
    ModelImpostorManager & s = ModelImpostorState();
    ASSERT_EQ(s.room.size(), MODEL_IMPOSTOR_SHEETS);
    for (HGrTextureSheet sheet : s.room)
        EXPECT_TRUE(GrTextureSheetHasRoom(sheet, {256, 256}));
    ModelInstance * m = ModelFromHandle(Fading(0x7140, 30, 60, 0));
    // The filler textures stay open until TearDown, so new room can only come from an evicted
    // picture.
    FillSheets(2);
    // Camera at the origin: two instances seen in two directions take the last two rectangles.
    const ModelViewEntry view = Camera(0, 0);
    // These uses and the two below face 90 degrees and share one impostor; they differ in the view
    // through which the camera sees them.
    const uint32_t a = Use(m, {FAR, 100, 0}, 90), b = Use(m, {-FAR, 100, 0}, 90);
    ASSERT_EQ(Select(a, view, 100000), 1u);
    ASSERT_EQ(Select(b, view, 100000), 1u);
    ModelImpostorView & pa = ViewOf(a, view);
    ModelImpostorView & pb = ViewOf(b, view);
    ASSERT_NE(&pa, &pb);
    // A third direction wanted by two instances: no room, so they draw as models.
    const uint32_t c = Use(m, {100, FAR, 0}, 90), d = Use(m, {200, FAR, 0}, 90);
    const int64_t frame = 200000;
    for (uint32_t use : {a, b})
        EXPECT_EQ(Select(use, view, frame), 1u);
    for (uint32_t use : {c, d})
        EXPECT_EQ(Select(use, view, frame), 0u);
    // A selection that gets no picture is still counted, so the tick can weigh this view against
    // those that hold one.
    ModelImpostorView & wanted = ViewOf(c, view);
    EXPECT_EQ(wanted.uses, 2u);
    EXPECT_FALSE(wanted.texture);

    ModelImpostorsTick(frame);
    // The later of the two equally used pictures made way (stable order).
    ModelImpostorView & evicted = &pa < &pb ? pb : pa;
    ModelImpostorView & kept = &pa < &pb ? pa : pb;
    EXPECT_TRUE(wanted.texture && wanted.material);
    EXPECT_FALSE(evicted.texture);
    EXPECT_TRUE(kept.texture);
    // The instance whose picture went shows the placeholder until its picture is back.
    const uint32_t loser = &evicted == &pa ? a : b;
    EXPECT_EQ(ModelImpostorUseAt(loser).shown, s.placeholder);
    EXPECT_EQ(GrModelTestPart(ModelImpostorModel(loser), 0).materialObjectId, MaterialId(s.placeholder));
    // One frame later the roles are swapped: the evicted view sends its instance back to the
    // model, and the wanted view shows its quad.
    EXPECT_EQ(Select(loser, view, frame + 10), 0u);
    EXPECT_EQ(Select(c, view, frame + 10), 1u);
}

TEST_F(MdlImpostorTest, DeviceFlushDrawsEveryPictureAgain) {
    ModelInstance * m = ModelFromHandle(Fading(0x7150, 30, 60, 0));
    const uint32_t a = Use(m, {0, FAR, 0}, 90), b = Use(m, {FAR, 0, 0}, 90);
    for (uint32_t use : {a, b})
        ASSERT_EQ(Select(use, Camera(0, 0), 10), 1u);
    // Work left over from the two selections is done here, so that the counting below starts from
    // rest.
    ModelImpostorsTick(10);
    const auto targets = [&] {
        size_t count = 0;
        for (const std::string & line : m_recorder.Lines())
            count += line.find("SET_RENDER_TARGET") != std::string::npos;
        return count;
    };
    m_recorder.Clear();
    ModelImpostorsTick(20);
    EXPECT_EQ(targets(), 0u) << "no flush, nothing drawn";
    GrDeviceFlush(nullptr);
    // Cleared after the flush as well, so that the count covers the commands of the tick alone.
    m_recorder.Clear();
    ModelImpostorsTick(30);
    // Into each picture's sheet and back, for both pictures.
    EXPECT_EQ(targets(), 4u) << m_recorder.Text().substr(0, 3000);
    for (uint32_t use : {a, b}) {
        EXPECT_TRUE(ViewOf(use, Camera(0, 0)).material);
        EXPECT_EQ(Select(use, Camera(0, 0), 40), 1u);
    }
}

TEST_F(MdlImpostorTest, FrameHandsFarInstancesToTheirQuads) {
    HModel model = Fading(0x7160, 30, 60, 0);
    ModelInstance * m = ModelFromHandle(model);
    ModelRenderList list;
    ModelViewChanged(0, -FAR, 0, 0, 1, 0);
    // A first selection takes the full weight at once, so the very first frame beyond the fade
    // distance holds the quad alone.
    ModelAdvanceTime(0.01f);
    ModelAnimate(model, &list, 0.01f, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], ModelImpostorModel(m->impostor));
    // Near: the model again, fading out of the impostor.
    ModelViewChanged(0, -NEAR, 0, 0, 1, 0);
    list.clear();
    // Half a second takes 50000 off the weight of 150000. The quad then has 100000 / 150000 of
    // 255, which is 170, and the model the remaining 85, so both have to be in the list.
    ModelAdvanceTime(0.5f);
    ModelAnimate(model, &list, 0.5f, 0);
    EXPECT_EQ(ModelImpostorWeight(m->impostor), 100000);
    EXPECT_NE(std::find(list.begin(), list.end(), m->renderModel), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), ModelImpostorModel(m->impostor)), list.end());
    EXPECT_EQ(m->currentOpacity, 255u - 170u);
}

// A fading model whose geometry has nothing to draw is the placeholder, far or near: it has no
// materials to wait for and no picture worth a quad.
TEST_F(MdlImpostorTest, AFadingPlaceholderDrawsItselfPastItsFadeDistance) {
    HModel model = Fading(0x7168, 30, 60, 0, {}, false, 0);
    ModelInstance * m = ModelFromHandle(model);
    ModelRenderList list;
    ModelViewChanged(0, -FAR, 0, 0, 1, 0);
    // The list is emptied in each round, so the checks below see the last frame alone.
    for (int frame = 0; frame < 3; ++frame) {
        list.clear();
        ModelAdvanceTime(0.5f);
        ModelAnimate(model, &list, 0.5f, 0);
    }
    EXPECT_TRUE(m->placeholder);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], m->renderModel);
}

TEST_F(MdlImpostorTest, WithoutSupportInstancesDrawAsModels) {
    // The state made by SetUp belongs to a device with support. It is destroyed before that device
    // is closed, and the new state is created once the device without the capability is in place.
    ModelImpostorsDestroy();
    Device(MODEL_IMPOSTOR_CAP_EFFECT);
    ModelImpostorsCreate();
    EXPECT_EQ(ModelImpostorsEnabled(), 0u);
    EXPECT_TRUE(ModelImpostorState().room.empty());
    // Fading still expects the instance to own an impostor use here: the lack of support shows in
    // what is drawn, not in what is created.
    HModel model = Fading(0x7170, 30, 60, 0);
    ModelRenderList list;
    ModelViewChanged(0, -FAR, 0, 0, 1, 0);
    ModelAdvanceTime(0.01f);
    ModelAnimate(model, &list, 0.01f, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], ModelFromHandle(model)->renderModel);
}

} // namespace
