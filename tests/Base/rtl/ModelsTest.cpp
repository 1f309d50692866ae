// Cases computed by tools/rtl_models.py: colours by Python's colorsys, grid walks by a
// traversal in double precision. The script runs this program with the case file named in
// OV_RTL_MODELS; without it these tests skip.
#include "Base/rtl/Color.h"
#include "Base/rtl/GridWalk.h"
#include "Support/TestCaseFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Skipping in SetUp keeps the test body from running, so Cases is not reached with a null path.
class Models : public testing::Test {
protected:
    void SetUp() override {
        m_path = TestCaseFilePath("OV_RTL_MODELS");
        if (!m_path)
            GTEST_SKIP() << "run through tools/rtl_models.py";
    }

    std::vector<TestCase> Cases(std::initializer_list<const char *> kinds) { return TestReadCases(m_path, kinds); }

    const char * m_path = nullptr;
};

float F(const std::string & text) {
    return std::strtof(text.c_str(), nullptr);
}

double D(const std::string & text) {
    return std::strtod(text.c_str(), nullptr);
}

int I(const std::string & text) {
    return std::stoi(text);
}

// Hues are on a circle: 1 and 0 are the same hue.
double HueDistance(double a, double b) {
    // Takes the shorter way round: 0.999 and 0.001 differ by 0.998, so the distance is 0.002. Both
    // hues must lie in 0 to 1, or 1 - d can turn negative and pass for a close match; the colour
    // test therefore checks the range of h as well.
    double d = std::fabs(a - b);
    return std::min(d, 1.0 - d);
}

constexpr double kColourTolerance = 1e-5;

} // namespace

TEST_F(Models, ColoursAgreeWithColorsys) {
    auto cases = Cases({"hsl", "rgb"});
    // Keeps a truncated case file from passing with few or no comparisons.
    EXPECT_GT(cases.size(), 1000u);
    for (const TestCase & c : cases) {
        SCOPED_TRACE(c[0] + " " + c[1] + " " + c[2] + " " + c[3]);
        if (c[0] == "hsl") {
            float r, g, b;
            // Fields 1 to 3 are the inputs and 4 to 6 the expected results, for both kinds of
            // case.
            ColorHslToRgb(&r, &g, &b, F(c[1]), F(c[2]), F(c[3]));
            EXPECT_NEAR(r, D(c[4]), kColourTolerance);
            EXPECT_NEAR(g, D(c[5]), kColourTolerance);
            EXPECT_NEAR(b, D(c[6]), kColourTolerance);
        } else {
            float h, s, l;
            ColorRgbToHsl(&h, &s, F(c[1]), F(c[2]), F(c[3]), &l);
            EXPECT_LE(HueDistance(h, D(c[4])), kColourTolerance);
            EXPECT_GE(h, 0.0f);
            EXPECT_LE(h, 1.0f);
            EXPECT_NEAR(s, D(c[5]), kColourTolerance);
            EXPECT_NEAR(l, D(c[6]), kColourTolerance);
        }
    }
}

TEST_F(Models, GridWalksVisitTheCellsOfTheTraversal) {
    auto cases = Cases({"wgrid", "wseg", "wray"});
    EXPECT_GT(cases.size(), 2000u);
    GridWalk walk;
    for (const TestCase & c : cases) {
        // A wgrid line sets up the grid for the segments and rays after it, so the cases must be
        // handled in file order.
        if (c[0] == "wgrid") {
            GridWalkInit(&walk, {F(c[1]), F(c[2]), F(c[3]), F(c[4])}, I(c[5]), I(c[6]));
            continue;
        }
        bool ray = c[0] == "wray";
        // The index of the cell count: a segment has four coordinates before it, a ray eight.
        // Column and row pairs follow, so a segment's first cell is in fields 6 and 7.
        size_t listAt = ray ? 9 : 5;
        std::vector<std::pair<int, int>> expected;
        for (size_t i = 0; i < size_t(I(c[listAt])); ++i)
            expected.emplace_back(I(c[listAt + 1 + 2 * i]), I(c[listAt + 2 + 2 * i]));

        Vec2 start = {F(c[1]), F(c[2])};
        bool started = ray ? GridWalkRay(&walk, start, {F(c[3]), F(c[4])}, {F(c[5]), F(c[6]), F(c[7]), F(c[8])})
                           : GridWalkSegment(&walk, start, {F(c[3]), F(c[4])});
        std::vector<std::pair<int, int>> visited;
        // A walk that does not start leaves the list empty, which matches only an expected count
        // of 0.
        if (started) {
            // A started walk already stands on its first cell, so that is recorded before the
            // first step. The limit of 1000 ends a walk that would not stop.
            do
                visited.emplace_back(walk.column, walk.row);
            while (GridWalkNext(&walk) && visited.size() < 1000);
        }
        std::string line;
        for (const std::string & field : c)
            line += field + " ";
        ASSERT_EQ(visited, expected) << line;
    }
}
