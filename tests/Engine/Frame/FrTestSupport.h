// Recording procedures for the frame tests: every call is logged, and each procedure can be
// given a base, a behaviour, and what it answers.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/Support/GrTestDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

struct FrCall {
    int       proc;     // which recorder (0-5)
    FrameId   frame;
    uint32_t  message;
    uintptr_t data;     // for FR_MSG_CREATE the creation parameter it points to
    uint32_t  index;
    bool operator==(const FrCall &) const = default;
};

void PrintTo(const FrCall & call, std::ostream * out);

constexpr int FR_TEST_PROCS = 6;

// What a recorder does at FR_MSG_PRECREATE and after logging any call.
struct FrTestProcSetup {
    int       base = -1;  // recorder named as base, -1 for none
    uint32_t  baseFlags = 0;
    uintptr_t baseParam = 0;
    bool      keepParam = true;  // base created with this procedure's own parameter
    std::function<void(const FrameMsg *, uintptr_t data, uintptr_t result)> onCall;
};

FrameProc                FrTestProc(int index);
FrTestProcSetup &        FrTestSetup(int index);
std::vector<FrCall> &    FrTestCalls();
// The calls of one message only.
std::vector<FrCall>      FrTestCallsOf(uint32_t message);

// A framework with its root on a recording device, the recorders reset and their log empty;
// shut down afterwards.
class CFrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CGrTestDevice m_device;
};
