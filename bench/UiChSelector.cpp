// The character list selector's portraits: one render broadcast with eight characters on screen
// (each drawn into its ring slot before its backdrop and handed to its card) against the same
// eight render-target passes made directly with the graphics core's calls over the same models
// and backdrops of the same picture (target 0.8x), on a device whose back end only counts what
// it is sent.
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "UiChBench.h"
#include "Base/rtl/HandleArray.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Sound/Snd.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/Characters/UiChSelector.h"
#include "Ui/Pregame/Characters/UiChSummary.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t CARDS = 8;
constexpr float FRAME = 1 / 60.0f;
constexpr uint32_t REGION = 0;
constexpr Vec3 EYE_OFFSET{0, 77.07708f, 27.727728f};

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("ui_chselector_portraits", &exitCode))
        return exitCode;
    TimeUseThreadClocks();
    if (!UiChBenchParseComposites(catalogue))
        return 1;
    HGrDevice device = BenchCreateCountingDevice();
    if (!device)
        return std::printf("no device\n"), 1;
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_CAPS, GR_CAP_RENDER_TARGETS);
    // The chooser plays its entry sounds: into the device that takes them silently.
    SndSetDeviceKind(SND_DEVICE_NULL);
    SndInitialize(1);
    FrInitialize(device);
    {
        const FrameId selector = FrCreate(0, FR_STYLE_FILL, 1, UiChSelectorProc, 0, L"SelectorBench");
        std::vector<UiChModel *> models;
        std::vector<HGrModel> backdrops;
        std::vector<HGrTexture> targets;
        for (uint32_t i = 0; i < CARDS; ++i) {
            UiChModel * m = UiChModelInit();
            UiChModelSetCharacter(m, CharCliAppearanceMakeField(3, UI_CH_BENCH_PROFESSION));
            models.push_back(m);
            // Map 1 lies in region 0: the same picture as the directly made backdrops.
            UiChSummary summary;
            UiChSummaryInit(&summary);
            summary.map = 1;
            TArray<uint8_t> bytes;
            UiChSummaryPublish(&summary, &bytes);
            GcCharacterEntry record{};
            record.name[0] = wchar_t(L'A' + i);
            record.length = uint32_t(bytes.Count());
            std::copy_n(bytes.begin(), record.length, record.data);
            const UiChSelectorCard card{&record, m};
            FrSendMessage(selector, UI_CH_SELECTOR_ADD, reinterpret_cast<uintptr_t>(&card), 0);
            backdrops.push_back(UiChSelectorMakeBackdrop(REGION));
            targets.push_back(GrTextureCreateRenderTarget({UI_CH_SELECTOR_PORTRAIT_TEXELS,
                                                           UI_CH_SELECTOR_PORTRAIT_TEXELS}, false));
        }
        CpsUpdatePending(0);
        for (UiChModel * m : models)
            UiChModelTick(m, FRAME, nullptr);
        std::vector<HGrModel> list;
        std::vector<Vec3> points;
        const auto direct = [&] {
            for (uint32_t i = 0; i < CARDS; ++i) {
                points.clear();
                UiChModelFindKeyPoints(models[i], 39456, &points);
                const Vec3 head = points.empty() ? Vec3{0, 0, -60} : points[0];
                const Vec3 eye = Vec3Add(head, EYE_OFFSET);
                GrTransformPush(GR_TRANSFORM_PROJECTION);
                GrTransformPush(GR_TRANSFORM_VIEW);
                UiSetModelProjection(128, 128, 0.21055f, 1000);
                GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
                GrTransformLookAt(GR_TRANSFORM_VIEW, eye, head, {0, 0, -1});
                UiChModelGetHandles(models[i], &list);
                const uint32_t owned = uint32_t(list.size());
                GrModelsBindView(owned, list.data());
                list.push_back(backdrops[i]);
                GrDeviceEndScene(nullptr);
                GrDeviceSetRenderTarget(nullptr, targets[i], true);
                GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
                GrDeviceRenderModels(nullptr, uint32_t(list.size()), list.data(), 0);
                GrDeviceSetRenderTarget(nullptr, nullptr, true);
                GrDeviceEndScene(nullptr);
                GrTransformPop(GR_TRANSFORM_VIEW, 1);
                GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
                HandleArrayClose(owned, list.data());
                list.clear();
            }
        };
        const float dt = FRAME;
        // The render broadcast as the frame cycle sends it.
        const auto broadcast = [&] { FrMsgBroadcast(FR_MSG_RENDER, reinterpret_cast<uintptr_t>(&dt), 0); };
        const uint64_t before = g_benchReceived;
        broadcast();
        if (g_benchReceived == before || list.capacity() != 0)
            return std::printf("the selector sent nothing\n"), 1;
        const std::vector<BenchSide> sides = BenchInterleaved({broadcast, direct});
        BenchPrintBestTimes("ui_chselector_portraits", sides[0], sides[1]);
        FrDestroy(selector);
        for (UiChModel * m : models)
            m->Release();
        HandleArrayClose(uint32_t(backdrops.size()), backdrops.data());
        HandleArrayClose(uint32_t(targets.size()), targets.data());
    }
    UiChBenchCloseScreens(device);
    return 0;
}
