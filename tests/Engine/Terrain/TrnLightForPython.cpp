// Run by tools/terrain_light.py with its folder in OV_TRN_DIR: the generated section imported, its
// intensity grid (intensity.out), every chunk's light map at texture levels 0-3 as the texture
// task's strips make it (light.out) and each level of its DXT5 image as a DDS file of its own
// (dds.out); then (FullyLit) the window around the script's viewer textured and relit by the
// tasks, its intensities (intensity_lit.out), each chunk's texture level (chunks.out) with the
// level file that level samples (lit_dds.out), and the script's points put to TrnIsPointFullyLit
// (lit.out).
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Terrain/Texture/TrnTexLight.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "TrnTestLight.h"
#include "TrnTestWindow.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

namespace {

TrnTestTerrain Import(const std::string & folder) {
    TArray<uint8_t> bloated;
    return TrnTestTerrain(TrnImportGenerated(folder, &bloated));
}

void PutDds(COutput & out, ImgBuffer * image, uint32_t level, uint32_t mip) {
    const uint32_t side = (TRN_LIGHT_SIDE >> level) >> mip;
    TArray<uint8_t> file;
    ASSERT_TRUE(GrImageEncode(&file, L"light.dds", image + mip, nullptr, IMG_DXT5, {side, side}, 1));
    out.U32(uint32_t(file.Count()));
    out.Bytes(file.Data(), file.Count());
}

void PutIntensities(const ITerrain::CTerrain * t, const std::string & path) {
    COutput out(path);
    for (uint32_t row = 0; row <= t->height; ++row) {
        for (uint32_t col = 0; col <= t->width; ++col)
            out.U8(*MapIterGridSample(&t->map.intensity, col, row));
    }
}

TEST(TrnLightForPython, DISABLED_Maps) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    TrnTestTerrain t = Import(folder);
    ASSERT_TRUE(t);
    PutIntensities(t.get(), folder + "\\intensity.out");
    COutput light(folder + "\\light.out");
    COutput dds(folder + "\\dds.out");
    std::vector<uint8_t> map(TRN_LIGHT_BYTES);
    for (int32_t cy = 0; cy < t->chunksY; ++cy) {
        for (int32_t cx = 0; cx < t->chunksX; ++cx) {
            for (uint32_t level = 0; level < TRN_LIGHT_LEVELS; ++level) {
                // The map before the encoder averages it in place.
                TrnTestLightMap(t.get(), cx, cy, uint32_t(level), &map);
                const uint32_t side = TRN_LIGHT_SIDE >> level;
                light.Bytes(map.data(), size_t(side) * side);
                ImgBuffer * image = TrnTexLightEncode(map.data(), level, t->texSet.shadowColour);
                for (uint32_t mip = 0; mip < ImgMemLevelCount(image); ++mip)
                    PutDds(dds, image, level, mip);
                GrImageFree(image);
            }
        }
    }
}

// The window around the script's viewer textured by the tasks, then relit by a higher sun through
// the light setter; the points answered over the chunks' textures.
TEST(TrnLightForPython, DISABLED_FullyLit) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    TrnTestTerrain t = Import(folder);
    ASSERT_TRUE(t);
    TrnSetBudgetMode(t.get(), 0);
    CInput view(TestReadFile(folder + "\\view.bin"));
    const Vec3 eye{F32(view), F32(view), F32(view)};
    const float sun = F32(view);
    ASSERT_TRUE(view.Good());
    static const uint32_t frame[3] = {};
    TrnUpdateView(t.get(), eye, frame, true);
    TrnRunPending(t.get());
    // Each chunk of the window textured once more: the damaged bitmaps are reported once each.
    LogCapture * capture = LogCaptureOpen(false);
    TrnTexSetLightAngle(t.get(), sun);
    TrnRunPending(t.get());
    uint32_t failures = 0, level = 0;
    while (const wchar_t * line = LogCaptureNext(capture, &level))
        failures += level == 2 && std::wcscmp(line, L"Shadow decompression failure") == 0;
    LogCaptureClose(capture);
    COutput(folder + "\\failures.out").U32(failures);
    PutIntensities(t.get(), folder + "\\intensity_lit.out");
    COutput chunks(folder + "\\chunks.out");
    COutput dds(folder + "\\lit_dds.out");
    std::vector<uint8_t> map(TRN_LIGHT_BYTES);
    for (int32_t cy = 0; cy < t->chunksY; ++cy) {
        for (int32_t cx = 0; cx < t->chunksX; ++cx) {
            int32_t level = -2;
            HandleRec * texture = TrnGetChunkTexture(t.get(), cx * 32, cy * 32, &level);
            chunks.U8(texture != nullptr);
            chunks.U32(uint32_t(level));
            if (texture)
                HandleClose(texture);
            ASSERT_TRUE(level >= 0 && level < int32_t(TRN_LIGHT_LEVELS));
            TrnTestLightMap(t.get(), cx, cy, uint32_t(level), &map);
            ImgBuffer * image = TrnTexLightEncode(map.data(), uint32_t(level), t->texSet.shadowColour);
            PutDds(dds, image, uint32_t(level), level > 1 ? 0 : uint32_t(2 - level));
            GrImageFree(image);
        }
    }
    CInput points(TestReadFile(folder + "\\points.bin"));
    COutput lit(folder + "\\lit.out");
    for (uint32_t i = 0, count = points.U32(); i < count; ++i) {
        const Vec2 p{F32(points), F32(points)};
        ASSERT_TRUE(points.Good());
        lit.U8(TrnIsPointFullyLit(t.get(), p));
    }
}

} // namespace
