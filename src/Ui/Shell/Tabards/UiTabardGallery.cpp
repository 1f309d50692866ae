/*
 * Builds a development screen with a row of tabard views taken from a fixed table, then logs how
 * many designs the cache holds. Each table row gives a style and either a record or none, and the
 * view's frame is traced under the row's name.
 */
#include "Ui/Shell/Tabards/UiTabardGallery.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Shell/Tabards/UiTabard.h"
#include "Ui/Shell/Tabards/UiTabardCache.h"

#include <cstring>

namespace IUiTabardGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF202830;
constexpr float    LEFT = 40, TOP = 40, WIDTH = 64, HEIGHT = 128, GAP = 24;

// Made-up designs in the cape data's layout: background, shape and emblem colours, pattern,
// shape, emblem, finish.
constexpr uint32_t DESIGN[7] = {0x23, 0x8C, 0x5A, 2, 1, 3, 1};
constexpr uint32_t REFUSED[7] = {0, 0, 0, 99, 0, 0, 0};
constexpr int32_t  TEAM_COLOUR = 2;

struct View {
    const char *     name;
    uint32_t         style;
    const uint32_t * cape;
    int32_t          user;
    bool             record;
};
constexpr View VIEWS[] = {
    {"cape", 0, DESIGN, 0, true},
    {"cape-twin", 0, DESIGN, 0, true},
    {"cape-full", UI_TABARD_FULL | UI_TABARD_OVERLAY, DESIGN, 0, true},
    {"default", 0, nullptr, TEAM_COLOUR, true},
    {"refused", 0, REFUSED, 0, true},
    {"empty", 0, nullptr, 0, false},
};

} // namespace
} // namespace IUiTabardGallery

void UiTabardGalleryCreate() {
    using namespace IUiTabardGallery;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    float left = LEFT;
    uint32_t childId = 1;
    for (const View & view : VIEWS) {
        // The seven 32-bit words of a design are the 28 cape bytes. The record is a local of this
        // loop pass, so its address is good until the pass ends.
        const UiTabardRecord record{view.user, reinterpret_cast<const uint8_t *>(view.cape)};
        const FrameId frame = FrCreate(backdrop, view.style, childId++, UiTabardProc,
                                       view.record ? reinterpret_cast<uintptr_t>(&record) : 0, nullptr);
        UiDevTraceNamed(view.name, frame);
        // Each view steps 64 + 24 = 88 units to the right, so the six start at 40, 128, 216, 304,
        // 392 and 480.
        FrSetPlacementRecord(frame, {FR_PLACE_LEFT | FR_PLACE_TOP, {left, TOP + HEIGHT, left + WIDTH, TOP}});
        left += WIDTH + GAP;
    }
    LogPrintA(0, "%s: tabard designs cached %u", TRACE, UiTabardCacheCount());
}
#endif
