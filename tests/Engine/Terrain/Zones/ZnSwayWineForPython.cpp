// Run by tools/zones_sway_check.py on the system's Direct3D 9 (Wine's, under the virtual display)
// with its folder in OV_TRN_DIR: small quads of sway weight 1, facing the view, merged into one
// batch with the swaying compiled material (made here whatever path the device's capability word
// would pick), drawn at three wind phases over a light texture of four darkness regions. The
// inputs and the read-back pixels go to values.txt for the script's numpy model.
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Support/GrScreenView.h"
#include "Engine/Gr/Support/GrWineDevice.h"
#include "Engine/Terrain/TrnTestRegions.h"
#include "Engine/Terrain/TrnTexSet.h"
#include "Engine/Terrain/Zones/ZnCluster.h"
#include "Engine/Terrain/Zones/ZnShaders.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SIZE = 128;
constexpr uint32_t BACKGROUND = 0xFF102030;
constexpr uint32_t REGION = 8;
constexpr float    DEPTH = 1000;
constexpr float    HALF = 3;  // of a quad's side, in pixels
constexpr uint32_t ATLAS = 0xFFC8A050;
// Darkness 0, 128, 255 and 64 across the light texture, a quarter of the screen each.
const std::array<uint32_t, 4> DARKNESS = {0x00FFFFFF, 0x80FFFFFF, 0xFFFFFFFF, 0x40FFFFFF};
const uint8_t LIGHT_AMBIENT[3] = {255, 200, 150};
const uint8_t LIGHT_DIFFUSE[3] = {255, 230, 90};
constexpr float AMBIENT_INTENSITY = 0.4f, DIFFUSE_INTENSITY = 0.6f, LIGHT_Z = 0.75f;
const float PHASES[3] = {0.0f, 1.3f, 4.0f};
constexpr uint32_t SWAY_SETS = 0x120;

struct Vertex {
    float x, y, z, nx, ny, nz, u, v, u1, weight;
};
static_assert(sizeof(Vertex) == 40);

HandleRec * Regions(const uint32_t * colours, uint32_t count) {
    return TrnTestRegions(colours, count, REGION);
}

} // namespace

TEST(ZnSwayWine, DISABLED_Sway) {
    const char * folder = std::getenv("OV_TRN_DIR");
    ASSERT_TRUE(folder);
    HGrDevice device = GrTestWineDevice(SIZE);
    ASSERT_TRUE(device);
    GrDeviceSetFog(device, 0, 0, 0);
    {
        CTestPropContext context(PROP_CONTEXT_INTERACTIVE);
        // Made with the event system linked in, the context turns the thread clocks on; no tick sets them.
        TimeUseRealClock();
        HandleRec * light = Regions(DARKNESS.data(), uint32_t(DARKNESS.size()));
        HandleRec * atlas = Regions(&ATLAS, 1);
        HandleRec * const textures[2] = {light, atlas};
        HandleRec * material = GrMaterialCreateFromData(g_znMatBatchSwaySize, g_znMatBatchSway, 2, textures, 0, nullptr, 0);
        ASSERT_TRUE(material);
        EXPECT_TRUE(GrDeviceValidateMaterial(device, material));

        // One quad a copy, about its object's origin, the whole quad at the atlas's centre.
        GrFvfCode code = 0;
        uint32_t size = 0;
        GrFvfBuildCode(true, 2, 1, &code, &size);
        ASSERT_EQ(size, sizeof(Vertex));
        const Vertex quad[4] = {{-HALF, -HALF, 0, 0, 0, -1, 0.5f, 0.5f, 0, 1}, {HALF, -HALF, 0, 0, 0, -1, 0.5f, 0.5f, 0, 1},
                                {-HALF, HALF, 0, 0, 0, -1, 0.5f, 0.5f, 0, 1}, {HALF, HALF, 0, 0, 0, -1, 0.5f, 0.5f, 0, 1}};
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        HandleRec * geoset = GrGeosetCreate(4, code, quad, 6, indices, 0);
        // Objects in the middle of each light region, three rows; positions in pixels from the
        // bottom-left corner.
        std::vector<std::array<float, 2>> objects;
        for (float y : {24.0f, 64.0f, 104.0f})
            for (float x : {16.0f, 48.0f, 80.0f, 112.0f})
                objects.push_back({x, y});
        const size_t n = objects.size();
        std::vector<HandleRec *> geosets(n, geoset);
        std::vector<std::array<float, 4>> rows[3];
        std::vector<std::array<float, 3>> u(n, {0, 0, 1}), v(n, {0, 0, 1});
        for (const auto & o : objects) {
            rows[0].push_back({1, 0, 0, o[0]});
            rows[1].push_back({0, 1, 0, o[1]});
            rows[2].push_back({0, 0, 1, -1});
        }
        HandleRec * model = GrModelCreateBatch(uint32_t(n), geosets.data(), material,
                                               reinterpret_cast<const float (*)[4]>(rows[0].data()),
                                               reinterpret_cast<const float (*)[4]>(rows[1].data()),
                                               reinterpret_cast<const float (*)[4]>(rows[2].data()),
                                               reinterpret_cast<const float (*)[3]>(u.data()),
                                               reinterpret_cast<const float (*)[3]>(v.data()), SWAY_SETS);
        GrModelSetPartColor(model, 0, 0xFFFFFFFF);
        GrModelObjectResetTransform(model, 0);
        // The light texture spans the screen: u = x / 128, v = 1 - y / 128.
        const float chunk[4] = {1.0f / SIZE, -1.0f / SIZE, 0, 1};
        GrModelSetPartConstant(model, 0, GrMatConstGetRegister("znChunk"), chunk);
        GrTestBindScreenView(model, float(SIZE), float(SIZE), DEPTH);

        ZnClusterSet set;
        ZnBatchSetSwayConstants(&set);
        TrnTexSetLightConstants(LIGHT_AMBIENT, AMBIENT_INTENSITY, LIGHT_DIFFUSE, DIFFUSE_INTENSITY, {0.66f, 0, LIGHT_Z});
        std::string values;
        char line[256];
        std::snprintf(line, sizeof line, "light %u %u %u %.9g %u %u %u %.9g %.9g\natlas %08x size %u half %.9g\n",
                      LIGHT_AMBIENT[0], LIGHT_AMBIENT[1], LIGHT_AMBIENT[2], double(AMBIENT_INTENSITY), LIGHT_DIFFUSE[0],
                      LIGHT_DIFFUSE[1], LIGHT_DIFFUSE[2], double(DIFFUSE_INTENSITY), double(LIGHT_Z), ATLAS, SIZE,
                      double(HALF));
        values += line;
        for (uint32_t d : DARKNESS) {
            std::snprintf(line, sizeof line, "darkness %08x\n", d);
            values += line;
        }
        for (const auto & o : objects) {
            std::snprintf(line, sizeof line, "object %.9g %.9g\n", double(o[0]), double(o[1]));
            values += line;
        }
        std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
        for (float phase : PHASES) {
            // As the ground cover's draw sets the wind each frame.
            const float wind[4] = {16.0f, 0.2f, 0.0f, phase};
            GrDeviceSetShaderConstant(nullptr, GrMatConstGetRegister("znAfs"), wind);
            for (int attempt = 0; attempt < 50; ++attempt) {
                GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, BACKGROUND);
                GrDeviceRenderModels(device, 1, &model, 0);
                GrDeviceEndScene(device);
                GrDeviceReadBackBuffer(device, IMG_ARGB_8888, {SIZE, SIZE}, pixels.data());
                GrDevicePresent(device);
                if (std::count(pixels.begin(), pixels.end(), BACKGROUND) < std::ptrdiff_t(pixels.size()))
                    break;
            }
            std::snprintf(line, sizeof line, "phase %.9g background %08x\n", double(phase), BACKGROUND);
            values += line;
            for (uint32_t y = 0; y < SIZE; ++y) {
                values += "row";
                for (uint32_t x = 0; x < SIZE; ++x) {
                    std::snprintf(line, sizeof line, " %08x", pixels[size_t(y) * SIZE + x]);
                    values += line;
                }
                values += "\n";
            }
        }
        HandleClose(model);
        HandleClose(geoset);
        HandleClose(material);
        HandleClose(atlas);
        HandleClose(light);
        FILE * file = std::fopen((std::string(folder) + "\\values.txt").c_str(), "w");
        ASSERT_TRUE(file);
        std::fputs(values.c_str(), file);
        std::fclose(file);
    }
    GrDevicePresent(device);
    HandleClose(device);
}
