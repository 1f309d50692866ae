// The downloader: opens the data archive, starts the file cache and the start-up update, takes
// file requests of the game (batched per frame and tracked on request), runs callbacks when
// downloads are done and estimates the download's progress.
#pragma once
#include <cstdint>

// Request flags of DnRequestFiles.
enum : uint32_t {
    DN_REQ_SECONDARY  = 0x1,      // track in the secondary list
    DN_REQ_RELEASE    = 0x2,      // release the hold of the progress estimate afterwards
    DN_REQ_NO_DEPENDS = 0x4,
    DN_REQ_BACKGROUND = 0x8,      // class 0; only tracked, and not during foreground tracking
    DN_REQ_URGENT     = 0x10,     // class 2
    DN_REQ_ALL        = 0x20,     // every file of the manifest
    DN_REQ_PRIMARY    = 0x10000,  // track in the primary list
};

constexpr uint32_t DN_NO_REQUEST = 0xFFFFFFFF;  // a tracked request held back while suspended

enum : uint32_t {
    DN_LIST_PRIMARY   = 0,
    DN_LIST_SECONDARY = 1,
};

enum : uint32_t {
    DN_CALLBACK_RECEIVED = 0,
    DN_CALLBACK_IDLE     = 1,
};

// Progress phases.
enum : uint32_t {
    DN_PHASE_CONNECTING    = 0,
    DN_PHASE_DOWNLOADING   = 2,
    DN_PHASE_DECOMPRESSING = 3,
    DN_PHASE_LOADING       = 4,
    DN_PHASE_FAILED        = 5,
};

constexpr uint32_t DN_PROGRESS_FULL = 4096;

struct DnProgress {
    uint32_t key;        // changes whenever anything shown changes
    uint32_t percent;
    uint32_t phase;
    uint32_t bytes;      // since tracking began
    uint32_t rate;       // bytes per second
    uint32_t remaining;  // files; ~0 while not known
    uint32_t value;      // 0..4096
};

using DnCallback = void (*)();

// Main thread, before and after the event loop.
void DnEnable(bool enable);
bool DnIsEnabled();
bool DnOpen();
void DnShutdown();
// On the application context: false when the program must not go on.
bool DnStart(bool installMode, bool fullDownload, bool discInstall, const wchar_t patchArgument[],
             uint32_t nameFlags);
void DnCloseSplash();
// Why the last DnOpen or DnStart refused to go on, or null when nothing failed (a new program
// was started, a full download ended, the user closed the window).
const char * DnGetStopReason();

// Requests (application context).
void     DnRequestFiles(uint32_t count, const uint32_t baseIds[], uint32_t flags);
uint32_t DnRequestFilesNow(uint32_t count, const uint32_t baseIds[], uint32_t flags);
uint32_t DnFlushBatch();
void     DnSetMode(uint32_t mode);
void     DnTick();
void     DnCommitArchive();
void     DnCancelAll();
void     DnCancelPrimary();
void     DnCancelPrimaryAndReset();
void     DnCancelTracked(uint32_t list);
void     DnSuspend(bool suspend);
bool     DnIsBusy();

void DnAddCompletionCallback(DnCallback callback, uint32_t list);
void DnRemoveCompletionCallback(DnCallback callback);

// Progress.
uint32_t DnUpdate(uint32_t * bytes);
void     DnGetProgressDetail(DnProgress * progress);
void     DnBeginTracking(bool held, bool foreground);
void     DnEndTracking();
bool     DnIsForegroundTracking();

#ifdef OV_DEV
// Test seams: the tracked records of a list (ids count, request id each) and the batch size.
struct DnTestTracked {
    uint32_t ids;
    uint32_t requestId;
    uint32_t flags;
};
uint32_t DnTestGetTracked(uint32_t list, DnTestTracked out[], uint32_t room);
uint32_t DnTestBatchSize();
// The mode DnSetMode last set.
uint32_t DnTestGetMode();
// Back to the state before the first start (enabled, mode 0, nothing tracked or requested).
void     DnTestReset();
// What DnGetProgressDetail reports from now on in place of the tracker's estimate; null ends it.
void     DnTestSetProgress(const DnProgress * progress);
// Test seam: file requests and completion callbacks go to these in place of the downloader
// (null: the downloader's own).
struct DnTestHooks {
    void (*request)(uint32_t count, const uint32_t baseIds[], uint32_t flags);
    void (*addCallback)(DnCallback callback, uint32_t list);
    void (*removeCallback)(DnCallback callback);
};
void     DnTestSetHooks(const DnTestHooks * hooks);
#endif
