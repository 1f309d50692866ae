// Running contexts on the test thread and watching what they raise.
#pragma once
#include "Engine/Events/EvtContext.h"
#include "Base/rtl/Prop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct TestRaised {
    const EvtContext * context;
    uint32_t type;
    std::vector<uint8_t> payload;
};

// Every event raised since the last clear, in order.
std::vector<TestRaised> & TestRaisedEvents();
std::vector<uint32_t> TestRaisedTypes();
uint32_t TestWord(const TestRaised & raised, size_t index = 0);

// Ticks a context on the test thread, as a worker would.
int TestTick(EvtContext * context, uint32_t now);
// One tick at `now`; the events it raised, without the clock step, frame and frame result.
std::vector<TestRaised> TestTickInputEvents(EvtContext * context, uint32_t now);

// Runs code with the context current on the test thread.
template <typename F>
void TestInContext(EvtContext * context, F code) {
    PropSetContext(context->prop);
    code();
    PropSetContext(nullptr);
}

// Manual scheduling, no frame cap, the raised events traced; the quit flag and the input
// state cleared before and after.
class CEvtTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
