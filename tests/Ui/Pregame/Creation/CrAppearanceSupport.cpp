/*
 * Drives the appearance and body panels for the tests and records what they do. SetUp installs
 * hooks that append each figure load and slider placement to two file-wide lists, and makes the
 * pre-game frame answer extent queries from s_extent. A test sets the context with Combination,
 * then opens one panel, whose frame stays in m_panel for Picker and TearDown. Ticks lets time
 * pass, after which TakeLoads and TakePlacements hand over the lists.
 */
#include "CrAppearanceSupport.h"

#include "Engine/Frame/FrRect.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"

#include <algorithm>
#include <utility>

namespace {

std::vector<CrLoad>      g_loads;
std::vector<CrPlacement> g_placements;

void OnLoad(FrameId picker, uint32_t index, uint32_t round) {
    g_loads.push_back({picker, index, round});
}

void OnPlace(FrameId, bool valid, Vec2 position, Vec2 size) {
    g_placements.push_back({valid, position, size});
}

} // namespace

void CCrAppearanceTest::SetUp() {
    CCrStepsTest::SetUp();
    g_loads.clear();
    g_placements.clear();
    s_extent = {0, 0};
    CrAppearanceTestSetLoadHook(OnLoad);
    CrBodyScaleTestSetPlaceHook(OnPlace);
    // The result points at two floats, filled from s_extent at the time of the query, so a test
    // can move the figure between frames. Other messages go on to FrDefaultProc.
    FrAttachProc(m_pregame, [](const FrameMsg * msg, uintptr_t data, uintptr_t result) {
        if (msg->message == UI_PREGAME_GET_CREATION_SPAN) {
            std::copy(s_extent.begin(), s_extent.end(), reinterpret_cast<float *>(result));
            return;
        }
        FrDefaultProc(msg, data, result);
    }, 0);
}

void CCrAppearanceTest::TearDown() {
    // The panel goes before the base class takes down its own state.
    if (m_panel && FrIsValid(m_panel))
        FrDestroy(std::exchange(m_panel, 0));
    CrAppearanceTestSetLoadHook(nullptr);
    CrBodyScaleTestSetPlaceHook(nullptr);
    CCrStepsTest::TearDown();
}

void CCrAppearanceTest::Combination(uint32_t campaign, uint32_t sex, uint32_t profession) {
    CrContextSetCampaign(m_context, campaign);
    CrContextSetSex(m_context, sex);
    CrContextSetProfession(m_context, profession);
    TakeSent();
}

FrameId CCrAppearanceTest::OpenGroup() {
    CrContextSetStep(m_context, CR_STEP_APPEARANCE);
    m_panel = FrCreate(m_parent, 0, 0, CrAppearanceProc, reinterpret_cast<uintptr_t>(m_context), nullptr);
    FrSetPosition(m_panel, {0, 0}, {800, 600});
    IFrame::LayoutPass();
    return m_panel;
}

FrameId CCrAppearanceTest::OpenBody() {
    CrContextSetStep(m_context, CR_STEP_BODY);
    m_panel = FrCreate(m_parent, 0, 1, CrBodyScaleProc, reinterpret_cast<uintptr_t>(m_context), nullptr);
    FrSetPosition(m_panel, {0, 0}, {800, 600});
    IFrame::LayoutPass();
    return m_panel;
}

uint32_t CCrAppearanceTest::Choice(uint32_t field) const {
    return CrAppearanceValueToChoice(field, CrContextGetField(m_context, field), CrContextGetCampaignIndex(m_context),
                                     CrContextGetSex(m_context), CrContextGetProfession(m_context));
}

void CCrAppearanceTest::Ticks(uint32_t frames) {
    // Four frames are 32 ms, just over one preview period, so tests write 4 * n to allow n loads.
    Frames(float(frames) * 0.008f, 8);
}

std::vector<CrLoad> CCrAppearanceTest::TakeLoads() {
    // The exchange leaves an empty list, so each call returns only the loads since the last one.
    return std::exchange(g_loads, {});
}

std::vector<CrPlacement> CCrAppearanceTest::TakePlacements() {
    return std::exchange(g_placements, {});
}

void CCrAppearanceTest::Hover(FrameId frame) {
    Vec2 position, size, parent;
    FrGetRect(frame, &position, &size, &parent, nullptr);
    const Vec2 at = FrMapPoint(frame, {size.x / 2, size.y / 2}, 0);
    Move(at.x, at.y);
}
