// The preferences' notices reach the frames that subscribed to them.
#include "PrefsTestSupport.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/Support/GrTestDevice.h"

namespace {

// Checks that a changed preference reaches a frame: the test creates a frame on a test device,
// subscribes it, sets a value and reads what Listener collected.
class PrefsFrames : public CPrefsTest {
protected:
    CGrTestDevice m_device;
};

// Nothing here empties this list, so another test using Listener must clear it first.
std::vector<std::pair<uint32_t, uintptr_t>> g_seen;

void Listener(const FrameMsg * msg, uintptr_t data, uintptr_t) {
    if (msg->message == UI_MSG_PREF_VALUE_CHANGED) {
        // The data points to two words, the value's id and its new value.
        const auto * record = reinterpret_cast<const uintptr_t *>(data);
        g_seen.push_back({uint32_t(record[0]), record[1]});
    }
}

TEST_F(PrefsFrames, ASubscribedFrameReceivesAChangedValue) {
    FrInitialize(m_device.Get());
    const FrameId frame = FrCreate(0, 0, 0, Listener, 0, nullptr);
    FrSubscribeMessage(frame, UI_MSG_PREF_VALUE_CHANGED);
    PrefSetValue(PREF_VALUE_VOL_MUSIC, 40);
    // Shut down before the checks, because a failed ASSERT leaves the test at once.
    FrShutdown();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].first, uint32_t(PREF_VALUE_VOL_MUSIC));
    EXPECT_EQ(g_seen[0].second, 40u);
    ASSERT_EQ(PrefsBroadcasts().size(), 1u);  // the test seam still sees it
}

} // namespace
