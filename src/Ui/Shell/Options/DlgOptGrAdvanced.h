// The advanced graphics panel: a list per detailed quality setting, the gamma slider, five check
// boxes and automatic detection. Each change goes to the graphics device, the map, the agent view
// and the preferences at once, and the page above hears code 6 to re-read the display settings.
#pragma once
#include "Engine/Frame/Frame.h"

// Children.
enum : uint32_t {
    DLG_GR_ADV_HEADER = 0,
    DLG_GR_ADV_CHK_FILTERING = 8,
    DLG_GR_ADV_CHK_POST_PROCESS = 9,
    DLG_GR_ADV_CHK_VSYNC = 10,
    DLG_GR_ADV_CHK_PLAYER_RESOLUTION = 11,
    DLG_GR_ADV_CHK_NO_LOD = 12,
    DLG_GR_ADV_INTERFACE = 13,
    DLG_GR_ADV_AUTO_DETECT = 14,
    DLG_GR_ADV_TERRAIN = 15,
    DLG_GR_ADV_REFLECTIONS = 16,
    DLG_GR_ADV_TEXTURE = 17,
    DLG_GR_ADV_SHADOWS = 18,
    DLG_GR_ADV_SHADER = 19,
    DLG_GR_ADV_FPS = 20,
    DLG_GR_ADV_GAMMA = 21,
};

// Command: the controls read the current settings again.
constexpr uint32_t DLG_GR_ADV_RELOAD = 70;
// Notification to the parent after an apply.
constexpr uint32_t DLG_GR_ADV_APPLIED = 6;

// Gamma as the slider (0-1000) and the device (16.16 fixed point) hold it; a stored 0 is 1.0.
uint32_t DlgOptGrGammaFromSlider(int32_t position);
int32_t  DlgOptGrSliderFromGamma(uint32_t gamma);

void DlgOptGrAdvancedProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
