// Icon caches and pictures: least-recently-used eviction by kind, clearing, refreshing an item's
// icon for the windows that show it, the tinted cache's colours, and composed skill pictures.
#include "Base/rtl/Handle.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Support/GrTestDevice.h"
#include "Engine/Image/ImgMem.h"
#include "Ui/Shell/Services/UiIconCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Checks the icon caches by counting what they load. The fixture installs Loader, so each cache
// miss adds an entry to g_loads, while a request answered from the cache adds none. Broadcasts and
// colour adjustments are captured by hooks in the same way. The tests close each icon handle at
// once, so the entries still counted afterwards are held by the cache itself.
struct Load {
    UiIconCacheKind cache;
    uint32_t        key, value;
};
std::vector<Load>                    g_loads;
std::vector<std::pair<uint32_t, uintptr_t>> g_broadcasts;
std::vector<std::vector<float>>      g_adjusted;

HandleRec * Loader(UiIconCacheKind cache, uint32_t key, uint32_t value) {
    g_loads.push_back({cache, key, value});
    ImgBuffer * pixels = ImgMemAlloc(IMG_ARGB_8888, {64, 64}, 1, nullptr);
    // The key shifts the colour, so pictures of different keys differ: key 7 fills with
    // 0xFF3060C7.
    std::fill_n(reinterpret_cast<uint32_t *>(pixels[0]), 64 * 64, 0xFF3060C0u + key);
    return GrTextureCreate(pixels, IMG_ARGB_8888, {64, 64}, 1, GR_TEXTURE_TRANSFER);
}

class UiIcon : public testing::Test {
protected:
    void SetUp() override {
        g_loads.clear();
        g_broadcasts.clear();
        g_adjusted.clear();
        FrInitialize(m_device.Get());
        UiIconTestSetLoader(Loader);
        // The record pointer is kept as a number and never followed, because a refresh passes the
        // item's id in it: item 7 arrives as 7.
        FrTestSetBroadcastHook([](uint32_t message, const void * record) {
            g_broadcasts.push_back({message, reinterpret_cast<uintptr_t>(record)});
        });
    }
    void TearDown() override {
        UiIconShutdown();
        FrTestSetBroadcastHook(nullptr);
        // Only the greyed-picture test sets this hook. It is removed here so that it cannot
        // outlive that test, even when a failed ASSERT leaves it early.
        GrTextureTestSetAdjustHook(nullptr);
        UiIconTestSetLoader(nullptr);
        FrShutdown();
    }
    // Asks for an item's icon and lets the handle go, as a window that draws it once.
    static void Show(uint32_t item) { HandleClose(UiIconGetItem(item)); }
    // Each comparison adds 0 or 1, and a load of the same key by another cache is not counted.
    static size_t LoadsOf(uint32_t key) {
        size_t n = 0;
        for (const Load & load : g_loads)
            n += load.cache == UI_ICON_CACHE_ITEM && load.key == key;
        return n;
    }

    CGrTestDevice m_device;
};

TEST_F(UiIcon, TheLeastRecentItemIconMakesRoomAndAskingAgainMakesAnIconRecent) {
    for (uint32_t item = 1; item <= 54; ++item)
        Show(item);
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ITEM), 54u);
    Show(1);  // now the most recent: item 2 is the least
    // The cache is full at 54, so item 55 pushes one out. Item 1 was just asked for, which leaves
    // item 2 as the oldest.
    Show(55);
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ITEM), 54u);
    const size_t loads = g_loads.size();
    Show(1);
    EXPECT_EQ(g_loads.size(), loads) << "item 1 was kept";
    Show(2);
    EXPECT_EQ(LoadsOf(2), 2u) << "item 2 was the least recent and went";
}

TEST_F(UiIcon, AClearedCacheHoldsItsWholeCapacityAgain) {
    for (uint32_t skill = 1; skill <= 70; ++skill)
        HandleClose(UiIconGetAlt(skill));
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ALT), 54u);
    UiIconCacheClear(UI_ICON_CACHE_ALT);
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ALT), 0u);
    // Skills 100 to 153 are 54 keys, none of them among 1 to 70, so each must be loaded: 70 + 54 =
    // 124 in all.
    for (uint32_t skill = 100; skill < 154; ++skill)
        HandleClose(UiIconGetAlt(skill));
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ALT), 54u);
    EXPECT_EQ(g_loads.size(), 70u + 54u);
}

TEST_F(UiIcon, ARefreshedItemIsLoadedAgainAndItsWindowsHearOfIt) {
    Show(7);
    Show(7);
    UiIconRefresh(7);
    ASSERT_EQ(g_broadcasts.size(), 1u);
    EXPECT_EQ(g_broadcasts[0].first, UI_MSG_ICON_CHANGED);
    EXPECT_EQ(g_broadcasts[0].second, 7u);
    Show(7);
    // One load for the two shows before the refresh and one after it.
    EXPECT_EQ(LoadsOf(7), 2u);
    UiIconCacheEvict(8);  // never shown: nothing to do
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ITEM), 1u);
}

TEST_F(UiIcon, OneTintedItemInTwoColoursIsTwoEntries) {
    // 340 apart: colour + index x 340 would have made these one key.
    HandleClose(UiIconGetTinted(1, 345));
    // With such a key, index 1 in colour 345 gives 345 + 340 = 685, and index 2 in colour 5 gives
    // 5 + 680 = 685.
    HandleClose(UiIconGetTinted(2, 5));
    HandleClose(UiIconGetTinted(1, 5));
    HandleClose(UiIconGetTinted(1, 345));
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_TINTED), 3u);
    ASSERT_EQ(g_loads.size(), 3u);
    EXPECT_EQ(g_loads[2].key, 1u);
    EXPECT_EQ(g_loads[2].value, 5u);
}

TEST_F(UiIcon, GreyedSkillPicturesAdjustTheirOwnCopyAndSkillIconsAreCached) {
    UiIconInit();
    GrTextureTestSetAdjustHook([](HGrTexture, const float colour[5]) {
        g_adjusted.push_back({colour, colour + 5});
    });
    HFrameImageList list = UiIconCreateImageList(4, 1);
    UiIconSetSkill(list, 0, 3, 0);
    // The same skill as picture 0, so one load serves both; skill 0 in picture 2 loads nothing.
    UiIconSetSkill(list, 1, 3, UI_ICON_GREYED | UI_ICON_MARK_A);
    UiIconSetSkill(list, 2, 0, 0);
    ASSERT_EQ(g_adjusted.size(), 1u) << "only the greyed picture";
    EXPECT_EQ(g_adjusted[0], (std::vector<float>{0, 1.0f, 0, 0.25f, 1.0f}));
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_SKILL), 1u);
    ASSERT_EQ(g_loads.size(), 1u);
    EXPECT_EQ(g_loads[0].cache, UI_ICON_CACHE_SKILL);
    HandleClose(list);
}

} // namespace
