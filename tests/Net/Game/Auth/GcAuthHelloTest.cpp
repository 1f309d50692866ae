// Which authentication record becomes current: the first to receive the server hello, driven
// here without sockets (the message connections then send nothing).
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcLayer.h"
#include "Net/Game/Conn/GcProtocol.h"

#include <gtest/gtest.h>

namespace {

struct Hello {
    uint32_t code = 1;
    uint32_t challenge;
    uint32_t value;
    uint32_t reserved[2] = {};
};

} // namespace

TEST(GcAuthHello, TheFirstHelloMakesItsRecordCurrentWhicheverConnectedFirst) {
    GcTestCatchPosts(true);
    GcTestStart(6112);
    GcConnectedRecord first{nullptr, nullptr, {}, GC_KIND_AUTH, 101, {}};
    GcConnectedRecord second{nullptr, nullptr, {}, GC_KIND_AUTH, 102, {}};
    uintptr_t firstUser = 0, secondUser = 0;
    ASSERT_EQ(GcAuthOnEvent(GC_CONN_CONNECTED, nullptr, sizeof first, &first, &firstUser), 1);
    // No record is current before a hello: the second connection is taken too.
    ASSERT_EQ(GcAuthOnEvent(GC_CONN_CONNECTED, nullptr, sizeof second, &second, &secondUser), 1);
    EXPECT_EQ(GcGetAuthError(), -1);

    const Hello toSecond{1, 7, 70};
    EXPECT_EQ(GcAuthOnMessage(&toSecond, reinterpret_cast<void *>(secondUser)), 1);
    const void * current = nullptr;
    EXPECT_EQ(GcAuthGetStatus(&current), 0);
    EXPECT_EQ(current, reinterpret_cast<const void *>(secondUser));
    uint32_t value = 0;
    EXPECT_EQ(GcGetAuthState(&value), 0);
    EXPECT_EQ(value, 70u);

    // The first record's late hello leaves the current record as it is.
    const Hello toFirst{1, 8, 80};
    EXPECT_EQ(GcAuthOnMessage(&toFirst, reinterpret_cast<void *>(firstUser)), 1);
    EXPECT_EQ(GcAuthGetStatus(&current), 0);
    EXPECT_EQ(current, reinterpret_cast<const void *>(secondUser));
    // A third connection while one is current is refused.
    GcConnectedRecord third{nullptr, nullptr, {}, GC_KIND_AUTH, 103, {}};
    uintptr_t thirdUser = 0;
    EXPECT_EQ(GcAuthOnEvent(GC_CONN_CONNECTED, nullptr, sizeof third, &third, &thirdUser), 0);

    GcAuthOnEvent(GC_CONN_DESTROYED, nullptr, 0, nullptr, &secondUser);
    EXPECT_NE(GcGetAuthError(), 0);
    GcAuthOnEvent(GC_CONN_DESTROYED, nullptr, 0, nullptr, &firstUser);
    GcTestStopLayer();
}
