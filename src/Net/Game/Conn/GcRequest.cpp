// The request queue of the connection layer; everything runs on the application thread.
#include "Net/Game/Conn/GcRequest.h"
#include "Net/Game/Auth/GcPortal.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Net/Game/Session/GcGame.h"

#include <deque>
#include <memory>

namespace IGcRequest {

// Owns the queued requests; only the front one is ever started or sent, the others wait behind it.
struct Layer {
    std::deque<std::unique_ptr<CGcRequest>> requests;
    uint32_t            nextSequence = 1;
    // Indexed directly by GcServerKind, whose values are 0 and 3, hence four slots with 1 and 2
    // left null.
    const GcServerOps * ops[4] = {};
    uint32_t            ping[GC_PING_SAMPLES] = {};
};

// Built on first use, so a request can be constructed at any time without depending on static
// initialisation order.
Layer & TheLayer() {
    static Layer layer;
    return layer;
}

const GcServerOps * Ops(GcServerKind server) {
    ASSERT(server == GC_SERVER_AUTH || server == GC_SERVER_GAME);
    return TheLayer().ops[server];
}

// Without registered ops the answer is GC_RESULT_NO_CONN, so a waiting request fails with 58
// instead of waiting forever.
int32_t Status(GcServerKind server, const void ** record) {
    *record = nullptr;
    const GcServerOps * ops = Ops(server);
    return ops ? ops->status(record) : int32_t(GC_RESULT_NO_CONN);
}

// One pass; true when the request is done (it has a result or was answered).
bool Advance(CGcRequest * r, bool * wait) {
    // Checked before the state, so a request cancelled while still queued completes without ever
    // being started or sent.
    if (r->hasResult || r->state == GC_REQ_ANSWERED)
        return true;
    const void * record = nullptr;
    int32_t status;
    switch (r->state) {
    case GC_REQ_NEW:
        // On 0 the state stays GC_REQ_NEW, so the next queue run calls Start() again.
        if (!r->Start()) {
            *wait = true;
            return false;
        }
        r->state = GC_REQ_WAITING;
        return false;
    case GC_REQ_WAITING:
        status = Status(r->server, &record);
        if (status == -1) {
            *wait = true;
        } else if (status) {
            // Only records the error; the next pass sees hasResult and reports the request as
            // done.
            r->SetResult(uint32_t(status));
        } else {
            // Record and state are set before Send(), so GcFindSentRequest can match a reply that
            // arrives during the call and a state set by Answer() is not overwritten.
            r->connRecord = record;
            r->state = GC_REQ_SENT;
            r->Send();
        }
        return false;
    case GC_REQ_SENT:
        // A lost authentication connection reads as "no connection" once nothing reconnects;
        // the request still lost its connection. Game requests keep the disconnect reason.
        status = Status(r->server, &record);
        // A ready status with a different record means the connection was replaced after sending,
        // so the reply to this request can no longer come.
        if (status == -1 || (!status && record != r->connRecord) || (status && r->server == GC_SERVER_AUTH))
            r->SetResult(GC_RESULT_LOST);
        else if (status)
            r->SetResult(uint32_t(status));
        else
            *wait = true;
        return false;
    default:
        FATAL("request state");
    }
    return false;
}

// Runs the head request; true when it completed (the head changed).
bool RunHead() {
    Layer & layer = TheLayer();
    CGcRequest * r = layer.requests.front().get();
    // With a ready connection one call takes a request from new through waiting to sent, then
    // stops there to wait for the reply.
    for (;;) {
        const uint32_t state = r->state;
        const bool hadResult = r->hasResult;
        bool wait = false;
        if (Advance(r, &wait))
            break;
        if (wait)
            return false;
        // A pass that neither finishes nor waits must change the state or set a result, otherwise
        // this loop would never end.
        ASSERTMSG(r->state != state || r->hasResult != hadResult, "request made no progress");
    }
    // Off the list first: completion may queue new requests or run the queue.
    std::unique_ptr<CGcRequest> done = std::move(layer.requests.front());
    layer.requests.pop_front();
    done->Complete();
    // Reads the request after Complete(), which is why `done` keeps it alive until the function
    // returns.
    if (done->result == 14 || (done->kind & GC_REQ_PORTAL))
        GcPostPortalState();
    return true;
}

} // namespace IGcRequest

// Type 5 with GC_REQ_PORTAL gives the kind 0x90000005. The type must fit in 16 bits or it would
// run into the group bits.
CGcRequest::CGcRequest(uint32_t type, GcServerKind server, uint32_t flags)
    : kind(GC_REQ_KIND | flags | (type & GC_REQ_TYPE_MASK)), server(server) {
    ASSERT(type <= GC_REQ_TYPE_MASK);
    uint32_t & next = IGcRequest::TheLayer().nextSequence;
    sequence = next++;
    // After 0xFFFFFFFF the counter wraps to 1, so no request gets sequence 0.
    if (!next)
        next = 1;
}

// Serves authentication requests only; a game request has to override it. It returns 1 without
// waiting for the connection, which the waiting state then polls for.
int CGcRequest::Start() {
    ASSERT(server == GC_SERVER_AUTH);
    if (const GcServerOps * ops = IGcRequest::Ops(server))
        ops->connect();
    return 1;
}

void CGcRequest::OnText(const wchar_t[]) {}

void CGcRequest::OnAddress(const uint8_t[24], int32_t) {}

int CGcRequest::OnReply(uint32_t code, const void *) {
    LogPrintA(0, "Reply %u ignored by request type %u", code, kind & GC_REQ_TYPE_MASK);
    return 1;
}

// Leaves the state alone and completes nothing: Complete() runs when the queue next reaches the
// request.
void CGcRequest::SetResult(uint32_t value) {
    result = value;
    hasResult = true;
}

void CGcRequest::Answer(uint32_t value) {
    SetResult(value);
    state = GC_REQ_ANSWERED;
}

void GcRequestSetServerOps(GcServerKind server, const GcServerOps * ops) {
    // Called only for its range check on `server`; the returned ops are not needed.
    IGcRequest::Ops(server);
    IGcRequest::TheLayer().ops[server] = ops;
}

// The queue runs at once, so the request may already be completed and destroyed on return; the
// caller must not use the pointer afterwards.
void GcRequestAdd(CGcRequest * request) {
    ASSERT(request);
    IGcRequest::TheLayer().requests.emplace_back(request);
    GcRunRequests();
}

void GcRunRequests() {
    while (!IGcRequest::TheLayer().requests.empty() && IGcRequest::RunHead()) {
    }
}

// Only marks the requests. Each stays queued and still gets its Complete() call, in order, when
// the queue is next run.
void GcCancelRequests(uint32_t mask) {
    // A mask naming groups in its high half names no type with a low half of 0: cancelling
    // the redirects must leave an account creation (type 0) alone.
    const bool groupsOnly = (mask & ~GC_REQ_TYPE_MASK) && !(mask & GC_REQ_TYPE_MASK);
    for (const std::unique_ptr<CGcRequest> & r : IGcRequest::TheLayer().requests) {
        // For the mask 0x40000000 only this group test counts. For a mask of 5 it is false and the
        // type comparison decides. A mask holding GC_REQ_KIND matches every request.
        const bool shares = (r->kind & mask & ~GC_REQ_TYPE_MASK) != 0;
        if (shares || (!groupsOnly && (r->kind & GC_REQ_TYPE_MASK) == (mask & GC_REQ_TYPE_MASK)))
            r->SetResult(GC_RESULT_CANCELLED);
    }
    // Comes after the marking, so a queue run during the disconnect finds these requests cancelled
    // rather than lost.
    if (mask & GC_REQ_LEAVE_GAME)
        GcGameDisconnect();
}

// The queue keeps ownership of the returned request. One that was cancelled after sending is not
// found, so its late reply is dropped.
CGcRequest * GcFindSentRequest(uint32_t sequence) {
    for (const std::unique_ptr<CGcRequest> & r : IGcRequest::TheLayer().requests)
        if (r->sequence == sequence && r->state == GC_REQ_SENT && !r->hasResult)
            return r.get();
    LogPrintA(0, "No request waits for reply %u", sequence);
    return nullptr;
}

void GcDestroyRequests() {
    IGcRequest::TheLayer().requests.clear();
}

#ifdef OV_DEV
size_t GcTestPendingRequests() {
    return IGcRequest::TheLayer().requests.size();
}
#endif

// Samples 40, 60, 0 give current 40 and average 50; an empty list gives 0 for both.
void GcPingStats(const uint32_t samples[GC_PING_SAMPLES], uint32_t * current, uint32_t * average) {
    uint32_t sum = 0;
    uint32_t count = 0;
    for (; count < GC_PING_SAMPLES && samples[count]; ++count)
        sum += samples[count];
    *current = samples[0];
    *average = count ? sum / count : 0;
}

void GcPingAddSample(uint32_t ms) {
    if (ms > 5000)
        return;
    uint32_t * ping = IGcRequest::TheLayer().ping;
    // Shifts from the end backwards so no sample is overwritten before it is copied; the oldest
    // falls off.
    for (uint32_t i = GC_PING_SAMPLES - 1; i; --i)
        ping[i] = ping[i - 1];
    ping[0] = ms;
}

void GcGetPingStats(uint32_t * current, uint32_t * average) {
    GcPingStats(IGcRequest::TheLayer().ping, current, average);
}

void GcPingClear() {
    for (uint32_t & sample : IGcRequest::TheLayer().ping)
        sample = 0;
}
