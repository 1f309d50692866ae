// Run by tools/water_texture_check.py with its folder in OV_WATER_DIR: the water built in the glint
// tier on the recording back end, and every level of its fresnel ramp, procedural bump and glint
// read back from the textures into textures.out (per texture: level count, then per level width,
// height and the texels) for the script's numpy model of the formulas.
#include "Engine/Map/Water/MapWaterInt.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Image/ImgFmt.h"
#include "Engine/Terrain/TrnPythonIo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

TEST(MapWaterForPython, DISABLED_Textures) {
    const char * folder = std::getenv("OV_WATER_DIR");
    ASSERT_TRUE(folder);
    CGrRecorder recorder{DDI_BACKEND_DX9};
    recorder.ScriptAdapter({0, 0, 0x200 | 0x8000 | 0x80000 | 0x800000, 0, 0, 0, 0x4000000});
    HGrDevice windowed = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    GrDeviceSetDisplayMode(windowed, GR_DISPLAY_WINDOWED);
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, windowed);
    GrDeviceSetDefault(device);
    HandleClose(windowed);
    ASSERT_TRUE(GrDeviceValidate(device));
    MapWater * water = MapWaterCreate();
    const MapWaterParams params = {0, MAP_WATER_RADIUS, 1, 1, 1, 1, 1, 1, 0.5f, 1, 0.5f, 1, 0,
                                   {208, 176, 128, 192}, {128, 128, 128, 96}};
    const uint8_t sun[3] = {255, 255, 255};
    MapWaterUpdate(water, {0, 0, -100}, 0.016f, {0, 0, 1}, sun, params);
    const MapWaterDevState s = MapWaterDevGet(water);
    ASSERT_EQ(s.tier, uint32_t(WATER_TIER_GLINT));
    COutput out(std::string(folder) + "\\textures.out");
    const struct {
        HandleRec * texture;
        ImgFormat   format;
        uint32_t    bytes, width, height;
    } textures[] = {{s.fresnel, IMG_A_8, 1, 256, 4}, {s.bump, IMG_VU_88, 2, 256, 256}, {s.glint, IMG_L_8, 1, 256, 256}};
    for (const auto & t : textures) {
        const uint32_t id = GrTextureGetId(GrTextureRefFromHandle(t.texture));
        DdiSize size{};
        uint32_t levels = 0, flags = 0;
        DdiTextureGetData(id, &size, &levels, &flags);
        ASSERT_EQ(size.width, t.width);
        ASSERT_EQ(size.height, t.height);
        out.U32(levels);
        for (uint32_t level = 0, w = t.width, h = t.height; level < levels; ++level) {
            std::vector<uint8_t> texels(size_t(w) * h * t.bytes);
            DdiTextureBltAll(id, texels.data(), t.format, w * t.bytes, level);
            out.U32(w);
            out.U32(h);
            out.Bytes(texels.data(), texels.size());
            w = std::max(w / 2, 1u), h = std::max(h / 2, 1u);
        }
    }
    MapWaterDestroy(water);
    HandleClose(device);
}
