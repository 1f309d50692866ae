// The authentication connection against tools/auth_server.py, run by tools/gc_conn_check.py,
// which checks what the server received. The test thread plays the application thread: it
// runs the posted connection messages itself.
#include "Exe/ExeTestSupport.h"
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

TEST(GcAuthLoopback, HelloThenRequestsAnsweredByTheirSequencesInOrder) {
    if (!GcTestConnectLoopback())
        GTEST_SKIP() << "run through tools/gc_conn_check.py";
    std::vector<GcPosted> & app = GcTestApp();
    const void * record = nullptr;
    EXPECT_EQ(GcAuthGetStatus(&record), 0);
    EXPECT_NE(record, nullptr);

    // Text too long for its field is refused before anything is queued.
    EXPECT_FALSE(GcSendEmailRequest(std::wstring(64, L'a').c_str()));
    EXPECT_FALSE(GcAuthRequest50(L"ten chars!"));

    // The server's script answers message 50 with result 5 and damages the stream on 45.
    struct Case {
        const char * name;
        void (*make)();
        uint32_t id, bytes, result;
    } cases[] = {
        {"request 23", [] { GcAuthRequest23(); }, GC_APP_REQUEST_23, 4, 0},
        {"e-mail", [] { EXPECT_TRUE(GcSendEmailRequest(L"a@example.invalid")); }, GC_APP_EMAIL_REQUEST, 132, 0},
        {"store selection", [] { GcStoreSendSelection(7); }, GC_APP_STORE_SELECTION, 8, 0},
        {"request 50", [] { EXPECT_TRUE(GcAuthRequest50(L"nine char")); }, GC_APP_REQUEST_50, 4, 5},
        {"store close, damaged reply", [] { GcStoreClose(); }, GC_APP_STORE_CLOSED, 4, 7},
    };
    // All queued at once: they complete one after another, in order.
    for (const Case & c : cases)
        c.make();
    const size_t before = app.size();
    ASSERT_TRUE(ExeTestWaitFor([&] {
        GcTestPump(0);
        return app.size() >= before + std::size(cases);
    }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case & c = cases[i];
        SCOPED_TRACE(c.name);
        const GcPosted & m = app[before + i];
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.data.size(), c.bytes);
        EXPECT_EQ(GcTestWord(m), c.result);
    }
    const GcPosted & email = app[before + 1];
    EXPECT_EQ(std::memcmp(email.data.data() + 4, L"a@example.invalid", 18 * sizeof(wchar_t)), 0);

    GcTestStopLayer();
}
