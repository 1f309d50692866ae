// Impostors on the system's Direct3D 9 (needs a display): a frame of 300 far instances of the
// catalogue model nearest 2,000 triangles drawn as impostors against the same frame with their
// impostors turned off (target 2x), and milliseconds per picture drawn again after a device
// flush (informative).
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "MdlBench.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlImpostorInt.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 1024;
constexpr uint32_t HEIGHT = 768;
constexpr int      INSTANCES = 300;
constexpr int      FRAMES = 5;  // per timing
constexpr int      SETTLE_FRAMES = 30;
constexpr uint32_t TRIANGLES = 2000;
constexpr float    FRAME_SECONDS = 0.016f;
constexpr uint32_t BACKGROUND = 0xFF305070;
// The crowd's nearest row, a little beyond the model's fade distance (3,000).
constexpr float    NEAREST = 3200;

// Sums the triangles over the render model's parts, passing over parts without geometry. The
// caller checks MODEL_FLAG_BUILT first, so that there is a render model to ask.
uint32_t Triangles(HModel model) {
    const HGrModel render = ModelFromHandle(model)->renderModel;
    uint32_t total = 0;
    for (uint32_t part = 0; part < GrModelTestPartCount(render); ++part)
        if (GrIdObject * geometry = GrModelObjectGetPartGeometry(render, part))
            total += GrGeosetGetTriangleCount(geometry->Id());
    return total;
}

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("MdlImpostorFrame", &exitCode))
        return exitCode;
    HGrDevice device = BenchCreateSystemDevice(WIDTH, HEIGHT);
    // A machine without a display still prints its result line and exits with 0, so a missing
    // device doesn't count as a failure.
    if (!device)
        return std::printf("BENCH MdlImpostorFrame ours=- ref=- unit=- ratio=- (no device)\n"), 0;
    ModelImpostorsCreate();
    if (!GrDeviceValidate(device) || !ModelImpostorsEnabled()) {
        std::printf("BENCH MdlImpostorFrame ours=- ref=- unit=- ratio=- (no device with impostor support)\n");
        HandleClose(device);
        return 0;
    }
    // Keeping the cache lets the fade flag, set below on each probe's file record, outlast the
    // probe, so that the crowds created later by name find it.
    ModelSetKeepCache(1);
    uint32_t chosen = 0, best = std::numeric_limits<uint32_t>::max(), triangles = 0;
    for (uint32_t id : catalogue.ids) {
        HModel probe = ModelCreate(CMdlBenchCatalogue::Name(id).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
        const uint32_t count = (ModelFromHandle(probe)->flags & MODEL_FLAG_BUILT) ? Triangles(probe) : 0;
        // The counts are unsigned, so the larger comes first to avoid wrapping. 1,500 triangles
        // are 500 away and 2,600 are 600 away, so the former wins.
        const uint32_t distance = count > TRIANGLES ? count - TRIANGLES : TRIANGLES - count;
        // Models that didn't build count as zero and are passed over; on a tie the earlier id
        // stays.
        if (count && distance < best) {
            best = distance;
            chosen = id;
            triangles = count;
        }
        // Every catalogue model may fade to an impostor here.
        ModelFromHandle(probe)->file->recordFlags |= MDL_FILE_DISTANCE_FADE;
        HandleClose(probe);
    }
    if (!chosen)
        return std::printf("no model builds\n"), 1;
    const std::wstring name = CMdlBenchCatalogue::Name(chosen);
    // Two like crowds, one drawn as impostors and one always as models, each settled before
    // timing: switching one crowd back and forth would time fades and new pictures instead.
    auto makeCrowd = [&](float fadeDistance) {
        std::vector<HModel> crowd(INSTANCES);
        for (int i = 0; i < INSTANCES; ++i) {
            // Thirty columns by ten rows: x runs from -2250 to 2100 and y from 3200 to 5900. The
            // row number relies on integer division.
            const Vec3 at{float(i % 30 - 15) * 150, NEAREST + float(i / 30) * 300, 0};
            crowd[size_t(i)] = ModelCreate(name.c_str(), at, MODEL_CREATE_TEXTURES_READY, nullptr);
            // Eight headings an eighth of a turn apart, so the crowd is seen from several sides
            // rather than one.
            const float heading = float(i % 8) * 0.785398f + 0.2f;
            ModelSetPositionForward(crowd[size_t(i)], at, {std::cos(heading), std::sin(heading), 0});
            ModelSetFadeDistance(crowd[size_t(i)], fadeDistance);
        }
        return crowd;
    };
    // A fade distance of zero puts every instance beyond it, while infinity is never reached.
    // Otherwise the crowds are identical, and only one of them is animated and drawn in a given
    // frame.
    const std::vector<HModel> imposted = makeCrowd(0), modelled = makeCrowd(std::numeric_limits<float>::infinity());
    const Vec3 eye{0, 0, -150};
    // Must agree with the eye and the +y direction of the look-at matrix in the frame loop, since
    // the two are set separately.
    ModelViewChanged(eye.x, eye.y, eye.z, 0, 1, 0);
    ModelRenderList list;
    size_t drawn = 0;  // pixels away from the background in the last frame, when counted
    // Runs whole frames for one crowd: animate into the list, bind the view, clear, draw, present.
    // Counting pixels is off by default because the read-back would swamp a timing.
    auto frames = [&](const std::vector<HModel> & crowd, int count, bool count_pixels = false) {
        for (int n = 0; n < count; ++n) {
            // ModelAnimate is given the same list for the whole crowd, so last frame's entries
            // have to go first.
            list.clear();
            ModelAdvanceTime(FRAME_SECONDS);
            GrTransformPush(GR_TRANSFORM_WORLD);
            for (HModel model : crowd)
                ModelAnimate(model, &list, FRAME_SECONDS, 0);
            GrTransformPop(GR_TRANSFORM_WORLD, 1);
            GrTransformPush(GR_TRANSFORM_PROJECTION);
            GrTransformPush(GR_TRANSFORM_VIEW);
            GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
            GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
            GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.9f, 40000,
                                   float(WIDTH) / float(HEIGHT));
            GrTransformLookAt(GR_TRANSFORM_VIEW, eye, {0, 1000, -150}, {0, 0, -1});
            // Binding has to happen while this frame's projection and view are on the stacks; both
            // are popped before the draw.
            GrModelsBindView(uint32_t(list.size()), list.data());
            GrTransformPop(GR_TRANSFORM_VIEW, 1);
            GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
            GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, BACKGROUND);
            GrDeviceRenderModels(device, uint32_t(list.size()), list.data(), 0);
            if (count_pixels) {
                std::vector<uint32_t> pixels(size_t(WIDTH) * HEIGHT);
                // Read before presenting, as Direct3D 9 may discard the back buffer's contents
                // afterwards.
                GrDeviceReadBackBuffer(device, IMG_ARGB_8888, {WIDTH, HEIGHT}, pixels.data());
                drawn = size_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
                    // Alpha is masked off, so a background pixel read back with a different alpha
                    // still counts as background.
                    return (p & 0xFFFFFF) != (BACKGROUND & 0xFFFFFF);
                }));
            }
            GrDeviceEndScene(device);
            GrDevicePresent(device);
        }
    };
    // Pictures drawn and every instance's choice made before timing.
    frames(imposted, SETTLE_FRAMES);
    frames(modelled, SETTLE_FRAMES);
    // A crowd that draws nothing would time an empty frame.
    frames(imposted, 1, true);
    // The next counted run overwrites drawn, so the number is copied out first.
    const size_t imposted_pixels = drawn;
    frames(modelled, 1, true);
    const size_t modelled_pixels = drawn;
    const std::string label = "MdlImpostorFrame_" + std::to_string(triangles) + "tri";
    // If either crowd left the background untouched, the line carries the pixel counts and no
    // ratio.
    if (!imposted_pixels || !modelled_pixels) {
        std::printf("BENCH %s ours=- ref=- unit=fps ratio=- (pixels drawn: impostors %zu, models %zu)\n",
                    label.c_str(), imposted_pixels, modelled_pixels);
    } else {
        const std::vector<BenchSide> sides = BenchInterleaved({
            [&] { frames(imposted, FRAMES); },
            [&] { frames(modelled, FRAMES); },
        });
        BenchPrintRate(label, FRAMES, "fps", sides[0], sides[1]);
    }

    const uint32_t pictures = ModelImpostorState().allocated;
    // Guards the division below, and skips the measurement when no pictures exist.
    if (pictures) {
        // The flush makes the tick draw the pictures anew. A median of 0.03 seconds over 60
        // pictures would report 0.5 ms each.
        const double seconds = BenchMedianSeconds(5, [&] {
            GrDeviceFlush(device);
            ModelImpostorsTick(0);
        });
        BenchReportEnv("MdlImpostorPictureMs", seconds * 1e3 / pictures, nullptr, "ms");
    }
    // Instances are closed before the impostors and the cached records they use, and the device
    // goes last.
    for (const std::vector<HModel> * crowd : {&imposted, &modelled})
        for (HModel model : *crowd)
            HandleClose(model);
    ModelImpostorsDestroy();
    ModelSetKeepCache(0);
    ModelFlushCaches();
    HandleClose(device);
    return 0;
}
