// The "Terrain" section's bloat and import on small hand-made sections: the edge cases of both
// forms, damaged lists, headers and shadow records, and the progress each driver reports.
#include "Base/rtl/Log.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnSection.h"
#include "Engine/Terrain/TrnTestSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using TerrainPtr = std::unique_ptr<ITerrain::CTerrain, void (*)(ITerrain::CTerrain *)>;

const wchar_t NAMES[] = L"first\0second\0third\0";
const wchar_t NO_NAMES[] = L"\0later\0";

RectF RectOf(const TrnStoredSpec & s) { return {0, 0, 3072.0f * float(s.chunksX), 3072.0f * float(s.chunksY)}; }

struct Progress {
    MsProgress record;
    std::vector<float> seen;
    Progress() {
        MsProgressInit(&record, [](int, void * user, float v) { static_cast<Progress *>(user)->seen.push_back(v); },
                       this);
    }
};

bool Bloat(const std::vector<uint8_t> & stored, const RectF & rect, std::vector<uint8_t> * out) {
    Progress p;
    TArray<uint8_t> bytes;
    const bool ok = TrnBloatSection(rect, stored.size(), stored.data(), &p.record, &bytes);
    out->assign(bytes.begin(), bytes.end());
    return ok;
}

TerrainPtr Import(const std::vector<uint8_t> & body, const RectF & rect, uint32_t flags = 0,
                  const wchar_t * names = NAMES) {
    Progress p;
    return TerrainPtr(TrnImportSection(rect, flags, body.size(), body.data(), names, &p.record), TrnDestroyTerrain);
}

std::vector<uint8_t> Bloated(const TrnStoredSpec & spec) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(Bloat(TrnStoredSection(spec), RectOf(spec), &out));
    return out;
}

// Offsets in the bloated body of a hand-made section's default shape.
constexpr size_t HEADER = 8 + 5;

} // namespace

TEST(TrnSection, BloatsAndImportsAHandMadeSection) {
    TrnStoredSpec spec;
    Progress bloatProgress;
    const std::vector<uint8_t> stored = TrnStoredSection(spec);
    TArray<uint8_t> bytes;
    ASSERT_TRUE(TrnBloatSection(RectOf(spec), stored.size(), stored.data(), &bloatProgress.record, &bytes));
    EXPECT_EQ(bloatProgress.seen.size(), 11u);
    EXPECT_NEAR(bloatProgress.seen.back(), 0.92f, 1e-5f);
    std::vector<uint8_t> body(bytes.begin(), bytes.end());

    Progress importProgress;
    TerrainPtr t(TrnImportSection(RectOf(spec), 0, body.size(), body.data(), NAMES, &importProgress.record),
                 TrnDestroyTerrain);
    ASSERT_TRUE(t);
    EXPECT_EQ(importProgress.seen.size(), 11u);
    EXPECT_NEAR(importProgress.seen.back(), 1.04f, 1e-5f);
    EXPECT_EQ(t->width, 64u);
    EXPECT_EQ(t->height, 32u);
    EXPECT_EQ(t->viewDistance, 5 * 3072.0f);
    EXPECT_FLOAT_EQ(t->texSet.lightElevation, 100 * 3.14159265f / 508);
    EXPECT_EQ(t->texSet.shadowColour, 0x12341234u);
    EXPECT_EQ(t->texSet.shinyStrength, 0.75f);
    EXPECT_EQ(t->texSet.normalScale, 0.5f);
    EXPECT_EQ(t->texSet.names.size(), 3u);
    EXPECT_EQ(*TrnMapHeight(t->map, 40, 3), 50.0f);  // the second tile's level
    EXPECT_EQ(*TrnMapHeight(t->map, 64, 32), 50.0f);  // duplicated into the border
    EXPECT_EQ(t->map.chunkRanges[0].minimum, -50.0f);
    EXPECT_EQ(t->map.chunkRanges[0].maximum, 50.0f);  // the shared column of the next tile
    EXPECT_EQ(TrnMapGetCellType(t.get(), 0, 0), 5u);  // 0x85 keeps its low 7 bits
    EXPECT_EQ(t->map.shadows[1].block[0], 1);
    EXPECT_EQ(t->map.shadows[1].size, 544u);
    EXPECT_EQ(t->map.blendBits[1], 37);
    EXPECT_EQ(t->map.blendBits[8 + 1], uint8_t(257 * 37));  // row 0 of the second tile
}

TEST(TrnSection, EdgeCases) {
    TrnStoredSpec noShine;
    noShine.shine = false;
    TerrainPtr t = Import(Bloated(noShine), RectOf(noShine));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->texSet.shinyStrength, 0.0f);

    // Elevation byte 255 bloats (a little over pi / 2) and the import refuses it.
    TrnStoredSpec steep;
    steep.elevation = 255;
    std::vector<uint8_t> body;
    ASSERT_TRUE(Bloat(TrnStoredSection(steep), RectOf(steep), &body));
    EXPECT_FALSE(Import(body, RectOf(steep)));

    TrnStoredSpec cell95;
    cell95.cellSize = 95;
    EXPECT_FALSE(Bloat(TrnStoredSection(cell95), RectOf(cell95), &body));

    // A map rectangle of another size fails the bloat; the import takes it as given.
    TrnStoredSpec plain;
    EXPECT_FALSE(Bloat(TrnStoredSection(plain), RectF{0, 0, 6144, 3000}, &body));
    const std::vector<uint8_t> good = Bloated(plain);
    EXPECT_TRUE(Import(good, RectF{10, 20, 7000, 3000}));

    // An empty first name loads no textures; flag 8 takes the first name as the shiny texture.
    EXPECT_EQ(Import(good, RectOf(plain), 0, NO_NAMES)->texSet.names.size(), 0u);
    TerrainPtr shiny = Import(good, RectOf(plain), TRN_FLAG_SHINY_NAME);
    EXPECT_EQ(shiny->texSet.shinyName, L"first");
    EXPECT_EQ(shiny->texSet.names.size(), 2u);
    EXPECT_EQ(shiny->texSet.shinyStrength, 0.75f);

    TrnStoredSpec dark;
    dark.ambient = 0;
    dark.diffuse = 0;
    t = Import(Bloated(dark), RectOf(dark));
    EXPECT_EQ(t->texSet.ambient, 0.01f);
    EXPECT_EQ(t->texSet.diffuse, 0.01f);

    // Empty lists fail the bloat; lists of different lengths fail the import.
    for (int which = 0; which < 2; ++which) {
        TrnStoredSpec empty;
        (which ? empty.ground : empty.order).clear();
        EXPECT_FALSE(Bloat(TrnStoredSection(empty), RectOf(empty), &body)) << which;
    }
    TrnStoredSpec uneven;
    uneven.ground.push_back(4);
    EXPECT_FALSE(Import(Bloated(uneven), RectOf(uneven)));
}

TEST(TrnSection, ImportRefusesBadHeadersAndRectangles) {
    const TrnStoredSpec spec;
    const std::vector<uint8_t> good = Bloated(spec);
    struct Case {
        uint32_t width, height;
        float view, elevation;
    };
    const Case cases[] = {
        {0x08000000, 32, 0, 0},  // 2^27 x 32 cells: 2^32 samples
        {4096, 4128, 0, 0},      // over 16,777,216 samples
        {0, 32, 0, 0},
        {64, 0, 0, 0},
        {48, 32, 0, 0},
        {64, 32, -1, 0},
        {64, 32, std::numeric_limits<float>::quiet_NaN(), 0},
        {64, 32, 0, -0.01f},
        {64, 32, 0, 1.5708f},
    };
    for (const Case & c : cases) {
        std::vector<uint8_t> body = good;
        std::memcpy(&body[HEADER], &c, sizeof(c));
        EXPECT_FALSE(Import(body, RectOf(spec))) << c.width << " x " << c.height << " " << c.view << " " << c.elevation;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (RectF r : {RectF{0, 0, -1, 10}, RectF{0, 10, 5, 0}, RectF{nan, 0, 1, 1}, RectF{0, 0, inf, 1}})
        EXPECT_FALSE(Import(good, r));
}

TEST(TrnSection, ShadowRecordsMustStayInsideTheirSubChunk) {
    TrnStoredSpec spec;
    spec.shine = false;
    const std::vector<uint8_t> stored = TrnStoredSection(spec);
    // The stored records start after tag 7; the first record's size is raised past the body.
    const size_t storedRecords = stored.size() - 1 - 2 * (4 + 544 + 128);
    ASSERT_EQ(stored[storedRecords - 1], 7);
    std::vector<uint8_t> body;
    for (uint32_t size : {545u, 544u + 4 + 544 + 128 + 129, 0xFFFFFFFFu, 0xFFFFFF80u}) {
        std::vector<uint8_t> damaged = stored;
        std::memcpy(&damaged[storedRecords], &size, 4);
        EXPECT_FALSE(Bloat(damaged, RectOf(spec), &body)) << size;
    }
    const std::vector<uint8_t> good = Bloated(spec);
    const size_t records = good.size() - 5 - 2 * (4 + 544 + 128);
    ASSERT_EQ(good[records - 5], 7);
    for (uint32_t size : {545u, 544u + 4 + 544 + 128 + 1, 0xFFFFFFFFu, 0xFFFFFF80u}) {
        std::vector<uint8_t> damaged = good;
        std::memcpy(&damaged[records], &size, 4);
        EXPECT_FALSE(Import(damaged, RectOf(spec))) << size;
    }
}

TEST(TrnSection, LoadLogsAFailedImport) {
    std::vector<uint8_t> body = Bloated(TrnStoredSpec{});
    body[0] ^= 1;
    static int lines = 0;
    const LogHandler handler = [](uint32_t, const wchar_t text[]) {
        if (std::wcsstr(text, L"Terrain: Failed to import data."))
            ++lines;
    };
    LogAddHandler(handler);
    Progress p;
    EXPECT_FALSE(TrnLoadSection(RectOf(TrnStoredSpec{}), 0, body.data(), body.size(), NAMES, &p.record));
    LogRemoveHandler(handler);
    EXPECT_EQ(lines, 1);
}

// The largest terrain a section may hold, 128 x 128 chunks (16,777,216 samples), bloated and
// imported whole; CTest runs it as a test of its own, beside the rest of the folder.
TEST(TrnSection, DISABLED_LargestTerrainImports) {
    TrnStoredSpec spec;
    spec.chunksX = spec.chunksY = 128;
    TerrainPtr t = Import(Bloated(spec), RectOf(spec));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, 4096u);
    EXPECT_EQ(t->height, 4096u);
    const float last = float(int16_t(100 * (128 * 128 - 1) - 50));  // the last tile's level
    EXPECT_EQ(*TrnMapHeight(t->map, 4095, 4095), last);
    EXPECT_EQ(*TrnMapHeight(t->map, 4096, 4096), last);  // duplicated into the border
    EXPECT_EQ(t->map.shadows.Count(), 128u * 128u);
}
