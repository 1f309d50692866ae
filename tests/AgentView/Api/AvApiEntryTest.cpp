// Tests of the Api folder: the agent view's entry points, as the game model calls them.
// The agent-view API's entry points as the game model calls them: the edge cases of the views'
// kinds and records, every wrapper against an agent without a view, with a view of another kind,
// agent 0 and an agent past the id limit (its refusal line or its answer), and random calls with
// ids and floats the servers may send.
#include "AgentView/Composite/CpsPlayerFixture.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvRecords.h"
#include "AgentView/Objects/AvGadget.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/AvManager.h"
#include "AgentView/Character/AvMannequin.h"
#include "Client/Character/CharCliMapModel.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeom.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Map/Map.h"

#include "Support/TestLog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Infinity and not-a-number join the random tests' float tables, so update times, bar changes and
// positions all meet values on which ordinary comparisons and sums break down.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
// The limit itself is the smallest refused id: ids run from 0 to AG_AGENT_ID_LIMIT - 1, so a table
// indexed by agent may hold at most AG_AGENT_ID_LIMIT entries. The size checks below rest on this.
constexpr AgentId PAST_LIMIT = AG_AGENT_ID_LIMIT;

// Message ids in the order they were sent. SetUp empties the list, so a count covers the running
// test alone.
std::vector<uint32_t> g_broadcasts;
uint32_t              g_answer;  // of the last query

// A copy of the last observed-agent record, since the hook is only lent a pointer. It is not
// cleared between tests, so read it only after the count shows that the message came.
AvObservedRecord      g_observed;

// Runs for every broadcast while SetUp's hook is installed. The record is untyped and its type
// follows from the message id, so the cast must stay behind the id check.
void KeepBroadcast(uint32_t message, const void * record) {
    g_broadcasts.push_back(message);
    if (message == UI_MSG_OBSERVED_AGENT_CHANGED)
        g_observed = *static_cast<const AvObservedRecord *>(record);
}

// The arguments after the agent; the table uses one set, the random calls others.
struct Args {
    // The defaults are picked to differ from a fresh record, because the table test detects a
    // setter by its changed bytes. A bar starts at 1.0: adding x gives 0.75 and setting it to y
    // gives 0.5. A default equal to the starting value would make a working setter look idle.
    uint32_t a = 1, b = 1, c = 1;
    float    x = -0.25f, y = 0.5f;
    AgPosition point = {{10.0f, 20.0f, 0, 0}};
};

// How an entry point answers what its agent lacks.
enum class Kind {
    NOTHING,       // nothing happens; only an id past the limit is logged
    REFUSED,       // the agent must have the view: every column is refused with a line
    TABLE,         // the character record changes; agent 0 is refused
    TABLE_ANY,     // the character record changes, for agent 0 too
    ANSWER,        // a query: its answer of no view
    ANY_VIEW,      // a view of any kind will do; only an agent without one is refused
};

// One row of the wrapper table. The name does more than label the trace: the expected refusal line
// is built from it, so it must match the name the entry point logs, letter for letter.
struct Entry {
    const char * name;
    Kind         kind;
    std::function<void(uint32_t agent, const Args & args)> call;
    // Set it for entry points that work on gadget views. For them a gadget view would be the right
    // kind, so the table test gives the agent an item view instead.
    bool         gadget = false;  // needs a gadget view: the other kind is an item view
};

// Builds the table that both the class test and the random calls use. The random calls choose rows
// by index, so adding, removing or moving a row changes the sequence their seed produces.
std::vector<Entry> Entries() {
    // The lambda that captures this pointer outlives the function. That works because a string
    // literal lives as long as the program; a local buffer would dangle.
    const wchar_t * sound = L"ab";
    // Some rows shift or mask an argument so that the value written differs from the default. With
    // a = 1, AvCharEffect6 passes 3 and AvCharEffect17 passes 0x11. Under random calls the sums
    // may wrap: a = 0xFFFFFFFF makes a + 99 equal 98.
    return {
        {"AvCharRefreshModel", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharRefreshModel(g); }},
        {"AvCharRefreshModelFor", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharRefreshModelFor(g); }},
        // The character client's own flags.
        {"AvCharPlaySound", Kind::NOTHING, [sound](uint32_t g, const Args &) { AvCharPlaySound(g, sound, 4); }},
        {"AvCharSetGlow", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharSetGlow(g, r.a); }},
        {"AvCharShowNpcMarker", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharShowNpcMarker(g, r.a); }},
        {"AvCharHideNpcMarker", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharHideNpcMarker(g); }},
        {"AvCharSetVisible", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharSetVisible(g, r.a); }},
        {"AvCharSetScale", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharSetScale(g, r.a, r.b); }},
        {"AvCharSetNpcLook", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharSetNpcLook(g, r.a); }},
        {"AvCharSetFlags", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharSetFlags(g); }},
        {"AvCharMarkDirty", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharMarkDirty(g); }},
        {"AvCharSetAttribute", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharSetAttribute(g, r.a); }},
        {"AvCharSetModelValue", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharSetModelValue(g, r.a); }},
        {"AvCharSetTableValue", Kind::NOTHING,
         [](uint32_t g, const Args & r) { AvCharSetTableValue(g, r.a, r.b); }},
        {"AvCharSetEffectTimes", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharSetEffectTimes(g, r.a); }},
        {"AvCharSetEffectRange", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharSetEffectRange(g, r.a); }},
        {"AvCharUpdatePartyMark", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharUpdatePartyMark(g); }},
        {"AvCharResetData", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharResetData(g); }},
        {"AvCharAction0", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharAction0(g); }},
        {"AvCharAction1", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharAction1(g); }},
        {"AvCharAction2", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharAction2(g); }},
        {"AvCharAction3", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharAction3(g, r.a, r.b); }},
        {"AvCharAction5", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharAction5(g, r.a, r.b, r.c); }},
        {"AvCharAction6", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharAction6(g, r.a, r.b); }},
        {"AvCharAction7", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharAction7(g, r.a, r.b); }},
        {"AvCharAction8", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharAction8(g, r.a, r.b); }},
        {"AvCharAction11", Kind::NOTHING,
         [](uint32_t g, const Args & r) { AvCharAction11(g, &r.point, r.a, r.b, r.c, r.a); }},
        {"AvCharAction12", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharAction12(g, r.a, r.b); }},
        {"AvCharAction13", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharAction13(g, r.a); }},
        {"AvCharAction15", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharAction15(g); }},
        {"AvCharAction17", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharAction17(g); }},
        {"AvCharAction18", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharAction18(g); }},
        {"AvCharAction19", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharAction19(g); }},
        {"AvCharAction21", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharAction21(g, r.a, r.b); }},
        {"AvCharAction22", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharAction22(g); }},
        {"AvCharAction23", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharAction23(g); }},
        {"AvCharAction24", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharAction24(g, r.x); }},
        {"AvCharAction25", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharAction25(g, r.a, r.b); }},
        {"AvCharEffect0", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharEffect0(g, r.a, r.b); }},
        {"AvCharEffect1", Kind::NOTHING, [](uint32_t g, const Args &) { AvCharEffect1(g); }},
        {"AvCharEffect3", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharEffect3(g, r.a); }},
        {"AvCharEffect4", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharEffect4(g, r.a); }},
        {"AvCharEffect5", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharEffect5(g, r.a, r.b); }},
        {"AvCharEffect7", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharEffect7(g, r.a, r.b); }},
        {"AvCharEffect9", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharEffect9(g, r.a, r.b); }},
        {"AvCharEffect13", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharEffect13(g, r.a, r.b); }},
        {"AvCharEffect19", Kind::NOTHING, [](uint32_t g, const Args & r) { AvCharEffect19(g, r.x); }},
        {"AvSelectAgent", Kind::ANY_VIEW, [](uint32_t g, const Args &) { AvSelectAgent(g); }},
        {"AvItemRefresh", Kind::NOTHING, [](uint32_t g, const Args &) { AvItemRefresh(g); }},
        {"AvItemSetOwner", Kind::NOTHING, [](uint32_t g, const Args & r) { AvItemSetOwner(g, r.a); }},
        {"AvItemPickedUp", Kind::NOTHING, [](uint32_t g, const Args & r) { AvItemPickedUp(g, r.a); }},
        {"AvDestroyItemView", Kind::NOTHING, [](uint32_t g, const Args &) { AvDestroyItemView(g); }},
        {"AvItemExpectRelease", Kind::NOTHING, [](uint32_t g, const Args & r) { AvItemExpectRelease(g, r.a); }},
        {"AvGadgetPlayLaunch", Kind::NOTHING, [](uint32_t g, const Args &) { AvGadgetPlayLaunch(g); }, true},
        {"AvGadgetTriggerA", Kind::NOTHING,
         [](uint32_t g, const Args & r) { AvGadgetTriggerA(g, &r.point, r.a, r.b, r.c, r.a); }, true},
        {"AvGadgetTriggerB", Kind::NOTHING, [](uint32_t g, const Args & r) { AvGadgetTriggerB(g, r.a, r.b); }, true},
        {"AvCharSetAppearance", Kind::REFUSED, [](uint32_t g, const Args & r) { AvCharSetAppearance(g, r.a); }},
        {"AvCharRestoreAppearance", Kind::REFUSED, [](uint32_t g, const Args &) { AvCharRestoreAppearance(g); }},
        {"AvCharAction9", Kind::REFUSED, [](uint32_t g, const Args & r) { AvCharAction9(g, r.a, r.b); }},
        {"AvCharAction27", Kind::REFUSED, [](uint32_t g, const Args & r) { AvCharAction27(g, r.a); }},
        {"AvSetObservedAgent", Kind::REFUSED, [](uint32_t g, const Args &) { AvSetObservedAgent(g); }},
        {"AvDestroyGadgetView", Kind::REFUSED, [](uint32_t g, const Args &) { AvDestroyGadgetView(g); }, true},
        {"AvGadgetPlayActivate", Kind::REFUSED, [](uint32_t g, const Args & r) { AvGadgetPlayActivate(g, r.a); },
         true},
        {"AvGadgetPlayIdle", Kind::REFUSED, [](uint32_t g, const Args & r) { AvGadgetPlayIdle(g, r.a); }, true},
        {"AvGadgetSetState", Kind::REFUSED, [](uint32_t g, const Args & r) { AvGadgetSetState(g, r.a); }, true},
        {"AvGadgetSetColor", Kind::REFUSED, [](uint32_t g, const Args & r) { AvGadgetSetColor(g, r.a); }, true},
        {"AvGadgetSetEmblem", Kind::REFUSED, [](uint32_t g, const Args & r) { AvGadgetSetEmblem(g, r.a); }, true},
        {"AvCharSetBarValue", Kind::TABLE,
         [](uint32_t g, const Args & r) { AvCharSetBarValue(g, r.a, r.x, r.b, 0); }},
        {"AvCharQueueBarChange", Kind::TABLE,
         [](uint32_t g, const Args & r) { AvCharQueueBarChange(g, r.a, r.b, r.x, r.c, 0); }},
        {"AvCharSetMorale", Kind::TABLE, [](uint32_t g, const Args & r) { AvCharSetMorale(g, r.a, r.b, r.x, r.c, 1); }},
        {"AvCharSetBarNow", Kind::TABLE, [](uint32_t g, const Args & r) { AvCharSetBarNow(g, r.b, r.y); }},
        {"AvCharSetEffectPair", Kind::TABLE, [](uint32_t g, const Args & r) { AvCharSetEffectPair(g, r.b, r.y); }},
        {"AvCharEffect12", Kind::TABLE, [](uint32_t g, const Args & r) { AvCharEffect12(g, r.b, r.y, r.x); }},
        {"AvCharEffect14", Kind::TABLE, [](uint32_t g, const Args & r) { AvCharEffect14(g, r.b, r.a + 99); }},
        {"AvCharEffect15", Kind::TABLE, [](uint32_t g, const Args & r) { AvCharEffect15(g, r.b, r.x); }},
        {"AvCharEffect17", Kind::TABLE, [](uint32_t g, const Args & r) { AvCharEffect17(g, r.a | 0x10); }},
        {"AvCharEffect18", Kind::TABLE, [](uint32_t g, const Args & r) { AvCharEffect18(g, r.a | 0x4); }},
        {"AvCharSetTableByte", Kind::TABLE, [](uint32_t g, const Args & r) { AvCharSetTableByte(g, r.a + 6); }},
        {"AvCharEffect6", Kind::TABLE_ANY, [](uint32_t g, const Args & r) { AvCharEffect6(g, r.a + 2); }},
        {"AvCharQueueEnergyDelta", Kind::TABLE_ANY,
         [](uint32_t g, const Args & r) { AvCharQueueEnergyDelta(g, 0, r.x); }},
        {"AvCharSetEffectValue", Kind::TABLE_ANY,
         [](uint32_t g, const Args & r) { AvCharSetEffectValue(g, 0, r.x); }},
        {"AvCharGetAllegiance", Kind::ANSWER, [](uint32_t g, const Args &) { g_answer = AvCharGetAllegiance(g); }},
        {"AvCharGetType", Kind::ANSWER, [](uint32_t g, const Args &) { g_answer = AvCharGetType(g); }},
    };
}

// The agent's record as bytes; a missing record reads as the defaults.
std::string RecordBytes(AgentId agent) {
    // A null result means that the agent has no record yet. Reading it as the defaults keeps a
    // record that was merely created, but still holds its defaults, from counting as a change.
    const IAgentView::CCharData * data = AvCharFindCharData(agent);
    const IAgentView::CCharData defaults;
    const auto * bytes = reinterpret_cast<const char *>(data ? data : &defaults);
    // The explicit length copies the whole record, zero bytes included, and the copy stays valid
    // after the local defaults are gone or the record changes.
    return std::string(bytes, sizeof(IAgentView::CCharData));
}

} // namespace

// Brings up what the entry points need around the player fixture: a recorded device, a map
// rectangle, a camera, the running agent view and a hook that keeps broadcasts. Each test starts
// with an initialized agent view and must leave it initialized, because TearDown shuts it down.
// The helpers define NPC classes, run one frame and count messages.
class AvApiEntry : public CCpsPlayerFixture {
protected:
    // These ids are distinct, so a test can hold several agents at once. NO_VIEW starts without a
    // view, and a test that gives it one removes it again before it ends.
    static constexpr AgentId NO_VIEW = 30, OTHER = 31, NPC = 32;
    void SetUp() override {
        CCpsPlayerFixture::SetUp();
        // The views draw through the recorder's device.
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        g_broadcasts.clear();
        MapDevSetRect(0.0f, 0.0f, 10000.0f, 10000.0f);
        AvSetCamera({100.0f, 100.0f, -300.0f}, {101.0f, 100.0f, 0.0f});
        // The hook goes in only after the initialization, so a broadcast sent while starting up is
        // not counted and the tests can expect exact totals.
        AvInitialize();
        FrTestSetBroadcastHook(KeepBroadcast);
    }
    void TearDown() override {
        // The hook goes first, so that views ended by the shutdown add nothing to the list.
        FrTestSetBroadcastHook(nullptr);
        // The agent view ends while the device its views draw through is still open. The steps
        // after it take the device down.
        AvShutdown();
        MapDevReset();
        GrDevicePresent(m_device);
        // The queue is found through the device's id, so it has to be released before the device
        // handle is closed on the next line.
        GrModelReleaseQueue(GrTestDeviceId(m_device));
        HandleClose(m_device);
        CCpsPlayerFixture::TearDown();
    }
    // As a member, the recorder exists before SetUp creates the device and is destroyed only after
    // TearDown has closed it. Both name the same backend.
    CGrRecorder m_recorder{DDI_BACKEND_DX9};
    HGrDevice   m_device = nullptr;
    // Character views of the NPC class the fixture defines.
    void DefineNpc(uint32_t n) {
        // Only the body and the profession are filled in; the other six words stay 0. A class
        // defined as n is then named by the identity CHARCLI_IDENTITY_NPC + n, so n = 1 pairs with
        // CHARCLI_IDENTITY_NPC + 1.
        const uint32_t info[8] = {BODY, 0, 0, 0, 0, PROFESSION, 0, 0};
        CharCliOnNpcDefine(n, info, nullptr);
    }
    // An update of `elapsed` and a draw, its models let go.
    static void Frame(float elapsed) {
        // The elapsed time is passed on unchecked, so the random tests can hand in negative,
        // infinite and not-a-number values. The draw below keeps its fixed 0.02.
        AvUpdate(elapsed);
        ModelRenderList list;
        uint32_t before = 0, added = 0;
        // The draw fills the list with model handles that belong to the caller. The loop after it
        // closes each one; otherwise a test of many thousand frames would pile up open handles.
        AvDraw(&list, &before, 0.02f, &added);
        for (HModel model : list)
            HandleClose(model);
    }
    static size_t Count(uint32_t message) { return size_t(std::count(g_broadcasts.begin(), g_broadcasts.end(), message)); }
};

// The cases run in order on one fixture, so each must leave the agent view running and OTHER
// without a view for the next. An ASSERT inside a case returns from that lambda only, so the later
// cases still run.
TEST_F(AvApiEntry, EdgeCasesOfKindsRecordsClockAndCinematic) {
    struct Case {
        const char *          what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"an update of 0 leaves the agent clock, 0.0166 s advances it 17 ms",
         [] {
             // The clock is compared with its own earlier reading, because its absolute value
             // depends on what ran before.
             const uint32_t start = AgDevGetDisplayTime();
             AvUpdate(0.0f);
             EXPECT_EQ(AgDevGetDisplayTime(), start);
             AvUpdate(0.0166f);
             // 0.0166 s is 16.6 ms, and the clock counts whole milliseconds. Expecting 17 pins
             // rounding to the nearest; cutting off the fraction would give 16.
             EXPECT_EQ(AgDevGetDisplayTime() - start, 17u);
         }},
        {"an item view replaces a gadget view with a line naming kind 512",
         [] {
             CTestLogLines log;
             AvCreateGadgetView(OTHER, 4);
             ASSERT_NE(AvManagerFindGadgetView(OTHER), nullptr);
             // Counted while the gadget view exists. A replacement removes one view and adds one,
             // so the same count afterwards shows that the old view did not linger beside the new
             // one.
             const size_t views = AvManagerViewCount();
             AvCreateItemView(OTHER, 5);
             EXPECT_TRUE(log.Has("Agentview type 512 replaced by item"));
             EXPECT_EQ(AvManagerViewCount(), views);
             ASSERT_NE(AvManagerFindView(OTHER), nullptr);
             EXPECT_EQ(AvManagerFindView(OTHER)->kind, AV_KIND_ITEM);
             AvDestroyItemView(OTHER);
             EXPECT_EQ(AvManagerFindView(OTHER), nullptr);
         }},
        {"allegiance 7 without a character view, type 255 without data",
         [] {
             // OTHER holds a gadget view and NO_VIEW holds nothing, so the answer 7 is checked
             // both for a view of the wrong kind and for no view at all.
             AvCreateGadgetView(OTHER, 4);
             EXPECT_EQ(AvCharGetAllegiance(OTHER), 7u);
             EXPECT_EQ(AvCharGetAllegiance(NO_VIEW), 7u);
             EXPECT_EQ(AvCharGetType(NO_VIEW), 255u);
             // The setter makes a record for an agent that has no view, and the type is read from
             // that record. The answer therefore moves from 255 to 9 without a view being created.
             AvCharEffect6(NO_VIEW, 9);
             EXPECT_EQ(AvCharGetType(NO_VIEW), 9u);
             AvDestroyGadgetView(OTHER);
         }},
        {"a bar change without a view changes the record alone",
         [] {
             // The third argument selects the bar and the fourth is added to it: bar 1 goes from
             // 1.0 to 0.75, while bar 0 keeps 1.0. The lookups below rely on this call having
             // created the record.
             AvCharQueueBarChange(NO_VIEW, 7, 1, -0.25f, 0, 0);
             EXPECT_FLOAT_EQ(AvCharFindCharData(NO_VIEW)->bars[1].value, 0.75f);
             EXPECT_FLOAT_EQ(AvCharFindCharData(NO_VIEW)->bars[0].value, 1.0f);
             EXPECT_EQ(AvManagerFindView(NO_VIEW), nullptr);
         }},
        {"a cinematic's end restores the shadow mode of before",
         [] {
             // Level 3 gives mode 3, which differs from the cinematic's mode 1. Only with two
             // different modes can the last check tell a restored mode from one that was never
             // changed.
             AvShadowSetLevel(3);
             AvBeginCinematic();
             EXPECT_EQ(AvShadowGetMode(), 1u);
             // This is the call that ends the cinematic here; the mode is back at 3 right after
             // it.
             AvRefreshViews();
             EXPECT_EQ(AvShadowGetMode(), 3u);
             // Puts the level to 0, so that the cases after this one do not run with level 3.
             AvShadowSetLevel(0);
         }},
        {"a callback runs in its turn while the view runs and is refused when it does not",
         [] {
             // A static can be used by the lambdas without a capture. It is set to 0 on its own
             // line because a static's initializer runs only once, and a repeated test run would
             // otherwise start from the old count.
             static int runs;
             runs = 0;
             EXPECT_TRUE(AvCharQueueCallback([] { ++runs; }));
             // Nothing is waiting ahead of the callback, so its turn comes within the call itself
             // and no update is needed.
             EXPECT_EQ(runs, 1);
             AvShutdown();
             EXPECT_FALSE(AvCharQueueCallback([] { ++runs; }));
             EXPECT_EQ(runs, 1);
             // The agent view must run again here: the loop goes on to call AvCharResetData, and
             // TearDown expects an agent view to shut down.
             AvInitialize();
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        // Two cases write to this agent's record, one leaving type 9 and the other bar 1 at 0.75.
        // The reset keeps such values from reaching the next case.
        AvCharResetData(NO_VIEW);
    }
}

// Each wrapper with an agent that has no view, one with a view of another kind, agent 0 and an
// agent past the id limit: the refusal line of its class or nothing, the record changed only by
// the table setters, the other kind's view left as it was.
TEST_F(AvApiEntry, EveryWrapperAnswersItsClassWhereTheViewIsMissing) {
    // A plain enum, since the trace passes the column to std::to_string, which needs the implicit
    // conversion to a number. The trace therefore shows 0 to 3 in this order.
    enum Column { NO_VIEW_COLUMN, OTHER_KIND, AGENT_0, PAST };
    const Args args;
    for (const Entry & e : Entries()) {
        for (Column column : {NO_VIEW_COLUMN, OTHER_KIND, AGENT_0, PAST}) {
            const AgentId agent = column == NO_VIEW_COLUMN ? NO_VIEW
                                  : column == OTHER_KIND   ? OTHER
                                  : column == AGENT_0      ? 0
                                                           : PAST_LIMIT;
            SCOPED_TRACE(std::string(e.name) + " column " + std::to_string(column));
            // The view is of a kind the entry point does not serve. Character and item entries get
            // a gadget view, gadget entries an item view.
            if (column == OTHER_KIND) {
                if (e.gadget)
                    AvCreateItemView(OTHER, 3);
                else
                    AvCreateGadgetView(OTHER, 3);
                ASSERT_NE(AvManagerFindView(OTHER), nullptr);
            }
            const uint32_t kind = column == OTHER_KIND ? AvManagerFindView(OTHER)->kind : 0;
            // Taken after the view is made and before the call, so a difference can come only from
            // the entry point.
            const std::string before = RecordBytes(agent);
            // Cleared for each call, so a query that returned without answering could not pass on
            // the 7 or 255 of the one before.
            g_answer = 0;
            // Created after the view, so that lines logged while making it do not mix with those
            // of the call. Each column gets its own log.
            CTestLogLines log;
            e.call(agent, args);
            // An id past the limit is refused by every class. Below the limit it depends on the
            // class: AvCharAction9 is refused in all columns, AvCharSetMorale for agent 0 only,
            // and AvSelectAgent only for the agent without a view. AvSelectAgent accepts agent 0,
            // and AvCharEffect6 even changes its record.
            const bool refused = column == PAST || e.kind == Kind::REFUSED ||
                                 (column == AGENT_0 && e.kind == Kind::TABLE) ||
                                 (column == NO_VIEW_COLUMN && e.kind == Kind::ANY_VIEW);
            const std::string line = std::string(e.name) + ": agent " + std::to_string(agent) + " refused";
            if (refused) {
                // Comparing the whole list demands exactly one line, so a second line or a
                // differently worded one fails too.
                EXPECT_EQ(log.Lines(), std::vector<std::string>{line});
            } else {
                // The message after the check is evaluated only when the check fails. The list
                // then has at least one line, so front() is valid.
                EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
            }
            const bool table = (e.kind == Kind::TABLE || e.kind == Kind::TABLE_ANY) && !refused;
            if (column != PAST) {
                // Checks both directions at once: a table setter that was not refused must change
                // the record, and every other call must leave it byte for byte as it was.
                EXPECT_EQ(RecordBytes(agent) != before, table);
            }
            // Neither allegiance nor type without a character view or data.
            if (e.kind == Kind::ANSWER) {
                // Holds in every column. A query for an id past the limit logs its refusal and
                // still returns the answer of no view.
                EXPECT_EQ(g_answer, std::string(e.name) == "AvCharGetType" ? 255u : 7u);
            }
            if (column == OTHER_KIND) {
                ASSERT_NE(AvManagerFindView(OTHER), nullptr);
                EXPECT_EQ(AvManagerFindView(OTHER)->kind, kind);
                // Removed through the manager, which takes a view of either kind, so the next
                // column and the next entry start with OTHER empty.
                AvManagerDestroyView(AvManagerFindView(OTHER));
            }
            EXPECT_EQ(AvManagerFindView(agent), nullptr);
            // Records outlive the calls, so they go back to their defaults after each column.
            // Otherwise the type 3 written by AvCharEffect6 would still be there when
            // AvCharGetType, near the end of the table, expects 255.
            if (IAgentView::CCharData * data = AvCharFindCharData(agent))
                AvCharResetCharData(data);
        }
    }
    // Every entry was also called with the limit itself as the id. Had one stored a record for it,
    // the table would have grown to the limit plus one.
    EXPECT_LE(AvCharDataTableSize(), size_t(AG_AGENT_ID_LIMIT));
}

// Views of every kind made and ended through the entry points: character views tell the windows
// of both, the others refuse a second view of their own kind.
TEST_F(AvApiEntry, CreatorsAndDestroyersOfEveryKind) {
    // The class must be defined before an agent of it is made. Class 9 further down is left
    // undefined on purpose.
    DefineNpc(1);
    NpcAgent(NPC, 1);
    AvCreateCharView(NPC, CHARCLI_IDENTITY_NPC + 1);
    ASSERT_NE(AvManagerFindCharView(NPC), nullptr);
    // One message for the new character view, although both the agent and the view were set up.
    // The repeated creation below must leave this count at 1.
    EXPECT_EQ(Count(0x10000007), 1u);
    // A second view for the agent is refused; so is a gadget view over it.
    AvCreateCharView(NPC, CHARCLI_IDENTITY_NPC + 1);
    CTestLogLines log;
    AvCreateGadgetView(NPC, 2);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"AvCreateGadgetView: agent 32 refused"});
    EXPECT_EQ(AvManagerFindView(NPC)->kind, AV_KIND_CHAR);
    EXPECT_EQ(Count(0x10000007), 1u);
    // A look of an NPC the server never defined is refused, and so is a character of one.
    AvCharSetAppearance(NPC, CHARCLI_IDENTITY_NPC + 9);
    // Searches the log instead of comparing all of it, because the refused gadget view is still in
    // there. The identity is CHARCLI_IDENTITY_NPC + 9, printed in hexadecimal.
    EXPECT_TRUE(log.Has("AvCharSetAppearance: agent 32 identity 0x20000009 refused"));
    NpcAgent(OTHER, 9);
    EXPECT_EQ(AvManagerFindView(OTHER), nullptr);
    EXPECT_EQ(Count(0x10000007), 1u);
    AvDestroyCharView(NPC);
    EXPECT_EQ(AvManagerFindView(NPC), nullptr);
    EXPECT_EQ(Count(0x10000008), 1u);
    // The removal is told even without a view.
    AvDestroyCharView(NPC);
    EXPECT_EQ(Count(0x10000008), 2u);
    // Gadget and item views come and go without telling the windows.
    AvCreateGadgetView(NO_VIEW, 2);
    AvUpdate(0.02f);
    ASSERT_NE(AvManagerFindGadgetView(NO_VIEW), nullptr);
    // A second gadget view for the same agent is not added: the single destroy that follows is
    // enough to leave the agent without a view.
    AvCreateGadgetView(NO_VIEW, 2);
    AvDestroyGadgetView(NO_VIEW);
    EXPECT_EQ(AvManagerFindView(NO_VIEW), nullptr);
    AvCreateItemView(NO_VIEW, 6);
    EXPECT_NE(AvManagerFindItemView(NO_VIEW), nullptr);
    // Picking the item up ends its view, so no separate destroy call is needed. The agent named as
    // the picker has no view itself by now, and that does not stop it.
    AvItemPickedUp(NO_VIEW, NPC);
    EXPECT_EQ(AvManagerFindView(NO_VIEW), nullptr);
    EXPECT_EQ(Count(0x10000007), 1u);
    EXPECT_EQ(Count(0x10000008), 2u);
}

// The observed agent is named by a map marker the character client knows: its position goes to
// the windows with it, and a marker it does not know changes nothing.
TEST_F(AvApiEntry, ObservedAgentCarriesItsMarker) {
    // Both coordinates are exact in binary, so their bits can be compared without a tolerance;
    // 120.5 is 0x42F10000. The third word is 1, not 0, so a lost value would show.
    const AgPosition at = {{120.5f, 240.25f, 1, 0}};
    CharCliOnMapMarkerAdd(3, &at, 0, 0, 0, L"gate");
    AvSetObservedAgent(3);
    EXPECT_EQ(Count(UI_MSG_OBSERVED_AGENT_CHANGED), 1u);
    EXPECT_EQ(AvManagerGetObservedAgent(), 3u);
    EXPECT_TRUE(AvManagerTestModeFlags(AV_MODE_OBSERVER));
    EXPECT_EQ(g_observed.agent, 3u);
    // The marker travels as four plain words: the bits of the two coordinates, then the two
    // integers unchanged.
    EXPECT_EQ(g_observed.marker[0], std::bit_cast<uint32_t>(120.5f));
    EXPECT_EQ(g_observed.marker[1], std::bit_cast<uint32_t>(240.25f));
    EXPECT_EQ(g_observed.marker[2], 1u);
    EXPECT_EQ(g_observed.marker[3], 0u);
    CharCliOnMapMarkerRemove(3);
    // Makes sure that the 3 set above is not what the last checks read. The observed agent must
    // end at 0 and the message count must stay at 1.
    AvSetPlayerAgent(0);
    CTestLogLines log;
    AvSetObservedAgent(3);
    EXPECT_EQ(Count(UI_MSG_OBSERVED_AGENT_CHANGED), 1u);
    EXPECT_EQ(AvManagerGetObservedAgent(), 0u);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"AvSetObservedAgent: agent 3 refused"});
}

// Random entry points with ids 0, absent, present and past the limit, and floats that are not
// numbers, between updates and draws: nothing asserts, the tables stay within the limit.
TEST_F(AvApiEntry, RandomCallsNeverAssert) {
    // The fixed seed makes a failing run repeatable. This holds as long as the number and order of
    // the draws stay the same, so an added draw changes all steps after it.
    const uint32_t seed = 0x17802;
    CMutationPicks pick("agent view entry points", seed, 50000);
    for (uint32_t n = 1; n <= 3; ++n)
        DefineNpc(n);
    // Spreads the three classes over six agents: 40 gets class 2, 41 class 3, 42 class 1, and so
    // on up to 45.
    for (AgentId agent = 40; agent < 46; ++agent)
        NpcAgent(agent, 1 + agent % 3);
    const float floats[] = {0.0f, -0.0f, 0.5f, -0.25f, 2.0f, 1e30f, -1e30f, INF, -INF, NAN_F};
    const uint32_t words[] = {0, 1, 2, 3, 7, 255, 0x10, 0xFFFFFFFF, 0x80000000};
    const std::vector<Entry> entries = Entries();
    // Half of the draws fall on 38 to 47, where 40 to 45 have a character from the start and the
    // others do not. The other half is shared equally by 0, the largest 32-bit id and the three
    // ids around the limit.
    auto anyAgent = [&]() -> AgentId {
        switch (pick(6)) {
        case 0: return 0;
        // Gives the limit minus one, the limit, or the limit plus one. The first is still a valid
        // id, so a table may grow to exactly the limit, which is why the size checks allow
        // equality.
        case 1: return PAST_LIMIT + pick(3) - 1;
        case 2: return 0xFFFFFFFF;
        default: return 38 + pick(10);
        }
    };
    auto anyArgs = [&] {
        Args r;
        // Half the time a picked edge value, otherwise anything below 65536. The field b takes
        // edge values only, and rows that pass it as a bar number thus also meet numbers far out
        // of range.
        r.a = pick(2) ? words[pick(std::size(words))] : pick(1u << 16);
        r.b = words[pick(std::size(words))];
        r.c = pick(4);
        r.x = floats[pick(std::size(floats))];
        r.y = floats[pick(std::size(floats))];
        r.point = {{floats[pick(std::size(floats))], floats[pick(std::size(floats))], pick(3), 0}};
        return r;
    };
    for (uint32_t step = 0; step < 50000; ++step) {
        const AgentId agent = anyAgent();
        // Seven of the twelve results make, end or update things directly; the remaining five go
        // to the wrapper table, which therefore gets most of the calls.
        switch (pick(12)) {
        // Identities 1 to 3 are defined, 0 and 4 are not, so creation also runs into undefined
        // classes.
        case 0: AvCreateCharView(agent, CHARCLI_IDENTITY_NPC + pick(5)); break;
        case 1: AvDestroyCharView(agent); break;
        case 2: AvCreateGadgetView(agent, pick(8)); break;
        case 3: AvCreateItemView(agent, pick(8)); break;
        case 4: AvSetPlayerAgent(agent); break;
        case 5: Frame(floats[pick(std::size(floats))]); break;
        case 6: {
            const uint32_t g1[5] = {}, words3[3] = {};
            const float point[2] = {floats[pick(std::size(floats))], 0.0f};
            // Set, init and clear run in a row for the same agent, so no mannequin is meant to
            // last beyond its step.
            AvMannequinSet(agent, 1, 2, g1, g1, g1);
            AvMannequinInit(agent, words3, point);
            AvMannequinClear(agent);
            break;
        }
        default: entries[pick(uint32_t(entries.size()))].call(agent, anyArgs()); break;
        }
        // Checked after every step and ended at the first failure, so the failing step is the one
        // that let a table outgrow the limit.
        ASSERT_LE(AvManagerTableSize(), size_t(AG_AGENT_ID_LIMIT));
        ASSERT_LE(AvCharDataTableSize(), size_t(AG_AGENT_ID_LIMIT));
    }
    // Views were made and every character view left belongs to an agent with a character record.
    EXPECT_GT(AvManagerViewCount(), 0u);
    // Collects the ids first and looks up their records afterwards. A character view without a
    // record would mean that one of the two was removed without the other.
    std::vector<AgentId> chars;
    AvManagerCollectViews(AV_KIND_CHAR, &chars);
    for (AgentId agent : chars)
        EXPECT_NE(AvCharFindCharData(agent), nullptr) << agent;
}

// Random character actions through the API on real views, with attack timings, flight and
// activation times the servers may send (0, not a number, huge), frames and view removals: nothing
// asserts, and every action record is back in the pool after the shut-down.
TEST_F(AvApiEntry, RandomActionsOnRealViews) {
    CMutationPicks pick("character actions", 0x18501, 100000);
    DefineNpc(1);
    // All six agents share class 1, the only one defined here, so each later creation in the loop
    // names an identity that exists.
    for (AgentId agent = 40; agent < 46; ++agent)
        NpcAgent(agent, 1);
    const float floats[] = {0.0f, 0.05f, 0.5f, 2.0f, 100.0f, 1e30f, -1.0f, INF, NAN_F};
    const uint32_t words[] = {0, 1, 2, 3, 0x10, 0x18, 143, 2076, 3421, 0xFFFF, 0xFFFFFFFF};
    // Seven of eight draws name one of the agents 40 to 45, so most actions reach a real view. The
    // rest is split evenly between agent 0 and the limit.
    auto agent = [&]() -> AgentId { return pick(8) ? 40 + pick(6) : pick(2) ? 0 : PAST_LIMIT; };
    auto word = [&] { return pick(2) ? words[pick(std::size(words))] : pick(1u << 16); };
    auto real = [&] { return floats[pick(std::size(floats))]; };
    // The highest number of live action records seen after any step. It proves that the run really
    // filled the queues, without which the empty pool at the end would say nothing.
    size_t most = 0;
    for (uint32_t step = 0; step < 100000; ++step) {
        const AgentId a = agent();
        const AgPosition point = {{real(), real(), pick(3), 0}};
        // Result 29 has no case and does nothing, which leaves the queues untouched for that step.
        switch (pick(30)) {
        case 0: AvCreateCharView(a, CHARCLI_IDENTITY_NPC + 1); break;
        case 1: AvDestroyCharView(a); break;
        case 2:
            // The lookup finds nothing for agent 0, for the limit, or after an earlier step
            // removed the view, so the timing is set only when a view exists.
            if (CCharView * view = AvCharFindView(a))
                view->SetAttackTiming(real(), real());
            break;
        case 3:
        // Three of four frames take an ordinary 0.02 s, letting queued actions progress step by
        // step. The others take any value of the table, including negative, infinite and not a
        // number.
        case 4: Frame(pick(4) ? 0.02f : real()); break;
        case 5: AvCharFlagNextAttack(a); break;
        case 6: AvCharAction0(a); break;
        case 7: AvCharAction1(a); break;
        case 8: AvCharAction2(a); break;
        case 9: AvCharAction3(a, agent(), word()); break;
        case 10: AvCharAction5(a, word(), word(), word()); break;
        case 11: AvCharAction6(a, word(), word()); break;
        case 12: AvCharAction7(a, word(), word()); break;
        case 13: AvCharAction8(a, word(), word()); break;
        case 14: AvCharAction9(a, word(), word()); break;
        // One call in eight has no position at all. The fourth argument carries a float as its raw
        // bits, so zero, infinity and not a number get through the integer parameter unchanged.
        case 15: AvCharAction11(a, pick(8) ? &point : nullptr, word(), std::bit_cast<uint32_t>(real()), word(), word()); break;
        case 16: AvCharAction12(a, word(), word()); break;
        case 17: AvCharAction13(a, word()); break;
        case 18: AvCharAction15(a); break;
        case 19: AvCharAction17(a); break;
        case 20: AvCharAction18(a); break;
        case 21: AvCharAction19(a); break;
        case 22: AvCharAction21(a, agent(), word()); break;
        case 23: AvCharAction22(a); break;
        case 24: AvCharAction23(a); break;
        case 25: AvCharAction24(a, real()); break;
        case 26: AvCharAction25(a, agent(), word()); break;
        case 27: AvCharAction27(a, word()); break;
        case 28: AvCharQueueCallback([] {}); break;
        default: break;
        }
        // Sampled after each step, because frames and view removals give records back and the
        // count at the end may be far below the peak.
        most = std::max(most, AvActionRecordsLive());
    }
    // Actions did wait in the queues.
    EXPECT_GT(most, 10u);
    // Actions may still be waiting when the loop ends. The shutdown has to return their records,
    // so the pool is checked only after it.
    AvShutdown();
    EXPECT_EQ(AvActionRecordsLive(), 0u);
    // TearDown shuts the agent view down once more, so it is started again here to give it a
    // running one.
    AvInitialize();
}
