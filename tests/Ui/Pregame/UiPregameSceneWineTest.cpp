// The pre-game scene on the system's Direct3D 9 (Wine's, under the virtual display), hosted in a
// full-screen frame with the stand-in character shown and drawn by the frame cycle. Run by
// tools/pregame_camera.py with a folder in OV_PREGAME_SCREEN_DIR: the read-back frames go there,
// where the tool projects the set's points and reads their colours.
#include "Ui/Pregame/UiPregameScene.h"

#include "App/Param.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/Support/GrWineDevice.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "UiPregameSetFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SIZE = 320;
constexpr uint32_t TICK_MS = 16;
constexpr float    SECONDS = 2.0f;

UiPregameScene *      g_scene;
float                 g_elapsed;
std::vector<uint32_t> g_pixels;

// The host: the scene's update on the render broadcast, its drawing in the frame's place, the
// picture read back before it is presented.
void HostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_RENDER: {
        const float dt = *reinterpret_cast<const float *>(data);
        g_elapsed += dt;
        UiPregameUpdate(g_scene, dt);
        break;
    }
    case FR_MSG_CACHE_DRAW: UiPregameDraw(g_scene, reinterpret_cast<const FrCacheDrawRecord *>(data)->value); break;
    case FR_MSG_RENDER_DONE:
        g_pixels.assign(size_t(SIZE) * SIZE, 0);
        GrDeviceReadBackBuffer(nullptr, IMG_ARGB_8888, {SIZE, SIZE}, g_pixels.data());
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

TEST(UiPregameSceneWine, DISABLED_WriteFrames) {
    const char * folder = std::getenv("OV_PREGAME_SCREEN_DIR");
    ASSERT_TRUE(folder);
    ParamSetFlag(PARAM_OLDFOV, 0);
    HGrDevice device = GrTestWineDevice(SIZE);
    ASSERT_TRUE(device);
    FrInitialize(device);
    IFrame::DisplayTestWindowSize(SIZE, SIZE);
    {
        CUiPregameSetFiles set;
        std::optional<UiPregameScene> scene{std::in_place};
        g_scene = &*scene;
        const FrameId host = FrCreate(0, FR_STYLE_CLIP | FR_STYLE_FILL, 1, HostProc, 0, L"PregameHost");
        FrSubscribeMessage(host, FR_MSG_RENDER_DONE);
        UiPregameSceneSetUp(g_scene, host);
        UiPregameSceneSetFog();
        // The character stands on the stand, facing the way it does.
        ASSERT_TRUE(set.Parsed());
        UiChModel * character = UiChModelInit();
        UiChModelSetCharacter(character, CUiPregameSetFiles::CharacterWord());
        // On the stand's top: the generator's stand is 3 units high.
        UiChModelSetPosition(character, Vec3Add(g_scene->standPoint, {0, 0, -3}), g_scene->standDirection);
        g_scene->shown = character;
        UiPregamePlaceMarker(g_scene, character);

        std::ofstream list(std::string(folder) + "\\frames.txt");
        list.precision(9);
        const auto save = [&](const std::string & name) {
            std::ofstream out(std::string(folder) + "\\" + name, std::ios::binary);
            out.write(reinterpret_cast<const char *>(g_pixels.data()), std::streamsize(g_pixels.size() * 4));
            list << name << ' ' << SIZE << ' ' << SIZE << ' ' << g_elapsed << '\n';
        };
        g_elapsed = 0;
        IFrame::CycleTick(TICK_MS);
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
        save("first.raw");
        while (g_elapsed < SECONDS) {
            IFrame::CycleTick(TICK_MS);
            IFrame::CycleFrame(EVT_DISPATCH_LIVE);
        }
        save("drifted.raw");

        FrDestroy(host);
        g_scene->shown = nullptr;
        character->Release();
        scene.reset();
        g_scene = nullptr;
    }
    FrShutdown();
    HandleClose(device);
}

} // namespace
