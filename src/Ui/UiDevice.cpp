// The default graphics device of the UI's start-up: the first display mode to try and the
// fall-backs, then a frame cleared and presented at every frame event.
#include "Ui/UiDevice.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/Handle.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"

#include <iterator>

namespace IUiDevice {

constexpr PrefNumberId PREF_WINDOWED = 46;
constexpr PrefNumberId PREF_VERTICAL_SYNC = 65;
constexpr PrefNumberId PREF_WINDOWED_FULLSCREEN = 83;
constexpr uint32_t SAFE_WIDTH = 800;
constexpr uint32_t SAFE_HEIGHT = 600;
constexpr uint32_t FULLSCREEN_DEPTH = 24;
constexpr uint32_t BORDERLESS_WORK_AREA = 2;
// The colour of each frame until the UI draws into it.
constexpr uint32_t CLEAR_COLOUR = 0xFF1E3A5F;
constexpr uint32_t CLEAR_TARGET = 1;

struct Fallback {
    uint32_t width, height, depth;
};
constexpr Fallback FALLBACKS[] = {
    {1024, 768, 32}, {1024, 768, 16}, {800, 600, 32}, {800, 600, 16}, {640, 480, 16},
};

// A playback runs without loaded preferences: they read as 0 there.
uint32_t PrefOrZero(PrefNumberId id) {
    return EvtIsPlayback() ? 0 : PrefGetNumber(id);
}

void SetBoth(HGrDevice device, uint32_t option, uint32_t value) {
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, option, value);
    GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, option, value);
}

bool TryMode(HGrDevice device, uint32_t mode) {
    GrDeviceSetDisplayMode(device, mode);
    return GrDeviceValidate(device);
}

bool TryWindowed(HGrDevice device) {
    uint32_t borderless = 0;
    if (PrefOrZero(PREF_WINDOWED_FULLSCREEN)) {
        borderless = BORDERLESS_WORK_AREA;
        PrefSetNumber(PREF_WINDOWED_FULLSCREEN, 0);
    }
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_STATE, borderless);
    return TryMode(device, GR_DISPLAY_WINDOWED);
}

bool TryFallbacks(HGrDevice device) {
    SetBoth(device, GR_OPT_ANTIALIAS, 0);
    for (const Fallback & fallback : FALLBACKS) {
        GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_REFRESH, 0);
        GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH, fallback.width);
        GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_HEIGHT, fallback.height);
        GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_COLOR_DEPTH, fallback.depth);
        if (TryMode(device, GR_DISPLAY_FULLSCREEN))
            return true;
    }
    return false;
}

// The UI's own reference to the default device.
HGrDevice s_device;

void OnFrame(const EvtDispatch *, const void *) {
    if (GrDeviceExists()) {
        GrDeviceClear(nullptr, CLEAR_TARGET, CLEAR_COLOUR);
        GrDevicePresent(nullptr);
    }
}

} // namespace IUiDevice

bool UiCreateDevice(HGrDevice * out) {
    using namespace IUiDevice;
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_PROBE, 0, nullptr);
    *out = device;
    s_device = device;
    if (!device)
        return false;
    // The full-screen size takes the safe values until the screen preferences reach the UI.
    GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH, SAFE_WIDTH);
    GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_HEIGHT, SAFE_HEIGHT);
    GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_REFRESH, 0);
    GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_COLOR_DEPTH, FULLSCREEN_DEPTH);
    SetBoth(device, GR_OPT_VSYNC, PrefOrZero(PREF_VERTICAL_SYNC));
    GrDeviceSetTitle(device, L"Orvalis");
    const bool windowedFirst =
        !ParamGetFlag(PARAM_MCE) && (PrefOrZero(PREF_WINDOWED) || ParamGetFlag(PARAM_WINDOWED));
    if (!windowedFirst && TryMode(device, GR_DISPLAY_FULLSCREEN))
        return true;
    return TryWindowed(device) || TryFallbacks(device);
}

void UiPresentEachFrame() {
    EvtRegisterHandler(EVT_FRAME, IUiDevice::OnFrame, 0);
}

void UiCloseDevice() {
    using namespace IUiDevice;
    EvtUnregisterHandler(EVT_FRAME, OnFrame);
    if (s_device)
        HandleClose(s_device);
    s_device = nullptr;
}
