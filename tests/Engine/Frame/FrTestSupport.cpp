/*
 * Turns one procedure template into six distinct frame procedures that append what they receive to
 * one shared log and then act as the setup of the same index tells them. Tests fill in the setups,
 * drive the framework and compare the log. Log and setups are globals, so the fixture resets both
 * around a test.
 */
#include "FrTestSupport.h"

#include <ostream>

namespace {

FrTestProcSetup g_setup[FR_TEST_PROCS];
std::vector<FrCall> g_calls;

template <int N>
void Recorder(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    uintptr_t logged = data;
    // At creation data is a pointer, so the parameter behind it is logged and can be compared by
    // value.
    if (msg->message == FR_MSG_CREATE)
        logged = *reinterpret_cast<const uintptr_t *>(data);
    g_calls.push_back({N, msg->frame, msg->message, logged, msg->index});
    FrTestProcSetup & setup = g_setup[N];
    if (msg->message == FR_MSG_PRECREATE && setup.base >= 0) {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        precreate->baseProc = FrTestProc(setup.base);
        precreate->baseFlags = setup.baseFlags;
        if (!setup.keepParam)
            precreate->baseParam = setup.baseParam;
    }
    // Runs last, so it finds its own call already logged and can override the base fields written
    // above.
    if (setup.onCall)
        setup.onCall(msg, data, result);
}

constexpr FrameProc s_procs[FR_TEST_PROCS] = {Recorder<0>, Recorder<1>, Recorder<2>,
                                              Recorder<3>, Recorder<4>, Recorder<5>};

} // namespace

void PrintTo(const FrCall & call, std::ostream * out) {
    *out << "{proc " << call.proc << ", frame " << call.frame << ", msg " << call.message << ", data "
         << call.data << ", index " << call.index << "}";
}

FrameProc FrTestProc(int index) {
    return s_procs[index];
}

FrTestProcSetup & FrTestSetup(int index) {
    return g_setup[index];
}

std::vector<FrCall> & FrTestCalls() {
    return g_calls;
}

std::vector<FrCall> FrTestCallsOf(uint32_t message) {
    std::vector<FrCall> calls;
    for (const FrCall & call : g_calls) {
        if (call.message == message)
            calls.push_back(call);
    }
    return calls;
}

void CFrameTest::SetUp() {
    for (FrTestProcSetup & setup : g_setup)
        setup = FrTestProcSetup{};
    FrInitialize(m_device.Get());
    g_calls.clear();
}

void CFrameTest::TearDown() {
    // Shutdown comes before the reset, so a procedure it calls still has its setup.
    FrShutdown();
    for (FrTestProcSetup & setup : g_setup)
        setup = FrTestProcSetup{};
    g_calls.clear();
}
