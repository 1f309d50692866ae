// Development builds: the progress gallery. An engine bar with its percent label and a row each
// of the product bars A-D: at 0, 50 and 100 percent and one running up, started again whenever it
// stops. The trace names the bars with their placements, every value a bar draws with its client
// and outer rectangles, each restart, and the team record D's team art is tinted with.
#include "Ui/Controls/Galleries/UiCtlGalleryProgress.h"
#ifdef OV_DEV
#include "Const/ConstColor.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlProgress.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Progress/UiCtlProgress.h"
#include "Base/rtl/Log.h"

#include <cstdio>
#include <iterator>

namespace IUiCtlGalleryProgress {
namespace {

// Fills the screen with a backdrop holding one engine bar and a grid of product bars, four rows of
// four columns. Each bar is made by Bar, which puts TraceProc above the bar's own procedure, and
// the product bars are then styled by Dress. After that a bar gets either a fixed percent or a
// rate. A bar with a rate notifies the backdrop when it stops, and BackdropProc sets it back to 0
// and gives it the rate again, so those bars cycle for as long as the gallery is open.
constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF102040;
constexpr uint32_t C_ARGB = 0xFF40C040;
constexpr uint32_t TEAM = 3, TEAM_TYPE = 5;
constexpr float    RATE = 2;  // units of 100 per second
// Columns start 200 apart and bars are 180 wide, which leaves a gap of 20. The fourth column
// starts at 40 + 200 * 3 = 640.
constexpr float    LEFT = 40, COLUMN = 200, BAR_WIDTH = 180, BAR_HEIGHT = 20, C_HEIGHT = 6;
constexpr float    ENGINE_Y = 480, ENGINE_WIDTH = 400, ENGINE_HEIGHT = 24;
constexpr uint32_t PERCENTS[] = {0, 50, 100};

struct CRow {
    const char * name;
    FrameProc    proc;
    float        y, height;
};
constexpr CRow ROWS[] = {
    {"a", UiCtlProgressProcA, 420, BAR_HEIGHT},
    {"b", UiCtlProgressProcB, 360, BAR_HEIGHT},
    {"c", UiCtlProgressProcC, 300, C_HEIGHT},
    {"d", UiCtlProgressProcD, 240, BAR_HEIGHT},
};

// Above each bar: its placement and every draw of its fill.
void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case CTL_PROGRESS_DRAW: {
        const auto & r = *reinterpret_cast<const CtlProgressDrawRecord *>(data);
        // The layers are a bit mask. A draw without the bar layer traces no value, so the trace
        // counts fill draws only.
        if (r.layers & (1u << CTL_PROGRESS_LAYER_BAR))
            LogPrintA(0, "%s: progress frame %u value %u of %u client %.2f %.2f %.2f %.2f frame %.2f %.2f %.2f %.2f",
                      TRACE, msg->frame, r.value, r.maximum, double(r.client.x0), double(r.client.y0),
                      double(r.client.x1), double(r.client.y1), double(r.frame.x0), double(r.frame.y0),
                      double(r.frame.x1), double(r.frame.y1));
        break;
    }
    default: break;
    }
    // Every message goes on, the traced ones too; without this the bar below would neither draw
    // nor move.
    FrDefaultProc(msg, data, result);
}

// A run that stopped starts again from 0.
void BackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
        return;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code == CTL_PROGRESS_NOTIFY_STOPPED) {
            LogPrintA(0, "%s: progress frame %u stopped, started again", TRACE, notify.frame);
            // The value returns to 0 before the rate is set, so the new run covers the whole bar.
            FrSendMessage(notify.frame, CTL_PROGRESS_SET_VALUE, 0, 0);
            CtlProgressSetRate(notify.frame, RATE);
        }
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// The static counter gives each bar its own child id under the backdrop: the engine bar takes 1
// and the sixteen product bars 2 to 17. It is not reset, so a second gallery goes on from 18.
FrameId Bar(FrameId backdrop, const char name[], FrameProc proc, uint32_t style, Vec2 at, Vec2 size) {
    static uint32_t childId = 0;
    const FrameId bar = FrCreate(backdrop, style, ++childId, proc, 0, nullptr);
    // Attached before the bar is positioned, so that the placement set next is traced as well.
    FrAttachProc(bar, TraceProc, 0);
    FrSetPosition(bar, at, size);
    LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, name, bar, 0u);
    return bar;
}

// Picks the setup by the first letter of the row's name, so the names in ROWS must keep distinct
// first letters. Row b needs no setup and takes the default case.
void Dress(const CRow & row, FrameId bar) {
    switch (row.name[0]) {
    case 'a': FrSendMessage(bar, UI_PROGRESS_A_SET_KIND, 0, 0); break;
    case 'c': {
        const uint32_t colour = C_ARGB;
        // The colour is passed by address and the local ends with this block, so the pointer is
        // good only during the send.
        FrSendMessage(bar, UI_PROGRESS_C_SET_COLOR, reinterpret_cast<uintptr_t>(&colour), 0);
        break;
    }
    case 'd':
        FrSendMessage(bar, UI_PROGRESS_D_SET_TEAM, TEAM, 0);
        FrSendMessage(bar, UI_PROGRESS_D_SET_TYPE, TEAM_TYPE, 0);
        break;
    default: break;
    }
}

} // namespace
} // namespace IUiCtlGalleryProgress

void UiCtlGalleryProgressCreate() {
    using namespace IUiCtlGalleryProgress;
    const FrameId backdrop = FrCreate(0, CTL_STYLE_POPUP, 0, BackdropProc, 0, nullptr);
    // All four sides are pinned with zero offsets, so the backdrop follows the size of its parent.
    FrSetPlacementRecord(backdrop, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    FrSetTextStyle(backdrop, UiDevTextStyle());
    const ConstColorTransform team = ConstGetTeamColorRecord(TEAM);
    LogPrintA(0, "%s: team %u record %.4f %.4f %.4f %.4f %.4f", TRACE, TEAM, double(team.offset), double(team.scale),
              double(team.hue), double(team.saturation), double(team.lightness));

    const FrameId engine =
        Bar(backdrop, "engine", CtlProgressProc, CTL_PROGRESS_PERCENT, {LEFT, ENGINE_Y}, {ENGINE_WIDTH, ENGINE_HEIGHT});
    CtlProgressSetRate(engine, RATE);
    for (const CRow & row : ROWS) {
        char name[16];
        // The bound is one past the table on purpose: indexes 0 to 2 are the fixed percents and 3
        // is the running bar. PERCENTS is read only when running is false. Row a thus gives a-0,
        // a-50, a-100 and a-run.
        for (uint32_t i = 0; i <= std::size(PERCENTS); ++i) {
            const bool running = i == std::size(PERCENTS);
            if (running)
                std::snprintf(name, sizeof(name), "%s-run", row.name);
            else
                std::snprintf(name, sizeof(name), "%s-%u", row.name, PERCENTS[i]);
            const FrameId bar = Bar(backdrop, name, row.proc, 0, {LEFT + COLUMN * float(i), row.y},
                                    {BAR_WIDTH, row.height});
            Dress(row, bar);
            if (running)
                CtlProgressSetRate(bar, RATE);
            else
                FrSendMessage(bar, CTL_PROGRESS_SET_PERCENT, PERCENTS[i], 0);
        }
    }
    FrBringToFront(backdrop);
}
#endif
