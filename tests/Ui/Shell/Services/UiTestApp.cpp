/*
 * Drives one event context by hand: SetUp creates it, and it then ticks when a test advances time
 * or delivers a message. m_now carries the tick time from call to call. District broadcasts gather
 * in a file-wide list, which outlives each fixture, so SetUp clears it before hooking the
 * broadcasts.
 */
#include "UiTestApp.h"
#include "Base/rtl/Time.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/GcTestSupport.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"

#include <algorithm>

namespace {

std::vector<UiDistrictCountsArrived> g_arrived;

void KeepArrived(uint32_t message, const void * record) {
    if (message == UI_MSG_DISTRICT_COUNTS_ARRIVED)
        g_arrived.push_back(*static_cast<const UiDistrictCountsArrived *>(record));
}

void Started(const EvtDispatch *, const void *) {}

const char * const kStandIns[] = {"GmContext", "GmHelpGuide", "AtnContext", "GuildContext", "ObContext"};

} // namespace

void CUiTestApp::SetUp() {
    CEvtTest::SetUp();
    TimeUseThreadClocks();
    GcTestCatchPosts(true);
    g_arrived.clear();
    FrTestSetBroadcastHook(KeepArrived);
    m_context = EvtContextCreate(0, nullptr, 0, 0, Started, 0, nullptr, nullptr, nullptr, nullptr);
    m_now = m_context->lastTickMs + 1;
    ASSERT_EQ(TestTick(m_context, m_now), 1);
    SetClock(CLOCK_START);
}

void CUiTestApp::SetClock(uint32_t ms) {
    // Unsigned subtraction gives a forward step even to a lower reading: from 0x10000000 to 5 it
    // is 0xF0000005, which wraps round to 5.
    In([ms] { TimeAdvanceThreadClock(ms - TimeGetMs()); });
}

void CUiTestApp::TearDown() {
    In([] { EvtEndCurrentContext(); });
    // A tick returns 1 while the context lives; 0 here confirms that it ended.
    EXPECT_EQ(TestTick(m_context, m_now), 0);
    FrTestSetBroadcastHook(nullptr);
    GcTestCatchPosts(false);
    TimeUseRealClock();
    CEvtTest::TearDown();
}

void CUiTestApp::Advance(uint32_t ms) {
    m_now += ms;
    ASSERT_EQ(TestTick(m_context, m_now), 1);
}

void CUiTestApp::Deliver(uint32_t id, const void * data, uint32_t bytes) {
    ASSERT_EQ(EvtPost(m_context, 0, id, bytes, data), 1);
    // m_now is unchanged, so the message is handled without time passing.
    ASSERT_EQ(TestTick(m_context, m_now), 1);
}

void CUiTestApp::DeliverCounts(uint32_t mapId, int32_t territory, std::vector<uint32_t> counts, uint32_t result) {
    GcDistrictPayload reply{};
    reply.result = result;
    reply.values[1] = mapId;
    reply.callerValue = uint32_t(territory);
    // The counts must fit the payload's array; entries beyond them stay zero.
    std::copy(counts.begin(), counts.end(), reply.counts);
    Deliver(GC_APP_DISTRICTS, &reply, sizeof reply);
}

std::vector<std::string> CUiTestApp::TakeCalls() {
    std::vector<std::string> calls;
    const std::vector<std::string> & lines = m_log.Lines();
    for (; m_callsTaken < lines.size(); ++m_callsTaken) {
        const std::string & line = lines[m_callsTaken];
        for (const char * name : kStandIns)
            if (line.rfind(std::string("0 ") + name, 0) == 0)
                calls.push_back(line.substr(2));
    }
    return calls;
}

size_t CUiTestApp::Requests() const {
    return GcTestCountPosted(GC_APP_DISTRICTS);
}

std::vector<UiDistrictCountsArrived> CUiTestApp::TakeArrived() {
    std::vector<UiDistrictCountsArrived> taken;
    // Swapping with an empty vector also clears the list for the next take.
    taken.swap(g_arrived);
    return taken;
}
