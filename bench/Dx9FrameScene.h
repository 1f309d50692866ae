// The core's side of the 500-box frame (bench_Dx9Frame on the system's Direct3D, and the count of
// Direct3D calls a frame on the tests' scripted one): the boxes, their texture and light, the
// camera, and the models drawn by GrDeviceRenderModels.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"

#include <cstdint>
#include <vector>

namespace BenchDx9Frame {

constexpr uint32_t BOXES = 500;
constexpr uint32_t COLUMNS = 25;
constexpr uint32_t WIDTH = 640;
constexpr uint32_t HEIGHT = 480;
constexpr uint32_t TEXTURE_SIZE = 64;
constexpr uint32_t CLEAR = 0xFF203040;
constexpr float LIGHT_DIRECTION[3] = {0.3f, 0.5f, 0.8f};

struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(Vertex) == 32);

// A cube of half-size 0.4, four corners a face.
inline void BuildBox(std::vector<Vertex> * vertices, std::vector<uint16_t> * indices) {
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const auto base = uint16_t(vertices->size());
            for (int corner = 0; corner < 4; ++corner) {
                const float s = corner & 1 ? 1.0f : -1.0f, t = corner & 2 ? 1.0f : -1.0f;
                Vertex v{};
                v.position[axis] = 0.4f * sign;
                v.position[a] = 0.4f * s;
                v.position[b] = 0.4f * t;
                v.normal[axis] = sign;
                v.uv[0] = (s + 1) / 2;
                v.uv[1] = (t + 1) / 2;
                vertices->push_back(v);
            }
            // Clockwise seen from outside, so that culling keeps the faces towards the camera.
            const uint16_t second = sign > 0 ? 1 : 2, third = sign > 0 ? 2 : 1;
            indices->insert(indices->end(), {base, uint16_t(base + second), uint16_t(base + third), uint16_t(base + third),
                                             uint16_t(base + second), uint16_t(base + 3)});
        }
    }
}

inline std::vector<uint32_t> Texels() {
    std::vector<uint32_t> texels(TEXTURE_SIZE * TEXTURE_SIZE);
    for (uint32_t y = 0; y < TEXTURE_SIZE; ++y)
        for (uint32_t x = 0; x < TEXTURE_SIZE; ++x)
            texels[y * TEXTURE_SIZE + x] = ((x / 8 + y / 8) & 1) ? 0xFFE0C040 : 0xFF4080E0;
    return texels;
}

// Where box i stands: a 25 x 20 grid in front of the camera.
inline void Place(uint32_t i, float out[3]) {
    out[0] = (float(i % COLUMNS) - (COLUMNS - 1) / 2.0f) * 1.0f;
    out[1] = (float(i / COLUMNS) - (BOXES / COLUMNS - 1) / 2.0f) * 1.0f;
    out[2] = 30.0f;
}

// The camera at the origin looking down +z, 0.4 of the distance up and down at its edges.
inline void SetCamera() {
    const float distance = 100, halfHeight = 0.4f * distance, halfWidth = halfHeight * float(WIDTH) / float(HEIGHT);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-halfWidth, -halfHeight, halfWidth, halfHeight}, distance);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
}

// The core's side: 500 models of one geoset and material, a directional light, one camera.
class CCoreFrame {
public:
    bool Create(const std::vector<Vertex> & vertices, const std::vector<uint16_t> & indices) {
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        if (!m_device)
            return false;
        GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, WIDTH);
        GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT, HEIGHT);
        GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_FRAME_LIMIT, 0);
        GrDeviceSetModeOption(m_device, GR_DISPLAY_WINDOWED, GR_OPT_VSYNC, 0);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        if (!GrDeviceValidate(m_device))
            return false;
        std::vector<uint32_t> texels = Texels();
        ImgBuffer levels[2] = {reinterpret_cast<uint8_t *>(texels.data()), nullptr};
        HGrTexture texture = GrTextureCreate(levels, IMG_ARGB_8888, {TEXTURE_SIZE, TEXTURE_SIZE}, 1, 0);
        // One stage: the texture times the lit vertex colour, opaque.
        const uint32_t blend = 0, stages = 1, args = 0x1 | 0x400, modulate = 13, flags = 0;
        const int32_t coordSet = 0, transform = -1;
        HGrMaterial material = GrMaterialCreateStages(1, &blend, &stages, 1, &args, &texture, &modulate, &modulate,
                                                      &flags, &coordSet, &transform, 0, 0);
        HandleClose(texture);
        HGrGeoset geoset = GrGeosetCreate(uint32_t(vertices.size()), GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEX0,
                                          vertices.data(), uint32_t(indices.size()), indices.data(), 0);
        for (uint32_t i = 0; i < BOXES; ++i) {
            HandleRec * geometry = geoset;
            HandleRec * materials = material;
            HGrModel model = GrModelCreate(1, &geometry, &materials, nullptr, nullptr);
            float at[3];
            Place(i, at);
            GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
            GrTransformTranslate(GR_TRANSFORM_WORLD, {at[0], at[1], at[2]});
            GrModelSetTransform(model, 0);
            m_models.push_back(model);
        }
        HandleClose(geoset);
        HandleClose(material);
        const uint8_t white[3] = {255, 255, 255};
        m_light = GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1.0f);
        GrLightSetDirection(m_light, {LIGHT_DIRECTION[0], LIGHT_DIRECTION[1], LIGHT_DIRECTION[2]}, false);
        GrLightEnable(m_light);
        GrModelsSetDefaultLightZone(uint32_t(m_models.size()), m_models.data());
        SetCamera();
        GrModelsBindView(uint32_t(m_models.size()), m_models.data());
        return true;
    }
    void Frame() {
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, CLEAR);
        GrDeviceRenderModels(m_device, uint32_t(m_models.size()), m_models.data(), 0);
        GrDevicePresent(m_device);
    }
    // The share of the frame's pixels away from the clear colour (a check that boxes are drawn).
    double Covered() {
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, CLEAR);
        GrDeviceRenderModels(m_device, uint32_t(m_models.size()), m_models.data(), 0);
        std::vector<uint32_t> pixels(size_t(WIDTH) * HEIGHT);
        GrDeviceReadBackBuffer(m_device, IMG_ARGB_8888, {WIDTH, HEIGHT}, pixels.data());
        GrDevicePresent(m_device);
        size_t drawn = 0;
        for (uint32_t p : pixels)
            drawn += (p & 0xFFFFFF) != (CLEAR & 0xFFFFFF);
        return double(drawn) / double(pixels.size());
    }
    ~CCoreFrame() {
        for (HGrModel model : m_models)
            HandleClose(model);
        if (m_light)
            HandleClose(m_light);
        if (m_device)
            HandleClose(m_device);
    }

private:
    HGrDevice m_device = nullptr;
    HGrLight m_light = nullptr;
    std::vector<HGrModel> m_models;
};

} // namespace BenchDx9Frame
