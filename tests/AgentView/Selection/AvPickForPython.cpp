// Tests of the Selection folder: picking, selection, target cycling and the ground flags.
// Driven by tools/agent_view_check.py --picks (OV_AV_PICK_DIR): scenes of base views under a
// camera of the transform stacks, and the agent picked at each screen point.
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/AvManager.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapNav.h"

#include "AgentView/AvTestSupport.h"
#include "Engine/Gr/Support/GrModelFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class CPickView : public CAgentView {
public:
    CPickView(AgentId id, const Vec3 & at, float radius, float height) : CAgentView(id, AV_KIND_GADGET) {
        bounds[1] = {radius, height};
        position = at;
    }
    bool Animate(bool, float, ModelRenderList *) override { return false; }
};

std::string Hex(float v) {
    char text[32];
    std::snprintf(text, sizeof text, " %a", double(v));
    return text;
}

std::string Matrix(uint32_t stack) {
    const GrMatrix4x3 & m = GrTransformGetTop(stack);
    std::string out;
    for (const auto & row : m.m)
        for (float v : row)
            out += Hex(v);
    return out;
}

} // namespace

class AvPickForPython : public GrModelFixture {
protected:
    CAvTestContext m_context;
};

// Input lines: "scene ex ey ez ax ay az ux uy uz player n (x y z radius height)..." (player -1:
// none; agents 1..n), then "pick x y". Output: per scene "view" and "projection" with the stacks'
// matrices (12 hex floats each); per pick the agent, 0 for none.
TEST_F(AvPickForPython, DISABLED_Picks) {
    const char * folder = std::getenv("OV_AV_PICK_DIR");
    ASSERT_NE(folder, nullptr);
    std::ifstream in(std::filesystem::path(folder) / "picks.txt");
    std::ofstream out(std::filesystem::path(folder) / "picks_out.txt", std::ios::binary);
    MapDevSetRect(0.0f, 0.0f, 8192.0f, 8192.0f);
    bool started = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "pick") {
            float x = 0.0f, y = 0.0f;
            ASSERT_TRUE(words >> x >> y) << line;
            out << AvPickAgent(AV_KIND_GADGET, x, y) << '\n';
            continue;
        }
        ASSERT_EQ(what, "scene");
        if (started)
            AvManagerShutdown();
        AvManagerInit();
        started = true;
        Vec3 eye, at, up;
        int32_t player = -1;
        size_t count = 0;
        ASSERT_TRUE(words >> eye.x >> eye.y >> eye.z >> at.x >> at.y >> at.z >> up.x >> up.y >> up.z >> player >> count)
            << line;
        for (AgentId agent = 1; agent <= count; ++agent) {
            Vec3 p;
            float radius = 0.0f, height = 0.0f;
            ASSERT_TRUE(words >> p.x >> p.y >> p.z >> radius >> height) << line;
            ASSERT_TRUE(AvManagerRegisterView(new CPickView(agent, p, radius, height)));
        }
        AvManagerSetPlayerAgent(player < 0 ? 0 : AgentId(player));
        AvSetCamera(eye, at);
        ModelRenderList models;
        AvManagerDraw(&models, 0.0f);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.8f, 20000.0f, 4.0f / 3.0f);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, at, up);
        out << "view" << Matrix(GR_TRANSFORM_VIEW) << '\n';
        out << "projection" << Matrix(GR_TRANSFORM_PROJECTION) << '\n';
    }
    if (started)
        AvManagerShutdown();
    MapDevReset();
}
