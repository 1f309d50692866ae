/*
 * Builds a test screen for the character info panel. The create function stores three characters
 * in the account's list, opens a panel for each on one backdrop and places the panels from left to
 * right. Since a panel gets just the name as its creation parameter, the character's record is
 * stored before its panel is created. Text styles, trace names and the logged enabled state are
 * then applied to the panel and its lines, so a test can find them by name. All of it compiles
 * under OV_DEV alone.
 */
#include "Ui/Pregame/Characters/UiChInfoGallery.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Pregame/Characters/UiChInfo.h"
#include "Ui/Pregame/Characters/UiChSummary.h"

#include <string>
#include <vector>

namespace IUiChInfoGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF182028;
constexpr float    LEFT = 30, TOP_GAP = 60, WIDTH = 300, HEIGHT = 240, GAP = 20;
constexpr uint32_t PANEL_CHILD = 14;

struct CCharacter {
    const char *         tag;
    const wchar_t *      name;
    std::vector<uint8_t> data;
};

// A female character of profession 4 with a second profession, campaign 2, level 20, on map 1 with
// a location record and two components.
std::vector<uint8_t> Located() {
    UiChSummary s;
    UiChSummaryInit(&s);
    s.appearance = CharCliAppearanceMakeField(3, 4) | CharCliAppearanceMakeField(6, 1);
    s.campaign = 2;
    s.level = 20;
    s.map = 1;
    s.location[0] = 0x5EED;
    s.secondaryProfession = 7;
    s.components = {{1, 2, 3}, {4, 5, 6}};
    // The bytes are copied into the returned vector, because this array ends with the function.
    TArray<uint8_t> bytes;
    UiChSummaryPublish(&s, &bytes);
    return {bytes.begin(), bytes.end()};
}

} // namespace
} // namespace IUiChInfoGallery

void UiChInfoGalleryCreate() {
    using namespace IUiChInfoGallery;
    const CCharacter characters[] = {
        {"a", L"Ysolde Marr", Located()},
        {"b", L"Brannoc", {0}},
        {"c", L"Quillon", {7, 0, 1, 2, 3}},
    };
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    const uint32_t textStyle = UiDevTextStyle();
    float x = LEFT;
    for (const CCharacter & c : characters) {
        GcTestStoreCharacter(c.name, uint32_t(c.data.size()), c.data.data());
        const FrameId panel = FrCreate(backdrop, 0, PANEL_CHILD, UiChInfoProc, reinterpret_cast<uintptr_t>(c.name),
                                       nullptr);
        // A development archive has the built-in font alone.
        FrSetTextStyle(panel, textStyle);
        UiDevTraceNamed(c.tag, panel);
        // The line ids run from 0 without gaps, so the counter serves as the child id and as the
        // number in the trace name.
        for (uint32_t line = 0; line < UI_CH_INFO_LINES; ++line) {
            const FrameId frame = FrGetChild(panel, line);
            FrSetTextStyle(frame, textStyle);
            const std::string name = std::string(c.tag) + "-" + std::to_string(line);
            UiDevTraceNamed(name, frame);
            LogPrintA(0, "%s: %s enabled %d", TRACE, name.c_str(), FrIsEnabled(frame));
        }
        // Side by side below the backdrop's upper edge.
        FrSetPlacementRecord(panel, {FR_PLACE_LEFT | FR_PLACE_TOP, {x, TOP_GAP + HEIGHT, x + WIDTH, TOP_GAP}});
        // With a width of 300 and a gap of 20 the panels start at 30, 350 and 670.
        x += WIDTH + GAP;
    }
}
#endif
