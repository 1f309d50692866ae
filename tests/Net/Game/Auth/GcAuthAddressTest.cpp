// The remembered authentication server address: archive file 2, stream 2, kept 12 hours. The
// domain run resolves the server's name (auth1 in the "localhost" domain, which the system's
// resolver maps to the loopback address) against tools/auth_server.py, run by
// tools/gc_auth_check.py (scenario "domain").
#include "Base/rtl/DnsName.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Time.h"
#include "Exe/ExeAddr.h"
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcLayer.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The exact content of the stream: the address, then the time it was stored in seconds. The tests
// write and read it as raw bytes, so its size and field order must match what the client code
// uses.
struct Stored {
    NetAddress address;
    uint32_t   seconds;
};

// Replaces the stream with the given bytes. A failed ASSERT in here returns from this helper
// alone; the calling test carries on.
void Store(const void * bytes, uint32_t size) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdStreamToName(2, 2, name);
    uint32_t error = 0;
    HFile file = FileOpen(name, FILE_OPEN_WRITE, &error);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(FileWrite(file, bytes, size));
    HandleClose(file);
}

} // namespace

TEST(GcAuthAddress, RememberedForTwelveHours) {
    CGcTestArchive archive("gcaddress");
    CTestPropContext prop;
    TimeUseThreadClocks();
    NetAddress address{};
    ASSERT_TRUE(ExeAddrParse(&address, L"127.0.0.9:6112", 6112));
    // Day 9000 at 10:00. Starting from a whole number of days makes the clock times in the case
    // names come out right.
    const uint32_t tenOClock = 9000 * 86400 + 10 * 3600;
    const Stored stored{address, tenOClock};
    Store(&stored, sizeof stored);
    uint32_t now = tenOClock + 60;
    TimeSetThreadClock(1000, TimeSecondsToFileTime(now));

    // Read once: a later change of the file is not seen. Another size counts as none.
    GcTestForgetRememberedAddress();
    EXPECT_EQ(GcTestRememberedAddress()->address, address.address);
    // One byte short, so the stream no longer has the size of a full record. It goes unnoticed
    // until the cached address is forgotten.
    Store(&stored, sizeof stored - 1);
    EXPECT_EQ(GcTestRememberedAddress()->address, address.address);
    GcTestForgetRememberedAddress();
    EXPECT_EQ(GcTestRememberedAddress()->address, 0u);
    Store(&stored, sizeof stored);

    // The cases sit one minute either side of the twelve-hour limit.
    struct Case {
        const char * name;
        uint32_t     seconds;
        bool         used;
    } cases[] = {
        {"21:59 the same day", tenOClock + 11 * 3600 + 59 * 60, true},
        {"22:01", tenOClock + 12 * 3600 + 60, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the clock on by the difference in milliseconds: 43080 s for the first case, then
        // 120 s. The subtraction is unsigned, so the cases must stay in ascending order of time.
        TimeAdvanceThreadClock((c.seconds - now) * 1000);
        now = c.seconds;
        GcTestForgetRememberedAddress();
        const NetAddress * got = GcTestRememberedAddress();
        const NetAddress none{};
        EXPECT_EQ(std::memcmp(got, c.used ? &address : &none, sizeof address), 0);
    }
    // The cached address and the clock choice outlive this test, so both are put back for the
    // tests that follow.
    GcTestForgetRememberedAddress();
    TimeUseRealClock();
}

TEST(GcAuthDomain, ConnectsThroughTheServerName) {
    const char * port = std::getenv("OV_AUTH_PORT");
    if (!port)
        GTEST_SKIP() << "run through tools/gc_auth_check.py domain";
    CGcTestArchive archive("gcdomain");
    GcTestForgetRememberedAddress();
    DnsNameSetDomain(0, L"localhost");
    GcTestCatchPosts(true);
    GcTestStart(uint16_t(std::atoi(port)));
    GcConnSetFqdn(true);
    GcConnConnect(0, GcTestRememberedAddress());
    // The wait returns the index of the message, or a negative number if none came. A hello proves
    // that the name was resolved and the server answered.
    ASSERT_GE(GcTestWaitApp(GC_APP_HELLO), 0);

    // The server's address is remembered with the time, and nothing else.
    const std::vector<uint8_t> bytes = GcTestReadStream(2, 2);
    ASSERT_EQ(bytes.size(), sizeof(Stored));
    Stored stored;
    std::memcpy(&stored, bytes.data(), sizeof stored);
    NetAddress expected{};
    // Widens the port character by character, which is enough for digits.
    const std::wstring text = L"127.0.0.1:" + std::wstring(port, port + std::strlen(port));
    ASSERT_TRUE(ExeAddrParse(&expected, text.c_str(), 0));
    EXPECT_EQ(std::memcmp(&stored.address, &expected, sizeof expected), 0);
    // Being unsigned, the difference also fails for a stored time in the future: it wraps to a
    // huge number.
    EXPECT_LE(TimeGetSeconds() - stored.seconds, 60u);

    GcTestStopLayer();
    DnsNameSetDomain(0, nullptr);
    GcTestForgetRememberedAddress();
}
