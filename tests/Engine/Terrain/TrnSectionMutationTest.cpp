// 5,000 seeded damaged section bodies, each ending at a guard page: the stored ones go through the
// bloat (and what bloats through the import), the bloated ones through the load. Each ends in a
// terrain or a clean failure with its one log line; never an assertion or a read past the body.
// Then bloated bodies with damaged heights; every terrain that loads builds its chunks and draws.
#include "Base/rtl/Log.h"
#include "Engine/Map/Map.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/TrnSection.h"
#include "Engine/Terrain/TrnTestSection.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <random>

namespace {

// Counts the import's failure lines so that the mutant loops can tie each load to its log output.
// HandMade builds one good section in both forms. Damage or DamageHeights then spoils a copy of
// it, CGuarded holds the spoiled bytes, and the result goes to TrnBloatSection or straight to
// TrnLoadSection. A terrain that comes back may go on to BuildAndDraw before it is destroyed. The
// random draws form one sequence per test, so a mutant depends on the draws made before it.
int g_failLines = 0;

// The counter is never reset. The test takes its value before a load and compares afterwards, and
// lines with other text are ignored.
void CountFailures(uint32_t, const wchar_t text[]) {
    if (std::wcsstr(text, L"Terrain: Failed to import data."))
        ++g_failLines;
}

// Where the bloated body's sub-chunk headers lie.
std::vector<size_t> Headers(const std::vector<uint8_t> & body) {
    std::vector<size_t> at;
    // A sub-chunk header is 5 bytes, a tag and a 4-byte length, and the first one lies at offset
    // 8. The walk trusts the lengths, so it has to run on a body that is still undamaged.
    for (size_t p = 8; p + 5 <= body.size();) {
        at.push_back(p);
        uint32_t n;
        std::memcpy(&n, &body[p + 1], 4);
        p += 5 + n;
    }
    return at;
}

// A write that would cross the end is dropped, so callers may pass offsets computed for the
// undamaged shape.
void Put32(std::vector<uint8_t> & body, size_t at, uint32_t v) {
    if (at + 4 <= body.size())
        std::memcpy(&body[at], &v, 4);
}

uint32_t NearTop(std::mt19937 & rng) {
    // These are values at which 32-bit sums wrap or change sign: 0xFFFFFFFB plus a 5-byte header
    // gives 0, and so does 0xFFFFFF80 plus 128. Taking off 0 to 7 more also covers the neighbours
    // just below.
    const uint32_t values[] = {0xFFFFFFFFu, 0xFFFFFFFBu, 0xFFFFFF80u, 0x80000000u, 0x7FFFFFFFu, 0x40000000u};
    return values[rng() % 6] - rng() % 8;
}

// The body is taken by value, so the caller's good section survives for the next mutant. One kind
// of damage is applied per call, and shadowsAt must be the offset of the first shadow size in the
// form passed.
std::vector<uint8_t> Damage(std::vector<uint8_t> body, bool bloated, std::mt19937 & rng, size_t shadowsAt) {
    switch (rng() % 6) {
    case 0:  // header fields
        // In the bloated form the 31 bytes are the first sub-chunk's 5-byte header and its 26
        // bytes of data, offsets 8 to 38. The stored form gets hits at offsets 8 to 17.
        for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i)
            body[8 + rng() % (bloated ? 31 : 10)] = uint8_t(rng());
        break;
    case 1: {  // sizes: sub-chunk lengths (bloated) or shadow sizes near 2^32
        if (bloated) {
            const std::vector<size_t> at = Headers(body);
            // The + 1 steps over the tag byte to the length.
            Put32(body, at[rng() % at.size()] + 1, rng() % 2 ? NearTop(rng) : uint32_t(rng() % 70000));
        } else {
            Put32(body, shadowsAt, rng() % 2 ? NearTop(rng) : uint32_t(rng() % 2000));
        }
        break;
    }
    case 2: {  // list counts and widths
        // The search goes by byte value and draws 4 or 5 afresh at each position, so the hit can
        // be a tag or plain data. In the bloated form the change lands on the low length byte or
        // on the first byte after the header.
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
        // The new size lies between 394 and 693. The second record starts 4 + 544 + 128 = 676
        // bytes after the first; when both change, sizes such as 500 and 588 still add up to the
        // true 1088.
        Put32(body, first, uint32_t(544 + int(rng() % 300) - 150));
        if (rng() % 2)
            Put32(body, first + 4 + 544 + 128, uint32_t(544 + int(rng() % 300) - 150));
        break;
    }
    case 4:  // cuts
        // The new length is 0 to size - 1, so the body always shrinks and may become empty.
        body.resize(rng() % body.size());
        break;
    default:  // random bytes anywhere
        // XOR with 1 to 255 changes the byte on each hit, where a plain random value could equal
        // the old one.
        for (int i = 0, n = 1 + int(rng() % 8); i < n; ++i)
            body[rng() % body.size()] ^= uint8_t(1 + rng() % 255);
        break;
    }
    return body;
}

// Sample values the heights may carry in a damaged bloated body.
void DamageHeights(std::vector<uint8_t> & body, std::mt19937 & rng, size_t samples) {
    // The first height lies at 44: the 8 leading bytes, the first sub-chunk with its 5-byte header
    // and 26 bytes, then the next header.
    constexpr size_t HEIGHTS = 8 + 5 + 26 + 5;
    // 2147483648 is the first float above the int32_t range and -2147483648 the lowest value
    // inside it; 1e-40 is a denormal.
    const float values[] = {NAN, INFINITY, -INFINITY, 1e30f, -3e9f, 2147483648.0f, -2147483648.0f, 1e-40f, 0.0f};
    for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i) {
        const float v = values[rng() % std::size(values)];
        std::memcpy(&body[HEIGHTS + 4 * (rng() % samples)], &v, 4);
    }
}

// A terrain that loaded builds the chunks around a corner and draws them.
void BuildAndDraw(ITerrain::CTerrain * t) {
    static const uint32_t view[3] = {};
    TrnSetBudgetMode(t, 0);
    TrnUpdateView(t, {t->extent.minX + 1000, t->extent.maxY - 1000, -500}, view, false);
    // Runs the tasks at least once, then until the queues are empty, so the draw finds finished
    // work.
    for (bool first = true; first || t->tasks.total; first = false)
        TrnRunTasks(t, 5000);
    MapVisMarkAllVisible();
    std::vector<HandleRec *> drawn;
    TrnDraw(t, 0, &drawn);
    EXPECT_FALSE(drawn.empty());
}

// The hand-made section of the default shape, stored and bloated over its map rectangle.
struct HandMade {
    // Two chunks by one at 3072 units each. The bloat refuses a rectangle of another size, so this
    // has to match the default TrnStoredSpec.
    const RectF                rect{0, 0, 6144, 3072};
    const std::vector<uint8_t> stored = TrnStoredSection(TrnStoredSpec{});
    std::vector<uint8_t>       bloated;

    // A failed bloat leaves the vector empty, which the tests assert on before they use it.
    HandMade() {
        TArray<uint8_t> bytes;
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        if (TrnBloatSection(rect, stored.size(), stored.data(), &progress, &bytes))
            bloated.assign(bytes.begin(), bytes.end());
    }
};

} // namespace

TEST(TrnSectionMutation, DamagedBodiesFailCleanly) {
    const HandMade section;
    ASSERT_FALSE(section.bloated.empty());
    const RectF & rect = section.rect;
    const std::vector<uint8_t> & stored = section.stored;
    const std::vector<uint8_t> & bloated = section.bloated;
    MsProgress progress;
    // Both offsets count back from the end, over a tail of 19 bytes (stored) or 27 (bloated) and
    // two records of 676 bytes. The asserts below check them through tag 7, which in the bloated
    // form stands 5 bytes back because a length follows it.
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
            // An odd mutant is loaded as it is; an even one is replaced by what the bloat makes of
            // it.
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
            // A cut can leave nothing to load, which counts as a failure without a log line.
            if (input.empty()) {
                ++failures;
                continue;
            }
            CGuarded loaded(input);
            const int before = g_failLines;
            MsProgressInit(&progress, nullptr, nullptr);
            // With this flag the first name, "a", becomes the shiny texture and "b" remains as the
            // one ground texture.
            ITerrain::CTerrain * t = TrnLoadSection(rect, TRN_FLAG_SHINY_NAME, loaded.Data(), input.size(),
                                                    L"a\0b\0", &progress);
            if (t) {
                ++terrains;
                EXPECT_EQ(g_failLines, before);
                if (terrains % 8 == 0)
                    BuildAndDraw(t);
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
    // Both floors keep the test meaningful: if nearly all mutants failed or nearly all loaded, one
    // of the two paths would hardly be exercised.
    EXPECT_GT(terrains, 100);
    EXPECT_GT(failures, 1000);
}

// The structure stays whole here, so a refused load comes from the sample values alone. Each
// terrain that loads is built, not one in eight.
TEST(TrnSectionMutation, DamagedHeightsFailCleanlyOrBuildAndDraw) {
    const HandMade section;
    ASSERT_FALSE(section.bloated.empty());
    MsProgress progress;
    CTestAssertCatcher catcher;
    std::mt19937 rng(217);
    int terrains = 0, failures = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> body = section.bloated;
        DamageHeights(body, rng, 64 * 32);
        CGuarded loaded(body);
        try {
            MsProgressInit(&progress, nullptr, nullptr);
            ITerrain::CTerrain * t = TrnLoadSection(section.rect, 0, loaded.Data(), body.size(), L"a\0", &progress);
            if (!t) {
                ++failures;
                continue;
            }
            ++terrains;
            BuildAndDraw(t);
            TrnDestroyTerrain(t);
        } catch (const TestAssertion & a) {
            ADD_FAILURE() << "mutant " << i << ": assertion at " << a.file << ":" << a.line;
        }
    }
    std::printf("TrnSectionMutation heights: %d terrains, %d failures\n", terrains, failures);
    EXPECT_GT(terrains, 10);
    EXPECT_GT(failures, 100);
}
