// The Graphics options page: display mode and resolution, refresh rate, multisampling, the
// interface size and a quality slider that sets a preset of the detailed settings, above the
// advanced graphics panel. A display change the device has to confirm is kept only when the
// player confirms it within 15 seconds; one the device refuses is undone at once.
#pragma once
#include "Engine/Frame/Frame.h"

// Children.
enum : uint32_t {
    DLG_GR_ADVANCED = 0,
    DLG_GR_COUNTDOWN = 8,
    DLG_GR_REFUSED_BOX = 9,
    DLG_GR_HEADER = 10,
    DLG_GR_RESOLUTION = 11,
    DLG_GR_REFRESH = 12,
    DLG_GR_MULTI_SAMPLE = 13,
    DLG_GR_QUALITY = 14,
    DLG_GR_SCALE = 15,
};

// A display entry: mode 0 full screen or 2 windowed, the windowed variant, the full-screen size
// and the entry's rates in the page's refresh array.
struct DlgOptGrEntry {
    int32_t mode;
    int32_t variant;
    int32_t width;
    int32_t height;
    int32_t first;
    int32_t count;
};
static_assert(sizeof(DlgOptGrEntry) == 24);

void DlgOptGrProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
