// The default graphics device of the UI's start-up: the first display mode to try and the
// fall-backs.
#include "Ui/Shell/Services/UiDevice.h"
#ifdef OV_DEV
#include "Ui/Shell/Development/UiDevFrame.h"
#endif
#include "Ui/Shell/Services/UiPrefs.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProc.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

namespace IUiDevice {

// Creates the start-up device and finds a display mode that it accepts. UiCreateDevice stores the
// preferred options for windowed and fullscreen display first, and only then tries modes, because
// each try validates the device with the options set so far. It goes from the preferred mode to a
// window and then through a list of plain fullscreen modes. s_device keeps the reference until
// UiCloseDevice gives it back.
constexpr PrefNumberId PREF_WINDOWED_FULLSCREEN = 83;
constexpr PrefValueId PREF_SCREEN_SIZE_X = 14;
constexpr PrefValueId PREF_SCREEN_SIZE_Y = 15;
constexpr PrefValueId PREF_WINDOW_POS_X = 30;
constexpr PrefValueId PREF_WINDOW_POS_Y = 31;
constexpr PrefValueId PREF_WINDOW_SIZE_X = 32;
constexpr PrefValueId PREF_WINDOW_SIZE_Y = 33;
constexpr uint32_t SAFE_WIDTH = 800;
constexpr uint32_t SAFE_HEIGHT = 600;
constexpr uint32_t FULLSCREEN_DEPTH = 24;
constexpr uint32_t BORDERLESS_WORK_AREA = 2;
constexpr uint32_t FRAMED_WINDOW = 0;

// The refresh rates the adapter offers for one size and depth, sorted, each once.
struct UiDisplayModeEntry {
    std::vector<uint32_t> refreshRates;
};
using UiDisplayModeKey = std::tuple<uint32_t, uint32_t, uint32_t>;  // width, height, bits per pixel

struct Fallback {
    uint32_t width, height, depth;
};
// Tried from top to bottom: each larger size comes first, and 32 bits before 16 where both are
// listed.
constexpr Fallback FALLBACKS[] = {
    {1024, 768, 32}, {1024, 768, 16}, {800, 600, 32}, {800, 600, 16}, {640, 480, 16},
};

std::map<UiDisplayModeKey, UiDisplayModeEntry> EnumerateModes() {
    std::map<UiDisplayModeKey, UiDisplayModeEntry> modes;
    uint32_t width = 0, height = 0, bits = 0, refresh = 0;
    // The adapter's modes are asked for by index until the call reports that there are no more.
    for (uint32_t index = 0; GrDeviceEnumDisplayMode(DDI_BACKEND_PROBE, 0, index, &width, &height, &bits, &refresh);
         ++index) {
        std::vector<uint32_t> & rates = modes[{width, height, bits}].refreshRates;
        // Keeps the rates sorted without repeats, as the binary search in ChooseFullscreenMode
        // needs. With 60 and 75 stored, 70 goes between them and a second 60 is dropped.
        auto at = std::lower_bound(rates.begin(), rates.end(), refresh);
        if (at == rates.end() || *at != refresh)
            rates.insert(at, refresh);
    }
    return modes;
}

// The saved screen size and refresh when the adapter offers them at 24 bits; the safe size
// otherwise, and the device's default refresh when the saved one is not offered.
void ChooseFullscreenMode(bool safeMode, uint32_t * width, uint32_t * height, uint32_t * refresh) {
    *width = UiPrefValue(PREF_SCREEN_SIZE_X);
    *height = UiPrefValue(PREF_SCREEN_SIZE_Y);
    *refresh = UiPrefValue(PREF_REFRESH);
    const auto modes = EnumerateModes();
    const auto found = modes.find({*width, *height, FULLSCREEN_DEPTH});
    // Size and depth must match exactly: a saved 1024 by 768 offered only at 16 or 32 bits still
    // ends as 800 by 600.
    if (found == modes.end() || safeMode) {
        *width = SAFE_WIDTH;
        *height = SAFE_HEIGHT;
        *refresh = 0;
        return;
    }
    const std::vector<uint32_t> & rates = found->second.refreshRates;
    // With 60 and 85 offered, a saved 75 becomes 0, while the saved size is kept.
    if (!std::binary_search(rates.begin(), rates.end(), *refresh))
        *refresh = 0;
}

void SetBoth(HGrDevice device, uint32_t option, uint32_t value) {
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, option, value);
    GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, option, value);
}

// Setting a mode does not show whether it works; only the validation result decides.
bool TryMode(HGrDevice device, uint32_t mode) {
    GrDeviceSetDisplayMode(device, mode);
    return GrDeviceValidate(device);
}

bool TryWindowed(HGrDevice device) {
    // Carries the older preference over once and then clears it, so that it cannot overwrite a
    // window variant chosen later.
    if (UiPrefNumber(PREF_WINDOWED_FULLSCREEN)) {
        PrefSetValue(PREF_SCREEN_BORDERLESS, BORDERLESS_WORK_AREA);
        PrefSetNumber(PREF_WINDOWED_FULLSCREEN, 0);
    }
    // The option asks for a window: a framed one of the preferred size, whatever the stored
    // variant (which it leaves as it is).
    const uint32_t variant = ParamGetFlag(PARAM_WINDOWED) ? FRAMED_WINDOW : UiPrefValue(PREF_SCREEN_BORDERLESS);
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_STATE, variant);
    return TryMode(device, GR_DISPLAY_WINDOWED);
}

bool TryFallbacks(HGrDevice device) {
    // Antialiasing is given up for both modes before the first fall-back, and stays off if one
    // succeeds.
    SetBoth(device, GR_OPT_ANTIALIAS, 0);
    for (const Fallback & fallback : FALLBACKS) {
        // The refresh rate was chosen for another size, so the device's default is used with each
        // fall-back.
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

} // namespace IUiDevice

// True means that a display mode was accepted. On false, the device may be null or may exist
// without a working mode; the caller calls UiCloseDevice in either case.
bool UiCreateDevice(HGrDevice * out, bool safeMode) {
    using namespace IUiDevice;
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_PROBE, 0, nullptr);
    *out = device;
    s_device = device;
    if (!device)
        return false;
    uint32_t width = 0, height = 0, refresh = 0;
    ChooseFullscreenMode(safeMode, &width, &height, &refresh);
    // The window's position and size are taken as saved. Only the fullscreen values were checked
    // against the adapter's modes.
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_X, UiPrefValue(PREF_WINDOW_POS_X));
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_WINDOW_Y, UiPrefValue(PREF_WINDOW_POS_Y));
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, UiPrefValue(PREF_WINDOW_SIZE_X));
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT, UiPrefValue(PREF_WINDOW_SIZE_Y));
    GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_WIDTH, width);
    GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_HEIGHT, height);
    GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_REFRESH, refresh);
    GrDeviceSetModeOption(device, GR_DISPLAY_FULLSCREEN, GR_OPT_COLOR_DEPTH, FULLSCREEN_DEPTH);
    SetBoth(device, GR_OPT_GAMMA, UiPrefValue(PREF_FULLSCREEN_GAMMA));
    SetBoth(device, GR_OPT_VSYNC, UiPrefNumber(PREF_VERTICAL_SYNC));
    SetBoth(device, GR_OPT_ANTIALIAS, uint32_t(UiPrefEnum(PREF_MULTI_SAMPLE)));
    SetBoth(device, GR_OPT_SHADER_LEVEL, uint32_t(UiPrefEnum(PREF_SHADER_QUALITY)));
    SetBoth(device, GR_OPT_FILTER, UiPrefValue(PREF_TEX_FILTER_MODE));
    GrDeviceSetTitle(device, L"Orvalis");
    // PARAM_MCE puts fullscreen first even over the windowed preference and option.
    const bool windowedFirst =
        !ParamGetFlag(PARAM_MCE) && (UiPrefNumber(PREF_WINDOWED) || ParamGetFlag(PARAM_WINDOWED));
    if (!windowedFirst && TryMode(device, GR_DISPLAY_FULLSCREEN))
        return true;
    // Also reached when fullscreen was tried and refused. The fall-backs run only if the window
    // fails, even for a player who asked for a window.
    return TryWindowed(device) || TryFallbacks(device);
}

// Used after a failed start and, in a good one, once the UI needs its own reference no longer.
void UiCloseDevice() {
    using namespace IUiDevice;
#ifdef OV_DEV
    UiDevFrameRelease();
#endif
    PostProcReleaseAtExit();
    if (s_device)
        HandleClose(s_device);
    // Cleared so that a second call does not close the same handle twice.
    s_device = nullptr;
}
