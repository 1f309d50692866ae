// The scripted views' answers.
#include "GmCamScript.h"

std::map<uint32_t, GmCamScriptView> CGmCamScript::s_views;
uint32_t CGmCamScript::s_player;
uint32_t CGmCamScript::s_mapId;
uint32_t CGmCamScript::s_opacityCalls;

namespace {

// An agent without a view fails the running test through EXPECT_NE but doesn't stop it. The caller
// then gets one static default view, so the returned reference stays valid in either case.
GmCamScriptView & View(uint32_t agent) {
    const auto it = CGmCamScript::s_views.find(agent);
    EXPECT_NE(it, CGmCamScript::s_views.end()) << "agent " << agent << " has no view";
    static GmCamScriptView none;
    return it == CGmCamScript::s_views.end() ? none : it->second;
}

} // namespace

const GmCamViews CGmCamScript::TABLE = {
    [](uint32_t agent) { return s_views.count(agent) != 0; },
    [](uint32_t agent) { return View(agent).position; },
    [](uint32_t agent) { return View(agent).facing; },
    [](uint32_t agent) { return View(agent).height; },
    []() { return s_player; },
    [](uint32_t agent, uint8_t opacity) {
        View(agent).opacity = opacity;
        ++s_opacityCalls;
    },
    [](uint32_t mask, std::vector<uint32_t> * out) {
        // One shared bit is enough: a view with mask 6 answers to mask 2, and a view left at mask
        // 0 is never collected. Agents are appended in ascending order, after whatever `out`
        // already holds.
        for (const auto & [agent, view] : s_views) {
            if (view.mask & mask)
                out->push_back(agent);
        }
    },
    [](uint32_t agent) { return View(agent).team; },
    []() { return s_mapId; },
};
