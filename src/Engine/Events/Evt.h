// The event system: per-thread event contexts, their scheduler, queues, timers and
// handler dispatch. All game work runs inside an event context.
#pragma once
#include <cstddef>
#include <cstdint>

struct EvtContext;
struct HandleRec;

// Event types; each has a fixed payload size (EvtTypeSize) or a variable one.
enum EvtType : uint32_t {
    EVT_ACTIVATE = 0,           // 4: 1 active, 0 inactive
    EVT_CLOCK_STEP = 1,         // 4: elapsed ms since the previous tick
    EVT_FRAME = 2,              // 4: elapsed ms; handlers receive the frame result
    EVT_CHAR = 3,
    EVT_START = 4,              // variable: EvtStartHeader and the start payload
    EVT_CAPTURE_CHANGED = 5,
    EVT_QUIT = 6,               // 0
    EVT_FRAME_MISMATCH = 7,     // 16: recorded pair, current pair
    EVT_GR_NOTICE = 8,
    EVT_GR_RESTORED = 9,
    EVT_IME_CAND_CHANGED = 15,
    EVT_IME_CAND_CLOSED = 16,
    EVT_IME_CAND_OPENED = 17,
    EVT_IME_CHAR = 18,
    EVT_IME_STATUS = 19,
    EVT_IME_READING = 20,
    EVT_IME_READING_CLOSED = 21,
    EVT_TEXT_SERVICES = 22,
    EVT_IME_COMPOSITION = 23,
    EVT_CREATE_DATA = 24,       // 4
    EVT_KEY_DOWN = 25,
    EVT_KEY_UP = 26,
    EVT_FOCUS_LOST = 27,
    EVT_MOUSE_RELATIVE = 28,
    EVT_MOUSE_DOWN = 29,
    EVT_MOUSE_LEFT = 30,
    EVT_MOUSE_MOVE = 31,
    EVT_MOUSE_UP = 32,
    EVT_MOUSE_WHEEL = 33,
    EVT_WINDOW_MOVED = 34,
    EVT_APP_MESSAGE = 35,       // variable: EvtAppMessage and its data
    EVT_FOCUS_GAINED = 36,
    EVT_WINDOW_SIZE = 37,
    EVT_INPUT_END = 38,
    EVT_TIMER = 39,             // dispatch type of timer callbacks; no handlers
    EVT_SIGNAL = 40,            // 4: recorded only
    EVT_FRAME_RESULT = 41,      // 8: recorded only
};

constexpr uint32_t EVT_TYPE_COUNT = 42;
constexpr uint32_t EVT_HANDLER_TYPES = 40;      // lists 0-39
constexpr uint32_t EVT_REGISTER_MAX_TYPE = 38;  // API registration: 0-38
constexpr int32_t  EVT_SIZE_VARIABLE = -1;

// Payload size of a type, or EVT_SIZE_VARIABLE.
int32_t EvtTypeSize(uint32_t type);

// Header of the start event's payload.
struct EvtStartHeader {
    uint64_t fileTime;      // UTC file time at creation
    uint32_t clockMs;       // millisecond clock at creation
    uint32_t payloadSize;   // bytes of start payload that follow
};
static_assert(sizeof(EvtStartHeader) == 16);

// Header of an application message (type 35), followed by its data.
struct EvtAppMessage {
    uint32_t messageId;
    uint32_t key;
    uint32_t bytes;
};
static_assert(sizeof(EvtAppMessage) == 12);

// What frame handlers report; the pair is recorded as type 41.
struct EvtFrameResult {
    uint32_t pair[2];
    uint32_t idlePeriodMs;  // how long the context may sleep when nothing is pending
    uint32_t reserved;
};

// Flags of a dispatch record.
constexpr uint32_t EVT_DISPATCH_PLAYED_BACK = 1;
constexpr uint32_t EVT_DISPATCH_LIVE = 2;
// Typed into a secret field: recorded with its key or character blanked.
constexpr uint32_t EVT_DISPATCH_SECRET = 4;

// Handed to every handler; a handler sets *handled to stop the dispatch.
struct EvtDispatch {
    uint32_t flags;
    uint32_t type;
    uint32_t size;
    uint32_t * handled;         // null for timer callbacks
    EvtFrameResult * result;    // frame events only
};

using EvtHandler = void (*)(const EvtDispatch * event, const void * data);

// Payload of a timer callback (dispatch type 39).
struct EvtTimerPayload {
    uintptr_t userValue;
    float elapsedSeconds;   // thread-clock time since the timer was added
};

// Payloads of the input events. Modifier bits: Alt, Ctrl, Shift.
constexpr uint32_t EVT_MOD_ALT = 1;
constexpr uint32_t EVT_MOD_CTRL = 2;
constexpr uint32_t EVT_MOD_SHIFT = 4;
constexpr uint32_t EVT_MOUSE_BUTTONS = 5;   // buttons 0-4
constexpr int32_t  EVT_MOUSE_MOTION = 5;    // the button number of pure motion

// Types 3 and 18.
struct EvtCharPayload {
    uint32_t unit;          // UTF-16 unit
    uint32_t flags;         // 0x4000: repeat
    uint32_t modifiers;
};
static_assert(sizeof(EvtCharPayload) == 12);

// Types 25 and 26.
struct EvtKeyPayload {
    uint32_t code;          // OsKeyCode
    uint32_t flags;         // 0x4000: repeat
    uint32_t modifiers;     // after the change
};
static_assert(sizeof(EvtKeyPayload) == 12);

// Types 28, 29, 31, 32 and 33. Positions are normalised: x = px / width, y = 1 - (py + 1) / height
// (relative motion: dx / width, -dy / height).
struct EvtMousePayload {
    int32_t  button;        // 0-4, 5 for motion, the wheel delta for type 33
    uint32_t flags;         // 1: double click (type 29)
    float    x;
    float    y;
    uint32_t buttons;       // held after the change
    uint32_t modifiers;
};
static_assert(sizeof(EvtMousePayload) == 24);

// Types 19 and 22: the OS record's x, value and flags.
struct EvtImePayload {
    int32_t  x;
    uint32_t value;
    uint32_t flags;
};
static_assert(sizeof(EvtImePayload) == 12);

// Types 34 (x, y) and 37 (width, height).
struct EvtPairPayload {
    int32_t a;
    int32_t b;
};
static_assert(sizeof(EvtPairPayload) == 8);

// Creation flags of a context.
constexpr uint32_t EVT_CTX_THREAD_BOUND = 0x1;
constexpr uint32_t EVT_CTX_PLAYBACK = 0x4;
constexpr uint32_t EVT_CTX_QUIT_AT_INPUT_END = 0x10;
constexpr uint32_t EVT_CTX_STARTED = 0x40;
constexpr uint32_t EVT_CTX_QUITTING = 0x80;
constexpr uint32_t EVT_CTX_FROM_RECORDED = 0x100;
constexpr uint32_t EVT_CTX_LIVE = 0x200;
constexpr uint32_t EVT_CTX_REAL_TIME_WAIT = 0x400;
constexpr uint32_t EVT_CTX_INPUT_END_RAISED = 0x800;
constexpr uint32_t EVT_CTX_NO_REAL_TIME = 0x1000;

constexpr uint32_t EVT_CTX_APPLICATION = EVT_CTX_THREAD_BOUND;
constexpr uint32_t EVT_CTX_PLAYBACK_KIND = EVT_CTX_THREAD_BOUND | EVT_CTX_PLAYBACK | EVT_CTX_QUIT_AT_INPUT_END;

constexpr uint32_t EVT_IDLE_PERIOD_MS = 600000;
constexpr uint32_t EVT_RECORD_PATH_CHARS = 260;

class CEvtPlayback;
class CEvtRecSink;

// Creates and schedules the application context (thread without a property context).
void EvtRunMain(EvtHandler startHandler, uint32_t payloadSize, const void * startPayload,
                const wchar_t recordPath[]);
// Creates and schedules a playback context on an event log; false (logged) when the log cannot
// be read or was not written by this build.
bool EvtRunPlayback(EvtHandler startHandler, const wchar_t playbackPath[]);

EvtContext * EvtContextCreate(uint32_t flags, EvtHandler createHandler, uint32_t createData, uint32_t mapId,
                              EvtHandler startHandler, uint32_t payloadSize, const void * startPayload,
                              CEvtPlayback * playback, CEvtRecSink * stream, const wchar_t recordPath[]);
// 1 when scheduled; 0 once quit was requested.
int  EvtContextSchedule(EvtContext * context);
void EvtContextWake(EvtContext * context);

// Requests the end of the program: every context is due now and raises quit.
void EvtQuit();
// Ends the calling thread's context at its next tick.
void EvtEndCurrentContext();
void EvtSignalId(uint32_t id, EvtContext * context);
// Frames per second; 0 turns the cap off.
void EvtSetFrameRateLimit(uint32_t fps);
// Runs once when the first thread-bound context is destroyed.
void EvtSetShutdownCallback(void (*callback)());

EvtContext * EvtGetCurrentContext();
int  EvtIsPlayback();
void EvtSetContextMapId(uint32_t mapId);
void EvtPlaybackNoWait();

// Bytes of the start payload (after its header) that recordings leave zero: the start
// record's secret never reaches an event log.
void EvtRecSetStartSecret(uint32_t offset, uint32_t size);

// While on, what the calling thread's context records of typed keys is blanked (a password field
// has the focus): characters as '*', character keys as OS_KEY_OTHER, so a playback types as many.
// Keys held with Ctrl or Alt, and characters below the space, are recorded as they are. Without a
// context it does nothing.
void EvtRecSetSecretInput(bool on);
// The form a dispatch flagged EVT_DISPATCH_SECRET was recorded in (`copy` holds it when it differs).
const void * EvtRecBlanked(uint32_t type, uint32_t size, const void * data, uint8_t (&copy)[12]);

// Input state as implied by the events raised so far, and relative mouse mode.
// Relative mode for a held button (ignored in playback); ends with its release.
void EvtCaptureInput(uint32_t button);
void EvtOsReleaseInput();
bool EvtIsKeyDown(uint32_t code);
// The toggle state of a key from the OS: Caps Lock only.
bool EvtGetKeyToggle(uint32_t code);
bool EvtIsMouseButtonDown(uint32_t button);
void EvtGetMousePosition(float * x, float * y);
void EvtGetWindowSize(int32_t * width, int32_t * height);
uint32_t EvtGetImeStatus();
uint32_t EvtGetImeLanguage();
// Traced in development builds.
void EvtSetImeStatus(uint32_t status, uint32_t language);

void EvtGrAttach(HandleRec * device);
void EvtGrDetach();

// Handlers and timers of the calling thread's context.
void EvtRegisterHandler(uint32_t type, EvtHandler handler, int32_t priority);
void EvtUnregisterHandler(uint32_t type, EvtHandler handler);
void EvtAddTimer(EvtHandler callback, uintptr_t userValue, float delaySeconds);
void EvtRemoveTimer(EvtHandler callback, uintptr_t userValue);

// Posting into a context from any thread: 1 on success, 0 once its queue is closed.
int EvtPost(EvtContext * context, uint32_t key, uint32_t messageId, uint32_t bytes, const void * data);
int EvtPostMulti(EvtContext * context, uint32_t key, uint32_t messageId, uint32_t pieces,
                 const uint32_t sizes[], const void * const data[]);
// Appends recorded events from an event-log buffer; *length comes back as bytes consumed.
int EvtPostRecorded(EvtContext * context, const void * buffer, uint32_t * length);

// The scheduler: a tick handler of the I/O workers.
uint32_t EvtSchedulerTick(uint32_t nowMs, uint32_t workerId);
// One tick of a context: 1 to keep it, 0 when it has ended (and is destroyed).
int EvtContextTick(EvtContext * context, uint32_t nowMs);

#ifdef OV_DEV
// Test seams. Manual scheduling keeps the scheduler off the I/O workers and the main
// thread's wait untouched, so tests tick contexts themselves.
void EvtTestSetManualScheduling(bool manual);
// Clears the quit flag left by a previous run (no context may be live).
void EvtTestResetQuit();
// Whether the application was asked to end.
bool EvtTestQuitRequested();
// Development trace: called with each raised event before dispatch, on the raising thread.
using EvtTraceHook = void (*)(const EvtContext * context, uint32_t type, uint32_t size, const void * data);
void EvtDevSetTraceHook(EvtTraceHook hook);
uint32_t EvtTestContextFlags(const EvtContext * context);
uint32_t EvtDevBoundWorker(const EvtContext * context);
#endif
