// 5,000 seeded damaged bodies of the generated section, each ending at a guard page: the raw ones
// go through the bloat (and what bloats through the load), the bloated ones through the load.
// Each ends in a zones object or a clean failure; never an assertion or a read past the body,
// and the definition table never grows past 65,536 slots. Then object radii out of range, refused.
#include "Base/rtl/Log.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/Zones/ZnZones.h"
#include "Support/TestAssert.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <random>

namespace {

// Where the sub-chunk headers lie (the zones' records follow a short sub-chunk 3 unseen).
std::vector<size_t> Headers(const std::vector<uint8_t> & body) {
    std::vector<size_t> at;
    for (size_t p = 8; p + 5 <= body.size() && at.size() < 6;) {
        at.push_back(p);
        uint32_t n;
        std::memcpy(&n, &body[p + 1], 4);
        p += 5 + n;
    }
    return at;
}

template <class T>
void Put(std::vector<uint8_t> & body, size_t at, T v) {
    if (at + sizeof(v) <= body.size())
        std::memcpy(&body[at], &v, sizeof(v));
}

std::vector<uint8_t> Damage(std::vector<uint8_t> body, std::mt19937 & rng) {
    const uint32_t words[] = {0, 1, 2, 3, 4, 5, 64, 100, 101, 65535, 65536, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFBu,
                              0xFFFFFFFFu};
    const float floats[] = {NAN, INFINITY, -INFINITY, -1.0f, 0.5f, 0.6f, 1e30f, -1e30f, 9.6f, 0.0f};
    const size_t at = 8 + rng() % (body.size() - 8);
    switch (rng() % 7) {
    case 0:  // counts, ids, indices, grid fields
        Put(body, at, words[rng() % std::size(words)] + uint32_t(rng() % 3));
        break;
    case 1: {  // sub-chunk lengths
        const std::vector<size_t> headers = Headers(body);
        Put(body, headers[rng() % headers.size()] + 1, rng() % 2 ? words[rng() % std::size(words)] : uint32_t(rng() % 4096));
        break;
    }
    case 2:  // floats: radii, scale variations, vertices, altitudes
        Put(body, at & ~size_t(3), floats[rng() % std::size(floats)]);
        break;
    case 3:  // bytes: tags, cluster counts, codes, distributions, seeds
        body[at] = uint8_t(rng() % 2 ? rng() % 6 : rng());
        break;
    case 4:  // cuts
        body.resize(1 + rng() % (body.size() - 1));
        break;
    case 5:  // bytes copied from elsewhere
        for (int i = 0, n = 1 + int(rng() % 16); i < n; ++i)
            body[at + i < body.size() ? at + i : at] = body[rng() % body.size()];
        break;
    default:  // random bytes anywhere
        for (int i = 0, n = 1 + int(rng() % 8); i < n; ++i)
            body[rng() % body.size()] ^= uint8_t(1 + rng() % 255);
        break;
    }
    return body;
}

// The generated map's zones section, raw and bloated, with its model names.
struct Generated {
    const RectF          map{0, 0, 24576, 18432};
    std::vector<uint8_t> raw, bloated;
    std::wstring         names;

    Generated() {
        const std::string folder = std::string("Z:") + OV_CONTENT_ROOT + "/terrain/";
        const std::string rawFile = TestReadFile(folder + "zones.raw"), namesFile = TestReadFile(folder + "zones.names");
        names.assign(reinterpret_cast<const wchar_t *>(namesFile.data()), namesFile.size() / 2);
        raw.assign(rawFile.begin(), rawFile.end());
        TArray<uint8_t> bytes;
        if (ZnBloat(map, 0, raw.data(), raw.size(), &bytes))
            bloated.assign(bytes.begin(), bytes.end());
    }
};

} // namespace

TEST(ZnSectionMutation, DamagedBodiesFailCleanly) {
    const Generated section;
    ASSERT_FALSE(section.bloated.empty());
    const RectF & map = section.map;
    const std::vector<uint8_t> & raw = section.raw;
    const std::vector<uint8_t> & bloated = section.bloated;
    const std::wstring & names = section.names;

    CTestAssertCatcher catcher;
    std::mt19937 rng(226);
    std::printf("ZnSectionMutation: seed 226\n");
    int loaded = 0, failures = 0;
    for (int i = 0; i < 5000; ++i) {
        const bool isBloated = i % 2;
        const std::vector<uint8_t> body = Damage(isBloated ? bloated : raw, rng);
        CGuarded guarded(body);
        try {
            std::vector<uint8_t> input = body;
            if (!isBloated) {
                TArray<uint8_t> out;
                if (!ZnBloat(map, 0, guarded.Data(), body.size(), &out)) {
                    EXPECT_TRUE(out.Empty());
                    ++failures;
                    continue;
                }
                input.assign(out.begin(), out.end());
            }
            CGuarded load(input);
            ZnZones * zones = ZnLoad(map, 0, load.Data(), input.size(), names.c_str());
            if (!zones) {
                ++failures;
                continue;
            }
            ++loaded;
            EXPECT_LE(zones->definitions.table.size(), 65536u) << "mutant " << i;
            for (const auto & zone : zones->zones.zones) {
                EXPECT_TRUE(ZnCoverageFits(zone->coverage, zones->zones.coverage.Count())) << "mutant " << i;
                // Every level's query reads inside the blob.
                for (uint32_t level = 0; level < ZN_LEVELS; ++level)
                    ZnZoneCellCoverage(&zones->zones, zone.get(), level, zone->coverage.cells.x0 + 1, zone->coverage.cells.y0);
            }
            ZnDestroy(zones);
        } catch (const TestAssertion & a) {
            ADD_FAILURE() << "mutant " << i << ": assertion at " << a.file << ":" << a.line;
        }
    }
    std::printf("ZnSectionMutation: %d loaded, %d failures\n", loaded, failures);
    EXPECT_GT(loaded, 500);
    EXPECT_GT(failures, 500);
}

namespace {

int g_radiusLines = 0;

void CountRadiusLines(uint32_t, const wchar_t text[]) {
    if (std::wcsstr(text, L"has an object radius"))
        ++g_radiusLines;
}

// The generated forest's radii (40, 200, 9.59) with the middle one replaced; both forms hold them so.
std::vector<uint8_t> WithRadius(std::vector<uint8_t> body, float radius) {
    const float radii[3] = {40.0f, 200.0f, 9.59f};
    const auto * pattern = reinterpret_cast<const uint8_t *>(radii);
    const auto at = std::search(body.begin(), body.end(), pattern, pattern + sizeof(radii));
    EXPECT_NE(at, body.end());
    if (at != body.end())
        std::memcpy(&*at + 4, &radius, 4);
    return body;
}

} // namespace

// An entry's radius decides how many terrain vertices each candidate's ground check visits; past
// what the largest cells can place it is refused, in either form, with a line in the log.
TEST(ZnSectionMutation, ObjectRadiiPastTheLargestCellsAreRefused) {
    const Generated section;
    ASSERT_FALSE(section.bloated.empty());
    const RectF & map = section.map;
    const struct {
        float radius;
        bool  loads;
    } cases[] = {{1e9f, false}, {std::nanf(""), false}, {-1.0f, false}, {307.25f, false}, {307.2f, true}, {0.0f, true}};
    LogAddHandler(CountRadiusLines);
    for (const auto & c : cases) {
        const int before = g_radiusLines;
        TArray<uint8_t> out;
        const std::vector<uint8_t> damaged = WithRadius(section.raw, c.radius);
        EXPECT_EQ(ZnBloat(map, 0, damaged.data(), damaged.size(), &out), c.loads) << c.radius;
        const std::vector<uint8_t> body = WithRadius(section.bloated, c.radius);
        ZnZones * zones = ZnLoad(map, 0, body.data(), body.size(), section.names.c_str());
        EXPECT_EQ(bool(zones), c.loads) << c.radius;
        if (zones)
            ZnDestroy(zones);
        EXPECT_EQ(g_radiusLines, before + (c.loads ? 0 : 2)) << c.radius;
    }
    LogRemoveHandler(CountRadiusLines);
}
