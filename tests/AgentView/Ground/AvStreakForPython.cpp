// Driven by tools/agent_view_check.py --streaks (OV_AV_STREAK_DIR): sample paths of the generated
// sword, each a streak of a kind and duration followed frame by frame, answered with the
// streak's vertices as the back end pulls them after the path's last frame.
#include "AgentView/Ground/AvStreak.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrTestDevice.h"

#include "AgentView/AvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::filesystem::path Folder() {
    const char * folder = std::getenv("OV_AV_STREAK_DIR");
    return folder ? std::filesystem::path(folder) : std::filesystem::path();
}

struct Vertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
static_assert(sizeof(Vertex) == 24);

} // namespace

class AvStreakForPython : public testing::Test {
protected:
    // Once animated, the sword's edge points follow it.
    void Place(const Vec3 & at) {
        ModelSetPositionForward(m_sword.model, at, {1.0f, 0.0f, 0.0f});
        ModelRenderList models;
        ModelAnimate(m_sword.model, &models, 0.0f, 0);
    }

    CGrTestDevice   m_device;
    CAvTestContext  m_context;
    CCatalogueModel m_sword{"link_sword"};
};

// Input lines: "path kind duration x y z" places the sword and starts a streak on it; "frame dt x y
// z" places the sword and draws a frame; "end" writes "path slots drawn" and the slots' six
// vertices each ("x y z alpha u v").
TEST_F(AvStreakForPython, DISABLED_Paths) {
    const auto folder = Folder();
    ASSERT_FALSE(folder.empty());
    std::ifstream in(folder / "paths.txt");
    std::ofstream out(folder / "paths_out.txt", std::ios::binary);
    const DdiCallbacks & table = m_device.Recorder().Table();
    HStreak streak = nullptr;
    size_t drawn = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "path") {
            uint32_t kind = 0;
            float duration = 0.0f;
            Vec3 at = {};
            ASSERT_TRUE(words >> kind >> duration >> at.x >> at.y >> at.z) << line;
            Place(at);
            streak = AvStreakCreate(kind, m_sword.model, duration, 0);
            ASSERT_NE(streak, nullptr) << line;
        } else if (what == "frame") {
            float dt = 0.0f;
            Vec3 at = {};
            ASSERT_TRUE(words >> dt >> at.x >> at.y >> at.z) << line;
            Place(at);
            ModelRenderList models;
            AvStreakDraw(&models, dt);
            drawn = models.size();
        } else if (what == "end") {
            const uint32_t id = GrGeometryFromHandle(AvStreakDevDynaset(streak))->Id();
            std::vector<Vertex> v(table.geometryGetVertexCount(id));
            uint32_t transformed = 0;
            table.geometryOutputVertices(uint32_t(v.size()), v.data(), 265, 0, nullptr, id,
                                         GrTransformGetView()->Id(), nullptr, &transformed, 0);
            out << "path " << v.size() / 6 << " " << drawn << "\n";
            char text[160];
            for (const Vertex & x : v) {
                std::snprintf(text, sizeof text, "%.9g %.9g %.9g %u %.9g %.9g\n", double(x.x), double(x.y),
                              double(x.z), x.colour >> 24, double(x.u), double(x.v));
                out << text;
            }
            HandleClose(streak);
            streak = nullptr;
            AvStreakShutdown();
        }
    }
    EXPECT_EQ(streak, nullptr);
}
