// The keep-alive, the language and the server data file against tools/auth_server.py, run by
// tools/gc_auth_check.py (scenario "keepalive"). An application context on the test thread,
// ticked by the test's own clock, runs the keep-alive timer. Each language change makes the
// server's script send one more data file: sound, a bad checksum, a size past the limit,
// chunks past the limit, and an empty one.
#include "Engine/Events/EvtTestSupport.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Time.h"
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Auth/GcAuth.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The sound file: the bytes the check script puts into its data file.
std::vector<uint8_t> Expected() {
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

void Started(const EvtDispatch *, const void *) {}

class GcAuthKeepAlive : public CEvtTest {};

} // namespace

TEST_F(GcAuthKeepAlive, CadenceLanguageAndDataFile) {
    if (!std::getenv("OV_AUTH_PORT"))
        GTEST_SKIP() << "run through tools/gc_auth_check.py keepalive";
    CGcTestArchive archive("gcdatafile");
    TimeUseThreadClocks();
    EvtContext * context =
        EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, Started, 0, nullptr, nullptr, nullptr, nullptr);
    uint32_t now = context->lastTickMs + 1;
    TestTick(context, now);
    PropSetContext(context->prop);

    GcSetLanguage(3);
    ASSERT_TRUE(GcTestConnectLoopback());
    // The server sends its data file after the checksum: file 10 is written.
    ASSERT_GE(GcTestWaitApp(GC_APP_DATA_FILE), 0);
    EXPECT_EQ(GcGetMotdId(), 0);
    bool exists = false;
    EXPECT_EQ(GcTestReadStream(10, 0, &exists), Expected());

    // Bad checksum, size past the limit, chunks past the limit: ignored.
    for (int32_t language = 4; language <= 6; ++language) {
        SCOPED_TRACE(language);
        const size_t from = GcTestApp().size();
        GcSetLanguage(language);
        ASSERT_GE(GcTestWaitApp(GC_APP_DATA_FILE, from), 0);
        EXPECT_EQ(GcTestReadStream(10, 0, &exists), Expected());
    }
    // An empty file deletes it.
    const size_t from = GcTestApp().size();
    GcSetLanguage(7);
    ASSERT_GE(GcTestWaitApp(GC_APP_DATA_FILE, from), 0);
    GcTestReadStream(10, 0, &exists);
    EXPECT_FALSE(exists);

    // The keep-alive: none before 120 s, then one every 120 s. Message 38 marks the times.
    const uint32_t hello = now;
    TestTick(context, hello + 119000);
    PropSetContext(context->prop);
    EXPECT_EQ(GcAuthSendByte38(1), 0);
    TestTick(context, hello + 120500);
    TestTick(context, hello + 240600);
    PropSetContext(context->prop);
    EXPECT_EQ(GcAuthSendByte38(2), 0);

    GcTestStopLayer();
    EvtEndCurrentContext();
    PropSetContext(nullptr);
    TestTick(context, hello + 240700);
    TimeUseRealClock();
}
