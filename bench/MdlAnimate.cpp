// The model frame: ModelAnimate of 1,000 static instances (a play-once sequence held at its end)
// into one render list against appending the same 1,000 handles to a std::vector (target 0.3x:
// unchanged instances cost only their appending); and the catalogue's model with the most bones,
// 200 instances animated, in microseconds per instance (informative).
#include "BenchUtil.h"
#include "MdlBench.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlInstance.h"

#include <string>
#include <vector>

namespace {

// Searches the catalogue twice by creating models and reading their state: once for the highest
// bone count, once for the first model that settles. Copies of the settled one are animated in
// turns with plain vector appends; copies of the one with the most bones are then timed alone.
// Both measurements share one render list, cleared before each pass, and the static copies must
// settle before their timing starts.
constexpr int    STATIC_INSTANCES = 1000;
constexpr int    ANIMATED_INSTANCES = 200;
constexpr float  FRAME_SECONDS = 0.016f;

struct Choice {
    uint32_t id = 0;
    size_t   bones = 0;
};

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("MdlAnimate", &exitCode))
        return exitCode;
    ModelSetKeepCache(1);
    Choice most;
    for (uint32_t id : catalogue.ids) {
        HModel probe = ModelCreate(CMdlBenchCatalogue::Name(id).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
        const ModelInstance * m = ModelFromHandle(probe);
        const size_t bones = m->file->boneTracks.size();
        // Models that did not build are passed over. The strict comparison keeps the first of
        // equals and never picks a model without bones, so an id still 0 after the loop means that
        // nothing usable was found.
        if ((m->flags & MODEL_FLAG_BUILT) && bones > most.bones)
            most = {id, bones};
        HandleClose(probe);
    }
    if (!most.id)
        return std::printf("no model builds\n"), 1;
    GrTransformPush(GR_TRANSFORM_WORLD);

    // A model that settles into the unchanged state (nothing animated, nothing dirty).
    std::wstring still;
    for (uint32_t id : catalogue.ids) {
        HModel probe = ModelCreate(CMdlBenchCatalogue::Name(id).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
        ModelPlaySequenceIndex(probe, 0, MODEL_PLAY_ONCE | MODEL_PLAY_FROM_END | MODEL_PLAY_NO_FADE);
        ModelRenderList probeList;
        for (int frame = 0; frame < 3; ++frame)
            ModelAnimate(probe, &probeList, FRAME_SECONDS, 0);
        // The flags are copied out before the handle closes, since the instance may go with it.
        const uint32_t flags = ModelFromHandle(probe)->flags;
        HandleClose(probe);
        // The first model that is built and has no update flag left after three frames is taken;
        // the rest are not tried.
        if ((flags & MODEL_FLAG_BUILT) && !(flags & MODEL_FLAGS_UPDATE)) {
            still = CMdlBenchCatalogue::Name(id);
            break;
        }
    }
    if (still.empty())
        return std::printf("no model settles unchanged\n"), 1;
    std::vector<HModel> statics(STATIC_INSTANCES);
    for (HModel & h : statics) {
        h = ModelCreate(still.c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
        ModelPlaySequenceIndex(h, 0, MODEL_PLAY_ONCE | MODEL_PLAY_FROM_END | MODEL_PLAY_NO_FADE);
    }
    ModelRenderList list;
    // Room for one entry per instance up front keeps reallocation out of the timed passes; the
    // reference vector is reserved alike.
    list.reserve(STATIC_INSTANCES);
    for (int frame = 0; frame < 3; ++frame) {  // the first frames settle them
        list.clear();
        for (HModel h : statics)
            ModelAnimate(h, &list, FRAME_SECONDS, 0);
    }
    // One instance stands for all of them, as they were created and stepped alike. A pending
    // update here would make the timed pass measure more than the appending.
    if (ModelFromHandle(statics[0])->flags & MODEL_FLAGS_UPDATE)
        return std::printf("the instances do not stay unchanged\n"), 1;
    // The render handles are gathered beforehand so that the reference pass pays for the appends
    // alone.
    std::vector<HGrModel> handles;
    for (HModel h : statics)
        handles.push_back(ModelFromHandle(h)->renderModel);
    std::vector<HGrModel> plain;
    plain.reserve(STATIC_INSTANCES);
    const std::vector<BenchSide> sides = BenchInterleaved({
        [&] {
            list.clear();
            for (HModel h : statics)
                ModelAnimate(h, &list, FRAME_SECONDS, 0);
        },
        [&] {
            plain.clear();
            for (HGrModel h : handles)
                plain.push_back(h);
        },
    });
    BenchPrintRate("MdlAnimate_static", STATIC_INSTANCES / 1e3, "k/s", sides[0], sides[1]);
    for (HModel h : statics)
        HandleClose(h);

    const std::wstring moving = CMdlBenchCatalogue::Name(most.id);
    std::vector<HModel> animated(ANIMATED_INSTANCES);
    for (HModel & h : animated)
        h = ModelCreate(moving.c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr);
    const double seconds = BenchMedianSeconds(15, [&] {
        list.clear();
        for (HModel h : animated)
            ModelAnimate(h, &list, FRAME_SECONDS, 0);
    });
    const std::string name = "MdlAnimate_bones_" + std::to_string(most.bones);
    // Seconds for a pass become microseconds for one instance: 0.002 s * 1e6 / 200 = 10.
    BenchReportEnv(name.c_str(), seconds * 1e6 / ANIMATED_INSTANCES, nullptr, "us/instance");
    for (HModel h : animated)
        HandleClose(h);

    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    ModelSetKeepCache(0);
    ModelFlushCaches();
    return 0;
}
