// What the game-screen frame uses of its neighbours: the shared icon texture cache, and the
// store page closed by Esc raised as the event system raises keys.
#include "Engine/Controls/CtlTestSupport.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"
#include "Ui/Skill/UiSkill.h"
#include "Ui/Store/UiStore.h"

#include <vector>

namespace {

std::vector<uint32_t> Ids(GmCtlTextureCache * cache, const std::vector<uint32_t> & candidates) {
    std::vector<uint32_t> held;
    for (const uint32_t id : candidates)
        if (GmCtlTextureCacheLookup(cache, id))
            held.push_back(id);
    return held;
}

TEST(GmCtlTextureCache, SharedWhileUsedAndTrimmedOldestUnusedFirst) {
    GmCtlTextureCache * cache = GmCtlTextureCacheAcquire();
    EXPECT_EQ(GmCtlTextureCacheAcquire(), cache);
    for (const uint32_t id : {501u, 502u, 503u, 504u, 502u})
        GmCtlTextureCacheAdd(cache, id);
    EXPECT_EQ(GmCtlTextureCacheCount(cache), 4u);
    EXPECT_EQ(GmCtlTextureCacheLookup(cache, 505), nullptr);

    // The oldest entry is in use: trimming passes over it.
    GmCtlTextureCacheLookup(cache, 501)->users = 1;
    GmCtlTextureCacheTrim(cache, 2);
    EXPECT_EQ(Ids(cache, {501, 502, 503, 504}), (std::vector<uint32_t>{501, 504}));
    GmCtlTextureCacheTrim(cache, 0);
    EXPECT_EQ(Ids(cache, {501, 504}), (std::vector<uint32_t>{501}));
    EXPECT_ASSERTS(GmCtlTextureCacheClear(cache));
    GmCtlTextureCacheLookup(cache, 501)->users = 0;

    // The first user's release keeps the entries; the last one's frees them with the cache.
    GmCtlTextureCacheRelease(cache);
    EXPECT_EQ(GmCtlTextureCacheCount(cache), 1u);
    GmCtlTextureCacheRelease(cache);
    GmCtlTextureCache * fresh = GmCtlTextureCacheAcquire();
    EXPECT_EQ(GmCtlTextureCacheCount(fresh), 0u);
    GmCtlTextureCacheRelease(fresh);
}

class StoreTest : public CCtlKeyTest {};

TEST_F(StoreTest, EscTellsTheParentAndCloses) {
    Build({{'g', 0, 0, 0, 800, 600}});
    std::vector<uint32_t> codes;
    On(Id('g'), FR_MSG_CHILD_NOTIFY,
       [&](const FrameMsg *, uintptr_t data) { codes.push_back(reinterpret_cast<const FrNotify *>(data)->code); });
    CTestLogLines log(true);
    const StoreCreateRecord record{{7, 8, 9}};
    const FrameId store = FrCreate(Id('g'), 0x40, 4, StoreProc, reinterpret_cast<uintptr_t>(&record), nullptr);
    EXPECT_TRUE(log.Has("0 StoreProc(7, 8, 9)"));
    codes.clear();

    Run("kd 9");
    Run("ku 9");
    EXPECT_FALSE(FrIsValid(store) && !FrIsDestroying(store));
    EXPECT_EQ(codes.front(), STORE_NOTIFY_CLOSED);
}

} // namespace
