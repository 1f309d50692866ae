// The Cinematic folder: the cinematic client and its scripts.
// The cinematic client: its context in property slot 12, the cinematic actor's agent kind, the
// cinematic messages, the begin and end of a cinematic and the camera of each frame.
#include "AgentView/Cinematic/CiCli.h"
#include "AgentView/Av.h"
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Cinematic/CiCliScript.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/CliRecord.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Map/Map.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Protocol/CiMsgSend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace ICiCli {
namespace {

constexpr unsigned PROP_SLOT = 12;
constexpr AgentKind KIND_CINEMATIC = 5;
// The script data the server may send for one cinematic.
constexpr size_t MAX_PENDING = 1u << 20;

// The state kept in the property slot. Script data gathers in pending until an empty chunk turns
// it into script; a script that exists has not necessarily begun, which IsPrepared tells.
struct CContext {
    AgentId                       agent = 0;
    std::unique_ptr<CCiCliScript> script;
    std::vector<uint8_t>          pending;
    // The pending data went past the cap: the script is dropped at its empty chunk.
    bool                          overflow = false;
};

void CiCliAgentOnEvent(const AgEvent * event) {
    auto * c = static_cast<CContext *>(PropGetSlot(PROP_SLOT));
    if (event->type == AG_EVENT_CREATED)
        c->agent = event->agent;
    else if (event->type == AG_EVENT_REMOVED)
        c->agent = 0;
}

// A refused agent still gets a callback, one that leaves the context's agent alone.
void IgnoreEvent(const AgEvent *) {}

// The factory of the cinematic actor's kind; the server gives it no identity.
void CiCliAgentCreate(AgentId agent, uint32_t identity, uint32_t, AgKindEventFn * callback, void ** record) {
    ASSERT(callback && record);
    *record = nullptr;
    if (identity) {
        LogPrintA(LOG_LEVEL_ERROR, "Cinematic agent %u with identity %u refused", agent, identity);
        *callback = IgnoreEvent;
        return;
    }
    // The agent is recorded as soon as it is made; the events then keep it in step and set it back
    // to 0 on removal.
    static_cast<CContext *>(PropGetSlot(PROP_SLOT))->agent = agent;
    *callback = CiCliAgentOnEvent;
}

void * CiCliContextCreate() {
    AgRegisterKind(KIND_CINEMATIC, CiCliAgentCreate);
    auto * context = new CContext;
    context->pending.reserve(256);
    return context;
}

void CiCliContextDestroy(void * value) {
    delete static_cast<CContext *>(value);
}

// Before the program starts; linked in with the handlers.
const bool s_registered = CiCliRegisterContextSlot();

CContext * Context() {
    auto * context = static_cast<CContext *>(PropGetSlot(PROP_SLOT));
    ASSERT(context);
    return context;
}

// The messages that need a cinematic are ignored without one.
CCiCliScript * Running(uint32_t message) {
    // For messages that make no sense without a script: the caller gets null and the number is
    // logged.
    CCiCliScript * script = Context()->script.get();
    if (!script)
        LogPrintA(LOG_LEVEL_ERROR, "Cinematic message %u without a cinematic: ignored", message);
    return script;
}

void CiCliBegin(CContext * c, uint32_t flag) {
    // A cinematic begins once: its suspensions are undone once at its end.
    if (c->script->IsPrepared()) {
        LogPrintA(LOG_LEVEL_ERROR, "Cinematic already begun: begin %u ignored", flag);
        return;
    }
    AvApiTrace("CiCliBegin(%u)", flag);
    // Prepare comes first: it asks for the game camera and saves the volumes before the views and
    // listeners are told of the cinematic. It also sets the flag that blocks a second begin and
    // that CiCliEnd reads.
    c->script->Prepare();
    MapSuspendStreaming();
    AvBeginCinematic();
    FrBroadcastMessage(UI_MSG_CINEMATIC_BEGIN, &flag, 0);
    DnSuspend(true);
}

// Undoes CiCliBegin. Whether the script had begun is read before the script is destroyed, and the
// sound is restored while the script still holds the saved volumes.
void CiCliEnd(CContext * c, bool notify) {
    AvApiTrace("CiCliEnd(%u)", uint32_t(notify));
    // Only a cinematic that began suspended anything.
    const bool begun = c->script->IsPrepared();
    if (begun) {
        c->script->RestoreSound();
        MapResumeStreaming();
        AvRefreshViews();
    }
    // The script goes before the end message, so a listener that asks CiCliIsCinematicRunning
    // already hears no. A script that never began ends here without a message.
    c->script.reset();
    if (!begun)
        return;
    if (notify)
        FrBroadcastMessage(UI_MSG_CINEMATIC_END, nullptr, 0);
    DnSuspend(false);
}

// A new cinematic ends the one that still runs.
void EndRunning(CContext * c) {
    // Called before a new script is made or its data gathered, so that the old script's
    // suspensions are lifted before a new one can begin.
    if (!c->script)
        return;
    LogPrintA(0, "Cinematic already running (map #%d)", int32_t(MapGetId()));
    c->script->Stop();
    CiCliEnd(c, true);
}

} // namespace
} // namespace ICiCli

using namespace ICiCli;

bool CiCliRegisterContextSlot() {
    PropRegisterSlotCreate(PROP_SLOT, CiCliContextCreate);
    PropRegisterSlotDestroy(PROP_SLOT, CiCliContextDestroy);
    return true;
}

// The script is stopped, not destroyed: CiCliGetCamera ends it once IsDone holds. Without a script
// this is silent, unlike the messages that go through Running.
void CiCliOnMsg256() {
    CCliCall("CiCliOnMsg256");
    if (CCiCliScript * script = Context()->script.get())
        script->Stop();
}

// Votes reach the interface only after the cinematic has begun.
void CiCliOnMsg257(uint32_t votes, uint32_t total) {
    CCliCall("CiCliOnMsg257").U(votes).U(total);
    const CCiCliScript * script = Context()->script.get();
    if (!script || !script->IsPrepared())
        return;
    const CiCliSkipVotes record = {votes, total};
    FrBroadcastMessage(UI_MSG_CINEMATIC_SKIP_VOTES, &record, 0);
}

void CiCliOnMsg258(uint32_t section) {
    CCliCall("CiCliOnMsg258").U(section);
    if (CCiCliScript * script = Running(258))
        script->StartSection(section);
}

// A cinematic without script data, begun at once. Chunks gathered so far are thrown away, so that
// they cannot end up in a later script.
void CiCliOnMsg259(uint32_t noSkip) {
    CCliCall("CiCliOnMsg259").U(noSkip);
    CContext * c = Context();
    EndRunning(c);
    c->script = std::make_unique<CCiCliScript>(0, nullptr);
    c->pending.clear();
    c->overflow = false;
    CiCliBegin(c, 0);
    if (noSkip)
        FrBroadcastMessage(UI_MSG_CINEMATIC_NO_SKIP, nullptr, 0);
}

void CiCliOnMsg260(uint32_t token, uint32_t agent, const wchar_t name[]) {
    CCliCall("CiCliOnMsg260").U(token).U(agent).Text(name);
    if (CCiCliScript * script = Running(260))
        script->DefineToken(token, agent, name);
}

// Begins the script that message 262 built, with flag 1 where message 259 passes 0.
void CiCliOnMsg261() {
    CCliCall("CiCliOnMsg261");
    if (Running(261))
        CiCliBegin(Context(), 1);
}

// The script comes in chunks, and a count of 0 marks its end. Every chunk, the empty one included,
// first ends a cinematic that still runs.
void CiCliOnMsg262(uint32_t count, const uint8_t bytes[]) {
    CCliCall("CiCliOnMsg262").U(count).Bytes(bytes, count);
    CContext * c = Context();
    EndRunning(c);
    if (count) {
        // After an overflow the remaining chunks are dropped until the empty one.
        if (c->overflow || !bytes)
            return;
        // With 1,000,000 bytes pending, a chunk of 50,000 passes the cap of 1,048,576 and the
        // whole script is given up. The swap also releases the memory, which clear would keep.
        if (c->pending.size() + count > MAX_PENDING) {
            c->overflow = true;
            std::vector<uint8_t>().swap(c->pending);
            return;
        }
        c->pending.insert(c->pending.end(), bytes, bytes + count);
        return;
    }
    // No script is made from data that overflowed. Resetting the flag lets the next script gather
    // afresh.
    if (c->overflow) {
        LogPrintA(LOG_LEVEL_ERROR, "Invalid cinematic script received");
        c->overflow = false;
        return;
    }
    // The script parses the bytes while it is constructed, before pending is cleared. It does not
    // begin here but waits for message 261.
    c->script = std::make_unique<CCiCliScript>(uint32_t(c->pending.size()), c->pending.data());
    c->pending.clear();
}

void CiCliOnMsg263() {
    CCliCall("CiCliOnMsg263");
    if (CCiCliScript * script = Running(263))
        script->MarkFinishing();
}

// True as soon as a script exists, even before it begins.
bool CiCliIsCinematicRunning() {
    return Context()->script != nullptr;
}

// Each call moves the script's clock on by elapsed, so a second call in one frame would make the
// cinematic run fast. Without a cinematic only flags is written.
void CiCliGetCamera(Vec3 * eye, Vec3 * lookAt, float elapsed, float * fieldOfView, uint32_t * flags) {
    ASSERT(eye && lookAt && fieldOfView && flags);
    *flags = 0;
    CContext * c = Context();
    if (!c->script) {
        LogPrintA(LOG_LEVEL_ERROR, "Cinematic camera asked for without a cinematic");
        return;
    }
    c->script->Advance(elapsed);
    c->script->GetCamera(eye, lookAt, fieldOfView, flags);
    const bool done = c->script->IsDone();
    AvApiTrace("CiCliGetCamera(%.7f) eye (%.2f, %.2f, %.2f) lookAt (%.2f, %.2f, %.2f) fov %.4f%s", double(elapsed),
               double(eye->x), double(eye->y), double(eye->z), double(lookAt->x), double(lookAt->y),
               double(lookAt->z), double(*fieldOfView), done ? " ended" : "");
    if (!done)
        return;
    *flags |= CICLI_CAMERA_ENDED;
    // This destroys the script, so the camera has already been read and the last frame still gets
    // a valid view.
    CiCliEnd(c, true);
}

// The listeners write their answer through the pointers in the query. Infinity in eye or target
// means nobody answered, and then the outputs stay untouched.
bool CiCliGetStartCamera(CiCliCamera * camera, Vec3 * lookAt, float * fieldOfView) {
    ASSERT(camera && lookAt && fieldOfView);
    constexpr float inf = std::numeric_limits<float>::infinity();
    Vec3 eye = {inf, inf, inf}, target = {inf, inf, inf};
    float fov = inf;
    const CiCliCameraQuery query = {&eye, &target, &fov};
    FrBroadcastMessage(UI_MSG_CINEMATIC_GET_CAMERA, &query, 0);
    if (!std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z) || !std::isfinite(target.x) ||
        !std::isfinite(target.y) || !std::isfinite(target.z))
        return false;
    // The script keeps its camera as distance, yaw and pitch around the look-at point, so the eye
    // is taken relative to the target. An offset of (0, 3, -4) gives distance 5, yaw 1.571 and
    // pitch 0.927.
    const Vec3 offset = {eye.x - target.x, eye.y - target.y, eye.z - target.z};
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    float yaw = 0.0f;
    // Without a horizontal part there is no direction to take a yaw from, and the distance to
    // divide by may be 0.
    if (offset.x != 0.0f || offset.y != 0.0f)
        yaw = std::atan2(offset.y / distance, offset.x / distance);
    else
        LogPrintA(LOG_LEVEL_ERROR, "Cinematic start camera looks straight up or down: yaw 0");
    // Rounding can push the quotient slightly past 1, where asin gives NaN; the clamp prevents
    // that. A higher z means a negative pitch.
    const float pitch = distance > 0.0f ? std::asin(std::clamp(-offset.z / distance, -1.0f, 1.0f)) : 0.0f;
    *camera = {distance, yaw, pitch, 0};
    *lookAt = target;
    *fieldOfView = fov;
    return true;
}

// Only sends the request; the local script plays on.
void CiCliRequestSkip() {
    if (Context()->script)
        CiMsgSend105();
}

// Drops everything without the end message, though a begun cinematic still has its suspensions
// lifted.
void CiCliReset() {
    CCliCall("CiCliReset");
    CContext * c = Context();
    if (c->script)
        CiCliEnd(c, false);
    std::vector<uint8_t>().swap(c->pending);
    c->overflow = false;
    c->agent = 0;
}

#ifdef OV_DEV
std::string CiCliDevDumpScript() {
    const CCiCliScript * script = Context()->script.get();
    return script ? script->DevDump() : std::string();
}

uint32_t CiCliDevEventCount() {
    const CCiCliScript * script = Context()->script.get();
    return script ? script->DevEventCount() : 0;
}

// Reads 0 after an overflow as well, since the data is released then.
uint32_t CiCliDevPendingBytes() {
    return uint32_t(Context()->pending.size());
}
#endif
