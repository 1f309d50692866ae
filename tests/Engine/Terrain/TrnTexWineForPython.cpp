// Run by tools/terrain_material_check.py on the system's Direct3D 9 (Wine's, under the virtual
// display) with its folder in OV_TRN_DIR: every compiled chunk material is prepared on the device;
// the compiled near material draws a 3 x 3 grid of cells (layer blends by column, darkness by row)
// and the reduced shiny near material a strip whose altitude rises across the screen. The inputs
// and the read-back pixels go to values.txt for the script's numpy model.
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/Support/GrScreenView.h"
#include "Engine/Gr/Support/GrWineDevice.h"
#include "Engine/Terrain/Mesh/TrnMeshVertex.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/TrnTestMaterials.h"
#include "Engine/Terrain/TrnTestRegions.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SIZE = 128;
constexpr uint32_t BACKGROUND = 0xFF102030;
constexpr uint32_t REGION = 8;  // texels of one solid region of a test texture
constexpr float    SHINY_HEIGHT = 100.0f;
constexpr float    DEPTH = 1000;

// Regions of the atlas: a base, a half-transparent and an opaque layer, and a clear one.
const std::array<uint32_t, 4> ATLAS = {0xFFC83228, 0x8028C83C, 0xFF3C28C8, 0x00000000};
// Regions of the light texture: darkness 0, 128 and 255 (and one unused: sides are powers of two).
const std::array<uint32_t, 4> DARKNESS = {0x00FFFFFF, 0x80FFFFFF, 0xFFFFFFFF, 0x00FFFFFF};
// Per grid column, the atlas regions of layers 1 and 2 over the base.
const std::array<std::array<uint32_t, 2>, 3> COLUMNS = {{{3, 3}, {1, 3}, {1, 2}}};
const uint8_t LIGHT_AMBIENT[3] = {255, 200, 150};
const uint8_t LIGHT_DIFFUSE[3] = {255, 230, 90};
constexpr float AMBIENT_INTENSITY = 0.4f, DIFFUSE_INTENSITY = 0.6f, LIGHT_Z = 0.75f;

// A texture of solid regions side by side.
HandleRec * Regions(const uint32_t * colours, uint32_t count) {
    return TrnTestRegions(colours, count, REGION);
}

// The centre of region k of a texture of `count` regions.
std::array<float, 2> Centre(uint32_t k, uint32_t count) {
    return {(float(k) + 0.5f) / float(count), 0.5f};
}

void SetPair(TrnMeshNearVertex * v, uint32_t pair, const std::array<float, 2> & uv) {
    std::memcpy(&v->blend[2 * pair], uv.data(), 8);
}

class TrnTexWine : public testing::Test {
protected:
    void SetUp() override {
        m_device = GrTestWineDevice(SIZE);
        ASSERT_TRUE(m_device);
        m_folder = Folder();
        ASSERT_FALSE(m_folder.empty());
        GrDeviceSetFog(m_device, 0, 0, 0);
    }
    void TearDown() override {
        if (!m_device)
            return;
        GrDevicePresent(m_device);
        HandleClose(m_device);
    }

    // The model of a near-form geoset (quads of four vertices) with the material, drawn until the
    // probe pixel leaves the background, read back.
    std::vector<uint32_t> Draw(const std::vector<TrnMeshNearVertex> & vertices, HandleRec * material, uint32_t probe) {
        std::vector<uint16_t> indices;
        for (uint16_t q = 0; size_t(q) + 3 < vertices.size(); q = uint16_t(q + 4))
            indices.insert(indices.end(), {q, uint16_t(q + 1), uint16_t(q + 2), uint16_t(q + 2), uint16_t(q + 1),
                                           uint16_t(q + 3)});
        HandleRec * geoset = GrGeosetCreate(uint32_t(vertices.size()), TRN_MESH_NEAR_FORMAT, vertices.data(),
                                            uint32_t(indices.size()), indices.data(), 0);
        HandleRec * model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        // Positions in pixels from the bottom-left corner, seen straight on: the depth does not
        // move a point on the screen.
        GrModelObjectResetTransform(model, 0);
        GrTestBindScreenView(model, float(SIZE), float(SIZE), DEPTH);
        std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
        for (int attempt = 0; attempt < 50; ++attempt) {
            GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, BACKGROUND);
            GrDeviceRenderModels(m_device, 1, &model, 0);
            GrDeviceEndScene(m_device);
            GrDeviceReadBackBuffer(m_device, IMG_ARGB_8888, {SIZE, SIZE}, pixels.data());
            GrDevicePresent(m_device);
            if (pixels[probe] != BACKGROUND)
                break;
        }
        HandleClose(model);
        HandleClose(geoset);
        return pixels;
    }

    // The read-back image beside the values, for a look at a failure.
    void Save(const char * name, const std::vector<uint32_t> & pixels) const {
        FILE * file = std::fopen((m_folder + "\\" + name).c_str(), "wb");
        ASSERT_TRUE(file);
        std::fwrite(pixels.data(), 4, pixels.size(), file);
        std::fclose(file);
    }

    HGrDevice   m_device = nullptr;
    std::string m_folder;
};

void Append(std::string * out, const char * format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *out += line;
}

} // namespace

TEST_F(TrnTexWine, DISABLED_Materials) {
    CTestPropContext context(PROP_CONTEXT_INTERACTIVE);
    // Made with the event system linked in, the context turns the thread clocks on; no tick sets them.
    TimeUseRealClock();
    HandleRec * atlas = Regions(ATLAS.data(), uint32_t(ATLAS.size()));
    HandleRec * light = Regions(DARKNESS.data(), uint32_t(DARKNESS.size()));
    HandleRec * cube = GrBuildSolidCubeTexture(0xFFFFFFFF, 0);
    std::string values;

    // Every compiled material prepares over textures of its kinds (the cube map last).
    for (const TrnTestCompiled & image : TRN_TEST_COMPILED) {
        HandleRec * textures[6] = {atlas, atlas, atlas, light, atlas, atlas};
        if (image.cube)
            textures[image.textures - 1] = cube;
        HandleRec * material = GrMaterialCreateFromData(image.size, image.data, image.textures, textures, 0, nullptr, 0);
        ASSERT_TRUE(material) << image.name;
        const bool prepared = GrDeviceValidateMaterial(m_device, material);
        EXPECT_TRUE(prepared) << image.name;
        Append(&values, "prepared %d %s\n", prepared, image.name);
        HandleClose(material);
    }

    // The light of the terrain programs, as the map's update sets it each frame.
    TrnTexSetLightConstants(LIGHT_AMBIENT, AMBIENT_INTENSITY, LIGHT_DIFFUSE, DIFFUSE_INTENSITY, {0.66f, 0, LIGHT_Z});
    Append(&values, "light %u %u %u %.9g %u %u %u %.9g %.9g\n", LIGHT_AMBIENT[0], LIGHT_AMBIENT[1], LIGHT_AMBIENT[2],
           double(AMBIENT_INTENSITY), LIGHT_DIFFUSE[0], LIGHT_DIFFUSE[1], LIGHT_DIFFUSE[2], double(DIFFUSE_INTENSITY),
           double(LIGHT_Z));

    // The near grid: one quad a cell, every vertex of it at the same regions.
    {
        HandleRec * textures[4] = {atlas, atlas, atlas, light};
        HandleRec * material = GrMaterialCreateFromData(g_trnMatNearSize, g_trnMatNear, 4, textures, 0, nullptr, 0);
        std::vector<TrnMeshNearVertex> vertices;
        for (uint32_t row = 0; row < 3; ++row) {
            for (uint32_t col = 0; col < 3; ++col) {
                const float x0 = float(col * SIZE) / 3, x1 = float((col + 1) * SIZE) / 3;
                // The view's y axis points up the screen: row 0 on top.
                const float y0 = float((3 - row) * SIZE) / 3, y1 = float((2 - row) * SIZE) / 3;
                const float corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
                for (const auto & c : corners) {
                    TrnMeshNearVertex v{};
                    v.position[0] = c[0], v.position[1] = c[1], v.position[2] = -1;
                    v.normal[2] = -1;
                    SetPair(&v, 0, Centre(0, 4));
                    SetPair(&v, 1, Centre(COLUMNS[col][0], 4));
                    SetPair(&v, 2, Centre(COLUMNS[col][1], 4));
                    const auto uv = Centre(row, 4);
                    v.uv[0] = uv[0], v.uv[1] = uv[1];
                    vertices.push_back(v);
                }
            }
        }
        const uint32_t centre = (SIZE / 2) * SIZE + SIZE / 2;
        const std::vector<uint32_t> pixels = Draw(vertices, material, centre);
        Save("near.raw", pixels);
        HandleClose(material);
        for (uint32_t row = 0; row < 3; ++row) {
            for (uint32_t col = 0; col < 3; ++col) {
                const uint32_t x = (2 * col + 1) * SIZE / 6, y = (2 * row + 1) * SIZE / 6;
                Append(&values, "cell %u %u %08x %08x %08x %08x %08x\n", col, row, ATLAS[0], ATLAS[COLUMNS[col][0]],
                       ATLAS[COLUMNS[col][1]], DARKNESS[row], pixels[size_t(y) * SIZE + x]);
            }
        }
    }

    // The reduced shiny strip: black layers, no darkness, a white cube map at full strength; the
    // altitude from 0.9 to 1.1 shiny heights west to east, a vertex pair a pixel column.
    {
        TrnTexSet set;
        TrnTexSetShine(&set, nullptr, 1.0f, 0.0f, 1.0f, SHINY_HEIGHT);
        const uint32_t black = 0xFF000000;
        HandleRec * layer = Regions(&black, 1);
        HandleRec * textures[5] = {layer, layer, layer, light, cube};
        HandleRec * material = GrMaterialCreateFromData(g_trnMatShinyNearReducedSize, g_trnMatShinyNearReduced, 5,
                                                        textures, 0, nullptr, 0);
        std::vector<TrnMeshNearVertex> vertices;
        for (uint32_t i = 0; i < SIZE; ++i) {
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t column = i + (k & 1);
                TrnMeshNearVertex v{};
                v.position[0] = float(column);
                v.position[1] = k & 2 ? float(SIZE) * 0.75f : float(SIZE) * 0.25f;
                v.position[2] = -SHINY_HEIGHT * (0.9f + 0.2f * float(column) / float(SIZE));
                v.normal[2] = -1;
                const auto uv = Centre(0, 4);
                v.uv[0] = uv[0], v.uv[1] = uv[1];
                vertices.push_back(v);
            }
        }
        const uint32_t row = SIZE / 2;
        const std::vector<uint32_t> pixels = Draw(vertices, material, row * SIZE);
        Save("shine.raw", pixels);
        HandleClose(material);
        HandleClose(layer);
        Append(&values, "shine %.9g %u\n", double(SHINY_HEIGHT), SIZE);
        for (uint32_t x = 0; x < SIZE; ++x)
            Append(&values, "column %u %08x\n", x, pixels[size_t(row) * SIZE + x]);
    }
    HandleClose(cube);
    HandleClose(light);
    HandleClose(atlas);
    FILE * file = std::fopen((m_folder + "\\values.txt").c_str(), "w");
    ASSERT_TRUE(file);
    std::fputs(values.c_str(), file);
    std::fclose(file);
}
