// The UI's steady-state frame: 500 sibling frames of two content layers each, laid out, updated
// and played through the render cache, against the same models drawn by one GrDeviceRenderModels
// call per run with the same viewports (target: at least 0.8 x). The rebuild after one
// frame's invalidation is informative.
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"

#include <vector>

namespace {

constexpr uint32_t COLUMNS = 25, ROWS = 20;  // 500 frames
constexpr int      FRAMES_PER_RUN = 20;

HGrMaterial s_material;
void TwoLayers(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_CONTENT) {
        const auto * record = reinterpret_cast<const FrContentRecord *>(data);
        const float uvStart[2] = {0, 0}, uvEnd[2] = {1, 1};
        for (uint32_t layer = 0; layer < 2; ++layer) {
            if (record->layers & (1u << layer))
                FrDrawQuad(msg->frame, record->client, s_material, uvStart, uvEnd, layer, nullptr);
        }
    }
    FrDefaultProc(msg, data, result);
}

} // namespace

int main() {
    HGrDevice device = BenchCreateCountingDevice();
    if (!device)
        return std::printf("no device\n"), 1;
    HandleRec * texture = GrTextureCreateEmpty(IMG_ARGB_8888, {4, 4}, 1, GR_TEXTURE_LEVEL_COUNT);
    const uint32_t op = 0;
    s_material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 2);

    FrInitialize(device);
    const FrRect screen = IFrame::ScreenRect();
    const float cellWidth = screen.x1 / COLUMNS, cellHeight = screen.y1 / ROWS;
    std::vector<FrameId> frames;
    for (uint32_t i = 0; i < COLUMNS * ROWS; ++i) {
        const FrameId frame = FrCreate(0, 0, i, TwoLayers, 0, nullptr);
        FrSetPosition(frame, {float(i % COLUMNS) * cellWidth + 1, float(i / COLUMNS) * cellHeight + 1},
                      {cellWidth - 2, cellHeight - 2});
        frames.push_back(frame);
    }
    auto step = [device] {
        IFrame::LayoutPass();
        IFrame::ContentUpdate(0.016f);
        IFrame::CacheRender(device, 0.016f);
        GrDeviceEndScene(device);
    };
    step();

    // The reference: siblings share their parent's clip, so the cache holds one viewport and one
    // run per layer; the same two runs of the same models, each drawn by one call.
    const FrRect r = IFrame::VisibleRegion(FrMsgGetFrame(frames[0]));
    const RectF viewport{r.x0 / screen.x1, r.y0 / screen.y1, r.x1 / screen.x1, r.y1 / screen.y1};
    std::vector<HandleRec *> runs[2];
    for (FrameId id : frames) {
        for (uint32_t layer = 0; layer < 2; ++layer)
            IFrame::ContentCollect(FrMsgGetFrame(id), layer, &runs[layer]);
    }
    if (runs[0].size() != frames.size() || runs[1].size() != frames.size())
        return std::printf("the layers hold %zu and %zu models\n", runs[0].size(), runs[1].size()), 1;
    auto ref = [&] {
        GrDeviceSetViewport(device, viewport);
        for (std::vector<HandleRec *> & run : runs)
            GrDeviceRenderModels(device, uint32_t(run.size()), run.data(), 0);
        GrDeviceSetViewport(device, RectF{0, 0, 1, 1});
        GrDeviceEndScene(device);
    };
    // Both sides send the back end the same bytes.
    g_benchReceived = 0;
    step();
    const uint64_t oursBytes = g_benchReceived;
    g_benchReceived = 0;
    ref();
    if (oursBytes != g_benchReceived || !oursBytes)
        return std::printf("the frame sent %llu bytes, the reference %llu\n", (unsigned long long)oursBytes,
                           (unsigned long long)g_benchReceived), 1;
    const std::vector<BenchSide> sides = BenchInterleaved({[&] {
        for (int n = 0; n < FRAMES_PER_RUN; ++n)
            step();
    }, [&] {
        for (int n = 0; n < FRAMES_PER_RUN; ++n)
            ref();
    }});
    BenchPrintRate("frame_steady_500x2", double(FRAMES_PER_RUN), "frames/s", sides[0], sides[1]);

    // One frame invalidated: its layers are drawn again and the render list is rebuilt.
    uint32_t next = 0;
    const std::vector<BenchSide> rebuild = BenchInterleaved({[&] {
        for (int n = 0; n < FRAMES_PER_RUN; ++n) {
            FrInvalidate(frames[next++ % frames.size()]);
            step();
        }
    }});
    BenchReportEnv("frame_rebuild_one_invalid", double(FRAMES_PER_RUN) / rebuild[0].best, nullptr, "frames/s",
                   &rebuild[0]);

    FrShutdown();
    HandleClose(s_material);
    HandleClose(texture);
    HandleClose(device);
    GrDdiSetTestBackEnd(DDI_BACKEND_DX9, nullptr);
    return 0;
}
