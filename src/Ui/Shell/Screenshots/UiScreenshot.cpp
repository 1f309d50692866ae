// The Screenshots folder: screenshots.
// A screenshot's frame: the UI and markers hidden when asked, the cursor hidden, model fading held,
// and the map, shadows and textures at their highest detail; everything is put back once the
// file is written.
#include "Ui/Shell/Screenshots/UiScreenshot.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "AgentView/Av.h"
#include "Base/rtl/EdError.h"
#include "Client/Communication/CommCli.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/Model.h"
#include "Os/OsStrFile.h"
#include "Text/Text.h"

namespace IUiScreenshot {
namespace {

// A shot spans two calls with one rendered frame between them. UiScreenshotBegin hides what should
// not show, saves the current detail in s_state and raises it. UiScreenshotWrite saves the frame,
// posts the result to the chat and puts everything back. The pending flag ties the two together,
// and UiScreenshotPending lets the caller see that a write is due.
constexpr int32_t  HIGHEST_MAP_DETAIL = 3;
constexpr int32_t  HIGH_SHADOWS = 3, HIGHEST_SHADOWS = 4;
constexpr uint32_t CHAT_CHANNEL = 10;
constexpr TextId   TEXT_WRITTEN = 1862, TEXT_NO_NAME = 1863;
// The display modes whose texture detail the shot raises.
constexpr uint32_t DETAIL_MODES[] = {GR_DISPLAY_FULLSCREEN, GR_DISPLAY_WINDOWED};

// What UiScreenshotWrite needs to undo the shot; the detail values mean something only while
// pending is set.
struct CState {
    bool     pending = false;
    bool     uiHidden = false;
    int32_t  reflections = 0, terrain = 0;
    int32_t  shadows = 0;
    uint32_t textureDetail = 0;
};
CState s_state;

void RaiseDetail() {
    CState & s = s_state;
    s.reflections = UiPrefEnum(PREF_REFLECTIONS);
    s.terrain = UiPrefEnum(PREF_TERRAIN_QUALITY);
    s.shadows = int32_t(AvShadowGetQuality());
    const uint32_t mode = GrDeviceGetDisplayMode(nullptr);
    // One value, read from the current mode, later goes back to both modes. Without a display mode
    // there is nothing to read and the textures are left alone.
    s.textureDetail = mode == GR_DISPLAY_NONE ? 0 : GrDeviceGetModeOption(nullptr, mode, GR_OPT_MIP_SKIP);
    MapSetGraphicsPref(MAP_PREF_TERRAIN_QUALITY, HIGHEST_MAP_DETAIL);
    MapSetGraphicsPref(MAP_PREF_REFLECTIONS, HIGHEST_MAP_DETAIL);
    // Shadows are never lowered for the shot: level 2 rises to 3, while 4 stays 4.
    if (s.shadows != HIGHEST_SHADOWS)
        AvShadowSetLevel(HIGH_SHADOWS);
    if (mode != GR_DISPLAY_NONE)
        for (const uint32_t detailMode : DETAIL_MODES)
            GrDeviceSetModeOption(nullptr, detailMode, GR_OPT_MIP_SKIP, 0);
    MapApplyTerrainPrefs();
}

void RestoreDetail() {
    const CState & s = s_state;
    MapSetGraphicsPref(MAP_PREF_TERRAIN_QUALITY, s.terrain);
    MapSetGraphicsPref(MAP_PREF_REFLECTIONS, s.reflections);
    AvShadowSetLevel(s.shadows);
    if (GrDeviceGetDisplayMode(nullptr) != GR_DISPLAY_NONE)
        for (const uint32_t detailMode : DETAIL_MODES)
            GrDeviceSetModeOption(nullptr, detailMode, GR_OPT_MIP_SKIP, s.textureDetail);
    MapApplyTerrainPrefs();
}

void Report() {
    wchar_t path[OS_PATH_CHARS];
    if (!UiScreenshotMakePath(OS_PATH_CHARS, path)) {
        CommCliPostText(CHAT_CHANNEL, TextEncodeId(TEXT_NO_NAME));
        return;
    }
    // Saving may change the path's extension to ".bmp", so the chat names the file really written.
    // A failed save posts nothing.
    if (UiScreenshotSaveImage(OS_PATH_CHARS, path))
        CommCliPostText(CHAT_CHANNEL, TextEncodeIdParams(TEXT_WRITTEN, TEXT_PARAM_STR1, path, TEXT_PARAM_END));
}

} // namespace
} // namespace IUiScreenshot

void UiScreenshotBegin(bool keepUi) {
    using namespace IUiScreenshot;
    // A second start would save the raised detail as the player's own and so lose the real
    // settings.
    if (s_state.pending)
        return;
    if (!keepUi) {
        s_state.uiHidden = true;
        FrShowUi(0);
        AvSuspendViews();
    }
    FrShowCursor(0);
    ModelSuspendFading(1);
    RaiseDetail();
    s_state.pending = true;
}

bool UiScreenshotPending() {
    return IUiScreenshot::s_state.pending;
}

void UiScreenshotWrite() {
    using namespace IUiScreenshot;
    ASSERT(s_state.pending);
    // Comes before the restoring, while the back buffer still holds the frame drawn for the shot.
    Report();
    // The UI is shown again only if this shot hid it.
    if (s_state.uiHidden) {
        FrShowUi(1);
        AvResumeViews();
        s_state.uiHidden = false;
    }
    FrShowCursor(1);
    ModelSuspendFading(0);
    RestoreDetail();
    s_state.pending = false;
}
