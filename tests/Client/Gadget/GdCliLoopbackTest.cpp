// The gadget client on tools/game_server.py, run by tools/gd_client_check.py: the server's scene
// announces gadgets, creates agents through the agent group's messages and starts a team battle;
// the agent view, map and emblem calls and the texture callback's work go to the file in
// OV_GADGET_OUT for the script to compare with its fixture.
#include "Client/ClientLoopback.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Composite/Cps.h"
#include "Client/Gadget/GdCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/MapProp.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace {

std::string Format(uint32_t message, const void * record) {
    const auto * n = static_cast<const GdCliNotice *>(record);
    if (message != UI_MSG_GADGET_NOTIFY)
        return {};
    std::string text;
    for (const wchar_t * c = n->text; c && *c; ++c)
        text += char(*c);
    return "GADGET_NOTIFY " + std::to_string(n->agent) + " " + text;
}

void ToAgentView(const std::string & line) {
    AvDevCall(line);
}

void OnAdjust(HGrTexture texture, const float c[5]) {
    char text[160];
    std::snprintf(text, sizeof text, "GrTextureAdjustColor(%s, %.4f %.4f %.4f %.4f %.4f)", texture ? "texture" : "null",
                  c[0], c[1], c[2], c[3], c[4]);
    AvDevCall(text);
}


} // namespace

TEST(GdCliLoopback, TheServersScene) {
    const char * port = std::getenv("OV_GAME_PORT");
    const char * out = std::getenv("OV_GADGET_OUT");
    if (!port || !out)
        GTEST_SKIP() << "run through tools/gd_client_check.py";
    CGameModelBench bench(Format);
    MapDevSetPropHook(ToAgentView);
    GrTextureTestSetAdjustHook(OnAdjust);
    AgSetWorldBounds(0, 0, 1000, 1000);
    // A tabard texture as the prop's team texture.
    HandleRec * const texture = CpsCreateTabardTexture(0);
    // Outside a team battle the callback leaves the texture as it is.
    std::vector<std::string> seen{"callback 77 1"};
    GdCliTeamTextureCallback(texture, 77, 1);
    {
        CClientLoopback loopback(uint16_t(std::atoi(port)));
        // The scene ends with a notice.
        EXPECT_TRUE(CClientLoopback::PumpUntil(bench, &seen, "GADGET_NOTIFY 2 battle"));
        const auto callback = MapDevPropTextureCallback(7);
        EXPECT_EQ(callback, GdCliTeamTextureCallback);
        // An unknown key, then the emblem and the colour of the team with the key.
        for (const auto & [key, emblem] : {std::pair{78u, 1u}, {77u, 1u}, {77u, 0u}}) {
            seen.push_back("callback " + std::to_string(key) + " " + std::to_string(emblem));
            if (callback)
                callback(texture, key, emblem);
            for (std::string & l : bench.Take())
                seen.push_back(std::move(l));
        }
        // Numbers outside the range were refused.
        seen.push_back("gadgets " + std::to_string(GdCliGetGadgetCount()));
    }
    std::ofstream file(out);
    for (const std::string & line : seen)
        file << line << "\n";
    HandleClose(texture);
    CpsShutdown();
    AgRemoveAllAgents(1);
    MapDevSetPropHook(nullptr);
    GrTextureTestSetAdjustHook(nullptr);
}
