// Ground-cover models: the records of the catalogue's zone models read from their size records
// and flag word, and the cluster records with their texture sizes.
#include "Engine/Terrain/Zones/ZnModel.h"
#include "Support/TestAssert.h"
#include "Support/TestDefaultArchive.h"
#include "Support/TestFolder.h"
#include "ZnTestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ZnModel, RecordsComeFromTheSizeRecordsAndFlags) {
    CTestDefaultArchive archive("znmodels");
    ZnModelSet set;
    struct Case { const char * name; float collision, footprint, fade; bool noSeeThrough; } cases[] = {
        {"zone_fern", 0.0f, 100.0f, 3000.0f, false},     // its bound gives 2,000: the default stays
        {"zone_pine", 0.0f, 400.0f, 16000.0f, false},    // 20,000 is held to 16,000
        {"zone_rock", 12.0f, 30.0f, 3000.0f, false},
        {"zone_boulder", 60.0f, 90.0f, 3000.0f, true},   // kind 1 after kind 0 sets the footprint
    };
    for (const Case & c : cases) {
        const std::wstring name = ZnTestPutCatalogueModel(archive, c.name);
        const ZnModel * m = ZnModelFindOrLoad(&set, name.c_str());
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->collisionRadius, c.collision) << c.name;
        EXPECT_EQ(m->footprintRadius, c.footprint) << c.name;
        EXPECT_EQ(m->fadeDistance, c.fade) << c.name;
        EXPECT_EQ(m->noSeeThrough, c.noSeeThrough) << c.name;
        EXPECT_EQ(ZnModelFindOrLoad(&set, name.c_str()), m) << c.name;  // found, not read again
    }
    EXPECT_EQ(set.models.size(), 4u);
    // A file that is not there keeps the defaults.
    const ZnModel * missing = ZnModelFindOrLoad(&set, L"Missing.mdl");
    EXPECT_EQ(missing->fadeDistance, ZN_MODEL_FADE);
    EXPECT_EQ(missing->footprintRadius, 0.0f);
    EXPECT_EQ(ZnModelFindOrLoad(&set, L"MISSING.MDL"), missing);
}

TEST(ZnModel, TextureSizeCodes) {
    struct Case { uint32_t code, width, height; } cases[] = {
        {0, 8, 8}, {1, 16, 8}, {2, 16, 16}, {3, 32, 16}, {5, 64, 32}, {14, 1024, 1024}, {15, 2048, 1024},
    };
    for (const Case & c : cases)
        EXPECT_EQ(ZnClusterTextureSize(c.code), ZnSize(c.width, c.height)) << c.code;
}

TEST(ZnModel, ClusterRecordsAreReplacedAndNumbered) {
    ZnModelSet set;
    const wchar_t * first[] = {L"Tuft", L"Reed"};
    const ZnSize firstSizes[] = {{8, 8}, {16, 8}};
    ZnClusterSetCreate(&set, 2, first, firstSizes);
    const wchar_t * names[] = {L"Moss", L"tuft", L"MOSS", L"Fern"};
    const ZnSize sizes[] = {{32, 16}, {64, 64}, {8, 8}, {2048, 1024}};
    ZnClusterSetCreate(&set, 4, names, sizes);
    EXPECT_EQ(set.clusters.size(), 3u);
    EXPECT_EQ(ZnClusterFind(&set, L"Reed"), nullptr);
    const ZnCluster * moss = ZnClusterFind(&set, L"moss");
    ASSERT_TRUE(moss);
    EXPECT_EQ(moss->index, 1u);
    EXPECT_EQ(moss->width, 32u);  // the first of the same name counts
    EXPECT_EQ(ZnClusterFind(&set, L"TUFT")->index, 2u);
    EXPECT_EQ(ZnClusterFind(&set, L"Fern")->index, 3u);
    const wchar_t * asked[] = {L"Fern", L"Tuft"};
    ZnSize out[2];
    ZnClusterSizes(&set, 2, asked, out);
    EXPECT_EQ(out[0], ZnSize(2048, 1024));
    EXPECT_EQ(out[1], ZnSize(64, 64));
    const wchar_t * unknown[] = {L"Reed"};
    CTestAssertCatcher catcher;
    EXPECT_ASSERTS(ZnClusterSizes(&set, 1, unknown, out));
}
