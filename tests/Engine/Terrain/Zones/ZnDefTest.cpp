// Zone definitions: levels, fade starts, ids taken and freed, use counts and the checks a section's
// definitions pass before they are made.
#include "Engine/Terrain/Zones/ZnDef.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Lays the models of all entries end to end in three parallel arrays, restarting the index for
// each entry. An entry of 3 models adds thresholds 1/3, 2/3 and 1, flags 1, 2 and 4, and the names
// Grass, Stone, Grass; one of 0 models adds nothing.
ZnDefSource Source(uint32_t id, std::vector<ZnDefEntrySource> entries) {
    ZnDefSource s;
    s.id = id;
    s.entries = std::move(entries);
    for (const ZnDefEntrySource & e : s.entries) {
        for (uint32_t i = 0; i < e.modelCount; ++i) {
            s.thresholds.push_back(float(i + 1) / float(e.modelCount));
            s.flags.push_back(1u << i);
            s.names.push_back(i % 2 ? L"Stone" : L"Grass");
        }
    }
    return s;
}

ZnDefEntrySource Entry(float radius, uint32_t models = 1, uint32_t fadeClass = 0) {
    return {fadeClass, radius, 0.0f, 1.0f, 0.25f, 0, models};
}

} // namespace

TEST(ZnDef, LevelsFollowTheRadius) {
    // A bound belongs to the level above it: 9.59 is level 0, 9.6 level 1. NAN compares below no
    // bound and ends in the last level.
    struct Case { float radius; uint32_t level; } cases[] = {
        {0.0f, 0}, {9.59f, 0}, {9.6f, 1}, {19.19f, 1}, {19.2f, 2}, {38.4f, 3}, {76.79f, 3}, {76.8f, 4},
        {153.6f, 4}, {1e9f, 4}, {NAN, 4},
    };
    for (const Case & c : cases)
        EXPECT_EQ(ZnDefLevel(c.radius), c.level) << c.radius;
}

TEST(ZnDef, FadeStartsByLevelClassAndDetail) {
    // The start is the view distance less 500, 1,000 or 2,000 for class 0, 1 or 2, but at least
    // half the distance. Classes 7 and 99 count as class 1: 7,680 - 1,000 = 6,680.
    struct Case { uint32_t level, fadeClass, detail; float start; } cases[] = {
        {0, 0, 1, 1420.0f},  {0, 1, 1, 960.0f},    {0, 2, 1, 960.0f},  // half of 1,920 beats 920 and -80
        {0, 0, 2, 7180.0f},  {0, 7, 2, 6680.0f},   // detail 2: level 0 sees 7,680
        {1, 0, 1, 3916.0f},  {1, 2, 2, 6832.0f},   {2, 1, 1, 6296.0f},  {3, 2, 1, 10288.0f},
        {4, 0, 1, 14860.0f}, {4, 99, 2, 29720.0f},
    };
    for (const Case & c : cases)
        EXPECT_EQ(ZnDefFadeStart(c.level, c.fadeClass, c.detail), c.start) << c.level << " " << c.fadeClass << " " << c.detail;
    EXPECT_EQ(ZnDefViewDistance(0, 1), 1920);
    EXPECT_EQ(ZnDefViewDistance(0, 2), 7680);
    // Detail 2 doubles level 4's 15,360, while it quadruples level 0's distance.
    EXPECT_EQ(ZnDefViewDistance(4, 2), 30720);
}

TEST(ZnDef, EntriesPointAtTheirOwnModels) {
    ZnDefSet set;
    // Set before the definition is made, because each entry stores its fade start: 7,680 - 500 =
    // 7,180 for the first.
    set.detail = 2;
    const ZnDefinition * d = ZnDefCreate(&set, Source(5, {Entry(3.0f, 2, 0), Entry(9.6f, 1, 2), Entry(200.0f, 3, 1)}));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, 5u);
    EXPECT_EQ(d->entryCount, 3u);
    EXPECT_EQ(d->modelCount, 6u);
    EXPECT_EQ(ZnDefFind(&set, 5), d);
    // The table is indexed by id, so id 5 needs slots 0 to 5.
    EXPECT_EQ(set.table.size(), 6u);
    const ZnDefEntry & e0 = d->entries[0], & e1 = d->entries[1], & e2 = d->entries[2];
    EXPECT_EQ(e0.level, 0u);
    EXPECT_EQ(e0.fadeStart, 7180.0f);
    EXPECT_EQ(e1.level, 1u);
    EXPECT_EQ(e2.level, 4u);
    EXPECT_EQ(e2.fadeStart, 29720.0f);
    // The entries share one array, so the second starts after the first's 2 models.
    EXPECT_EQ(e1.thresholds - e0.thresholds, 2);
    EXPECT_EQ(e2.flags[2], 4u);
    EXPECT_STREQ(e2.names[1], L"Stone");
    // Model slots and fade distances start empty; creating a definition loads no model.
    EXPECT_EQ(e2.modelSlots[2], nullptr);
    EXPECT_EQ(e2.fadeDistances[2], 0.0f);
    ZnDefCollect(&set);
}

TEST(ZnDef, ZeroModelsAreKeptWithAMessage) {
    ZnDefSet set;
    CTestLogLines log(true);
    const ZnDefinition * d = ZnDefCreate(&set, Source(0, {Entry(20.0f, 0)}));
    ASSERT_TRUE(d);
    // Id 0 asks for a free id. The definition gets 1, but the message shows the id asked for.
    EXPECT_EQ(d->id, 1u);
    EXPECT_EQ(d->modelCount, 0u);
    EXPECT_TRUE(log.Has("1 Zones: Zone id #0 has zero models"));
    ZnDefCollect(&set);
}

TEST(ZnDef, FreedIdsAreTakenAgainLastFirst) {
    ZnDefSet set;
    ZnDefinition * a = ZnDefCreate(&set, Source(0, {Entry(20.0f)}));
    ZnDefinition * b = ZnDefCreate(&set, Source(0, {Entry(20.0f)}));
    ZnDefinition * c = ZnDefCreate(&set, Source(7, {Entry(20.0f)}));
    EXPECT_EQ(a->id, 1u);
    EXPECT_EQ(b->id, 2u);
    EXPECT_EQ(c->id, 7u);
    // Ids 3 to 6, skipped by the explicit 7, are not offered. Asking takes nothing: 8 is still
    // free below.
    EXPECT_EQ(ZnDefNextId(&set, 0), 8u);
    ZnDefAddUse(c);
    ZnDefCollect(&set);  // 1 and 2 go, 7 is in use
    EXPECT_EQ(ZnDefFind(&set, 1), nullptr);
    EXPECT_EQ(ZnDefFind(&set, 7), c);
    // Freed ids go out before new ones, the last freed first: 2, then 1, then 8 once none are
    // left.
    EXPECT_EQ(ZnDefCreate(&set, Source(0, {Entry(20.0f)}))->id, 2u);
    EXPECT_EQ(ZnDefCreate(&set, Source(0, {Entry(20.0f)}))->id, 1u);
    EXPECT_EQ(ZnDefCreate(&set, Source(0, {Entry(20.0f)}))->id, 8u);
    // Counts every creation, 3 before the collection and 3 after, not the definitions alive.
    EXPECT_EQ(set.created, 6u);
    {
        CTestAssertCatcher catcher;
        EXPECT_ASSERTS(ZnDefSetDestroy(&set));  // 7 is still used
    }
    ZnDefReleaseUse(c);
    {
        CTestAssertCatcher catcher;
        EXPECT_ASSERTS(ZnDefReleaseUse(c));  // below 0
    }
    // With no uses left, this also frees the definitions never collected.
    ZnDefSetDestroy(&set);
    EXPECT_EQ(ZnDefFind(&set, 7), nullptr);
}

TEST(ZnDef, SourcesAreCheckedBeforeTheyAreMade) {
    ZnDefSet set;
    ZnDefCreate(&set, Source(4, {Entry(20.0f)}));
    // Each helper spoils one field of a valid entry, so only that field can decide the case.
    auto scaled = [](float v) { ZnDefEntrySource e = Entry(20.0f); e.scaleVariation = v; return e; };
    auto noise = [](uint32_t d) { ZnDefEntrySource e = Entry(20.0f); e.distribution = d; return e; };
    // Checking adds nothing to the set, so the cases don't affect each other; only id 4 is taken.
    struct Case { const char * what; ZnDefSource source; bool valid; } cases[] = {
        {"fresh", Source(3, {Entry(20.0f)}), true},
        {"taken", Source(4, {Entry(20.0f)}), false},
        {"highest id", Source(65535, {Entry(20.0f)}), true},
        {"id past the table's limit", Source(65536, {Entry(20.0f)}), false},
        {"scale 0.5", Source(0, {scaled(0.5f)}), true},
        {"scale above 0.5", Source(0, {scaled(0.5001f)}), false},
        {"scale below 0", Source(0, {scaled(-0.01f)}), false},
        {"scale not a number", Source(0, {scaled(NAN)}), false},
        {"noise 4", Source(0, {noise(4)}), true},
        {"noise 5", Source(0, {noise(5)}), false},
        {"no entries", Source(0, {}), true},
    };
    for (const Case & c : cases)
        EXPECT_EQ(ZnDefSourceValid(&set, c.source), c.valid) << c.what;
    ZnDefSource counts = Source(0, {Entry(20.0f, 2)});
    counts.entries[0].modelCount = 3;  // more than the models given
    EXPECT_FALSE(ZnDefSourceValid(&set, counts));
    // The free ids run out at the table's limit.
    set.table.resize(65536, nullptr);
    EXPECT_FALSE(ZnDefSourceValid(&set, Source(0, {Entry(20.0f)})));
    ZnDefCollect(&set);
}
