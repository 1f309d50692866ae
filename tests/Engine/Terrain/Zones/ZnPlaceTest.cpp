// Ground-cover placement: the noise table against the generator it was drawn from, the candidate
// loop's edge cases on described sections, the ground check over shaped terrains and over the
// generator's lit terrain, and the rate at which the density test accepts.
#include "Base/rtl/Rand.h"
#include "Engine/Terrain/TrnQueryTest.h"
#include "Engine/Terrain/Zones/ZnGround.h"
#include "Engine/Terrain/Zones/ZnNoise.h"
#include "ZnTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>

namespace {

constexpr float LEVEL0 = 96.0f;
const Vec2 CANDIDATES[5] = {{0.6f, 0.8f}, {0.8f, 0.2f}, {0.4f, 0.4f}, {0.0f, 0.6f}, {0.2f, 0.0f}};

// A zone a little larger than the rectangle, clockwise with y up: every cell fully inside.
ZnTestZone Covering(const RectF & r, uint8_t seed) {
    ZnTestZone z;
    z.seed = seed;
    z.vertices = {{r.minX - 1, r.minY - 1}, {r.minX - 1, r.maxY + 1}, {r.maxX + 1, r.maxY + 1}, {r.maxX + 1, r.minY - 1}};
    return z;
}

ZnTestEntry Entry(float radius, uint8_t distribution, float density, std::vector<ZnTestModel> models = {{}}) {
    ZnTestEntry e;
    e.radius = radius;
    e.distribution = distribution;
    e.density = density;
    e.models = std::move(models);
    return e;
}

// One definition of the entries over a covering zone; level-0 models get cluster records.
struct Section {
    ZnTestContent content;
    std::wstring  names;
    ZnTestZones   zones;

    Section(const RectF & map, const RectF & zone, std::vector<ZnTestEntry> entries,
            const std::vector<std::wstring> & models) {
        content.definitions[0].entries = std::move(entries);
        content.zones = {Covering(zone, 17)};
        uint32_t m = 0;
        for (const ZnTestEntry & e : content.definitions[0].entries) {
            for (size_t i = 0; i < e.models.size(); ++i, ++m) {
                names += models[m] + L'\0';
                if (ZnDefLevel(e.radius) == 0) {
                    content.clusterNames.push_back(m);
                    content.clusterCodes.push_back(1);
                }
            }
        }
        names += L'\0';
        zones = ZnTestLoad(content, map, &names);
    }
};

std::vector<std::wstring> Plain(uint32_t n) {
    std::vector<std::wstring> names;
    for (uint32_t i = 0; i < n; ++i)
        names.push_back(L"tuft" + std::to_wstring(i));
    return names;
}

// The windows around the middle of the rectangle.
ZnTestCells Place(ZnZones * zones, const RectF & map) {
    const Vec3 middle{(map.minX + map.maxX) / 2, (map.minY + map.maxY) / 2, 0};
    ZnUpdate(zones, middle, {middle.x, middle.y + 100, 0});
    return ZnTestWindowCells(zones);
}

float Noise(int32_t sx, int32_t sy, float f) {
    const float u = float(sx) * f, v = float(sy) * f;
    const int32_t i = int32_t(std::floor(u)), j = int32_t(std::floor(v));
    auto t = [](int32_t a, int32_t b) { return ZN_NOISE[b & 15][a & 15]; };
    const float wu = u - float(i), wv = v - float(j);
    return (1 - wv) * ((1 - wu) * t(i, j) + wu * t(i + 1, j)) + wv * ((1 - wu) * t(i, j + 1) + wu * t(i + 1, j + 1));
}

} // namespace

TEST(ZnPlace, NoiseTableIsTheFixedRowThenTheGenerator) {
    const float first[16] = {0.0607f, 0.5044f, 0.0287f, 0.6449f, 0.9366f, 0.6452f, 0.6232f, 0.255f,
                             0.415f,  0.0197f, 0.2829f, 0.0151f, 0.8296f, 0.4967f, 0.9001f, 0.3855f};
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(ZN_NOISE[0][i], first[i]) << i;
    RandMinStd random;
    RandMinStdSeed(&random, ZN_NOISE_SEED);
    for (uint32_t j = 1; j < 16; ++j) {
        for (uint32_t i = 0; i < 16; ++i) {
            const double v = RandMinStdFloat(&random);
            EXPECT_NEAR(ZN_NOISE[j][i], v, 0.00005 + 1e-7) << j << " " << i;
            EXPECT_NEAR(ZN_NOISE[j][i] * 10000, std::round(ZN_NOISE[j][i] * 10000), 1e-3) << j << " " << i;
            EXPECT_TRUE(ZN_NOISE[j][i] >= 0 && ZN_NOISE[j][i] < 1);
        }
    }
}

TEST(ZnPlace, CandidateLoopEdgeCases) {
    const RectF map{0, 0, 1536, 1536};
    CTestDefaultArchive archive("znplace");
    // Earlier work items take candidates: an entry of density 1 and type 4 fills every free one.
    {
        Section section(map, map, {Entry(5, 0, 0.5f), Entry(5, 4, 1.0f)}, Plain(2));
        const ZnTestCells cells = Place(section.zones.get(), map);
        const ZnDefEntry * first = &section.zones->definitions.table[1]->entries[0];
        uint32_t partial = 0, cellCount = 0;
        for (const auto & [key, cell] : cells) {
            // Candidates of the last row and column may lie beyond the map.
            if (std::get<0>(key) != 0 || std::get<1>(key) == 15 || std::get<2>(key) == 15)
                continue;
            ++cellCount;
            ASSERT_EQ(cell.first, 0x1Fu);
            ASSERT_EQ(cell.second.size(), 5u);
            uint32_t byFirst = 0;
            for (const ZnTestObject & o : cell.second)
                byFirst += o.model == first->names[0];
            partial += byFirst > 0 && byFirst < 5;
        }
        EXPECT_EQ(cellCount, 15u * 15u);
        EXPECT_GT(partial, cellCount / 2);
        // In the other order the type-4 entry takes everything.
        Section reversed(map, map, {Entry(5, 4, 1.0f), Entry(5, 0, 0.5f)}, Plain(2));
        for (const auto & [key, cell] : Place(reversed.zones.get(), map))
            for (const ZnTestObject & o : cell.second)
                ASSERT_EQ(o.model, reversed.zones->definitions.table[1]->entries[0].names[0]);
    }
    // Type 4 places every object at 0.4 c - h in both axes from its candidate.
    for (float h : {5.0f, 2.5f}) {
        Section section(map, map, {Entry(h, 4, 1.0f)}, Plain(1));
        for (const auto & [key, cell] : Place(section.zones.get(), map)) {
            const auto [level, x, y] = key;
            if (x == 15 || y == 15)
                continue;
            ASSERT_EQ(cell.second.size(), 5u);
            for (uint32_t k = 0; k < 5; ++k) {
                EXPECT_NEAR(cell.second[k].position.x, float(x) * LEVEL0 + LEVEL0 * CANDIDATES[k].x + 0.4f * LEVEL0 - h, 1e-3);
                EXPECT_NEAR(cell.second[k].position.y, float(y) * LEVEL0 + LEVEL0 * CANDIDATES[k].y + 0.4f * LEVEL0 - h, 1e-3);
            }
        }
    }
    // A distribution value above 1 skips the candidate: type 3 of density 1 leaves exactly the
    // cells whose noise is above 0.4 empty.
    {
        Section section(map, map, {Entry(5, 3, 1.0f)}, Plain(1));
        const ZnTestCells cells = Place(section.zones.get(), map);
        const CellRect w = section.zones->map.levels[0].window;
        uint32_t empty = 0, placed = 0;
        for (int32_t y = w.y0; y < w.y1; ++y) {
            for (int32_t x = w.x0; x < w.x1; ++x) {
                const bool above = 2.5f * Noise(17 ^ x, 17 ^ y, 0.5f) > 1;
                const bool found = cells.count({0u, x, y}) != 0;
                EXPECT_FALSE(above && found) << x << " " << y;
                empty += above;
                placed += found;
            }
        }
        EXPECT_GT(empty, 0u);
        EXPECT_GT(placed, 0u);
    }
}

// The exclusion test: a level-0 candidate exactly at the exclusion distance of a level-1 object
// stays, one a float step inside it goes.
TEST(ZnPlace, ExclusionEqualityIsNoHit) {
    const RectF map{0, 0, 1536, 1536};
    CTestDefaultArchive archive("znexclude");
    const std::wstring rock = ZnTestPutCatalogueModel(archive, "zone_rock");
    auto build = [&](float exclusion) {
        ZnTestEntry coarse = Entry(10, 4, 1.0f);
        coarse.exclusion = exclusion;
        return std::make_unique<Section>(map, map, std::vector<ZnTestEntry>{coarse, Entry(5, 4, 1.0f)},
                                         std::vector<std::wstring>{rock, L"tuft"});
    };
    CZnTestContext context;  // for the rock models
    auto baseline = build(0);
    const ZnTestCells cells = Place(baseline->zones.get(), map);
    // A level-0 object whose nearest level-1 object lies in the cell above it, and an exclusion
    // radius that makes (e + h)^2 equal their squared distance in floats.
    const float h = 5;
    std::vector<ZnTestObject> coarse;
    for (const auto & [key, cell] : cells)
        if (std::get<0>(key) == 1)
            coarse.insert(coarse.end(), cell.second.begin(), cell.second.end());
    float chosen = -1, above = -1;
    ZnTestObject target{};
    for (const auto & [key, cell] : cells) {
        const auto [level, x, y] = key;
        auto coarser = cells.find({1u, x / 2, y / 2});
        if (level != 0 || chosen >= 0 || coarser == cells.end())
            continue;
        for (const ZnTestObject & o : cell.second) {
            float nearest = 1e30f;
            const ZnTestObject * by = nullptr;
            for (const ZnTestObject & c : coarse) {
                const float dx = o.position.x - c.position.x, dy = o.position.y - c.position.y;
                if (dx * dx + dy * dy < nearest) {
                    nearest = dx * dx + dy * dy;
                    by = &c;
                }
            }
            const auto & mine = coarser->second.second;
            if (std::find(mine.begin(), mine.end(), *by) == mine.end())
                continue;
            float e = std::sqrt(nearest) - h;
            for (int step = 0; step < 32; ++step)
                e = std::nextafter(e, 0.0f);
            for (int step = 0; step < 64 && chosen < 0; ++step, e = std::nextafter(e, 1e9f)) {
                const float reach = e + h, inside = std::nextafter(e, 1e9f) + h;
                if (e > 0 && reach * reach == nearest && inside * inside > nearest) {
                    chosen = e;
                    above = std::nextafter(e, 1e9f);
                    target = o;
                }
            }
            if (chosen >= 0)
                break;
        }
    }
    ASSERT_GE(chosen, 0) << "no pair at an exact float distance";
    // Candidates excluded before it draw fewer values, so only its place is the same.
    auto count = [&](float exclusion) {
        auto section = build(exclusion);
        uint32_t found = 0;
        for (const auto & [key, cell] : Place(section->zones.get(), map))
            for (const ZnTestObject & o : cell.second)
                found += o.model == target.model && o.position.x == target.position.x &&
                         o.position.y == target.position.y;
        return found;
    };
    EXPECT_EQ(count(chosen), 1u);
    EXPECT_EQ(count(above), 0u);
}

TEST(ZnPlace, GroundCheckOverShapedTerrains) {
    const RectF extent{0, 0, 3072, 3072};
    const float A = 200;  // the zone's altitude
    auto flat = [](float z) { return [z](int32_t, int32_t) { return z; }; };
    auto slope = [](float degrees) {
        return [degrees](int32_t col, int32_t) { return -std::tan(degrees * 3.14159265f / 180) * 96.0f * float(col); };
    };
    struct Case {
        const char * what;
        TrnHeightFn  height;
        uint32_t     type;   // of every vertex
        uint32_t     flags;
        bool         accepted;
    } cases[] = {
        {"29 degrees, flat only", slope(29), 0, ZN_MODEL_FLAT | ZN_MODEL_SKIP_HEIGHT, true},
        {"31 degrees, flat only", slope(31), 0, ZN_MODEL_FLAT | ZN_MODEL_SKIP_HEIGHT, false},
        {"59 degrees, steep only", slope(59), 0, ZN_MODEL_STEEP | ZN_MODEL_SKIP_HEIGHT, false},
        {"61 degrees, steep only", slope(61), 0, ZN_MODEL_STEEP | ZN_MODEL_SKIP_HEIGHT, true},
        {"A - 16, none", flat(A - 16), 0, 0, true},
        {"A - 16, 0x40", flat(A - 16), 0, ZN_MODEL_ZONE_HEIGHT, false},
        {"A - 16, 0x80", flat(A - 16), 0, ZN_MODEL_AT_OR_BELOW, false},
        {"A - 16, 0x100", flat(A - 16), 0, ZN_MODEL_WELL_BELOW, false},
        {"A, none", flat(A), 0, 0, false},
        {"A, 0x40", flat(A), 0, ZN_MODEL_ZONE_HEIGHT, true},
        {"A, 0x80", flat(A), 0, ZN_MODEL_AT_OR_BELOW, true},
        {"A, 0x100", flat(A), 0, ZN_MODEL_WELL_BELOW, false},
        {"A + 120, none", flat(A + 120), 0, 0, false},
        {"A + 120, 0x40", flat(A + 120), 0, ZN_MODEL_ZONE_HEIGHT, true},
        {"A + 120, 0x80", flat(A + 120), 0, ZN_MODEL_AT_OR_BELOW, true},
        {"A + 120, 0x100", flat(A + 120), 0, ZN_MODEL_WELL_BELOW, true},
        {"A, 0x1 skips the heights", flat(A), 0, ZN_MODEL_SKIP_HEIGHT, true},
        {"type 0x2, none", flat(0), 0x2, ZN_MODEL_SKIP_HEIGHT, false},
        {"type 0x2, 0x200", flat(0), 0x2, ZN_MODEL_SKIP_HEIGHT | ZN_MODEL_TYPE_0X2, true},
        {"type 0x2, 0x400", flat(0), 0x2, ZN_MODEL_SKIP_HEIGHT | ZN_MODEL_TYPE_0X40, false},
        {"type 0x40, none", flat(0), 0x40, ZN_MODEL_SKIP_HEIGHT, true},
        {"type 0x40, 0x400", flat(0), 0x40, ZN_MODEL_SKIP_HEIGHT | ZN_MODEL_TYPE_0X40, true},
        {"type 0, 0x400", flat(0), 0, ZN_MODEL_SKIP_HEIGHT | ZN_MODEL_TYPE_0X40, false},
        {"type 0x42, 0x400", flat(0), 0x42, ZN_MODEL_SKIP_HEIGHT | ZN_MODEL_TYPE_0X40, false},
        {"type 0x42, 0x600", flat(0), 0x42, ZN_MODEL_SKIP_HEIGHT | ZN_MODEL_TYPE_0X40 | ZN_MODEL_TYPE_0X2, true},
    };
    for (const Case & c : cases) {
        TrnTerrainPtr t = TrnShapedTerrain(extent, 0, c.height);
        t->map.groundTypes.Truncate(0);
        t->map.groundTypes.Push(c.type);
        t->map.textureOrder.Truncate(0);
        t->map.textureOrder.Push(uint8_t(0));
        for (uint32_t row = 0; row <= t->height; ++row)
            for (uint32_t col = 0; col <= t->width; ++col)
                *MapIterGridSample(&t->map.textureIndices, col, row) = 0;
        Vec3 normal{};
        bool known = false;
        const ZnGroundResult result = ZnGroundCheck(t.get(), extent, {{1500, 1500}, 10, A, c.flags}, &normal, &known);
        EXPECT_EQ(result != ZN_GROUND_REJECT, c.accepted) << c.what;
        EXPECT_NE(result, ZN_GROUND_ACCEPT_LIT) << c.what;  // no light textures
        EXPECT_EQ(known, (c.flags & (ZN_MODEL_FLAT | ZN_MODEL_STEEP)) != 0) << c.what;
    }
    // Outside the map rectangle, its far edges excluded.
    TrnTerrainPtr t = TrnShapedTerrain(extent, 0, flat(A - 16));
    Vec3 normal{};
    bool known = false;
    for (Vec2 p : {Vec2{-1, 100}, Vec2{3072, 100}, Vec2{100, 3072}})
        EXPECT_EQ(ZnGroundCheck(t.get(), extent, {p, 10, A, 0}, &normal, &known), ZN_GROUND_REJECT) << p.x << " " << p.y;
}

// Accept-lit where the light texture says full light (a flat terrain's window), and only for
// objects up to 76.8.
TEST(ZnPlace, GroundCheckAcceptsLitWhereFullyLit) {
    TrnTestTerrain t = TrnTestMakeTerrain(10, 2);
    TrnSetViewDistance(t.get(), 3 * TRN_CHUNK_SIZE);
    TrnTestView(t.get(), 0.5f, 0.5f, true);
    for (bool first = true; first || t->tasks.total; first = false)
        TrnRunTasks(t.get(), 5000);
    const RectF & e = t->extent;
    struct Case {
        Vec2 at;
        bool lit;
    } cases[] = {
        {{e.minX + 1000, e.maxY - 2000}, true},
        {{e.minX + 3.5f * TRN_CHUNK_SIZE, e.maxY - 100}, true},
        {{e.minX + 5.5f * TRN_CHUNK_SIZE, e.maxY - 100}, false},  // beyond the window: no light texture
    };
    for (const Case & c : cases) {
        Vec3 normal{};
        bool known = false;
        ZnGroundQuery q{c.at, 76.8f, 0, ZN_MODEL_SKIP_HEIGHT | ZN_MODEL_TYPE_0X2};
        EXPECT_EQ(ZnGroundCheck(t.get(), e, q, &normal, &known), c.lit ? ZN_GROUND_ACCEPT_LIT : ZN_GROUND_ACCEPT)
            << c.at.x;
        q.radius = 76.9f;
        EXPECT_EQ(ZnGroundCheck(t.get(), e, q, &normal, &known), ZN_GROUND_ACCEPT) << c.at.x;
    }
}

// Type 0 at density 0.3 over 20,000 fully covered level-4 cells: a candidate passes when r <= v x
// 0.3 with v and r uniform, 0.15 of the time, so 0.75 objects a cell.
TEST(ZnPlace, DensityAcceptanceRate) {
    // The zone ends inside the map, which gives the far cells' candidates room.
    const RectF map{0, 0, 201 * 1536, 101 * 1536}, zone{0, 0, 200 * 1536, 100 * 1536};
    CTestDefaultArchive archive("zndensity");
    const std::wstring rock = ZnTestPutCatalogueModel(archive, "zone_rock");
    Section section(map, zone, {Entry(160, 0, 0.3f, {{1.0f, ZN_MODEL_SKIP_HEIGHT}})}, {rock});
    ASSERT_TRUE(section.zones);
    std::vector<ZnExportRecord> records;
    ZnPopulateArea(section.zones.get(), 4, 0, &records);
    const double cells = 20000, p = 0.15;
    const double mean = cells * 5 * p, sd = std::sqrt(cells * 5 * p * (1 - p));
    EXPECT_NEAR(double(records.size()), mean, 4 * sd);
}
