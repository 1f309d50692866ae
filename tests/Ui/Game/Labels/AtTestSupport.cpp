/*
 * Runs a real in-game view inside a 1024 by 768 host frame and gives label tests the means to
 * populate it and read it back. SetUp creates the clients, the map rectangle and the agent view
 * manager before the view that works over them, and TearDown removes the view first. An added
 * agent enters both agent clocks and the view manager, tags go out as broadcast records, and a UI
 * frame then places the plates. Results come back as plate rectangles, as broadcast lines gathered
 * in one shared list, and as points projected by camera arithmetic written separately here.
 */
#include "AtTestSupport.h"

#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "App/PrApi.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Guild/GuCliModel.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/MapNav.h"
#include "Ui/Game/GmTestClients.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmContext.h"
#include "Ui/Game/View/GmViewState.h"
#include "../GmTestCamera.h"

#include <cmath>
#include <utility>

namespace {

std::vector<std::string> g_broadcasts;

// Records are read as 32-bit words after the message is recognised, two for a selection and one
// for a lock; other messages leave the record untouched.
void KeepBroadcast(uint32_t message, const void * record) {
    const auto * words = static_cast<const uint32_t *>(record);
    if (message == UI_MSG_SELECT_AGENT)
        g_broadcasts.push_back("select " + std::to_string(words[0]) + " " + std::to_string(words[1]));
    else if (message == UI_MSG_LOCK_AGENT)
        g_broadcasts.push_back("lock " + std::to_string(words[0]));
}

constexpr uint32_t VIEW_CHILD = 6;
constexpr AgentKind TEST_KIND = 1;
constexpr float MAP_SIZE = 20000.0f;

void NoEvent(const AgEvent *) {}

void NoRecord(AgentId, uint32_t, uint32_t, AgKindEventFn * callback, void ** record) {
    *callback = NoEvent;
    *record = nullptr;
}

} // namespace

CAtTestView::CAtTestView(AgentId id, Vec3 at, float height) : CAgentView(id, AV_KIND_GADGET) {
    bounds[1] = {20.0f, height};
    position = at;
    // The test posts the tag notifications itself: proximity shows none.
    flags |= AV_VIEW_NO_NEAR_TAG;
}

void CAtLabelTest::SetUp() {
    CUiErrorTest::SetUp();
    // The recording device chose no display mode: its options read as zeros until one is.
    GrDeviceSetDisplayMode(nullptr, GR_DISPLAY_WINDOWED);
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_WIDTH, 1024);
    GrDeviceSetModeOption(nullptr, GR_DISPLAY_WINDOWED, GR_OPT_HEIGHT, 768);
    IFrame::CycleWindowSize(1024, 768);
    m_host = Make({'H', 0, 0, 0, 1024, 768});
    GmTestClientsCreate();
    MapDevSetRect(-MAP_SIZE, -MAP_SIZE, MAP_SIZE, MAP_SIZE);
    AvManagerInit();
    AgRegisterKind(TEST_KIND, NoRecord);
    // No automatic candidate: its highlight would post the tags of its own.
    PrefSetNumber(57, 0);
    PrefSetNumber(58, 0);
    m_view = FrCreate(m_host, FR_STYLE_FILL, VIEW_CHILD, GmViewProc, 0, nullptr);
    ASSERT_NE(m_view, 0u);
    GmTestStillCamera({0, -900, -600}, {0, 0, 0}, 0.8f);
    // Without the form the compass would cover the view and take its clicks: where "GmView" puts it.
    FrSetPosition(FrGetChild(m_view, GM_CHILD_COMPASS), {8, 768 - 8 - 192}, {192, 192});
    // Emptying the list and hooking after the view exists keeps its creation broadcasts out of the
    // first TakeLabelBroadcasts, while the frame below is already recorded.
    g_broadcasts.clear();
    FrTestSetBroadcastHook(KeepBroadcast);
    Frame();
}

void CAtLabelTest::Settle() {
    // The string files are read in the background: under load a text can take longer than any
    // number of frames, and a label measured before its text came is as wide as its padding.
    EXPECT_TRUE(CCtlTextStrings::TickUntil([] { return FrTestPendingTexts() == 0; }));
    for (int i = 0; i < 4; ++i)
        Frame();
}

const uint16_t * CAtLabelTest::Text(const uint16_t * encoded) {
    std::vector<uint16_t> units;
    for (const uint16_t * p = encoded; *p; ++p)
        units.push_back(*p);
    // The loop stops at the terminator without copying it, so it is added here.
    units.push_back(0);
    // Growing m_texts moves the inner vectors and keeps their buffers, so pointers returned by
    // earlier calls stay valid.
    m_texts.push_back(std::move(units));
    return m_texts.back().data();
}

std::vector<std::string> CAtLabelTest::TakeLabelBroadcasts() {
    return std::exchange(g_broadcasts, {});
}

void CAtLabelTest::TearDown() {
    // Unhooked first, so broadcasts made during the teardown do not reach the shared list.
    FrTestSetBroadcastHook(nullptr);
    if (FrIsValid(m_view))
        FrDestroy(m_view);
    for (CAtTestView * view : m_views)
        AvManagerDestroyView(view);
    m_views.clear();
    AvManagerShutdown();
    AgRemoveAllAgents(1);
    MapDevReset();
    GmTestClientsDestroy();
    CUiErrorTest::TearDown();
}

CAtTestView * CAtLabelTest::AddAgent(AgentId id, Vec3 at, float height) {
    AgCreateInfo info = {id, 0, TEST_KIND, 0};
    info.position = {at.x, at.y, 0, 0};
    AgAgentInit(AG_CLOCK_AUTH, &info);
    AgAgentInit(AG_CLOCK_DISPLAY, &info);
    auto * view = new CAtTestView(id, at, height);
    EXPECT_TRUE(AvManagerRegisterView(view));
    m_views.push_back(view);
    return view;
}

// Erasing invalidates the iterator, hence the immediate return. An id without a view changes
// nothing.
void CAtLabelTest::RemoveAgent(AgentId id) {
    for (auto it = m_views.begin(); it != m_views.end(); ++it) {
        if ((*it)->agent == id) {
            AvManagerDestroyView(*it);
            m_views.erase(it);
            return;
        }
    }
}

AvTagRecord CAtLabelTest::Tag(AgentId id, const uint16_t * name, const uint16_t * description) {
    return {id, {0, 0}, name, -6, 0xFFFFFFFF, 0, 0, description, 0xFFC0C0C0, 0};
}

void CAtLabelTest::Show(const AvTagRecord & tag) const {
    FrBroadcastMessage(UI_MSG_AGENT_TAG_SHOW, &tag, 0);
}

void CAtLabelTest::Frame(float seconds) {
    // The step equals the whole interval, rounded to milliseconds: 0.016 s gives 16, which makes
    // one frame.
    Frames(seconds, uint32_t(std::lround(seconds * 1000)));
}

FrameId CAtLabelTest::Plate(AgentId id) const {
    return FrGetChild(m_view, AT_CHILD_NAME + id);
}

FrRect CAtLabelTest::PlateRect(AgentId id) const {
    Vec2 position = {}, size = {};
    FrGetRect(Plate(id), &position, &size, nullptr, nullptr);
    return {position.x, position.y, position.x + size.x, position.y + size.y};
}

bool CAtLabelTest::Project(Vec3 p, Vec2 * out) const {
    const GmViewState & s = GmViewGetState();
    const Vec3 f0 = {s.target.x - s.eye.x, s.target.y - s.eye.y, s.target.z - s.eye.z};
    const auto norm = [](Vec3 v) {
        const double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
        return Vec3{float(v.x / l), float(v.y / l), float(v.z / l)};
    };
    const auto cross = [](Vec3 a, Vec3 b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    const auto dot = [](Vec3 a, Vec3 b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; };
    // A left-handed view: up is negative z, right = up x forward.
    const Vec3 forward = norm(f0);
    // With forward (0, 1, 0) this gives (1, 0, 0). A camera looking straight up or down would make
    // the product zero and the normalisation a division by zero.
    const Vec3 right = norm(cross(Vec3{0, 0, -1}, forward));
    const Vec3 up = cross(forward, right);
    const Vec3 d = {p.x - s.eye.x, p.y - s.eye.y, p.z - s.eye.z};
    const double depth = dot(d, forward);
    // Rejected before the divisions by depth below, which would mirror a point behind the eye into
    // the picture.
    if (depth <= 0)
        return false;
    // The field of view is vertical and the aspect widens it: 0.8 gives a half height of 0.423
    // and, at 1024 by 768, a half width of 0.564. A point straight ahead lands at (512, 384), and
    // y grows upwards.
    const double half = std::tan(double(s.fieldOfView) / 2);
    const double aspect = double(s.screenWidth) / double(s.screenHeight);
    const double nx = dot(d, right) / depth / (half * aspect), ny = dot(d, up) / depth / half;
    if (std::fabs(nx) > 1 || std::fabs(ny) > 1)
        return false;
    *out = {float(s.screenWidth * (nx + 1) / 2), float(s.screenHeight * (ny + 1) / 2)};
    return true;
}
