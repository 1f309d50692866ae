// Impostors on the system's Direct3D 9 (Wine's, under the virtual display): a picture read back
// from its sheet against the same model drawn directly into a target of the picture's size, and
// a far crowd of catalogue models drawn as quads that show their pictures.
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/Support/GrWineDevice.h"
#include "Engine/Model/MdlImpostorInt.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlView.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Side of the back buffer and also of an impostor sheet, which Picture reads back whole.
constexpr uint32_t SIZE = 256;
constexpr float    FADE = 1000;
// Largest difference allowed in a single 8-bit channel, alpha included.
constexpr uint32_t TOLERANCE = 3;
const Vec3         UP{0, 0, -1};
// Pixels of exactly this colour count as not covered by the crowd.
constexpr uint32_t BACKGROUND = 0xFF203040;

// Fixture that draws on a real Direct3D 9 device. A failed assertion in SetUp keeps the test body
// from running, but TearDown still runs, which is why it checks the device. Models, probes among
// them, stay open in m_models until TearDown closes them ahead of the impostor state; the device
// is closed last.
class MdlImpostorWine : public CMdlLoadFixture {
protected:
    void SetUp() override {
        CMdlLoadFixture::SetUp();
        m_device = GrTestWineDevice(SIZE);
        ASSERT_TRUE(m_device);
        ASSERT_TRUE(GrDeviceGetOption(m_device, GR_OPT_CAPS) & MODEL_IMPOSTOR_CAP) << "no impostor support";
        ModelImpostorsCreate();
        ASSERT_TRUE(ModelImpostorsEnabled());
    }
    void TearDown() override {
        for (HModel model : m_models)
            HandleClose(model);
        ModelImpostorsDestroy();
        CMdlLoadFixture::TearDown();
        if (m_device) {
            GrDevicePresent(m_device);
            HandleClose(m_device);
        }
    }

    // An upright wall across the model's width and height, drawn from both sides.
    static MdlTestMesh Wall(float radius, float top) {
        // The grid coordinates are divided by 5 to map them onto the wall. With radius 50 and top
        // 60, a point (5, 5) becomes x = (1 - 0.5) * 50 = 25 and z = -60, since up is -z.
        MdlTestMesh m = MdlTestMeshGrid(6);
        for (MdlPoint & p : m.positions)
            p = {(p[0] / 5 - 0.5f) * radius, 0, -p[1] / 5 * top};
        // The count is taken before the loop, which appends to the same list. Each triangle is
        // added again with its last two indices swapped, so the copy faces the other way.
        const size_t count = m.indices.size();
        for (size_t i = 0; i < count; i += 3)
            m.indices.insert(m.indices.end(), {m.indices[i], m.indices[i + 2], m.indices[i + 1]});
        return m;
    }
    // A loadable model of size record 0 (radius, top, bottom) fading at FADE; its wall shows the
    // missing texture.
    void Store(uint32_t id, float radius, float top, float bottom) {
        MdlBytes anim = MdlPackAnim(Anim({{0, {radius, top, bottom}}}));
        std::memcpy(&anim[offsetof(MdlAnimHeaderPacked, fadeDistance)], &FADE, 4);
        ASSERT_TRUE(CMdlLoadFixture::Store(
            id, MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, Geometry(8, {MdlPackMesh(Wall(radius, top))})},
                                     {MDL_CHUNK_ANIM_PACKED, anim}})));
        // The flag must be on the file record before Place creates an instance that is to have an
        // impostor. The probe stays open until TearDown, so the record it marked remains in use.
        HModel probe = ModelCreate(Name(id).c_str(), {}, 0, nullptr);
        ModelFromHandle(probe)->file->recordFlags |= MDL_FILE_DISTANCE_FADE;
        m_models.push_back(probe);
    }
    // Store or Import must have run for this id first. The handle is closed by TearDown, so
    // callers do not own it.
    HModel Place(uint32_t id, const Vec3 & at, float heading) {
        HModel model = ModelCreate(Name(id).c_str(), at, MODEL_CREATE_TEXTURES_READY, nullptr);
        const float a = heading * 3.14159265f / 180;
        ModelSetPositionForward(model, at, {std::cos(a), std::sin(a), 0});
        m_models.push_back(model);
        return model;
    }
    // The top-left w x h pixels of the current target.
    std::vector<uint32_t> ReadBack(uint32_t w, uint32_t h) {
        std::vector<uint32_t> pixels(size_t(w) * h);
        GrDeviceReadBackBuffer(m_device, IMG_ARGB_8888, {w, h}, pixels.data());
        return pixels;
    }
    // The model of the impostor drawn as a picture is, into a target of the picture's size.
    std::vector<uint32_t> DrawDirectly(ModelImpostor * imp, uint32_t k) {
        // Camera, frustum, position and facing come from the impostor's own record, so a
        // difference from the stored picture points to the drawing and not to the setup.
        const ModelImpostorView & view = imp->views[k];
        HModel model = ModelCreateInstance(imp->file, imp->geometry, 0x36, imp->position, nullptr);
        ModelSetPosition(model, imp->position, imp->facing, UP);
        ModelPlaySequence(model, 0x8985FC36, MODEL_PLAY_NO_FADE);
        // Both matrices are pushed here and popped at the end, which gives the caller its own
        // back.
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, {imp->rect[0], imp->rect[1], imp->rect[2], imp->rect[3]},
                           imp->depth);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        // Up is -z, so the camera aims at a point 76 units above the model's position.
        GrTransformLookAt(GR_TRANSFORM_VIEW, view.camera, {imp->position.x, imp->position.y, imp->position.z - 76},
                          UP);
        ModelRenderList list;
        GrTransformPush(GR_TRANSFORM_WORLD);
        ModelAnimate(model, &list, 0, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        // Bound while the picture's projection and view are loaded, because the models are drawn
        // with the view taken here.
        GrModelsBindView(uint32_t(list.size()), list.data());
        HGrTexture target = GrTextureCreateRenderTarget(view.size, true);
        GrDeviceSetRenderTarget(m_device, target, true);
        GrDevicePushFog(m_device);
        GrDeviceSetFog(m_device, 0, 0, 0);
        GrDeviceSetViewport(m_device, {0, 0, 1, 1});
        // Cleared to 0, alpha included, so that a nonzero pixel is one the model has drawn.
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0);
        const bool effect = GrDeviceGetOption(m_device, GR_OPT_CAPS) & MODEL_IMPOSTOR_CAP_EFFECT;
        GrDeviceRenderModels(m_device, uint32_t(list.size()), list.data(), 0);
        GrDeviceEndScene(m_device);
        // With the effect capability a second pass draws the same list over the first. There is no
        // clear in between, so the result is the two passes combined.
        if (effect) {
            ModelAddMaterialEffect(model, 2);
            GrDeviceRenderModels(m_device, uint32_t(list.size()), list.data(), 0);
            GrDeviceEndScene(m_device);
        }
        // ReadBack takes whatever target is current, so it has to run before the target is
        // switched back.
        std::vector<uint32_t> pixels = ReadBack(view.size.width, view.size.height);
        GrDeviceSetRenderTarget(m_device, nullptr, true);
        GrDevicePopFog(m_device);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        HandleClose(target);
        HandleClose(model);
        return pixels;
    }
    // The picture's rectangle of its sheet: viewports count from the bottom edge, so the picture
    // of rows v0..v1 lies at 1 - v1..1 - v0 from the top, where its quad reads it.
    std::vector<uint32_t> Picture(const ModelImpostorView & view) {
        GrDeviceSetRenderTarget(m_device, view.texture, false);
        const std::vector<uint32_t> sheet = ReadBack(SIZE, SIZE);
        GrDeviceSetRenderTarget(m_device, nullptr, true);
        // A picture with u0 = 0.25 and v1 = 0.25 starts at x0 = 64 and y0 = (1 - 0.25) * 256 =
        // 192. Rounding guards against a product that lands just below a whole pixel.
        const uint32_t x0 = uint32_t(std::lround(view.u0 * SIZE)), y0 = uint32_t(std::lround((1 - view.v1) * SIZE));
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < view.size.height; ++y)
            for (uint32_t x = 0; x < view.size.width; ++x)
                pixels.push_back(sheet[size_t(y0 + y) * SIZE + x0 + x]);
        return pixels;
    }
    // Largest difference over the four bytes of two pixels. The bytes are made signed before
    // subtracting, since an unsigned difference would wrap: 0x10 against 0x12 gives 2.
    static uint32_t Difference(uint32_t a, uint32_t b) {
        uint32_t most = 0;
        for (uint32_t shift = 0; shift < 32; shift += 8) {
            const int32_t d = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
            most = std::max(most, uint32_t(std::abs(d)));
        }
        return most;
    }

    // A catalogue model of the content generator (OV_IMPOSTOR_MODELS: its models folder and
    // names.txt) imported into the test's archive; it may fade to an impostor. 0 when missing.
    uint32_t Import(const std::string & folder, const std::string & wanted) {
        std::ifstream names(folder + "\\names.txt");
        uint32_t id = 0;
        // The list holds pairs of id and name separated by white space. Reading stops at the first
        // pair that does not parse, and a name that is not found gives 0.
        for (std::string name; names >> id >> name;)
            if (name == wanted) {
                std::ifstream file(folder + "\\models\\" + std::to_string(id) + ".mdl", std::ios::binary);
                const MdlBytes image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
                // A file that cannot be opened comes out as an empty image, so a listed model
                // without its file also gives 0.
                if (image.empty() || !CMdlLoadFixture::Store(id, image))
                    return 0;
                HModel probe = ModelCreate(Name(id).c_str(), {}, 0, nullptr);
                ModelFromHandle(probe)->file->recordFlags |= MDL_FILE_DISTANCE_FADE;
                m_models.push_back(probe);
                return id;
            }
        return 0;
    }
    // One frame of the models seen from `eye` looking along +y, read back.
    std::vector<uint32_t> Frame(const std::vector<HModel> & models, const Vec3 & eye, ModelRenderList * list) {
        list->clear();
        // Time moves on once per frame, before the models are animated, so they share one clock
        // value.
        ModelAdvanceTime(0.01f);
        GrTransformPush(GR_TRANSFORM_WORLD);
        for (HModel model : models)
            ModelAnimate(model, list, 0.01f, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.9f, 1000, 1);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {eye.x, eye.y + 100, eye.z}, UP);
        // Binding has to come before the pops: the draw below runs after both matrices are gone
        // and depends on the view taken here.
        GrModelsBindView(uint32_t(list->size()), list->data());
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, BACKGROUND);
        GrDeviceRenderModels(m_device, uint32_t(list->size()), list->data(), 0);
        GrDeviceEndScene(m_device);
        // Read before presenting, because Direct3D 9 need not keep the back buffer's contents
        // afterwards.
        std::vector<uint32_t> pixels = ReadBack(SIZE, SIZE);
        GrDevicePresent(m_device);
        return pixels;
    }

    HGrDevice           m_device = nullptr;
    std::vector<HModel> m_models;
};

} // namespace

TEST_F(MdlImpostorWine, PictureMatchesTheModelDrawnDirectly) {
    Store(0x7201, 50, 60, 0);
    HModel model = Place(0x7201, {0, 0, 0}, 30);
    ModelInstance * m = ModelFromHandle(model);
    ModelViewChanged(0, -2000, 0, 0, 1, 0);
    // From 2000 units away, with a fade distance of 1000, the list has to hold the quad alone from
    // the first frame on.
    for (int frame = 0; frame < 3; ++frame) {
        ModelRenderList list;
        ModelAdvanceTime(0.01f);
        ModelAnimate(model, &list, 0.01f, 0);
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0], ModelImpostorModel(m->impostor));
        GrDevicePresent(m_device);
    }
    ModelImpostor & imp = ModelImpostorAt(ModelImpostorUseAt(m->impostor).impostor);
    // The camera stood still, so pictures were asked for in one direction; the first view with a
    // texture is the one to compare.
    uint32_t k = 0;
    while (k < MODEL_IMPOSTOR_VIEWS && !imp.views[k].texture)
        ++k;
    ASSERT_LT(k, MODEL_IMPOSTOR_VIEWS);
    const std::vector<uint32_t> direct = DrawDirectly(&imp, k);
    const std::vector<uint32_t> picture = Picture(imp.views[k]);
    ASSERT_EQ(direct.size(), picture.size());
    uint32_t worst = 0, drawn = 0;
    for (size_t i = 0; i < direct.size(); ++i) {
        worst = std::max(worst, Difference(direct[i], picture[i]));
        drawn += direct[i] != 0;
    }
    // Two blank pictures would match as well, so more than a twentieth of the pixels, 204 of 64 x
    // 64, must be covered.
    EXPECT_GT(drawn, direct.size() / 20) << "the model covers part of its picture";
    EXPECT_LE(worst, TOLERANCE);
}

TEST_F(MdlImpostorWine, FarCrowdShowsItsPictures) {
    // Without the catalogue the test is skipped and does not fail.
    const char * folder = TestCaseFilePath("OV_IMPOSTOR_MODELS");
    if (!folder)
        GTEST_SKIP() << "needs the catalogue (OV_IMPOSTOR_MODELS)";
    // Scales that bring the three to about two units tall.
    const std::pair<const char *, float> kinds[] = {{"dense_globe", 0.02f}, {"turning_arm", 1}, {"animated_rig", 0.5f}};
    std::vector<uint32_t> ids;
    // The order matters: animated_rig comes last, so its probe is the one at the back of m_models
    // afterwards.
    for (const auto & [name, scale] : kinds) {
        ids.push_back(Import(folder, name));
        ASSERT_NE(ids.back(), 0u) << name;
    }
    // The rig keeps the catalogue's placeholder size record (no height): it is given a box
    // round its bones, where its pictures are taken.
    ModelFromHandle(m_models.back())->file->sizes[0] = {4, 4, -4};
    // 200 instances in rows ahead of the camera, far beyond their fade distance of 4.
    const Vec3 eye{300, 300, -3};
    std::vector<HModel> crowd;
    for (int i = 0; i < 200; ++i) {
        const size_t kind = size_t(i) % 3;
        // Ten rows of twenty: x runs from 25 left of the eye to 22.5 right of it, y from 20 to 56
        // ahead. Even the nearest row is well past the fade distance.
        const Vec3 at{eye.x + float(i % 20 - 10) * 2.5f, eye.y + 20 + float(i / 20) * 4, 0};
        // The eight headings are 45 degrees apart. As 3 and 8 have no common factor, the 200
        // instances run through all 24 pairs of kind and heading.
        HModel model = Place(ids[kind], at, float(i % 8) * 45 + 10);
        ModelSetScale(model, kinds[kind].second);
        ModelSetFadeDistance(model, 4);
        crowd.push_back(model);
    }
    ModelViewChanged(eye.x, eye.y, eye.z, 0, 1, 0);
    ModelRenderList list;
    std::vector<uint32_t> drawn;
    for (int frame = 0; frame < 3; ++frame)
        drawn = Frame(crowd, eye, &list);
    // A far instance adds one entry, its quad, and Frame animates in the crowd's order, so entry i
    // belongs to instance i.
    ASSERT_EQ(list.size(), crowd.size());
    for (size_t i = 0; i < crowd.size(); ++i)
        ASSERT_EQ(list[i], ModelImpostorModel(ModelFromHandle(crowd[i])->impostor)) << "instance " << i;
    std::vector<uint32_t> colors;
    for (uint32_t p : drawn)
        if (p != BACKGROUND)
            colors.push_back(p);
    EXPECT_GT(colors.size(), drawn.size() / 50) << "the crowd covers part of the frame";
    // std::unique drops equal neighbours only, so the colours have to be sorted before they are
    // counted.
    std::sort(colors.begin(), colors.end());
    EXPECT_GT(std::unique(colors.begin(), colors.end()) - colors.begin(), 8) << "the pictures have content";

    // Every picture in use painted one colour: the crowd's pixels turn to it.
    constexpr uint32_t PAINT = 0xFFE01080;
    uint32_t pictures = 0;
    for (const auto & imp : ModelImpostorState().impostors)
        for (const ModelImpostorView & view : imp->views)
            if (view.texture) {
                GrDeviceSetRenderTarget(m_device, view.texture, true);
                // The viewport limits the clear to this picture's rectangle and leaves the rest of
                // the sheet as it is.
                GrDeviceSetViewport(m_device, {view.u0, view.v0, view.u1, view.v1});
                GrDeviceClear(m_device, GR_CLEAR_COLOR, PAINT);
                GrDeviceEndScene(m_device);
                ++pictures;
            }
    // Target and viewport go back to the whole back buffer, or the next frame would be drawn into
    // the last sheet.
    GrDeviceSetRenderTarget(m_device, nullptr, true);
    GrDeviceSetViewport(m_device, {0, 0, 1, 1});
    // At least one picture for each of the three kinds.
    EXPECT_GE(pictures, 3u);
    // The clear fills whole rectangles, so the quads turn solid and still cover the shapes they
    // had. Pixels that showed background in the first frame are left out, because a solid quad may
    // or may not cover them now.
    const std::vector<uint32_t> painted = Frame(crowd, eye, &list);
    uint32_t worst = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i] != BACKGROUND)
            worst = std::max(worst, Difference(painted[i], PAINT));
    EXPECT_LE(worst, TOLERANCE) << "a crowd pixel that is not its picture's";
}
