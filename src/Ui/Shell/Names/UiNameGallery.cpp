/*
 * Builds a character name entry over a plain backdrop in development builds and logs its state as
 * it changes. The backdrop gets its hook procedure before the entry is created as its child, so
 * the entry's change notices arrive at the hook. The hook stores nothing: on each notice it reads
 * the rule lines and the validity back from the entry and writes one log line.
 */
#include "Ui/Shell/Names/UiNameGallery.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlImage.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Shell/Names/UiNameCreator.h"

#include <cstdio>
#include <string>

namespace IUiNameGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF182028;
constexpr float    LEFT = 40, TOP = 40, WIDTH = 420, HEIGHT = 420;
constexpr uint32_t PANEL_CHILD = 3;

// Traces the rule lines once the entry reports a change (the lines exist from its creation).
void BackdropHookProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.childId == PANEL_CHILD && n.code == UI_NAME_NOTIFY_CHANGED) {
            const FrameId panel = FrGetChild(msg->frame, PANEL_CHILD);
            // Each rule takes three characters, a space, one digit and a mark, as in " 0v 1x";
            // with six rules that is 18 plus the terminator. A rule number of two digits would not
            // fit this sum.
            char states[UI_NAME_RULES * 3 + 1] = {};
            size_t at = 0;
            for (uint32_t rule = 0; rule < UI_NAME_RULES; ++rule) {
                const FrameId line = FrGetChild(panel, UI_NAME_CHILD_FIRST_RULE + rule);
                if (!line || !FrIsVisible(line))
                    continue;
                // The state is read from the icon the line shows, so the trace tells what is on
                // screen.
                const bool met = CtlImageListGetIndex(FrGetChild(line, 0)) == UI_NAME_RULE_ICON_MET;
                at += size_t(std::snprintf(states + at, sizeof states - at, " %u%c", rule, met ? 'v' : 'x'));
            }
            uint32_t valid = 0;
            FrSendMessage(panel, UI_NAME_MSG_IS_VALID, 0, reinterpret_cast<uintptr_t>(&valid));
            LogPrintA(0, "%s: names rules%s valid %u", TRACE, states, valid);
        }
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiNameGallery

void UiNameGalleryCreate() {
    using namespace IUiNameGallery;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    FrAttachProc(backdrop, BackdropHookProc, 0);
    const FrameId panel = FrCreate(backdrop, 0, PANEL_CHILD, UiNameCreatorProc, UI_NAME_KIND_CHARACTER, nullptr);
    // A development archive has the built-in font alone.
    const uint32_t textStyle = UiDevTextStyle();
    FrSetTextStyle(panel, textStyle);
    UiDevTraceNamed("names", panel);
    UiDevTraceNamed("edit", FrGetChild(panel, UI_NAME_CHILD_EDIT));
    for (uint32_t rule = 0; rule < UI_NAME_RULES; ++rule)
        if (const FrameId line = FrGetChild(panel, UI_NAME_CHILD_FIRST_RULE + rule))
            UiDevTraceNamed("rule-" + std::to_string(rule), line);
    // The vertical pair is given with TOP + HEIGHT before TOP, so the rectangle reads 40, 460,
    // 460, 40.
    FrSetPlacementRecord(panel, {FR_PLACE_LEFT | FR_PLACE_TOP, {LEFT, TOP + HEIGHT, LEFT + WIDTH, TOP}});
    FrSetFocus(panel);
}
#endif
