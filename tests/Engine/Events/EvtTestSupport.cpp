/*
 * Drives contexts by hand on the test thread and records the events they raise. SetUp installs
 * Trace as the engine's trace hook, and from then on Trace appends events to the one global list
 * which the other helpers read. The list is not cleared by a tick, so TestTickInputEvents empties
 * it first.
 */
#include "EvtTestSupport.h"
#include "Engine/Events/EvtInputState.h"

#include <cstring>

namespace {

std::vector<TestRaised> g_raised;

void Trace(const EvtContext * context, uint32_t type, uint32_t size, const void * data) {
    const auto * bytes = static_cast<const uint8_t *>(data);
    // The payload is copied, so a record stays readable after the raiser's buffer is gone.
    g_raised.push_back({context, type, std::vector<uint8_t>(bytes, bytes + size)});
}

} // namespace

std::vector<TestRaised> & TestRaisedEvents() {
    return g_raised;
}

std::vector<uint32_t> TestRaisedTypes() {
    std::vector<uint32_t> types;
    for (const TestRaised & r : g_raised)
        types.push_back(r.type);
    return types;
}

uint32_t TestWord(const TestRaised & raised, size_t index) {
    uint32_t value;
    // The payload must hold at least 4 * index + 4 bytes; memcpy reads the word whatever its
    // alignment.
    std::memcpy(&value, raised.payload.data() + 4 * index, 4);
    return value;
}

int TestTick(EvtContext * context, uint32_t now) {
    int keep = EvtContextTick(context, now);
    // Leaves no context current on the test thread after the tick.
    PropSetContext(nullptr);
    return keep;
}

void CEvtTest::SetUp() {
    EvtTestSetManualScheduling(true);
    EvtTestResetQuit();
    EvtSetFrameRateLimit(0);
    IEvtInput::DevResetState();
    g_raised.clear();
    EvtDevSetTraceHook(Trace);
}

void CEvtTest::TearDown() {
    EvtDevSetTraceHook(nullptr);
    EvtTestResetQuit();
    IEvtInput::DevResetState();
}

std::vector<TestRaised> TestTickInputEvents(EvtContext * context, uint32_t now) {
    TestRaisedEvents().clear();
    TestTick(context, now);
    std::vector<TestRaised> input;
    for (const TestRaised & r : TestRaisedEvents())
        if (r.type != EVT_CLOCK_STEP && r.type != EVT_FRAME && r.type != EVT_FRAME_RESULT)
            input.push_back(r);
    return input;
}
