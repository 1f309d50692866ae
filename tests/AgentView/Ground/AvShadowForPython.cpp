// Driven by tools/agent_view_check.py --shadows (OV_AV_SHADOW_DIR): scenes of casters at a
// quality level, ranked around the origin until the switches settle, then moved and settled
// again; each time the casters holding a pool texture are written out.
#include "AvShadowFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

class AvShadowForPython : public CAvShadowFixture {};

// Input lines: "level player n x y ... x y" (player -1: none) with the casters' first places, then
// "move n x y ... x y". Output per line: the indices of the textured casters, ascending.
TEST_F(AvShadowForPython, DISABLED_Ranking) {
    const char * folder = std::getenv("OV_AV_SHADOW_DIR");
    ASSERT_NE(folder, nullptr);
    std::ifstream in(std::filesystem::path(folder) / "scenes.txt");
    std::ofstream out(std::filesystem::path(folder) / "scenes_out.txt", std::ios::binary);
    HModel body = Body();
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        int32_t level = 0, player = -1;
        size_t count = 0;
        if (what == "scene") {
            for (Caster & c : m_casters)
                HandleClose(c.shadow);
            m_casters.clear();
            ASSERT_TRUE(words >> level >> player) << line;
            AvShadowSetLevel(level);
        }
        ASSERT_TRUE(words >> count) << line;
        for (size_t i = 0; i < count; ++i) {
            Vec3 place = {};
            ASSERT_TRUE(words >> place.x >> place.y) << line;
            if (what == "scene")
                Cast(body, place, int32_t(i) == player);
            else
                m_casters[i].position = place;
        }
        Settle();
        for (size_t i = 0; i < m_casters.size(); ++i)
            if (Textured(m_casters[i]))
                out << i << ' ';
        out << '\n';
    }
}
