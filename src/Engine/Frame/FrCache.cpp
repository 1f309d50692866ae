// The render cache: every drawn frame's content layers in draw order, batched into runs per
// level and clip rectangle, played each frame as a list of draws, viewport changes and
// custom-draw calls.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"

#include <algorithm>
#include <optional>

namespace IFrame {
namespace {

// Turns the draw list into a flat list of commands once and replays it until it is invalidated.
// Build walks the frames in draw order, gathers their models in buckets, and Flush turns the
// buckets into runs whenever the level or the visible clip rectangle changes. CacheRender plays
// the commands, setting viewports, drawing runs and sending custom-draw messages. The render list
// also records which models have a use added, so it may only be emptied through
// CacheInvalidateRenderList, which takes those uses back.
enum CommandKind : uint32_t { DRAW_RUN = 0, CACHE_DRAW = 1, CLIENT_VIEWPORT = 2, FRAME_VIEWPORT = 3 };

// Holds positions instead of pointers, because the vectors it refers to may still move while the
// list is built.
struct CCommand {
    uint32_t kind;
    uint32_t index;  // into the render list for runs, else into the command frames
    uint32_t count;
};

// Layers 0-3 and 9 in the visible region, 4-8 in the frame's own clip rectangle.
struct CLayerPass {
    uint32_t    first;
    uint32_t    end;
    CommandKind viewport;
};
constexpr CLayerPass PASSES[] = {{0, 4, FRAME_VIEWPORT}, {4, 9, CLIENT_VIEWPORT}, {9, 10, FRAME_VIEWPORT}};

struct CCache {
    std::vector<HandleRec *>              renderList;
    std::vector<CCommand>                 commands;
    std::vector<CFrame *>                 commandFrames;
    // Bucket n gathers the models of the n-th non-empty layer of each frame since the last flush;
    // emptied buckets keep their memory.
    std::vector<std::vector<HandleRec *>> buckets;
    bool                                  built = false;
    uint32_t                              generation = 0;  // a new one with every invalidation
    // In fractions of the screen, as handed to custom drawings.
    FrRect                                viewport{0, 0, 1, 1};
};

CCache & Cache() {
    static CCache s_cache;
    return s_cache;
}

FrRect PassRect(const CFrame * frame, CommandKind kind) {
    return kind == CLIENT_VIEWPORT ? SnapOutwards(frame->rect.clip) : VisibleRegion(frame);
}

// Strict comparison: a rectangle that is empty or only touches the screen edge is off screen.
bool OnScreen(const FrRect & r) {
    const FrRect screen = ScreenRect();
    return std::max(r.x0, 0.0f) < std::min(r.x1, screen.x1) && std::max(r.y0, 0.0f) < std::min(r.y1, screen.y1);
}

bool SameRect(const FrRect & a, const FrRect & b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

void AddCommand(CommandKind kind, CFrame * frame) {
    CCache & cache = Cache();
    cache.commands.push_back({kind, uint32_t(cache.commandFrames.size()), 0});
    cache.commandFrames.push_back(frame);
}

// Buckets go out in index order, which keeps a frame's lower layers under its higher ones. Empty
// buckets make no command, so CacheRender can count on runs of at least one model.
void Flush() {
    CCache & cache = Cache();
    for (std::vector<HandleRec *> & bucket : cache.buckets) {
        if (bucket.empty())
            continue;
        const uint32_t start = uint32_t(cache.renderList.size());
        cache.commands.push_back({DRAW_RUN, start, uint32_t(bucket.size())});
        cache.renderList.insert(cache.renderList.end(), bucket.begin(), bucket.end());
        GrModelsAddUse(uint32_t(bucket.size()), bucket.data());
        bucket.clear();
    }
}

std::vector<HandleRec *> & Bucket(uint32_t index) {
    std::vector<HandleRec *>::size_type wanted = index + 1;
    std::vector<std::vector<HandleRec *>> & buckets = Cache().buckets;
    if (buckets.size() < wanted)
        buckets.resize(wanted);
    return buckets[index];
}

// Numbering restarts at 0 for each frame so that neighbours share runs: if frame A fills layers 0
// and 2 and frame B layer 1, all with one level and clip, bucket 0 holds A's layer 0 and B's layer
// 1, bucket 1 holds A's layer 2, and two runs draw all three.
void Build() {
    std::optional<FrRect> clip;
    bool clipVisible = false;
    std::optional<uint32_t> level;
    for (CFrame * frame : DrawList()) {
        if (level != frame->cache.level)
            Flush();
        level = frame->cache.level;
        const bool custom = (frame->style & FR_STYLE_CLIP) != 0;
        uint32_t bucket = 0;
        bool layersEnded = false;
        for (const CLayerPass & pass : PASSES) {
            const bool clientPass = pass.viewport == CLIENT_VIEWPORT;
            // A custom-drawn frame still needs its client pass after its layers have ended, for
            // the viewport and the draw call.
            if (layersEnded && !(custom && clientPass))
                break;
            const FrRect r = PassRect(frame, pass.viewport);
            if (!clip || !SameRect(*clip, r)) {
                clip = r;
                clipVisible = OnScreen(r);
                // An off-screen rectangle makes no command and leaves the waiting runs alone; they
                // are flushed under the viewport set before it.
                if (clipVisible) {
                    Flush();
                    AddCommand(pass.viewport, frame);
                }
            }
            if (!clipVisible)
                continue;
            if (custom && clientPass)
                AddCommand(CACHE_DRAW, frame);
            for (uint32_t layer = pass.first; layer < pass.end && !layersEnded; ++layer) {
                std::vector<HandleRec *> & models = Bucket(bucket);
                const size_t before = models.size();
                layersEnded = !ContentCollect(frame, layer, &models);
                // Only a layer that added models uses up a bucket, so empty layers do not split
                // runs.
                if (models.size() > before)
                    ++bucket;
            }
        }
    }
    // Runs still waiting belong to an earlier clip rectangle that was on screen.
    Flush();
    Cache().built = true;
#ifdef OV_DEV
    ++CacheCounters().listBuilds;
#endif
}

void SetViewport(HandleRec * device, CommandKind kind, const FrRect & r) {
    const FrRect screen = ScreenRect();
    CCache & cache = Cache();
    // Scaled to the screen and cut to 0..1: on a screen 800 wide, x from -80 to 200 becomes 0 to
    // 0.25.
    cache.viewport = {std::max(r.x0 / screen.x1, 0.0f), std::max(r.y0 / screen.y1, 0.0f),
                      std::min(r.x1 / screen.x1, 1.0f), std::min(r.y1 / screen.y1, 1.0f)};
    const FrRect & v = cache.viewport;
    if (v.x0 > v.x1 || v.y0 > v.y1) {
        LogPrintA(LOG_LEVEL_INFO, "FrCache: ignored invalid %s viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)",
                  kind == CLIENT_VIEWPORT ? "client" : "frame", double(v.x0), double(v.y0), double(v.x1), double(v.y1));
        return;
    }
    GrDeviceSetViewport(device, RectF{v.x0, v.y0, v.x1, v.y1});
}

} // namespace

void CacheInvalidateRenderList() {
    CCache & cache = Cache();
    // Balances the uses added in Flush, so it must come before the list is cleared.
    if (!cache.renderList.empty())
        GrModelsRemoveUse(uint32_t(cache.renderList.size()), cache.renderList.data());
    cache.renderList.clear();
    cache.commands.clear();
    cache.commandFrames.clear();
    cache.built = false;
    ++cache.generation;
}

void CacheRender(HandleRec * device, float value) {
    CCache & cache = Cache();
    DrawList();
    if (!cache.built)
        Build();
    // A custom drawing that changes the tree ends this frame's playing.
    const uint32_t generation = cache.generation;
    for (size_t i = 0; i < cache.commands.size() && cache.generation == generation; ++i) {
        // Copied, since a handler may clear the vector while the command is in use.
        const CCommand command = cache.commands[i];
        if (command.kind == DRAW_RUN) {
            ASSERT(command.count > 0);
            GrDeviceRenderModels(device, command.count, &cache.renderList[command.index], 0);
            continue;
        }
        CFrame * frame = cache.commandFrames[command.index];
        ASSERT(frame);
        if (command.kind == CACHE_DRAW) {
            // Tested at play time; the command is in the list whether or not the frame currently
            // wants the call.
            if (!(frame->state & FR_STATE_NO_CACHE_DRAW)) {
                const FrCacheDrawRecord record{value, cache.viewport};
                FrMsgSendInternal(frame, FR_MSG_CACHE_DRAW, reinterpret_cast<uintptr_t>(&record), 0);
            }
        } else {
            // The command stores only the frame and kind, so the rectangle is worked out again at
            // each playing.
            SetViewport(device, CommandKind(command.kind), PassRect(frame, CommandKind(command.kind)));
        }
    }
    // Leaves the full screen set for whatever is drawn next.
    cache.viewport = {0, 0, 1, 1};
    GrDeviceSetViewport(device, RectF{0, 0, 1, 1});
}

#ifdef OV_DEV
CCacheCounters & CacheCounters() {
    static CCacheCounters s_counters;
    return s_counters;
}
#endif

} // namespace IFrame

// The state bit is the inverse of the switch: turning cache drawing on clears it.
void FrSetCacheDraw(FrameId id, int on) {
    IFrame::StateSwitch(FrMsgGetFrame(id), FR_STATE_NO_CACHE_DRAW, !on);
}
