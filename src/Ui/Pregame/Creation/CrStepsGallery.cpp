#include "Ui/Pregame/Creation/CrStepsGallery.h"
#ifdef OV_DEV
#include "Base/rtl/EdError.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Net/Game/Session/GcGame.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Pregame/Creation/CrAppearance.h"
#include "Ui/Pregame/Creation/CrPanels.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ICrStepsGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF101418;
constexpr uint32_t HOST_CHILD = 1, PREGAME_CHILD = 20;
constexpr uint32_t OUTFIT_REQUEST = 102;
constexpr float    BAR_HEIGHT = 64;
constexpr uint32_t PLACE_FILL = FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP;

struct CPanel {
    uint32_t        child;
    FrameProc       proc;
    const char *    name;
    uint32_t        steps;  // bit n: shown in step n
};
// As the wizard's table numbers and shows them.
constexpr CPanel PANELS[] = {
    {0, CrAppearanceProc, "appearance", 1u << CR_STEP_APPEARANCE},
    {1, CrBodyScaleProc, "bodyscale", 1u << CR_STEP_BODY},
    {3, CrChapterProc, "chapter", 1u << CR_STEP_CAMPAIGN},
    {6, CrNameProc, "name", 1u << CR_STEP_NAME},
    {7, CrProfessionProc, "profession", 1u << CR_STEP_PROFESSION},
    {8, CrSexProc, "sex", 1u << CR_STEP_SEX},
    {9, CrStateProc, "state", 0x3F},
};

CCrContext * s_context;
FrameId      s_host;
uint32_t     s_reported = CR_PROFESSION_NONE;  // a profession the server stand-in reports next

void OnSent(const std::vector<uint32_t> & words) {
    if (words.size() != 3 || words[0] != OUTFIT_REQUEST)
        return;
    LogPrintA(0, "%s: crsteps sent %u %u %u", TRACE, words[0], words[1], words[2]);
    s_reported = words[2];
}

// The figure's extent on screen (normalised, y up) that the stand-in pre-game screen reports.
constexpr float FIGURE_EXTENT[2] = {-0.5f, 0.25f};

void PregameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case UI_PREGAME_SET_CAMERA: LogPrintA(0, "%s: crsteps framing %u", TRACE, uint32_t(data)); break;
    case UI_PREGAME_GET_CREATION_SPAN:
        std::copy(std::begin(FIGURE_EXTENT), std::end(FIGURE_EXTENT), reinterpret_cast<float *>(result));
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// The composites the pickers' figures wait for are built on each frame of the appearance step,
// as the pre-game screen builds them; the other steps' previews stay as they were shown before.
void PendingProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RENDER && s_context && CrContextGetStep(s_context) == CR_STEP_APPEARANCE)
        CpsUpdatePending(*reinterpret_cast<const float *>(data));
    FrDefaultProc(msg, data, result);
}

void OnPreviewLoaded(FrameId picker, uint32_t index, uint32_t round) {
    LogPrintA(0, "%s: crsteps preview %u of %u round %u", TRACE, index, FrGetChildId(picker), round);
}

void OnBodyPlaced(FrameId, bool valid, Vec2 position, Vec2 size) {
    LogPrintA(0, "%s: crsteps body slider valid %u at %.1f %.1f size %.1f %.1f", TRACE, valid ? 1 : 0,
              double(position.x), double(position.y), double(size.x), double(size.y));
}

void ShowStep(FrameId host) {
    const uint32_t step = CrContextGetStep(s_context);
    for (const CPanel & panel : PANELS)
        if (const FrameId frame = FrGetChild(host, panel.child))
            FrShow(frame, (panel.steps >> step & 1) ? 1 : 0);
}

void HostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_UPDATE:
        if (s_reported != CR_PROFESSION_NONE)
            CrContextSetProfession(s_context, std::exchange(s_reported, CR_PROFESSION_NONE));
        CrContextTick(s_context);
        break;
    case CR_MSG_STEP_CHANGED:
        LogPrintA(0, "%s: crsteps step %u word %08X", TRACE, CrContextGetStep(s_context),
                  CrContextGetAppearance(s_context));
        ShowStep(msg->frame);
        break;
    case CR_MSG_APPEARANCE_CHANGED: {
        const uint32_t field = *reinterpret_cast<const uint32_t *>(data);
        const uint32_t word = CrContextGetAppearance(s_context);
        LogPrintA(0, "%s: crsteps appearance changed %u word %08X choice %u", TRACE, field, word,
                  CharCliAppearanceGetField(field, word));
        break;
    }
    case FR_MSG_CHILD_NOTIFY: {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.code < CR_NOTIFY_NEXT)
            break;
        UiDevTraceNotify(TRACE, msg->frame, n);
        if (n.code == CR_NOTIFY_NEXT && CrContextGetStep(s_context) < CR_STEP_NAME)
            CrContextSetStep(s_context, CrContextGetStep(s_context) + 1);
        break;
    }
    case FR_MSG_DESTROY:
        // The panels went before: the context they read goes last.
        GcGameTestSetSendHook(nullptr);
        CrAppearanceTestSetLoadHook(nullptr);
        CrBodyScaleTestSetPlaceHook(nullptr);
        CrContextDestroy(std::exchange(s_context, nullptr));
        s_host = 0;
        s_reported = CR_PROFESSION_NONE;
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace ICrStepsGallery

FrameId CrStepsGalleryBuild(FrameId parent, uint32_t childId) {
    using namespace ICrStepsGallery;
    ASSERT(!s_context);
    s_host = FrCreate(parent, 0, childId, HostProc, 0, nullptr);
    FrSetPlacementRecord(s_host, {PLACE_FILL, {0, 0, 0, 0}});
    const FrameId pregame = FrCreate(s_host, FR_STYLE_HIDDEN, PREGAME_CHILD, PregameProc, 0, nullptr);
    s_context = CrContextCreate(pregame);
    GcGameTestSetSendHook(OnSent);
    CrContextStart(s_context, false);
    CrAppearanceTestSetLoadHook(OnPreviewLoaded);
    CrBodyScaleTestSetPlaceHook(OnBodyPlaced);
    for (uint32_t message : {uint32_t(FR_MSG_UPDATE), uint32_t(CR_MSG_STEP_CHANGED), uint32_t(CR_MSG_APPEARANCE_CHANGED)})
        FrSubscribeMessage(s_host, message);
    for (const CPanel & panel : PANELS) {
        const FrameId frame =
            FrCreate(s_host, 0, panel.child, panel.proc, reinterpret_cast<uintptr_t>(s_context), nullptr);
        const bool bar = panel.proc == CrStateProc;
        FrSetPlacementRecord(frame, bar ? FrPlacement{FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT,
                                                      {0, 0, 0, BAR_HEIGHT}}
                                        : FrPlacement{PLACE_FILL, {0, 0, 0, 0}});
    }
    ShowStep(s_host);
    return s_host;
}

CCrContext * CrStepsGalleryContext() {
    return ICrStepsGallery::s_context;
}

void CrStepsGalleryCreate() {
    using namespace ICrStepsGallery;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    FrAttachProc(backdrop, PendingProc, 0);
    FrSubscribeMessage(backdrop, FR_MSG_RENDER);
    const FrameId host = CrStepsGalleryBuild(backdrop, HOST_CHILD);
    for (const CPanel & panel : PANELS)
        UiDevTraceNamed(panel.name, FrGetChild(host, panel.child));
    const FrameId appearance = FrGetChild(host, PANELS[0].child);
    for (uint32_t i = 0; i < CR_PICKS; ++i)
        UiDevTraceNamed("pick-" + std::to_string(i), FrGetChild(appearance, i));
    const FrameId bar = FrGetChild(host, PANELS[std::size(PANELS) - 1].child);
    for (uint32_t i = 0; i < CR_STEPS; ++i)
        UiDevTraceNamed("step-" + std::to_string(i), FrGetChild(bar, i));
    FrBringToFront(backdrop);
}
#endif
