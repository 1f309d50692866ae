// The server damages its side of the conversation (tools/gc_auth_check.py, scenario
// "mutation", prints its seed): damaged replies, replies out of state, floods of friend
// messages, dropped connections. Every request must still end, by its reply, by the lost
// connection or, when the server kept silent, by cancelling; nothing may crash or assert, and
// the layer must work normally afterwards.
#include "Net/Game/GcTestSupport.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <thread>

namespace {

const uint8_t kUserId[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// In the order of the check script's list of request messages.
void (*const kRequests[])() = {
    [] { GcAuthRequest23(); },
    [] { GcRequestDistrictCounts(1, 2, 3); },
    [] {
        const uint32_t ids[3] = {1, 2, 3};
        GcStoreRequestPrices(3, ids, ids);
    },
    [] { GcStoreRequestCatalog(); },
    [] { GcSelectCharacter(L"Ada Quill"); },
    [] { GcCreateLoginRequest(kUserId, kUserId, L"Ada Quill", L"", nullptr); },
    [] { GcRedirectDefault(); },
    [] { GcAuthRequest34(); },
    [] { GcFriendSetByName(1, L"Pal", L""); },
    [] { GcStorePhoneConfirm(1, 2); },
    [] { GcAuthRequest53(); },
    [] { GcStorePhonePurchase(1, 2, 3, L"0123"); },
};

// Runs the layer until no request is left; false when one is still waiting at the limit.
bool Settle(int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (GcTestPendingRequests()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        GcTestPump(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    GcTestPump(0);
    return true;
}

} // namespace

TEST(GcAuthMutation, ServerSideDamage) {
    const char * count = std::getenv("OV_MUTATION_COUNT");
    if (!count || !GcTestConnectLoopback())
        GTEST_SKIP() << "run through tools/gc_auth_check.py mutation";
    const int rounds = std::atoi(count);
    int silent = 0;
    for (int i = 0; i < rounds; ++i) {
        kRequests[size_t(i) % std::size(kRequests)]();
        if (!Settle(3000)) {
            ++silent;
            GcCancelRequests(0xffffffffu);
            GcRunRequests();
        }
    }
    EXPECT_EQ(GcTestPendingRequests(), 0u);
    std::printf("mutation: %d rounds, %d cancelled after the server kept silent\n", rounds, silent);

    // Afterwards the layer works normally.
    const size_t from = GcTestApp().size();
    GcAuthRequest23();
    const int done = GcTestWaitApp(GC_APP_REQUEST_23, from);
    ASSERT_GE(done, 0);
    EXPECT_EQ(GcTestWord(GcTestApp()[size_t(done)]), 0u);
    GcTestStopLayer();
}
