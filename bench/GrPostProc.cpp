// Post-processing on the system's Direct3D 9 (needs a display): a frame of a textured scene on a
// 1024 x 768 back buffer through the full road (scene into a target, downsample, two blurs,
// additive composite) against the same frame drawn straight into the back buffer, and the
// milliseconds the road adds (informative); the ten pass constants set through the device
// against memcpy of the same floats into an array of registers.
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Gr/PostProcManager.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 1024;
constexpr uint32_t HEIGHT = 768;
constexpr uint32_t TEXTURE = 256;
constexpr float    DEPTH = 1000;
constexpr uint32_t BACKGROUND = 0xFF305070;
constexpr int      FRAMES = 10;       // per timing
constexpr int      UPLOADS = 20000;   // sets of the ten constants per timing
constexpr const char * CONSTANT_NAMES[] = {
    "BloomAmount", "BlurParams",          "DistortAFT",        "MotionBlur",           "Levels",
    "PostProcSaturation", "ScreenDimsInv", "PostProcTintColor", "PostProcTintColorComp", "TransferAmount",
};

// A full-screen rectangle with a texture of ramps and a bright square for the glow.
HGrModel SceneModel() {
    std::vector<uint32_t> texels(TEXTURE * TEXTURE);
    for (uint32_t y = 0; y < TEXTURE; ++y)
        for (uint32_t x = 0; x < TEXTURE; ++x)
            texels[y * TEXTURE + x] = x >= 96 && x < 160 && y >= 96 && y < 160
                                          ? 0xFFFFFFFFu
                                          : 0xFF000000u | x << 16 | y << 8 | ((x * y) & 0xFF);
    ImgBuffer levels[2] = {reinterpret_cast<uint8_t *>(texels.data()), nullptr};
    HGrTexture texture = GrTextureCreate(levels, IMG_ARGB_8888, {TEXTURE, TEXTURE}, 1, 0);
    const uint32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    HandleClose(texture);
    const float rect[4] = {0, 0, float(WIDTH), float(HEIGHT)};
    HGrModel model = GrBuildRectModel(rect, 1, 0, material);
    HandleClose(material);
    GrModelObjectResetTransform(model, 0);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, float(WIDTH), float(HEIGHT)}, DEPTH);
    GrTransformTranslate(GR_TRANSFORM_VIEW, {0, 0, DEPTH / 2});
    GrModelBindView(model);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    return model;
}

} // namespace

int main() {
    HGrDevice device = BenchCreateSystemDevice(WIDTH, HEIGHT);
    if (!device)
        return std::printf("BENCH GrPostProcFrame ours=- ref=- unit=- ratio=- (no device)\n"), 0;
    if (!GrDeviceValidate(device) || GrDeviceGetOption(device, GR_OPT_WIDTH) != WIDTH ||
        GrDeviceGetOption(device, GR_OPT_HEIGHT) != HEIGHT) {
        std::printf("BENCH GrPostProcFrame ours=- ref=- unit=- ratio=- (no 1024 x 768 Direct3D device, %u x %u)\n",
                    GrDeviceGetOption(device, GR_OPT_WIDTH), GrDeviceGetOption(device, GR_OPT_HEIGHT));
        HandleClose(device);
        return 0;
    }
    HGrModel scene = SceneModel();
    PostProcDetectSupport();
    PostProcSetScalarTarget(0.75f);
    PostProcBlendIn(0.001f);
    PostProcUpdate(1.0f);

    TArray<HGrModel> models;
    models.Push(scene);
    auto road = [&] {
        for (int n = 0; n < FRAMES; ++n) {
            PostProcRenderScene(&models, nullptr, true, BACKGROUND);
            GrDevicePresent(device);
        }
    };
    auto plain = [&] {
        for (int n = 0; n < FRAMES; ++n) {
            GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, BACKGROUND);
            GrDeviceRenderModels(device, 1, &scene, 0);
            GrDeviceEndScene(device);
            GrDevicePresent(device);
        }
    };
    road();  // the targets and pass models exist from the first frame, their textures from the second
    if (!PostProcGetTexture(1) || !PostProcGetTexture(3)) {
        std::printf("BENCH GrPostProcFrame ours=- ref=- unit=- ratio=- (the road did not run)\n");
    } else {
        const std::vector<BenchSide> frames = BenchInterleaved({road, plain});
        const BenchSide perFrame[2] = {{frames[0].best / FRAMES, frames[0].spread},
                                       {frames[1].best / FRAMES, frames[1].spread}};
        BenchPrintBestTimes("GrPostProcFrame", perFrame[0], perFrame[1]);
        BenchReportEnv("GrPostProcAddedMs", (perFrame[0].best - perFrame[1].best) * 1e3, nullptr, "ms", &perFrame[0]);
    }

    uint32_t registers[std::size(CONSTANT_NAMES)];
    uint32_t highest = 0;
    for (size_t i = 0; i < std::size(CONSTANT_NAMES); ++i)
        highest = std::max(highest, registers[i] = GrMatConstGetRegister(CONSTANT_NAMES[i]));
    std::vector<float> bank((highest + 1) * 4);
    float values[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const std::vector<BenchSide> uploads = BenchInterleaved({
        [&] {
            for (int n = 0; n < UPLOADS; ++n) {
                values[0] = float(n);
                for (uint32_t reg : registers)
                    GrDeviceSetShaderConstant(nullptr, reg, values);
            }
        },
        [&] {
            for (int n = 0; n < UPLOADS; ++n) {
                values[0] = float(n);
                for (uint32_t reg : registers)
                    std::memcpy(&bank[reg * 4], values, sizeof(values));
            }
        },
    });
    BenchPrintRate("GrPostProcConstants", double(UPLOADS) * std::size(CONSTANT_NAMES) * 16 / 1e6, "MB/s", uploads[0],
                   uploads[1]);
    if (bank[0] < 0)
        std::printf("\n");  // keeps the reference's stores

    PostProcShutdown();
    HandleClose(scene);
    HandleClose(device);
    return 0;
}
