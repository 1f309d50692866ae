// Impostors on the system's Direct3D 9 (Wine's, under the virtual display): a picture read back
// from its sheet against the same model drawn directly into a target of the picture's size, and
// a crowd of far instances drawn as quads.
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlImpostorInt.h"
#include "Engine/Model/MdlLoadFixture.h"
#include "Engine/Model/MdlView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t SIZE = 256;
constexpr float    FADE = 1000;
constexpr uint32_t TOLERANCE = 3;
const Vec3         UP{0, 0, -1};

void PrintLog(uint32_t level, const wchar_t text[]) {
    std::fprintf(stderr, "log %u %ls\n", level, text);
}

class MdlImpostorWine : public CMdlLoadFixture {
protected:
    void SetUp() override {
        CMdlLoadFixture::SetUp();
        LogAddHandler(PrintLog);
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        GrDeviceSetDefault(m_device);
        GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, SIZE);
        GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT, SIZE);
        GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_LOCKABLE_BACK_BUFFER, 1);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        ASSERT_TRUE(GrDeviceValidate(m_device));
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
        LogRemoveHandler(PrintLog);
    }

    // An upright wall across the model's width and height, drawn from both sides.
    static MdlTestMesh Wall(float radius, float top) {
        MdlTestMesh m = MdlTestMeshGrid(6);
        for (MdlPoint & p : m.positions)
            p = {(p[0] / 5 - 0.5f) * radius, 0, -p[1] / 5 * top};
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
        HModel probe = ModelCreate(Name(id).c_str(), {}, 0, nullptr);
        ModelFromHandle(probe)->file->recordFlags |= MDL_FILE_DISTANCE_FADE;
        m_models.push_back(probe);
    }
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
        const ModelImpostorView & view = imp->views[k];
        HModel model = ModelCreateInstance(imp->file, imp->geometry, 0x36, imp->position, nullptr);
        ModelSetPosition(model, imp->position, imp->facing, UP);
        ModelPlaySequence(model, 0x8985FC36, MODEL_PLAY_NO_FADE);
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, {imp->rect[0], imp->rect[1], imp->rect[2], imp->rect[3]},
                           imp->depth);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, view.camera, {imp->position.x, imp->position.y, imp->position.z - 76},
                          UP);
        ModelRenderList list;
        GrTransformPush(GR_TRANSFORM_WORLD);
        ModelAnimate(model, &list, 0, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        GrModelsBindView(uint32_t(list.size()), list.data());
        HGrTexture target = GrTextureCreateRenderTarget(view.size, true);
        GrDeviceSetRenderTarget(m_device, target, true);
        GrDevicePushFog(m_device);
        GrDeviceSetFog(m_device, 0, 0, 0);
        GrDeviceSetViewport(m_device, {0, 0, 1, 1});
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0);
        const bool effect = GrDeviceGetOption(m_device, GR_OPT_CAPS) & MODEL_IMPOSTOR_CAP_EFFECT;
        GrDeviceRenderModels(m_device, uint32_t(list.size()), list.data(), 0);
        GrDeviceEndScene(m_device);
        {
            std::vector<uint32_t> p1 = ReadBack(view.size.width, view.size.height);
            uint32_t n = 0;
            for (uint32_t p : p1) n += p != 0;
            std::fprintf(stderr, "first draw %u effect %d\n", n, int(effect));
        }
        if (effect) {
            ModelAddMaterialEffect(model, 2);
            GrDeviceRenderModels(m_device, uint32_t(list.size()), list.data(), 0);
            GrDeviceEndScene(m_device);
        }
        std::vector<uint32_t> pixels = ReadBack(view.size.width, view.size.height);
        GrDeviceSetRenderTarget(m_device, nullptr, true);
        GrDevicePopFog(m_device);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        HandleClose(target);
        HandleClose(model);
        return pixels;
    }
    // The picture's rectangle of its sheet.
    std::vector<uint32_t> Picture(const ModelImpostorView & view) {
        GrDeviceSetRenderTarget(m_device, view.texture, false);
        const std::vector<uint32_t> sheet = ReadBack(SIZE, SIZE);
        GrDeviceSetRenderTarget(m_device, nullptr, true);
        const uint32_t x0 = uint32_t(std::lround(view.u0 * SIZE)), y0 = uint32_t(std::lround(view.v0 * SIZE));
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < view.size.height; ++y)
            for (uint32_t x = 0; x < view.size.width; ++x)
                pixels.push_back(sheet[size_t(y0 + y) * SIZE + x0 + x]);
        return pixels;
    }
    static uint32_t Difference(uint32_t a, uint32_t b) {
        uint32_t most = 0;
        for (uint32_t shift = 0; shift < 32; shift += 8) {
            const int32_t d = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
            most = std::max(most, uint32_t(std::abs(d)));
        }
        return most;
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
    for (int frame = 0; frame < 3; ++frame) {
        ModelRenderList list;
        ModelAdvanceTime(0.01f);
        ModelAnimate(model, &list, 0.01f, 0);
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0], ModelImpostorModel(m->impostor));
        GrDevicePresent(m_device);
    }
    ModelImpostor & imp = ModelImpostorAt(ModelImpostorUseAt(m->impostor).impostor);
    std::fprintf(stderr, "rect %f %f %f %f depth %f pos %f %f %f\n", imp.rect[0], imp.rect[1], imp.rect[2], imp.rect[3], imp.depth, imp.position.x, imp.position.y, imp.position.z);
    for (auto & v : imp.views) std::fprintf(stderr, "view cam %f %f %f tex %p uv %f %f %f %f\n", v.camera.x, v.camera.y, v.camera.z, (void*)v.texture, v.u0, v.v0, v.u1, v.v1);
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
    uint32_t inPicture = 0, same = 0;
    for (size_t i = 0; i < direct.size(); ++i) { inPicture += picture[i] != 0; same += direct[i] == picture[i]; }
    std::fprintf(stderr, "picture %u direct %u same %u d %08x p %08x\n", inPicture, drawn, same, direct[32*64+32], picture[32*64+32]);
    EXPECT_GT(drawn, direct.size() / 20) << "the model covers part of its picture";
    EXPECT_LE(worst, TOLERANCE);
}

TEST_F(MdlImpostorWine, FarCrowdDrawsAsQuadsOfTheirPictures) {
    const uint32_t ids[] = {0x7211, 0x7212, 0x7213};
    Store(ids[0], 30, 60, 0);
    Store(ids[1], 50, 20, 0);
    Store(ids[2], 10, 100, 0);
    std::vector<HModel> crowd;
    for (uint32_t i = 0; i < 200; ++i) {
        const float x = float(int(i % 20) - 10) * 120, y = 2500 + float(i / 20) * 150;
        crowd.push_back(Place(ids[i % 3], {x, y, 0}, float(i % 8) * 45 + 10));
    }
    const Vec3 eye{0, 0, -100};
    ModelViewChanged(eye.x, eye.y, eye.z, 0, 1, 0);
    ModelRenderList list;
    for (int frame = 0; frame < 3; ++frame) {
        list.clear();
        ModelAdvanceTime(0.01f);
        for (HModel model : crowd) {
            const size_t before = list.size();
            ModelAnimate(model, &list, 0.01f, 0);
            ASSERT_EQ(list.size(), before + 1);
            ASSERT_EQ(list.back(), ModelImpostorModel(ModelFromHandle(model)->impostor));
        }
    }
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.9f, 8000, 1);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {0, 1000, -100}, UP);
    GrModelsBindView(uint32_t(list.size()), list.data());
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    const uint32_t background = 0xFF204060;
    GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, background);
    GrDeviceRenderModels(m_device, uint32_t(list.size()), list.data(), 0);
    const std::vector<uint32_t> screen = ReadBack(SIZE, SIZE);
    // Pixels drawn over the background come from the pictures: some show a picture's colour as
    // it is (the rest are filtered or blended at the edges).
    std::vector<uint32_t> held;
    for (const auto & imp : ModelImpostorState().impostors)
        for (const ModelImpostorView & view : imp->views)
            if (view.texture)
                for (uint32_t pixel : Picture(view))
                    if (pixel >> 24 == 0xFF)
                        held.push_back(pixel);
    ASSERT_FALSE(held.empty());
    uint32_t drawn = 0, matched = 0;
    for (uint32_t pixel : screen) {
        if ((pixel | 0xFF000000) == background)
            continue;
        ++drawn;
        matched += std::any_of(held.begin(), held.end(),
                               [&](uint32_t colour) { return Difference(colour, pixel | 0xFF000000) <= TOLERANCE; });
    }
    EXPECT_GT(drawn, 100u) << "the quads cover part of the screen";
    EXPECT_GT(matched, drawn / 4) << "drawn " << drawn;
}

TEST_F(MdlImpostorWine, DebugDirect) {
    Store(0x7221, 50, 60, 0);
    HModel model = Place(0x7221, {0, 0, 0}, 30);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    ModelImpostor & imp = ModelImpostorAt(ModelImpostorUseAt(ModelFromHandle(model)->impostor).impostor);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {imp.rect[0], imp.rect[1], imp.rect[2], imp.rect[3]}, imp.depth);
    GrTransformLookAt(GR_TRANSFORM_VIEW, imp.views[2].camera, {0, 0, -76}, UP);
    for (int frame = 0; frame < 4; ++frame) {
        ModelRenderList list;
        HModel temp = ModelCreateInstance(imp.file, imp.geometry, frame == 3 ? 0x36 : 0x32, {}, nullptr);
        m_models.push_back(temp);
        ModelSetPosition(temp, {}, imp.facing, UP);
        if (frame == 3) ModelPlaySequence(temp, 0x8985FC36, MODEL_PLAY_NO_FADE);
        GrTransformPush(GR_TRANSFORM_WORLD);
        ModelAnimate(frame >= 2 ? temp : model, &list, frame == 3 ? 0.0f : 0.01f, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        std::fprintf(stderr, "list %zu\n", list.size());
        GrModelsBindView(uint32_t(list.size()), list.data());
        const uint32_t side = frame >= 2 ? 64 : SIZE;
        HGrTexture target = GrTextureCreateRenderTarget({side, side}, true);
        if (frame > 0) GrDeviceSetRenderTarget(m_device, target, true);
        if (frame == 3) { GrDevicePushFog(m_device); GrDeviceSetFog(m_device, 0, 0, 0); GrDeviceSetViewport(m_device, {0, 0, 1, 1}); }
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0xFF204060);
        GrDeviceRenderModels(m_device, uint32_t(list.size()), list.data(), 0);
        std::vector<uint32_t> screen = ReadBack(side, side);
        if (frame == 3) GrDevicePopFog(m_device);
        GrDeviceSetRenderTarget(m_device, nullptr, true);
        HandleClose(target);
        uint32_t drawn = 0;
        for (uint32_t p : screen)
            drawn += p != 0xFF204060;
        std::fprintf(stderr, "drawn %u first %08x mid %08x\n", drawn, screen[0], screen[128 * 256 + 128]);
        GrDevicePresent(m_device);
    }
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}
