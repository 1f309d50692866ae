// The generated map's stored section, damaged as a downloaded map can be: a header far over the
// sample limit, heights that are no numbers or beyond what the stored form holds, and the
// progress stack after a failed step, each driven as the map's loader drives the section.
#include "Engine/Map/Map.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/TrnSection.h"
#include "Engine/Terrain/TrnTestGenerated.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Offsets in the stored form: the packed header's fields after the signature and tag 0.
constexpr size_t STORED_CELL_SIZE = 8 + 1 + 1;
constexpr size_t STORED_HEIGHT_CHUNKS = 8 + 1 + 2;
constexpr size_t STORED_WIDTH_CHUNKS = 8 + 1 + 3;
constexpr size_t STORED_ELEVATION = 8 + 1 + 4;
// In the bloated form: the first height after the signature, the header sub-chunk and tag 1.
constexpr size_t BLOATED_HEIGHTS = 8 + 5 + 26 + 5;

std::string Folder() { return std::string("Z:") + OV_CONTENT_ROOT + "/terrain/"; }

std::vector<uint8_t> Stored() {
    const std::string s = TestReadFile(Folder() + "map.trn");
    return {s.begin(), s.end()};
}

RectF RectOfStored(const std::vector<uint8_t> & stored) {
    return {0, 0, float(stored[STORED_WIDTH_CHUNKS] + 1) * TRN_CHUNK_SIZE,
            float(stored[STORED_HEIGHT_CHUNKS] + 1) * TRN_CHUNK_SIZE};
}

std::vector<uint8_t> Bloated(const std::vector<uint8_t> & stored) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    TArray<uint8_t> out;
    EXPECT_TRUE(TrnBloatSection(RectOfStored(stored), stored.size(), stored.data(), &progress, &out));
    return {out.begin(), out.end()};
}

// The map loader's order: the bloat in the first half of the range, then the load. Null when
// either fails; the stack is left as the loader leaves it.
ITerrain::CTerrain * LoadAsTheMapDoes(const std::vector<uint8_t> & stored, const std::vector<uint8_t> * bloated,
                                      MsProgress * progress) {
    TArray<uint8_t> out;
    if (!bloated) {
        MsProgressPush(progress, 0.5f);
        const bool ok = TrnBloatSection(RectOfStored(stored), stored.size(), stored.data(), progress, &out);
        MsProgressPop(progress);
        if (!ok)
            return nullptr;
    } else {
        out.Append(bloated->data(), bloated->size());
    }
    return TrnLoadSection(RectOfStored(stored), 0, out.Data(), out.Count(), L"\0", progress);
}

} // namespace

TEST(TrnSectionGenerated, HeadersOverTheSampleLimitAreRefusedBeforeTheHeights) {
    // 256 x 256 chunks is four times the limit (268 MB of heights); 128 x 129 just over it.
    for (const auto & [w, h] : {std::pair{255, 255}, std::pair{127, 128}, std::pair{128, 127}}) {
        std::vector<uint8_t> stored = Stored();
        ASSERT_GT(stored.size(), STORED_ELEVATION);
        stored[STORED_WIDTH_CHUNKS] = uint8_t(w);
        stored[STORED_HEIGHT_CHUNKS] = uint8_t(h);
        MsProgress progress;
        MsProgressInit(&progress, nullptr, nullptr);
        TArray<uint8_t> out;
        EXPECT_FALSE(TrnBloatSection(RectOfStored(stored), stored.size(), stored.data(), &progress, &out)) << w;
        // Nothing but the signature: no heights sub-chunk was begun.
        EXPECT_LE(out.Count(), 8u) << w << " x " << h;
    }
}

TEST(TrnSectionGenerated, HeightsThatAreNoNumbersOrOutOfRangeAreRefused) {
    const std::vector<uint8_t> stored = Stored();
    const std::vector<uint8_t> good = Bloated(stored);
    ASSERT_EQ(good[BLOATED_HEIGHTS - 5], 1);
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        bool  loads;
    } cases[] = {{std::nanf(""), false}, {inf, false}, {-inf, false}, {3e9f, false}, {-1e38f, false},
                 {2147483648.0f, true}, {-2147483648.0f, true}};
    const size_t samples[] = {0, 1000, (good.size() - BLOATED_HEIGHTS) / 8};
    CTestAssertCatcher catcher;
    for (const auto & c : cases) {
        for (size_t sample : samples) {
            std::vector<uint8_t> body = good;
            std::memcpy(&body[BLOATED_HEIGHTS + 4 * sample], &c.value, 4);
            MsProgress progress;
            MsProgressInit(&progress, nullptr, nullptr);
            TrnTestTerrain t(LoadAsTheMapDoes(stored, &body, &progress));
            EXPECT_EQ(bool(t), c.loads) << c.value << " at " << sample;
            if (!t)
                continue;
            // What loads builds its chunks around the changed sample and draws them.
            static const uint32_t view[3] = {};
            TrnSetBudgetMode(t.get(), 0);
            try {
                TrnUpdateView(t.get(), TrnTestAt(t.get(), 0.5f, 0.5f), view, false);
                for (bool first = true; first || t->tasks.total; first = false)
                    TrnRunTasks(t.get(), 5000);
                std::vector<HandleRec *> drawn;
                MapVisMarkAllVisible();
                TrnDraw(t.get(), 0, &drawn);
                EXPECT_FALSE(drawn.empty());
            } catch (const TestAssertion & a) {
                ADD_FAILURE() << c.value << ": assertion at " << a.file << ":" << a.line;
            }
        }
    }
}

TEST(TrnSectionGenerated, AFailedStepLeavesTheProgressStackAsItWas) {
    std::vector<uint8_t> cell95 = Stored(), steep = Stored(), cut = Stored();
    cell95[STORED_CELL_SIZE] = 95;    // the bloat's header step fails
    steep[STORED_ELEVATION] = 255;    // bloats; the import's header step fails
    cut.resize(cut.size() / 2);       // the bloat fails at a later step
    std::vector<uint8_t> noNumber = Bloated(Stored());
    const float nan = std::nanf("");
    std::memcpy(&noNumber[BLOATED_HEIGHTS], &nan, 4);  // the import's heights step fails
    const struct {
        const char *                 name;
        const std::vector<uint8_t> & stored;
        const std::vector<uint8_t> * bloated;
    } cases[] = {{"cell size", cell95, nullptr}, {"elevation", steep, nullptr}, {"cut", cut, nullptr},
                 {"heights", Stored(), &noNumber}};
    for (const auto & c : cases) {
        std::vector<float> seen;
        MsProgress progress;
        MsProgressInit(&progress, [](int, void * user, float v) { static_cast<std::vector<float> *>(user)->push_back(v); },
                       &seen);
        // The loader's own range: a map load gives the terrain its share of the bar.
        MsProgressPush(&progress, 0.5f);
        EXPECT_FALSE(TrnTestTerrain(LoadAsTheMapDoes(c.stored, c.bloated, &progress))) << c.name;
        EXPECT_EQ(progress.ranges.Count(), 2u) << c.name;
        // Its end is then half the bar, whatever the section reported before failing.
        MsProgressPop(&progress);
        ASSERT_FALSE(seen.empty());
        EXPECT_FLOAT_EQ(seen.back(), 0.5f) << c.name;
        EXPECT_EQ(progress.ranges.Count(), 1u) << c.name;
    }
}
