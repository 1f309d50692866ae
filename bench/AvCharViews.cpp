// Character views' frame: AvUpdate and AvDraw of 500 character views, half standing and half
// walking, each with a monster composite of the catalogue's model with the most bones (as the
// character client makes them for the server's NPCs), on a device whose back end only counts what
// it is sent; against ModelAnimate of 500 instances of the same model in a plain loop (target
// 0.5x: the views at most double the models' own frame cost).
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "MdlBench.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/AvManager.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliAgentRecords.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapNav.h"
#include "Engine/Model/MdlInstance.h"

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t COUNT = 500;
constexpr float    FRAME_SECONDS = 0.016f;
constexpr float    WORLD = 4000.0f;  // every view within the 5000 units the partition looks at
constexpr float    STEP = 3.0f;      // a walking agent's move per frame
constexpr uint32_t NPC = 1;

// The catalogue model with the most bone tracks that builds and draws as the views create their
// models (textures loaded as they come, here at once: the catalogue's models that draw at all).
uint32_t MostBones(const CMdlBenchCatalogue & catalogue, HGrDevice device) {
    uint32_t best = 0;
    size_t bones = 0;
    for (uint32_t id : catalogue.ids) {
        HModel probe = ModelCreate(CMdlBenchCatalogue::Name(id).c_str(), {}, 0, nullptr);
        ModelPlaySequenceIndex(probe, 0, 0);
        ModelRenderList list;
        for (int frame = 0; frame < 3 && list.empty(); ++frame) {
            ModelAnimate(probe, &list, FRAME_SECONDS, 0);
            GrDevicePresent(device);
        }
        const ModelInstance * m = ModelFromHandle(probe);
        if ((m->flags & MODEL_FLAG_BUILT) && !list.empty() && m->file->boneTracks.size() > bones) {
            best = id;
            bones = m->file->boneTracks.size();
        }
        HandleClose(probe);
    }
    return best;
}

// A character agent of the NPC class at (x, y) in both tables; the character client makes its view.
void CreateAgent(AgentId agent, float x, float y) {
    for (uint32_t table : {uint32_t(AG_CLOCK_AUTH), uint32_t(AG_CLOCK_DISPLAY)}) {
        AgCreateInfo create = {};
        create.id = agent;
        create.identity = CHARCLI_IDENTITY_NPC + NPC;
        create.kind = 1;
        create.position = {x, y, 0, 0};
        create.facing[0] = 1;
        create.radius = 20;
        create.stateTime = AgGetContext()->tables[table].clock.now;
        AgAgentInit(table, &create);
    }
}

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("AvCharViews", &exitCode))
        return exitCode;
    TimeUseThreadClocks();
    HGrDevice device = BenchCreateCountingDevice();
    if (!device)
        return std::printf("no device\n"), 1;
    ModelSetKeepCache(1);
    const uint32_t modelId = MostBones(catalogue, device);
    if (!modelId)
        return std::printf("no model builds\n"), 1;

    AgSetWorldBounds(0, 0, WORLD, WORLD);
    MapDevSetRect(0, 0, WORLD, WORLD);
    AvSetCamera({WORLD * 0.5f, WORLD * 0.5f, -300.0f}, {WORLD * 0.5f + 1, WORLD * 0.5f, 0.0f});
    AvInitialize();
    const uint32_t info[8] = {modelId, 0, 100u << 24, 0, 0, 5, 0, 0};
    CharCliOnNpcDefine(NPC, info, nullptr);
    std::vector<HModel> models;
    for (AgentId id = 1; id <= COUNT; ++id) {
        const float x = 100.0f + float(id % 25) * 150.0f, y = 100.0f + float(id / 25) * 150.0f;
        CreateAgent(id, x, y);
        HModel model = ModelCreate(CMdlBenchCatalogue::Name(modelId).c_str(), {x, y, 0}, 0, nullptr);
        ModelPlaySequenceIndex(model, 0, 0);
        models.push_back(model);
    }
    AgAdvanceTime(0);

    ModelRenderList viewList, modelList;
    float step = STEP;
    const auto views = [&] {
        // The odd agents walk a little, back and forth inside the world; the even ones stand.
        step = -step;
        for (AgentId id = 1; id <= COUNT; id += 2)
            AgTableAgent(AG_CLOCK_DISPLAY, id)->position.x += step;
        AvUpdate(FRAME_SECONDS);
        uint32_t before = 0, added = 0;
        AvDraw(&viewList, &before, FRAME_SECONDS, &added);
        for (HGrModel model : viewList)
            HandleClose(model);
        viewList.clear();
    };
    size_t plainDrawn = 0;
    const auto plain = [&] {
        GrTransformPush(GR_TRANSFORM_WORLD);
        for (HModel model : models)
            ModelAnimate(model, &modelList, FRAME_SECONDS, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        plainDrawn = modelList.size();
        modelList.clear();
    };
    // Every view draws its model once its textures have loaded, a little each presented frame.
    uint32_t drawn = 0;
    for (int frame = 0; frame < 300 && (drawn < COUNT || plainDrawn < COUNT); ++frame) {
        views();
        plain();
        GrDevicePresent(device);
        drawn = 0;
        for (AgentId id = 1; id <= COUNT; ++id)
            if (const CAgentView * view = AvManagerFindView(id))
                drawn += view->modelCount != 0;
    }
    if (drawn != COUNT || plainDrawn != COUNT)
        return std::printf("%u views and %zu models of %u drew\n", drawn, plainDrawn, COUNT), 1;
    const std::vector<BenchSide> sides = BenchInterleaved({views, plain});
    BenchPrintBestTimes("AvCharViews_update_draw_500", sides[0], sides[1]);

    for (HModel model : models)
        HandleClose(model);
    AvShutdown();
    HandleClose(device);
    return 0;
}
