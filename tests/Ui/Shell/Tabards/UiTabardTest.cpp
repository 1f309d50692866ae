// Tests of the Tabards folder: guild tabard views.
// The guild tabard view on the recording device: designs composed once through the cape
// textures and shared by their views, the cache's ids and buckets, the view's measure.
#include "Ui/Shell/UiShellSupport.h"
#include "Base/rtl/Hash.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"
#include "Ui/Shell/Tabards/UiTabard.h"
#include "Ui/Shell/Tabards/UiTabardCache.h"

#include <cstring>
#include <map>
#include <vector>

namespace {

// A design the tables hold: pattern 0, no shape, finish or emblem; the background colour paints
// it with one colour adjustment, so each adjustment is one composition.
struct Cape {
    uint32_t words[7];
};
constexpr Cape PLAIN = {{5, 0, 0, 0, 0, 0, 0}};
constexpr Cape OTHER = {{6, 0, 0, 0, 0, 0, 0}};
constexpr Cape BEYOND = {{0, 0, 0, 99, 0, 0, 0}};  // pattern beyond the table

uint32_t g_compositions;

class UiTabardTest : public CUiShellTest {
protected:
    void SetUp() override {
        CUiShellTest::SetUp();
        g_compositions = 0;
        GrTextureTestSetAdjustHook([](HGrTexture, const float *) { ++g_compositions; });
        ASSERT_EQ(UiTabardCacheCount(), 0u);
        UiTabardCacheTestReset();
    }
    void TearDown() override {
        GrTextureTestSetAdjustHook(nullptr);
        CUiShellTest::TearDown();
        EXPECT_EQ(UiTabardCacheCount(), 0u);
    }

    FrameId View(uint32_t childId, const UiTabardRecord * record, uint32_t style = 0) {
        const FrameId view = FrCreate(m_root, style, childId, UiTabardProc, reinterpret_cast<uintptr_t>(record), nullptr);
        FrSetPosition(view, {float(childId) * 80, 100}, {64, 128});
        return view;
    }
    static bool Draws(FrameId view) {
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(view), 5, &models);
        return !models.empty();
    }
    // The entry of the key a view of `record` with `flags` makes: its id and whether it holds a
    // picture; the look-up's reference is given back.
    static std::pair<uint32_t, bool> Entry(const Cape * cape, uint32_t flags = 0, int32_t user = 0) {
        UiTabardKey key{};
        key.user = user;
        key.flags = flags | (cape ? 0 : UI_TABARD_KEY_DEFAULT);
        if (cape)
            std::memcpy(key.cape, cape->words, sizeof(key.cape));
        const uint32_t id = UiTabardCacheAcquire(key);
        HandleRec * picture = UiTabardCacheGetTexture(id);
        if (picture)
            HandleClose(picture);
        UiTabardCacheRelease(id);
        return {id, picture != nullptr};
    }
};

UiTabardRecord Record(const Cape & cape, int32_t user = 0) {
    return {user, reinterpret_cast<const uint8_t *>(cape.words)};
}

} // namespace

TEST_F(UiTabardTest, ViewsOfOneDesignShareOnePictureUntilTheLastCloses) {
    const UiTabardRecord plain = Record(PLAIN);
    const FrameId first = View(1, &plain);
    const FrameId second = View(2, &plain);
    Frames(1);
    EXPECT_EQ(g_compositions, 1u);
    EXPECT_EQ(UiTabardCacheCount(), 1u);
    EXPECT_TRUE(Draws(first));
    EXPECT_TRUE(Draws(second));
    const auto [id, pictured] = Entry(&PLAIN);
    EXPECT_TRUE(pictured);

    // Closing one keeps the other's picture: drawn again, nothing composed again.
    FrDestroy(first);
    Frames(1);
    FrInvalidate(second);
    Frames(1);
    EXPECT_TRUE(Draws(second));
    EXPECT_EQ(Entry(&PLAIN), std::make_pair(id, true));
    EXPECT_EQ(g_compositions, 1u);

    // The last view's close frees the design; a later view composes it again.
    FrDestroy(second);
    Frames(1);
    EXPECT_EQ(UiTabardCacheCount(), 0u);
    const FrameId later = View(3, &plain);
    Frames(1);
    EXPECT_EQ(g_compositions, 2u);
    EXPECT_TRUE(Draws(later));
    FrDestroy(later);
}

TEST_F(UiTabardTest, ARecordShownReplacesTheViewsDesign) {
    const UiTabardRecord plain = Record(PLAIN), other = Record(OTHER);
    const FrameId view = View(1, &plain);
    Frames(1);
    FrSendMessage(view, UI_TABARD_SHOW, reinterpret_cast<uintptr_t>(&other), 0);
    Frames(1);
    // The earlier design went with its only view.
    EXPECT_EQ(UiTabardCacheCount(), 1u);
    EXPECT_TRUE(Entry(&OTHER).second);
    EXPECT_EQ(g_compositions, 2u);
    FrDestroy(view);
}

TEST_F(UiTabardTest, KeysFollowTheRecordAndTheViewsStyle) {
    const UiTabardRecord plain = Record(PLAIN), team{2, nullptr};
    struct Case {
        const UiTabardRecord * record;
        uint32_t               style;
        const Cape *           cape;
        uint32_t               flags;
        int32_t                user;
    } const cases[] = {
        {&plain, 0, &PLAIN, 0, 0},
        {&plain, UI_TABARD_FULL, &PLAIN, UI_TABARD_KEY_FULL, 0},
        {&plain, UI_TABARD_FULL | UI_TABARD_OVERLAY, &PLAIN, UI_TABARD_KEY_FULL | UI_TABARD_KEY_OVERLAY, 0},
        {&team, 0, nullptr, 0, 2},
    };
    uint32_t childId = 1;
    for (const Case & c : cases) {
        SCOPED_TRACE(childId);
        const FrameId view = View(childId++, c.record, c.style);
        Frames(1);
        EXPECT_TRUE(Draws(view));
        // The view's entry: looked up again, no second entry is made.
        EXPECT_TRUE(Entry(c.cape, c.flags, c.user).second);
        EXPECT_EQ(UiTabardCacheCount(), 1u);
        FrDestroy(view);
        Frames(1);
    }
}

TEST_F(UiTabardTest, TheCapeArtIsASecondStageWhereTheDeviceTakesIt) {
    const UiTabardRecord plain = Record(PLAIN);
    struct Case {
        DdiResult prepared;
        size_t    textures;
    } const cases[] = {{DDI_OK, 2}, {DDI_FAILED, 1}};
    uint32_t childId = 1;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.prepared);
        m_device.Recorder().Answer(DDI_CMD_PREPARE_MATERIAL, c.prepared);
        const FrameId view = View(childId++, &plain, UI_TABARD_OVERLAY);
        Frames(1);
        EXPECT_TRUE(Draws(view));
        UiTabardKey key{};
        key.flags = UI_TABARD_KEY_OVERLAY;
        std::memcpy(key.cape, PLAIN.words, sizeof(key.cape));
        const uint32_t id = UiTabardCacheAcquire(key);
        HandleRec * picture = UiTabardCacheGetTexture(id);
        ASSERT_TRUE(picture);
        const auto passes =
            m_device.Recorder().MaterialPasses(GrMaterialGetInfo(GrMaterialFromHandle(picture)).objectId, 8);
        HandleClose(picture);
        UiTabardCacheRelease(id);
        // One pass whose stages read the textures (the pass end reads none).
        ASSERT_EQ(passes.size(), 1u);
        size_t textures = 0;
        for (const GrStageRecord & stage : passes[0])
            textures += stage.texture >= 0;
        EXPECT_EQ(textures, c.textures);
        FrDestroy(view);
        Frames(1);
    }
    m_device.Recorder().Answer(DDI_CMD_PREPARE_MATERIAL, DDI_OK);
}

TEST_F(UiTabardTest, WithoutARecordOrAPaintableDesignNothingIsDrawn) {
    const UiTabardRecord beyond = Record(BEYOND), uncoloured{0, nullptr};
    CTestLogLines log;
    const FrameId empty = View(1, nullptr);
    const FrameId refused = View(2, &beyond);
    const FrameId plain = View(3, &uncoloured);
    Frames(1);
    for (const FrameId view : {empty, refused, plain})
        EXPECT_FALSE(Draws(view));
    // One level-2 line for each design that could not be painted.
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_FALSE(Entry(&BEYOND).second);

    // Measured alike: at most 64 wide, twice as tall, scaled down into a lower space.
    struct Case {
        Vec2 available, measured;
    } const cases[] = {
        {{200, 100}, {50, 100}},
        {{200, 1000}, {64, 128}},
        {{30, 1000}, {30, 60}},
        {{64, 128}, {64, 128}},
    };
    for (const Case & c : cases) {
        for (const FrameId view : {empty, refused}) {
            const Vec2 size = FrMeasure(view, c.available);
            EXPECT_EQ(std::make_pair(size.x, size.y), std::make_pair(c.measured.x, c.measured.y))
                << c.available.x << " x " << c.available.y;
        }
    }
    for (const FrameId view : {empty, refused, plain})
        FrDestroy(view);
}

TEST_F(UiTabardTest, CacheIdsComeBackLastFreedFirstAndBucketsDoubleWhenCrowded) {
    constexpr uint32_t DESIGNS = 2000, MOST_BUCKETS = 1024;
    // A model of the table: a new key's bucket holding 4 or more doubles it, up to 1024.
    std::vector<uint32_t> hashes;
    uint32_t buckets = 8;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < DESIGNS; ++i) {
        UiTabardKey key{};
        key.user = int32_t(i);
        const uint32_t hash = HashBytes(&key, sizeof(key));
        size_t crowd = 0;
        for (const uint32_t h : hashes)
            crowd += (h & (buckets - 1)) == (hash & (buckets - 1));
        if (crowd >= 4 && buckets * 2 <= MOST_BUCKETS)
            buckets *= 2;
        hashes.push_back(hash);
        ids.push_back(UiTabardCacheAcquire(key));
        ASSERT_EQ(UiTabardCacheBuckets(), buckets) << "design " << i;
        ASSERT_EQ(ids.back(), i + 1);
    }
    EXPECT_EQ(buckets, MOST_BUCKETS);
    EXPECT_EQ(UiTabardCacheCount(), DESIGNS);
    // Each design found again under its own id.
    for (uint32_t i = 0; i < DESIGNS; ++i) {
        EXPECT_EQ(UiTabardCacheGetKey(ids[i]).user, int32_t(i));
        UiTabardKey key{};
        key.user = int32_t(i);
        ASSERT_EQ(UiTabardCacheAcquire(key), ids[i]);
        UiTabardCacheRelease(ids[i]);
    }

    // Freed ids come back last freed first, then new ones follow.
    for (const uint32_t id : {5u, 1999u, 3u})
        UiTabardCacheRelease(id);
    std::vector<uint32_t> reused;
    for (int32_t user = -1; user >= -4; --user) {
        UiTabardKey key{};
        key.user = user;
        reused.push_back(UiTabardCacheAcquire(key));
    }
    EXPECT_EQ(reused, (std::vector<uint32_t>{3, 1999, 5, DESIGNS + 1}));
    EXPECT_EQ(UiTabardCacheGetKey(1999).user, -2);

    // A released id is no longer valid.
    UiTabardCacheRelease(DESIGNS + 1);
    EXPECT_ASSERTS(UiTabardCacheRelease(DESIGNS + 1));
    EXPECT_ASSERTS(UiTabardCacheRelease(0));
    for (const uint32_t id : ids)
        if (id != 5 && id != 1999 && id != 3)
            UiTabardCacheRelease(id);
    for (const uint32_t id : {3u, 1999u, 5u})
        UiTabardCacheRelease(id);
}
