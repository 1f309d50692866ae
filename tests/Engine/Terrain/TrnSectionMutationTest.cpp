// 5,000 seeded damaged section bodies, each ending at a guard page: the stored ones go through the
// bloat (and what bloats through the import), the bloated ones through the load. Each ends in a
// terrain or a clean failure with its one log line; never an assertion or a read past the body.
#include "Base/rtl/Log.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/TrnSection.h"
#include "Engine/Terrain/TrnTestSection.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <random>

namespace {

int g_failLines = 0;

void CountFailures(uint32_t, const wchar_t text[]) {
    if (std::wcsstr(text, L"Terrain: Failed to import data."))
        ++g_failLines;
}

// Where the bloated body's sub-chunk headers lie.
std::vector<size_t> Headers(const std::vector<uint8_t> & body) {
    std::vector<size_t> at;
    for (size_t p = 8; p + 5 <= body.size();) {
        at.push_back(p);
        uint32_t n;
        std::memcpy(&n, &body[p + 1], 4);
        p += 5 + n;
    }
    return at;
}

void Put32(std::vector<uint8_t> & body, size_t at, uint32_t v) {
    if (at + 4 <= body.size())
        std::memcpy(&body[at], &v, 4);
}

uint32_t NearTop(std::mt19937 & rng) {
    const uint32_t values[] = {0xFFFFFFFFu, 0xFFFFFFFBu, 0xFFFFFF80u, 0x80000000u, 0x7FFFFFFFu, 0x40000000u};
    return values[rng() % 6] - rng() % 8;
}

std::vector<uint8_t> Damage(std::vector<uint8_t> body, bool bloated, std::mt19937 & rng, size_t shadowsAt) {
    switch (rng() % 6) {
    case 0:  // header fields
        for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i)
            body[8 + rng() % (bloated ? 31 : 10)] = uint8_t(rng());
        break;
    case 1: {  // sizes: sub-chunk lengths (bloated) or shadow sizes near 2^32
        if (bloated) {
            const std::vector<size_t> at = Headers(body);
            Put32(body, at[rng() % at.size()] + 1, rng() % 2 ? NearTop(rng) : uint32_t(rng() % 70000));
        } else {
            Put32(body, shadowsAt, rng() % 2 ? NearTop(rng) : uint32_t(rng() % 2000));
        }
        break;
    }
    case 2: {  // list counts and widths
        for (size_t p = 8; p + 1 < body.size(); ++p) {
            if (body[p] == (rng() % 2 ? 4 : 5) && (bloated || p > 40)) {
                body[p + 1 + (bloated ? 4 * (rng() % 2) : 0)] = uint8_t(rng() % 2 ? 0 : rng());
                break;
            }
        }
        break;
    }
    case 3: {  // shadow sizes and their sum
        const size_t first = shadowsAt;
        Put32(body, first, uint32_t(544 + int(rng() % 300) - 150));
        if (rng() % 2)
            Put32(body, first + 4 + 544 + 128, uint32_t(544 + int(rng() % 300) - 150));
        break;
    }
    case 4:  // cuts
        body.resize(rng() % body.size());
        break;
    default:  // random bytes anywhere
        for (int i = 0, n = 1 + int(rng() % 8); i < n; ++i)
            body[rng() % body.size()] ^= uint8_t(1 + rng() % 255);
        break;
    }
    return body;
}

} // namespace

TEST(TrnSectionMutation, DamagedBodiesFailCleanly) {
    TrnStoredSpec spec;
    const RectF rect{0, 0, 6144, 3072};
    const std::vector<uint8_t> stored = TrnStoredSection(spec);
    TArray<uint8_t> bytes;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    ASSERT_TRUE(TrnBloatSection(rect, stored.size(), stored.data(), &progress, &bytes));
    const std::vector<uint8_t> bloated(bytes.begin(), bytes.end());
    const size_t storedShadows = stored.size() - 1 - 18 - 2 * (4 + 544 + 128);
    const size_t bloatedShadows = bloated.size() - 5 - 22 - 2 * (4 + 544 + 128);
    ASSERT_EQ(stored[storedShadows - 1], 7);
    ASSERT_EQ(bloated[bloatedShadows - 5], 7);

    CTestAssertCatcher catcher;
    LogAddHandler(CountFailures);
    std::mt19937 rng(216);
    int terrains = 0, failures = 0;
    for (int i = 0; i < 5000; ++i) {
        const bool isBloated = i % 2;
        const std::vector<uint8_t> body =
            Damage(isBloated ? bloated : stored, isBloated, rng, isBloated ? bloatedShadows : storedShadows);
        CGuarded guarded(body);
        try {
            std::vector<uint8_t> input = body;
            if (!isBloated) {
                TArray<uint8_t> out;
                MsProgressInit(&progress, nullptr, nullptr);
                if (!TrnBloatSection(rect, body.size(), guarded.Data(), &progress, &out)) {
                    ++failures;
                    continue;
                }
                input.assign(out.begin(), out.end());
            }
            if (input.empty()) {
                ++failures;
                continue;
            }
            CGuarded loaded(input);
            const int before = g_failLines;
            MsProgressInit(&progress, nullptr, nullptr);
            ITerrain::CTerrain * t = TrnLoadSection(rect, TRN_FLAG_SHINY_NAME, loaded.Data(), input.size(),
                                                    L"a\0b\0", &progress);
            if (t) {
                ++terrains;
                EXPECT_EQ(g_failLines, before);
                TrnDestroyTerrain(t);
            } else {
                ++failures;
                EXPECT_EQ(g_failLines, before + 1);
            }
        } catch (const TestAssertion & a) {
            ADD_FAILURE() << "mutant " << i << ": assertion at " << a.file << ":" << a.line;
        }
    }
    LogRemoveHandler(CountFailures);
    std::printf("TrnSectionMutation: %d terrains, %d failures\n", terrains, failures);
    EXPECT_GT(terrains, 100);
    EXPECT_GT(failures, 1000);
}
