// Host lookups through the system's resolver under Wine ("localhost" is always known).
#include "Exe/ExeAddr.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeTestSupport.h"
#include "Os/OsThread.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What the callbacks of one lookup delivered.
struct Result {
    // Raised last in Record, so a test that sees it non-zero may read the other fields.
    std::atomic<int> calls{0};
    std::atomic<uint32_t> thread{0};
    std::wstring host;
    std::vector<NetAddress> addresses;
};

// Guards host and addresses, which the lookup thread writes while a test may be reading them. The
// atomic members do not need it.
std::mutex g_mutex;

// userData carries the address of the Result, which therefore has to stay alive until the callback
// has run. The data is copied out because the tests read it after the callback has returned.
void Record(uintptr_t userData, const wchar_t host[], unsigned count, const NetAddress addresses[]) {
    auto * result = reinterpret_cast<Result *>(userData);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        result->host = host;
        result->addresses.assign(addresses, addresses + count);
        // A failed lookup passes a null array with a count of 0; a successful one never passes
        // null.
        EXPECT_EQ(count == 0, addresses == nullptr);
    }
    result->thread = OsThreadGetCurrentId();
    ++result->calls;
}

// Another callback (cancelling by callback must tell them apart).
std::atomic<int> g_otherCalls;

void RecordOther(uintptr_t userData, const wchar_t host[], unsigned count, const NetAddress addresses[]) {
    ++g_otherCalls;
    Record(userData, host, count, addresses);
}

// Holds the lookup thread inside a callback until the gate opens.
OsHandle g_gate;
std::atomic<bool> g_held;

// Blocking here keeps later lookups from being delivered, so a test can cancel them while they are
// still pending. g_held tells the test that the block is in place.
void Hold(uintptr_t userData, const wchar_t host[], unsigned count, const NetAddress addresses[]) {
    g_held = true;
    OsEventWait(g_gate, OS_WAIT_INFINITE);
    Record(userData, host, count, addresses);
}

// Takes g_mutex itself, so it must not be called with that lock held. The address is checked byte
// by byte in stored order, which avoids any byte swapping.
bool HasLoopback(const Result & result, uint16_t port) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const NetAddress & address : result.addresses) {
        const auto * b = reinterpret_cast<const uint8_t *>(&address.address);
        if (address.family == NET_FAMILY_IPV4 && ExeAddrGetPort(&address) == port && b[0] == 127 && b[1] == 0 &&
            b[2] == 0 && b[3] == 1)
            return true;
    }
    return false;
}

bool AllCalled(const std::deque<Result> & results) {
    for (const Result & result : results) {
        if (result.calls == 0)
            return false;
    }
    return true;
}

TEST(ExeLookup, ResolvesNamesWithTheirPorts) {
    // The started counter only accumulates, so the test compares against its value beforehand
    // rather than against zero.
    const uint32_t started = ExeIoGetCounter(EXE_IO_LOOKUPS_STARTED);
    std::deque<Result> results(5);
    const wchar_t * hosts[] = {L"localhost", L"localhost:7000", L"localhost:0", L"ov-no-such-host.invalid",
                               L"127.0.0.1"};
    uint32_t ids[5];
    for (int i = 0; i < 5; ++i)
        ExeAddrLookup(&ids[i], Record, hosts[i], 6112, reinterpret_cast<uintptr_t>(&results[i]));
    ASSERT_TRUE(ExeTestWaitFor([&] { return AllCalled(results); }));

    for (int i = 0; i < 5; ++i) {
        // Ids are odd and rise by 2 per lookup, so an id can never be 0; that leaves 0 free to
        // mean "any id" when cancelling.
        EXPECT_EQ(ids[i] % 2, 1u);
        if (i) {
            EXPECT_EQ(ids[i], ids[i - 1] + 2);
        }
        EXPECT_EQ(results[i].calls, 1);
        // Callbacks arrive on another thread, even for a dotted address that needs no name lookup.
        EXPECT_NE(results[i].thread, OsThreadGetCurrentId());
    }
    EXPECT_TRUE(HasLoopback(results[0], 6112));
    EXPECT_TRUE(HasLoopback(results[1], 7000));
    EXPECT_TRUE(HasLoopback(results[2], 6112));  // port 0 keeps the default
    // An unknown host still gets its one callback, with no addresses.
    EXPECT_TRUE(results[3].addresses.empty());
    EXPECT_TRUE(HasLoopback(results[4], 6112));
    EXPECT_EQ(results[0].host, L"localhost");
    EXPECT_EQ(results[1].host, L"localhost");  // the port is not part of the host
    EXPECT_EQ(ExeIoGetCounter(EXE_IO_LOOKUPS_STARTED), started + 5);
    // The pending count may fall only after the callback has returned, so it is waited for rather
    // than checked at once.
    EXPECT_TRUE(ExeTestWaitFor([] { return ExeIoGetCounter(EXE_IO_LOOKUPS_PENDING) == 0; }));
}

TEST(ExeLookup, CancelledLookupsFailOnceAndTheirBuffersOutliveLateAnswers) {
    // While quarantine is on, freed lookup records are kept for checking, so a late write into one
    // can be detected at the end.
    ExeAddrSetQuarantineForTest(true);
    g_gate = OsEventCreate(true, false);
    // The flag is global and must be cleared before the lookup starts, or the wait below could
    // pass on an old value.
    g_held = false;
    Result held;
    uint32_t id;
    ExeAddrLookup(&id, Hold, L"localhost", 1, reinterpret_cast<uintptr_t>(&held));
    ASSERT_TRUE(ExeTestWaitFor([] { return g_held.load(); }));

    // The lookup thread is busy: these are all pending when they are cancelled.
    std::deque<Result> cancelled(6), other(2);
    // Two of the three hosts would resolve, so empty results below show the cancellation and not a
    // failed lookup.
    const wchar_t * hosts[] = {L"localhost", L"ov-no-such-host.invalid", L"127.0.0.1"};
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < cancelled.size(); ++i) {
        ExeAddrLookup(&id, Record, hosts[i % 3], 80, reinterpret_cast<uintptr_t>(&cancelled[i]));
        ids.push_back(id);
    }
    for (Result & result : other)
        ExeAddrLookup(&id, RecordOther, L"localhost", 80, reinterpret_cast<uintptr_t>(&result));
    // Cancels a single lookup by its id. The next call covers it again, yet its callback must
    // still run only once.
    ExeAddrCancel(Record, ids[0]);
    // Id 0 cancels whatever is pending for this callback. Lookups made with RecordOther or Hold
    // are left alone, which is why they still deliver addresses.
    ExeAddrCancel(Record, 0);
    ExeAddrCancel(Record, 0);  // nothing is left to cancel
    // Opened only after the cancels; earlier, the lookup thread could have completed some of the
    // requests first.
    OsEventSet(g_gate);

    // The wait includes the held lookup because its callback writes to a local Result and uses the
    // gate, which is closed at the end.
    ASSERT_TRUE(ExeTestWaitFor([&] { return AllCalled(cancelled) && AllCalled(other) && held.calls == 1; }));
    // Wine answers cancelled requests too: once it has, no record is waiting any more.
    ASSERT_TRUE(ExeTestWaitFor([] { return ExeAddrAwaitingAnswersForTest() == 0; }));
    for (const Result & result : cancelled) {
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(result.addresses.empty());
    }
    for (const Result & result : other) {
        EXPECT_EQ(result.calls, 1);
        EXPECT_TRUE(HasLoopback(result, 80));
    }
    // The check comes after the awaiting count has reached 0, since an answer still on its way
    // could write to a record later.
    EXPECT_TRUE(ExeAddrReleaseQuarantineForTest()) << "a freed lookup record was written";
    ExeAddrSetQuarantineForTest(false);
    OsHandleClose(g_gate);
}

TEST(ExeLookup, CancelledBurstLeavesNoFreedRecordWritten) {
    // Each request is cancelled as soon as it is made: the lookup thread fails it while the
    // system is still busy answering, and the system writes the buffer later.
    ExeAddrSetQuarantineForTest(true);
    std::deque<Result> results(64);
    uint32_t id;
    for (Result & result : results) {
        ExeAddrLookup(&id, Record, L"localhost", 1, reinterpret_cast<uintptr_t>(&result));
        ExeAddrCancel(Record, id);
    }
    ASSERT_TRUE(ExeTestWaitFor([&] { return AllCalled(results); }));
    ASSERT_TRUE(ExeTestWaitFor([] { return ExeAddrAwaitingAnswersForTest() == 0; }));
    // Only the number of calls is checked: a lookup may finish before its cancel arrives and then
    // rightly carry addresses.
    for (const Result & result : results)
        EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(ExeAddrReleaseQuarantineForTest()) << "a freed lookup record was written";
    ExeAddrSetQuarantineForTest(false);
}

TEST(ExeLookup, StopDeliversEveryLookupOnceAndLookupsRestart) {
    std::deque<Result> results(4);
    uint32_t id;
    for (Result & result : results)
        ExeAddrLookup(&id, Record, L"localhost", 1, reinterpret_cast<uintptr_t>(&result));
    ExeAddrStop(EXE_WAIT_FOREVER);
    // No polling here: ExeAddrStop must not return before the outstanding callbacks have run.
    EXPECT_TRUE(AllCalled(results));
    for (const Result & result : results)
        EXPECT_EQ(result.calls, 1);

    Result again;
    // A lookup after the stop has to bring the machinery up again. Port 99 in the text wins over
    // the default of 1.
    ExeAddrLookup(&id, Record, L"localhost:99", 1, reinterpret_cast<uintptr_t>(&again));
    ASSERT_TRUE(ExeTestWaitFor([&] { return again.calls == 1; }));
    EXPECT_TRUE(HasLoopback(again, 99));
}

} // namespace
