// The file cache: content named by base id is fetched from the file servers, checked and
// stored in the data archive under its file id with the base id aliased to it.
#pragma once
#include "Base/rtl/File.h"

#include <cstdint>

// Reserved base ids.
enum : uint32_t {
    FC_BASE_MANIFEST_OLD = 4096,
    FC_BASE_MANIFEST     = 4097,  // the manifest the client loads
    FC_BASE_BUILD        = 4102,  // the program image
    FC_BASE_KEEP_MAX     = 8191,  // archive ids up to this are never purged
};

// Request flags of FcRequestFiles.
enum : uint32_t {
    FC_REQ_PRIORITY_MASK = 0x03,
    FC_REQ_POST          = 0x10,  // post an application message on completion
    FC_REQ_NO_DEPENDS    = 0x20,  // the listed base ids without their dependencies
    FC_REQ_ALL           = 0x40,  // every file of the manifest
};

// Request and connection states.
enum : uint32_t {
    FC_STATE_LOOKUP     = 0,
    FC_STATE_CONNECTING = 1,
    FC_STATE_CONNECTED  = 2,
    FC_STATE_DONE       = 3,
    FC_STATE_NO_SERVER  = 4,
};

struct FcStats {
    uint32_t fileBytes;        // bytes of the file now being received
    uint32_t fileSize;         // its size (both 0 when none)
    uint32_t received;
    uint32_t satisfied;        // received without a download
    uint32_t released;
    uint32_t created;
    uint32_t totalBytes;       // bytes received from file servers since start
    uint32_t waiting;          // unexpanded base ids remain, or no build file id yet
};
static_assert(sizeof(FcStats) == 32);

// nameFlags go to the server-name builder (DNS_NAME_*).
void     FcStart(HArchive archive, uint32_t nameFlags);
void     FcStop();
uint32_t FcRequestFiles(const uint32_t baseIds[], uint32_t count, uint32_t flags);
void     FcCancelRequest(uint32_t requestId);
uint32_t FcGetRequestState(uint32_t requestId);
uint32_t FcGetStats(FcStats * stats);
uint32_t FcGetBuildId(uint32_t * buildFileId);
uint32_t FcRequestBuild();
bool     FcArchiveCommit();
// Bits 0-1 storing threshold, bit 30 storing throttle, bit 31 transfer pace.
void     FcSetPriorityMode(uint32_t mode);
uint32_t FcGetClientPort();

// The server domain the file-server names are built with (DNS domain index).
constexpr uint32_t FC_DNS_DOMAIN = 0;

#ifdef OV_DEV
struct NetAddress;
// Test seam: answers the file-server name lookups at once (up to `room` addresses) instead of
// the system's host lookup; null restores it.
using FcSrvTestResolver = unsigned (*)(const wchar_t name[], uint32_t defaultPort, NetAddress addresses[], unsigned room);
void FcSrvTestSetResolver(FcSrvTestResolver resolver);
// Test seam: while idle, a keep-alive after `keepAliveMs` without sending and a drop after
// `silenceMs` without receiving; 0 restores the usual times.
void FcSrvTestSetIdleTimes(uint32_t keepAliveMs, uint32_t silenceMs);
// Test seam: the bytes as a connection of a server of group 0 would deliver them, `chunk` at a
// time (its greeting selects it); the server is dropped afterwards.
void FcSrvTestReceive(const uint8_t bytes[], uint32_t size, uint32_t chunk);
// Test seam: the request-id counter of the calling thread's property context (of the threads
// without one when it has none).
void FcTestSetRequestCounter(uint32_t counter);
#endif
