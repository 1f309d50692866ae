// The in-game view's per-frame work. The update runs the periodic services, the camera and the
// view set-up; the tick advances walking, the agent views and the mission client; the render
// fills the two draw lists (the agent views', then the map's) and the cache draw puts them
// through the post-processing. Until the map opens (a server may report the player's agent
// first) the map's steps are skipped and the update runs the sound engine itself.
#include "Ui/Game/View/GmViewFrame.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/View/GmViewPick.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/Walk/GmWalk.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Cinematic/CiCli.h"
#include "App/Param.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Frame/FrProjection.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/Model.h"
#include "Engine/Sound/Snd.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Session/GcLayer.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"
#include "Ui/Npc/UiNpc.h"

#include <algorithm>
#include <cmath>

namespace IGmViewFrame {
namespace {

constexpr Vec3     UP = {0.0f, 0.0f, -1.0f};
constexpr float    NEAR_PLANE = 1.0f;
constexpr float    FAR_PLANE = 48000.0f;
constexpr float    FRUSTUM_BOUND = 1000000.0f;
constexpr uint32_t FLUSH_DEFAULT_MS = 16;
constexpr uint32_t HOVER_EVERY = 4;
// The hover pick's agent classes: while a mouse button hovers, and otherwise; outside observer
// mode the player's own class too.
constexpr uint32_t HOVER_MASK_BUTTON = 0x200, HOVER_MASK = 0x40026DB, HOVER_MASK_PLAYER = 0x2000000;
constexpr uint32_t STATUS_OTHER_SOURCE = 3;
constexpr uint32_t MOUSE_BUTTONS = 3;
constexpr uint32_t SCORE_SUMMARY = 100;
constexpr float    SCORE_WIDTH = 0.4f, SCORE_TOP = 95.0f, SCORE_LETTERBOX = 100.0f;
constexpr uint32_t DISPLAY_FULL_SCREEN = 0;

struct Lists {
    ModelRenderList  world;  // the agent views', then the map's
    ModelRenderList  second;
    // The post-processing's copies of the two, reused every frame.
    TArray<HGrModel> scene, overlay;
    uint32_t         viewsFirst = 0, viewsCount = 0;  // the views' own references in `world`
    uint32_t         clearColour = 0;
    bool             mapLogged = false;
};
Lists s_lists;

#ifdef OV_DEV
GmViewDevTraceProc s_trace;
#endif

void Trace([[maybe_unused]] const char step[]) {
#ifdef OV_DEV
    if (s_trace)
        s_trace(step);
#endif
}

// The references the agent views handed out with the last render's list.
void ReleaseViewHandles() {
    Lists & l = s_lists;
    for (uint32_t i = l.viewsFirst; i < l.viewsFirst + l.viewsCount; ++i)
        HandleClose(l.world[i]);
    l.viewsFirst = l.viewsCount = 0;
}

bool SameVec(const Vec3 & a, const Vec3 & b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void CopyList(const ModelRenderList & from, TArray<HGrModel> * to) {
    to->Truncate(0);
    if (!from.empty())
        to->Append(from.data(), from.size());
}

// The camera's view direction, for the model renderer while the map does not compute it.
Vec3 ViewDirection(const Vec3 & eye, const Vec3 & target) {
    Vec3 d = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f)
        d = {d.x / length, d.y / length, d.z / length};
    return d;
}

bool MapReady() {
    if (MapIsOpen())
        return true;
    if (!s_lists.mapLogged) {
        s_lists.mapLogged = true;
        LogPrintA(1, "Game view: no map open yet, the world is drawn without it");
    }
    return false;
}

void SetHoverCursor(FrameId frame, uint32_t agent, uint32_t kind) {
    if (!kind) {
        FrClearCursor(frame);
        return;
    }
    const bool otherSource = kind == AV_KIND_CHAR && AvCharGetStatus(agent) == STATUS_OTHER_SOURCE;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(otherSource ? GM_VIEW_HOVER_CURSOR_FIRST : GM_VIEW_HOVER_CURSOR_SECOND, name);
    FrSetCursorImage(frame, name, 0, 0);
}

} // namespace
} // namespace IGmViewFrame

using namespace IGmViewFrame;

#ifdef OV_DEV
void GmViewDevSetTrace(GmViewDevTraceProc proc) {
    s_trace = proc;
}
#endif

void GmViewSetupView(FrameId frame, const Vec3 & eye, const Vec3 & target, float fieldOfView) {
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, UP);
    ASSERT(fieldOfView != 0);
    const bool diagonal = CiCliIsCinematicRunning() || ParamGetFlag(PARAM_OLDFOV);
    FrSetProjectionKind(frame, diagonal ? GR_FOV_DIAGONAL : GR_FOV_VERTICAL, fieldOfView, NEAR_PLANE, FAR_PLANE);
    Vec3 corners[8];
    bool valid = true;
    for (uint32_t i = 0; i < 8; ++i) {
        const float x = (i & 2) ? 1.0f : -1.0f, y = (i & 1) ? 1.0f : -1.0f;
        GrTransformViewToWorld(&corners[i], i >= 4, x, y);
        // Written so that a corner that is not a number fails too.
        for (float v : {corners[i].x, corners[i].y, corners[i].z})
            valid = valid && v >= -FRUSTUM_BOUND && v <= FRUSTUM_BOUND;
    }
    if (valid)
        return;
    LogPrintA(2, "Invalid frustum:");
    LogPrintA(2, "Fov = %f", double(fieldOfView));
    LogPrintA(2, "Position = %f, %f, %f", double(eye.x), double(eye.y), double(eye.z));
    LogPrintA(2, "Target = %f, %f, %f", double(target.x), double(target.y), double(target.z));
    LogPrintA(2, "Fov = %f", double(fieldOfView));
    for (uint32_t i = 0; i < 8; ++i)
        LogPrintA(2, "Point %u: %f, %f, %f", i, double(corners[i].x), double(corners[i].y), double(corners[i].z));
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
}

void GmViewApplyStoredView(FrameId frame) {
    const GmViewState & s = GmViewGetState();
    if (FrIsValid(frame) && s.cameraSet && !SameVec(s.eye, s.target))
        GmViewSetupView(frame, s.eye, s.target, s.fieldOfView);
}

void GmViewUpdate(FrameId frame, const FrUpdateRecord & update) {
    GmViewState & s = GmViewGetState();
    Trace("downloader");
    DnTick();
    Trace("text cache");
    TextCacheTick(uint32_t(std::lround(update.smoothed * 1000.0f)));
    TextRecycleBuffers();
    Trace("flush");
#ifdef OV_DEV
    // Every frame's clock and whether output waits, for the checks of the flush budget.
    GcTraceOutput("view frame");
#endif
    GcFlushOutput(MsCliGetServerValue("MsgQueueFlushMs", FLUSH_DEFAULT_MS));
    // The map's update runs the sound engine; without a map the view does.
    if (!MapIsOpen())
        SndUpdate();
    Trace("camera");
    GmCamUpdate(update.smoothed, &s.eye, &s.target, &s.fieldOfView);
#ifdef OV_DEV
    // Every frame's camera, for the checks that project the world as the view does.
    LogPrintA(0, "trace view camera eye (%.3f, %.3f, %.3f) look-at (%.3f, %.3f, %.3f) fov %.6f", double(s.eye.x),
              double(s.eye.y), double(s.eye.z), double(s.target.x), double(s.target.y), double(s.target.z),
              double(s.fieldOfView));
#endif
    AvSetCamera(s.eye, s.target);
    // No controller writes the camera between the map's entry and the player's view: until it
    // has, there is no view to set up.
    s.cameraSet = s.cameraSet || s.fieldOfView != 0;
    if (s.cameraSet) {
        Trace("setup view");
        GmViewSetupView(frame, s.eye, s.target, s.fieldOfView);
    }
    Trace("debug draw");
    AvDebugDraw(s.eye, s.target);
    Trace("labels");
    AtUpdate();
    Trace("persons");
    GmPersonTick(update.smoothed);
}

void GmViewTick(const FrTickRecord & tick) {
    GmViewState & s = GmViewGetState();
    if (!s.observer) {
        Trace("walk");
        GmWalkTick(tick.smoothed);
    }
    Trace("agent views");
    AvUpdate(tick.smoothed);
    Trace("mission");
    MsCliAdvanceProgress(tick.raw);
    s.interactionCounter = std::max(0.0f, s.interactionCounter - tick.smoothed);
}

void GmViewRender(FrameId frame, float renderTime) {
    GmViewState & s = GmViewGetState();
    Lists & l = s_lists;
    const bool map = MapReady();
    Trace("model time");
    ModelAdvanceTime(renderTime);
    Vec3 direction = ViewDirection(s.eye, s.target);
    if (map) {
        Trace("map update");
        MapUpdate(s.eye, s.target, renderTime, UP, &direction);
    }
    ModelViewChanged(s.eye.x, s.eye.y, s.eye.z, direction.x, direction.y, direction.z);
    ReleaseViewHandles();
    l.world.clear();
    l.second.clear();
    Trace("light mode 1");
    MapEnvSetLightMode(1);
    Trace("agent views draw");
    AvDraw(&l.world, &l.viewsFirst, renderTime, &l.viewsCount);
    if (!l.world.empty())
        GrModelsBindView(uint32_t(l.world.size()), l.world.data());
    Trace("light mode 0");
    MapEnvSetLightMode(0);
    Trace("hover cursor");
    GmViewUpdateHoverCursor(frame);
    GmViewPickRender(frame);
    ModelViewPushTop();
    if (map) {
        Trace("reflection");
        const bool reflect = s.flags.reflections && !l.world.empty();
        MapDrawReflection(reflect ? uint32_t(l.world.size()) : 0, reflect ? l.world.data() : nullptr, renderTime);
    }
    ModelViewPop();
    uint32_t drew = 0;
    l.clearColour = 0;
    if (map) {
        Trace("map draw");
        MapDraw(&l.world, &l.second, {renderTime, &drew, &l.clearColour});
    }
    s.flags.drewSomething = drew != 0;
    Trace("end scene");
    GrDeviceEndScene(nullptr);
}

void GmViewUpdateHoverCursor(FrameId frame) {
    GmViewState & s = GmViewGetState();
    if (CiCliIsCinematicRunning()) {
        FrClearCursor(frame);
        return;
    }
    if (s.renderCount++ % HOVER_EVERY)
        return;
    uint32_t agent = 0;
    if (s.flags.hoverPick) {
        const uint32_t mask = (s.flags.hoverButton ? HOVER_MASK_BUTTON : HOVER_MASK) |
                              (s.observer ? 0u : HOVER_MASK_PLAYER);
        Trace("hover pick");
        agent = AvPickAgent(mask, s.mousePosition.x, s.mousePosition.y);
    }
    if (s.flags.mouseMoved && !s.flags.lockedByMessage) {
        bool held = false;
        for (uint32_t button = 0; button < MOUSE_BUTTONS; ++button)
            held = held || FrIsMouseButtonDown(button);
        if (!held)
            AvSetLockedAgent(agent);
    }
    const uint32_t kind = agent ? AvGetViewKind(agent) : 0;
    if (kind == s.hoverCursorKind)
        return;
    Trace("cursor");
    SetHoverCursor(frame, agent, kind);
    s.hoverCursorKind = kind;
}

void GmViewCacheDraw(FrameId frame) {
    const GmViewState & s = GmViewGetState();
    if (s.flags.worldMapShown) {
        const FrameId worldMap = FrGetChild(frame, GM_CHILD_WORLD_MAP);
        if (worldMap && FrIsVisible(worldMap))
            return;
    }
    if (s.flags.letterbox)
        return;
    Lists & l = s_lists;
    CopyList(l.world, &l.scene);
    CopyList(l.second, &l.overlay);
    Trace("post-processed scene");
    // The map reports whether it drew the background itself; otherwise the scene starts from
    // its clear colour.
    PostProcRenderScene(&l.scene, &l.overlay, !s.flags.drewSomething, l.clearColour);
}

void GmViewLayout(FrameId frame, const Vec2 & size) {
    GmViewState & s = GmViewGetState();
    float top = size.y - SCORE_TOP;
    if (s.flags.letterbox)
        top -= SCORE_LETTERBOX;
    if (const FrameId score = FrGetChild(frame, SCORE_SUMMARY)) {
        const Vec2 measured = FrMeasure(score, {SCORE_WIDTH * size.x, size.y});
        FrSetSize(score, measured);
        FrMoveTo(score, {(size.x - measured.x) * 0.5f, top - measured.y});
    }
    const bool windowed = GrDeviceGetDisplayMode(nullptr) != DISPLAY_FULL_SCREEN;
    Trace(windowed ? "form windowed" : "form full screen");
    FrApplyForm(frame, windowed ? L"GmView-Windowed" : L"GmView-FullScreen");
    s.screenWidth = size.x;
    s.screenHeight = size.y;
}

void GmViewFrameRelease() {
    ReleaseViewHandles();
    s_lists.world.clear();
    s_lists.second.clear();
    s_lists.scene.Truncate(0);
    s_lists.overlay.Truncate(0);
    s_lists.mapLogged = false;
}
