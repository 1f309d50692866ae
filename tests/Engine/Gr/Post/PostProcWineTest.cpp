// The post-processing passes on the system's Direct3D 9 (Wine's, under the virtual display),
// through the whole renderer: each pass's target is read back. With OV_POSTPROC_OUT naming a
// folder, the images and the values used are written there for tools/postproc_ref.py.
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Gr/Support/GrScreenView.h"
#include "Engine/Gr/Support/GrWineDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void PrintLog(uint32_t level, const wchar_t text[]) {
    std::fprintf(stderr, "log %u %ls\n", level, text);
}

constexpr uint32_t SIZE = 64;
constexpr uint32_t QUARTER = SIZE / 4;
constexpr float DEPTH = 1000;
constexpr uint32_t BACKGROUND = 0xFF305070;
constexpr PostProcGrade GRADE{0.4f, 0.6f, 0.5f, {1.0f, 0.5f, 0.25f}, {0.02f, 3.0f, 0.7f}};

// A scene with flat areas, hard edges, a bright square for the glow and a ramp.
std::vector<uint32_t> ScenePixels() {
    std::vector<uint32_t> texels(SIZE * SIZE);
    for (uint32_t y = 0; y < SIZE; ++y) {
        for (uint32_t x = 0; x < SIZE; ++x) {
            // At most 4 * 63 = 252, so r and g fit their byte without a mask; x * y can exceed it
            // and keeps its low eight bits, so x = 40, y = 30 gives 1200 & 0xFF = 176.
            uint32_t r = 4 * x, g = 4 * y, b = (x * y) & 0xFF;
            // The square covers x 20 to 35 and y 24 to 39, all multiples of four at its edges, so
            // in the quarter-size image it fills whole pixels: x 5 to 8 and y 6 to 9.
            if (x >= 20 && x < 36 && y >= 24 && y < 40)
                r = g = b = 0xFF;
            else if (x < 12)
                r = 0xE0, g = 0x30, b = 0x20;
            texels[y * SIZE + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return texels;
}

class PostProcWine : public testing::Test {
protected:
    void SetUp() override {
        LogAddHandler(PrintLog);
        m_device = GrTestWineDevice(SIZE);
        ASSERT_TRUE(m_device);
        // The readbacks and the pixel indices below assume a back buffer of exactly SIZE by SIZE.
        ASSERT_EQ(GrDeviceGetOption(m_device, GR_OPT_WIDTH), SIZE);
        ASSERT_EQ(GrDeviceGetOption(m_device, GR_OPT_HEIGHT), SIZE);
        std::vector<uint32_t> texels = ScenePixels();
        ImgBuffer levels[2] = {reinterpret_cast<uint8_t *>(texels.data()), nullptr};
        HGrTexture texture = GrTextureCreate(levels, IMG_ARGB_8888, {SIZE, SIZE}, 1, 0);
        const uint32_t op = 0;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
        HandleClose(texture);
        const float rect[4] = {0, 0, float(SIZE), float(SIZE)};
        m_scene = GrBuildRectModel(rect, 1, 0, material);
        HandleClose(material);
        GrModelObjectResetTransform(m_scene, 0);
        // The rectangle and the view are both SIZE units wide and high, so one texel of the scene
        // falls on one pixel of the target.
        GrTestBindScreenView(m_scene, float(SIZE), float(SIZE), DEPTH);
        const char * out = std::getenv("OV_POSTPROC_OUT");
        m_out = out ? out : "";
    }
    // This also runs when an assertion ended SetUp early, hence the null checks. The passes'
    // resources and the scene are released while the device is still open, and the device handle
    // goes last.
    void TearDown() override {
        if (!m_device)
            return;
        GrDevicePresent(m_device);
        PostProcShutdown();
        if (m_scene)
            HandleClose(m_scene);
        HandleClose(m_device);
    }

    // The current render target.
    std::vector<uint32_t> ReadBack(uint32_t size) {
        std::vector<uint32_t> pixels(size_t(size) * size);
        GrDeviceReadBackBuffer(m_device, IMG_ARGB_8888, {size, size}, pixels.data());
        return pixels;
    }
    // Writes bare 32-bit pixels without a header, so a full image is 64 * 64 * 4 = 16384 bytes and
    // a quarter one 1024. A failed assertion here leaves only this function; the caller carries
    // on.
    void Write(const char name[], const std::vector<uint32_t> & pixels) {
        if (m_out.empty() || !m_write)
            return;
        const std::string path = m_out + "/" + name + ".raw";
        FILE * file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file) << path;
        std::fwrite(pixels.data(), 4, pixels.size(), file);
        std::fclose(file);
    }
    void WriteValues(const std::string & text) {
        if (m_out.empty())
            return;
        FILE * file = std::fopen((m_out + "/values.txt").c_str(), "w");
        ASSERT_TRUE(file);
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
    // The scene drawn into target 3 until the textures are in, read back.
    std::vector<uint32_t> DrawScene() {
        std::vector<uint32_t> pixels;
        // Pixel 0 lies in the band x < 12, whose colour 0xFFE03020 differs from BACKGROUND, so a
        // change there shows that the textured rectangle was drawn. After 50 attempts the last
        // image is returned as it is, and the caller's check of the bright square reports the
        // failure.
        for (int attempt = 0; attempt < 50; ++attempt) {
            PostProcSelectTarget(3, true);
            GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, BACKGROUND);
            GrDeviceRenderModels(m_device, 1, &m_scene, 0);
            GrDeviceEndScene(m_device);
            // The readback takes whichever target is selected, so it must come before the switch
            // to the back buffer.
            pixels = ReadBack(SIZE);
            PostProcSelectBackBuffer();
            GrDevicePresent(m_device);
            if (pixels[0] != BACKGROUND)
                break;
        }
        return pixels;
    }

    // Every pass once; the images are written on the frame that writes.
    void RunPasses(const std::vector<uint32_t> & scene) {
        ASSERT_TRUE(PostProcPrepareTargets());
        // Target 3 holds the scene and is only read in these passes. Its reduced image goes to
        // target 1, is blurred into target 2 and then back into target 1, which is where the
        // composites expect the glow.
        PostProcDrawDownsample(3, 1);
        const std::vector<uint32_t> down = ReadBack(QUARTER);
        Write("down", down);
        PostProcDrawBlur(1, 2, false, 1.0f);
        Write("blurh", ReadBack(QUARTER));
        PostProcDrawBlur(2, 1, true, 1.0f);
        const std::vector<uint32_t> blurred = ReadBack(QUARTER);
        Write("blurv", blurred);
        if (m_write) {
            // Index 16 * 8 + 7 is the quarter-size pixel (7, 8), which stands for x 28 to 31 and y
            // 32 to 35 of the scene. That block is well inside the square, so averaging it must
            // leave pure white.
            EXPECT_EQ(down[QUARTER * 8 + 7] & 0xFFFFFF, 0xFFFFFFu) << "white stays white";
            EXPECT_NE(blurred, down);
        }

        const struct {
            PostProcComposite kind;
            const char * name;
        } composites[] = {{POSTPROC_ADDITIVE, "additive"}, {POSTPROC_SATURATION, "saturation"},
                          {POSTPROC_TINTED, "tinted"}, {POSTPROC_SCREEN_BLEND, "screen"},
                          {POSTPROC_DISTORTED, "distorted"}};
        // Each kind starts from the same scene and the same blurred image, so the results don't
        // depend on the order of the table.
        for (const auto & composite : composites) {
            PostProcDrawComposite(composite.kind, 3, 1, 0, GRADE);
            const std::vector<uint32_t> out = ReadBack(SIZE);
            Write(composite.name, out);
            if (m_write) {
                EXPECT_NE(out, scene) << composite.name;
            }
            PostProcSelectBackBuffer();
        }

        // Copy, then the previous frame enlarged over a cleared back buffer.
        PostProcDrawCopy(3, 0);
        const std::vector<uint32_t> copy = ReadBack(SIZE);
        if (m_write) {
            // Equality covers alpha as well, and it also shows that the passes before it left
            // target 3 untouched.
            EXPECT_EQ(copy, scene) << "a copy is exact";
        }
        PostProcSelectBackBuffer();
        // This clear colour is repeated as text in values.txt, along with the two motion
        // arguments, so a change here has to be made there too.
        GrDeviceClear(m_device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0xFF204060);
        GrDeviceEndScene(m_device);
        PostProcDrawMotionBlur(3, 0, 0.625f, 1.25f);
        Write("motion", ReadBack(SIZE));
        PostProcSelectBackBuffer();
    }

    HGrDevice   m_device = nullptr;
    HGrModel    m_scene = nullptr;
    std::string m_out;
    // Gates both the image files and the image checks in RunPasses, so warm-up frames run the
    // passes without being judged.
    bool        m_write = false;
};

} // namespace

TEST_F(PostProcWine, Passes) {
    // The targets have to be requested before DrawScene, which selects target 3.
    ASSERT_TRUE(PostProcRequestTargets(POSTPROC_TARGET_1 | POSTPROC_TARGET_2 | POSTPROC_TARGET_3));
    const std::vector<uint32_t> scene = DrawScene();
    m_write = true;
    Write("scene", scene);
    EXPECT_EQ(scene[SIZE * 30 + 28] & 0xFFFFFF, 0xFFFFFFu) << "the bright square";
    // The pass models' textures are in from the second frame on.
    for (int frame = 0; frame < 3; ++frame) {
        // Frames 0 and 1 only warm up; frame 2 is checked and written. The flag stays true after
        // the loop, which the write of "road" relies on.
        m_write = frame == 2;
        RunPasses(scene);
        GrDevicePresent(m_device);
    }
    // The whole road through the manager: the scene into target 3, the chain, the additive
    // composite onto the back buffer.
    PostProcReset();
    PostProcDetectSupport();
    PostProcSetScalarTarget(0.75f);
    PostProcBlendIn(0.001f);
    PostProcUpdate(1.0f);
    std::vector<uint32_t> road;
    for (int frame = 0; frame < 3; ++frame) {
        TArray<HGrModel> models;
        models.Push(m_scene);
        PostProcRenderScene(&models, nullptr, true, BACKGROUND);
        // Each frame overwrites the last one, so only the third is kept.
        road = ReadBack(SIZE);
        GrDevicePresent(m_device);
    }
    Write("road", road);
    // Read after the frames, so the file records the bloom the manager reports for the image just
    // written.
    const float bloom = PostProcTestGetOutputs().bloom;

    char values[512];
    // Nine significant digits let the computed bloom be read back as the same float; the constants
    // are short enough for plain %g.
    std::snprintf(values, sizeof(values),
                  "bloom %g\ntintAmount %g\nsaturation %g\ntint %g %g %g\ndistortion %g %g %g\n"
                  "motion 0.625 1.25 0xFF204060\nroadBloom %.9g\n",
                  GRADE.bloom, GRADE.tintAmount, GRADE.saturation, GRADE.tint[0], GRADE.tint[1], GRADE.tint[2],
                  GRADE.distortion[0], GRADE.distortion[1], GRADE.distortion[2], bloom);
    WriteValues(values);
}
