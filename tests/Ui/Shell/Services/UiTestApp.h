// The test thread playing the application's thread: an event context of its own whose clock the
// test moves, application messages delivered through its dispatch, the connection layer's posts
// caught, the stand-ins' and the cache's log lines kept. The clock starts at CLOCK_START.
#pragma once
#include "Engine/Events/EvtTestSupport.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Support/TestLog.h"

#include <cstdint>
#include <string>
#include <vector>

struct UiDistrictCountsArrived;

class CUiTestApp : public CEvtTest {
protected:
    static constexpr uint32_t CLOCK_START = 0x10000000;

    void SetUp() override;
    void TearDown() override;

    // Runs code with the context current (its clock, its handlers).
    template <typename F>
    void In(F code) {
        TestInContext(m_context, code);
    }
    // Moves the context's clock on by a tick of `ms` (at most 600,000).
    void Advance(uint32_t ms);
    // Moves the context's clock forward (past its wrap when needed) until it reads `ms`.
    void SetClock(uint32_t ms);
    // Hands an application message to the context's handlers as the loop does.
    void Deliver(uint32_t id, const void * data, uint32_t bytes);
    // A district-count answer with its counts, or a failed one.
    void DeliverCounts(uint32_t mapId, int32_t territory, std::vector<uint32_t> counts, uint32_t result = 0);
    // The stand-ins' calls logged since the last take, in order.
    std::vector<std::string> TakeCalls();
    // Count requests the connection layer completed (caught posts of application message 27).
    size_t Requests() const;
    std::vector<UiDistrictCountsArrived> TakeArrived();

    EvtContext * m_context = nullptr;
    uint32_t     m_now = 0;
    size_t       m_callsTaken = 0;
    CTestLogLines m_log{true};
};
