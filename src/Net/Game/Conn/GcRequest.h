// Requests to the servers: queued in creation order, sent once their server connection is
// ready, answered by sequence number and completed strictly one at a time.
#pragma once
#include <cstddef>
#include <cstdint>

// Kind word: the type in bits 0-15; the bits above group requests for cancelling.
enum : uint32_t {
    GC_REQ_KIND       = 0x80000000u,  // on every request
    GC_REQ_TRAVEL     = 0x40000000u,  // district counts, redirects and travel
    GC_REQ_LEAVE_GAME = 0x20000000u,  // a cancel mask with it also leaves the game server
    GC_REQ_PORTAL     = 0x10000000u,  // post the portal state after completion
    GC_REQ_TYPE_MASK  = 0xffffu,
};

enum GcServerKind : uint32_t {
    GC_SERVER_GAME = 0,
    GC_SERVER_AUTH = 3,
};

enum GcRequestState : uint32_t {
    GC_REQ_NEW      = 0,
    GC_REQ_ANSWERED = 1,
    GC_REQ_WAITING  = 2,  // for its server connection
    GC_REQ_SENT     = 3,  // waiting for the reply
};

enum : uint32_t {
    GC_RESULT_OK        = 0,
    GC_RESULT_CANCELLED = 1,
    GC_RESULT_LOST      = 7,
    GC_RESULT_NO_NAME   = 26,  // the server's name did not resolve
    GC_RESULT_NO_CONN   = 58,
};

struct CGcRequest {
    CGcRequest(uint32_t type, GcServerKind server, uint32_t flags = 0);
    virtual ~CGcRequest() = default;
    CGcRequest(const CGcRequest &) = delete;
    CGcRequest & operator=(const CGcRequest &) = delete;

    // Makes sure the server connection exists; 0 to try again later.
    virtual int  Start();
    virtual void Send() = 0;
    // Posts the outcome.
    virtual void Complete() = 0;
    virtual void OnText(const wchar_t text[]);
    virtual void OnAddress(const uint8_t address[24], int32_t territory);
    // Any other reply carrying the request's sequence (the decoded record); 0 fails the
    // connection. The base logs the reply and ignores it.
    virtual int  OnReply(uint32_t code, const void * record);

    void SetResult(uint32_t value);
    // A reply ended the request.
    void Answer(uint32_t value);

    uint32_t     kind;
    GcServerKind server;
    uint32_t     state = GC_REQ_NEW;
    bool         hasResult = false;
    uint32_t     result = GC_RESULT_OK;
    const void * connRecord = nullptr;  // the connection current at send time
    uint32_t     sequence;
};

// What a server kind offers the queue. status: 0 with the connection record when ready,
// -1 while it is being set up, else an error code. connect: make sure a connection comes.
struct GcServerOps {
    int32_t (*status)(const void ** record);
    void    (*connect)();
};
void GcRequestSetServerOps(GcServerKind server, const GcServerOps * ops);

// Takes ownership, appends and runs the queue.
void         GcRequestAdd(CGcRequest * request);
void         GcRunRequests();
// Requests sharing a bit of the mask's high half, or whose type is its low half, get result 1.
void         GcCancelRequests(uint32_t mask);
// The request sent with this sequence and waiting for its reply; null when none.
CGcRequest * GcFindSentRequest(uint32_t sequence);
// Destroys every request without completing it.
void         GcDestroyRequests();
#ifdef OV_DEV
// Test seam: requests not yet completed.
size_t       GcTestPendingRequests();
#endif

// Round-trip samples, newest first; 0 ends the list.
constexpr uint32_t GC_PING_SAMPLES = 10;
void GcPingStats(const uint32_t samples[GC_PING_SAMPLES], uint32_t * current, uint32_t * average);
void GcPingAddSample(uint32_t ms);
void GcGetPingStats(uint32_t * current, uint32_t * average);
void GcPingClear();
