// The model labels' motion curves at the times of tools/label_curve_model.py: per profile and
// curve (scale, alpha, rise) the values as float bits, and each profile's duration.
#include "Ui/Game/Labels/AtCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

TEST(AtCurveModelTest, DISABLED_WriteCurves) {
    const char * dir = std::getenv("OV_LABEL_CURVE_DIR");
    ASSERT_TRUE(dir);
    std::ifstream in(std::string(dir) + "/curves.txt");
    std::ofstream out(std::string(dir) + "/curves_out.txt");
    size_t count = 0;
    ASSERT_TRUE(in >> count);
    std::vector<float> times(count);
    for (float & t : times) {
        uint32_t u = 0;
        ASSERT_TRUE(in >> u);
        t = std::bit_cast<float>(u);
    }
    for (uint32_t p = 0; p < AT_PROFILE_COUNT; ++p) {
        const AtModelFloatProfile & profile = AtModelFloatGetProfile(p);
        out << std::bit_cast<uint32_t>(profile.duration) << "\n";
        for (const AtCurve * curve : {&profile.scale, &profile.alpha, &profile.rise}) {
            const char * separator = "";
            for (const float t : times) {
                out << separator << std::bit_cast<uint32_t>(AtCurveEvaluate(curve->keys, curve->count, t, curve->cubic));
                separator = " ";
            }
            out << "\n";
        }
    }
}

// The alpha of the profiles as a label takes it (clamped to 0..1) at the edges of their spans.
TEST(AtCurveModelTest, ProfilesFadeInHoldAndEnd) {
    struct Case {
        uint32_t profile;
        float    t, alpha;
    } const cases[] = {
        {0, 0.0f, 0.001f},  {0, 0.4241f, 1.0f}, {0, 0.6f, 1.0f}, {0, 0.8373f, 1.0f}, {0, 1.25f, 0.0f},
        {1, 0.0f, 1.0f},    {1, 0.6f, 1.0f},    {1, 1.12f, 1.0f}, {1, 1.25f, 0.0f},   {2, 1.3f, 0.0f},
    };
    for (const Case & c : cases) {
        const AtCurve & alpha = AtModelFloatGetProfile(c.profile).alpha;
        const float a = std::clamp(AtCurveEvaluate(alpha.keys, alpha.count, c.t, alpha.cubic), 0.0f, 1.0f);
        EXPECT_NEAR(a, c.alpha, 1e-6f) << c.profile << " at " << c.t;
    }
    for (uint32_t p = 0; p < AT_PROFILE_COUNT; ++p)
        EXPECT_EQ(AtModelFloatGetProfile(p).duration, 1.25f);
    EXPECT_EQ(AtCurveEvaluate(nullptr, 0, 0.5f, true), 0.0f);
}
