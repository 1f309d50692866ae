// The pre-game scene's frame: one update and one draw of the catalogue's set with the stand-in
// character (a player composite of the catalogue's parts) shown, on a device whose back end only counts what it is sent. For information
// (ref=-); the draw lists must keep their storage from frame to frame.
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "UiChBench.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/UiPregameScene.h"

#include <cstdio>
#include <optional>

namespace {

constexpr float FRAME_SECONDS = 1 / 60.0f;
constexpr int   FRAMES = 200;

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("UiPregameFrame", &exitCode))
        return exitCode;
    if (!UiChBenchParseComposites(catalogue))
        return 1;
    TimeUseThreadClocks();
    HGrDevice device = BenchCreateCountingDevice();
    if (!device)
        return std::printf("no device\n"), 1;
    FrInitialize(device);
    {
        std::optional<UiPregameScene> scene{std::in_place};
        const FrameId frame = FrCreate(0, FR_STYLE_CLIP | FR_STYLE_FILL, 1, FrDefaultProc, 0, L"PregameBench");
        UiPregameSceneSetUp(&*scene, frame);
        UiPregameSceneSetFog();
        UiChModel * character = UiChModelInit();
        UiChModelSetCharacter(character, CharCliAppearanceMakeField(3, UI_CH_BENCH_PROFESSION));
        scene->shown = character;
        UiPregameSetCameraMode(&*scene, UI_PREGAME_CAMERA_SELECT);
        const auto frameOnce = [&] {
            UiPregameUpdate(&*scene, FRAME_SECONDS);
            UiPregameDraw(&*scene, FRAME_SECONDS);
        };
        frameOnce();
        frameOnce();
        for (HModel model : scene->models)
            if (!ModelIsLoaded(model))
                return std::printf("a scene model of the catalogue did not load\n"), 1;
        if (character->handles.empty())
            return std::printf("the character drew nothing\n"), 1;
        const size_t capacityA = scene->listA.Capacity(), capacityB = scene->listB.Capacity();
        const double seconds = BenchMedianSeconds(FRAMES, frameOnce);
        if (scene->listA.Capacity() != capacityA || scene->listB.Capacity() != capacityB)
            return std::printf("the draw lists grew from frame to frame\n"), 1;
        std::printf("BENCH UiPregameFrame ours=%.6g ref=- unit=ms ratio=-\n", seconds * 1e3);
        scene->shown = nullptr;
        character->Release();
        scene.reset();
        FrDestroy(frame);
    }
    FrShutdown();
    HandleClose(device);
    return 0;
}
