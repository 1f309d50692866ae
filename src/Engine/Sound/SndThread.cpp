// The decode thread: runs queued decode tasks in turn, sleeping as long as the most urgent one
// allows; the application thread queues, polls and collects them.
#include "Base/rtl/EdError.h"
#include "Engine/Sound/SndDecodeTask.h"
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndMusicAddOn.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsCritSect.h"
#include "Os/OsThread.h"

#include <algorithm>
#include <cstring>

namespace ISndDecode {

// Queued tasks run on one thread, which takes them from a shared list, runs each for a step and
// moves those that are done to a second list. The application thread makes a task and its handle
// as a pair that point at each other, queues the task and wakes the thread, then polls through the
// handle. SndDecodeUpdate deletes finished tasks from time to time, and a task's destructor gives
// back what it holds and makes its callback. One lock covers both lists; flags the two threads
// share outside it are atomic. Start must be matched by a stop before the next start.
constexpr uint32_t HANDLE_KEY = HandleKey("sdec");
constexpr uint32_t COLLECT_MS = 166;

// Marks how far a pass has come: tasks queued behind it during the pass still run.
class CSentinel final : public CTask {
public:
    bool     Run() override { return true; }
    uint32_t GetDelay() const override { return OS_WAIT_INFINITE; }
};

// The lock guards both lists. A task has a single link, so it is on one list at a time.
struct Module {
    COsCritSect           lock;
    OsHandle              wake = OsEventCreate(false, false);
    TList<CTask>          tasks{&CTask::link};
    TList<CTask>          finished{&CTask::link};
    OsHandle              thread = nullptr;
    // Nonzero from start to stop, also in manual mode where there is no thread. The thread reads
    // it after each pass, and ~CTask reads it to decide whether callbacks may still be made.
    std::atomic<int32_t>  run{0};
    std::atomic<uint32_t> running{0};
    uint32_t              lastCollectMs = 0;
#ifdef OV_DEV
    bool                  manual = false;
    std::atomic<uint32_t> passes{0};
#endif
};

Module & M() {
    static Module s_module;
    return s_module;
}

std::atomic<uint32_t> & RunningCount() {
    return M().running;
}

bool Running() {
    return M().run.load() != 0;
}

// Closing the handle does not stop the task. It only clears the task's way back, which lets
// SndDecodeUpdate collect it once it is finished.
CTaskHandle::~CTaskHandle() {
    if (task)
        task->handle.store(nullptr);
}

// Clearing the handle's pointer makes TaskOf return null from then on, which SndDecodeFinish and
// SndDecodeSetCallback take to mean that the task is gone. The callback comes last, and not during
// a stop, since run is 0 by then.
CTask::~CTask() {
    if (sound)
        SndGetDevice()->Release(sound);
    if (filter)
        SndFilterRelease(filter);
    if (CTaskHandle * object = handle.load())
        object->task = nullptr;
    if (SndDecodeCallback call = callback.load(); call && Running())
        call(argument);
}

// Links the two objects both ways. Callers do this before they queue the task, so the decode
// thread never sees it half linked.
HDecodeTask MakeHandle(CTask * task) {
    auto * object = new CTaskHandle;
    object->task = task;
    task->handle.store(object);
    return HandleCreate(object, "HDecodeTask", HANDLE_KEY, nullptr, nullptr);
}

// One pass over the list. The sentinel starts at the head and the task behind it runs; a task that
// wants more stays and the sentinel steps past it, while a finished one leaves the list. With A
// and B queued, A going on and B ending, the list goes from S A B to A S B to A S, and B is on the
// finished list. The result is the shortest delay among the tasks that go on, or infinite when
// none do.
uint32_t RunTasks() {
    Module & m = M();
    CSentinel sentinel;
    uint32_t delay = OS_WAIT_INFINITE;
    m.lock.Enter();
    ListLink(&m.tasks, &sentinel, LIST_LINK_BEFORE, m.tasks.Head());
    while (CTask * task = m.tasks.Next(&sentinel)) {
        // The lock is open while the task runs, so the application thread can queue and collect
        // meanwhile. The task keeps its place in the list.
        m.lock.Leave();
        const bool more = task->Run();
        m.lock.Enter();
        if (more) {
            ListLink(&m.tasks, &sentinel, LIST_LINK_AFTER, task);
            delay = std::min(delay, task->GetDelay());
        } else {
            ListLinkTail(&m.finished, task);
        }
    }
    // The sentinel lives on this stack frame, so it must be off the list before the function
    // returns.
    ListRemove(&m.tasks, &sentinel);
    m.lock.Leave();
#ifdef OV_DEV
    ++m.passes;
#endif
    return delay;
}

// The first wait has no time limit, so nothing runs until a task is queued. The exit test comes
// after the pass, so a stop still lets one last pass run. When the thread ends because the device
// is lost, its handle stays in the module until SndDecodeThreadStop closes it.
uint32_t ThreadMain(ExeThreadRec *) {
    const bool com = OsThreadComBegin();
    uint32_t timeout = OS_WAIT_INFINITE;
    for (;;) {
        OsEventWait(M().wake, timeout);
        timeout = RunTasks();
        if (!M().run.load() || SndGetDevice()->IsDeviceLost())
            break;
    }
    if (com)
        OsThreadComEnd();
    return 0;
}

// Unlinks each task before deleting it. The caller must hold the lock if the list is one of the
// module's.
void DeleteAll(TList<CTask> * list) {
    while (CTask * task = list->Head()) {
        ListRemove(list, task);
        delete task;
    }
}

// Null once the task has been deleted; the handle itself must still be open.
CTask * TaskOf(HDecodeTask task) {
    auto * object = static_cast<CTaskHandle *>(HandleGetObject(task, HANDLE_KEY));
    ASSERT(object);
    return object->task;
}

} // namespace ISndDecode

bool SndDecodeThreadStart() {
    using namespace ISndDecode;
    Module & m = M();
    Mp3Init();
    SndMusicAddOnLoad();
    // Set before the thread exists, because ThreadMain leaves after its first pass if it finds 0.
    m.run.store(1);
    ASSERT(!m.thread);
    // A wake left from before the last stop, whose tasks went with it, would start a pass for
    // nothing.
    {
        COsLock hold(m.lock);
        if (!m.tasks.Head())
            OsEventReset(m.wake);
    }
#ifdef OV_DEV
    // In manual mode passes come from SndDevDecodeRunPass instead of a thread.
    if (m.manual)
        return true;
#endif
    m.thread = ExeThreadCreate(ThreadMain, 0, L"DsDecodeThread");
    if (!m.thread) {
        m.run.store(0);
        return false;
    }
    OsThreadSetPriorityAboveNormal(m.thread);
    return true;
}

void SndDecodeThreadStop() {
    using namespace ISndDecode;
    Module & m = M();
    if (m.thread) {
        // The flag goes first and the wake second, so a sleeping thread wakes to find it cleared.
        // The lists are emptied only after the thread has ended, as it may be inside a task until
        // then.
        m.run.store(0);
        OsEventSet(m.wake);
        ExeThreadWaitClose(m.thread);
        m.thread = nullptr;
    }
    // Also covers manual mode, so that the deletions below make no callbacks.
    m.run.store(0);
    {
        COsLock hold(m.lock);
        DeleteAll(&m.tasks);
        DeleteAll(&m.finished);
    }
    SndMusicAddOnUnload();
}

// Large data is streamed, except a looping sound whose header trims its start or end. The size is
// tested before the header fields are read.
bool SndDecodeShouldStream(const uint8_t * data, uint32_t size, uint32_t flags) {
    ASSERT(data);
    if (size <= SND_STREAM_MIN_BYTES)
        return false;
    const auto * header = reinterpret_cast<const SndAmpHeader *>(data);
    const bool trims = size > 10 && !memcmp(header->tag, "AMP", 3) && (header->startTrim || header->endTrim);
    return !trims || !(flags & (SND_FLAG_LOOP | SND_FLAG_TIMED_LOOP));
}

HDecodeTask SndDecodeStartFile(std::shared_ptr<const uint8_t> data, uint32_t size, uint32_t flags,
                               const wchar_t name[], CSndFilter * filter) {
    using namespace ISndDecode;
    ASSERT(data);
    CTask * task = (flags & SND_FLAG_STREAMED) ? NewStreamTask(std::move(data), size, flags)
                                               : NewFileTask(std::move(data), size, flags, name);
    // The task takes its own reference, which ~CTask gives back.
    if (filter) {
        SndFilterAddRef(filter);
        task->filter = filter;
    }
    HDecodeTask handle = MakeHandle(task);
    SndDecodeQueueTask(task);
    return handle;
}

HDecodeTask SndDecodeStartMusicAddOn(uint32_t stream) {
    using namespace ISndDecode;
    CTask * task = NewAddOnStreamTask(stream);
    HDecodeTask handle = MakeHandle(task);
    SndDecodeQueueTask(task);
    return handle;
}

// The task gets no handle, so nobody can poll it and SndDecodeUpdate deletes it once it has
// finished.
void SndDecodeStartFade(SndVoice * voice, uint32_t fadeMs, int32_t baseAttenuation) {
    ASSERT(voice);
    SndDecodeQueueTask(ISndDecode::NewFadeTask(voice, fadeMs, baseAttenuation));
}

// Hands the task over to the module, which deletes it later.
void SndDecodeQueueTask(ISndDecode::CTask * task) {
    using namespace ISndDecode;
    ASSERT(task);
    {
        COsLock hold(M().lock);
        ListLinkTail(&M().tasks, task);
    }
    OsEventSet(M().wake);
}

// Returns false while the task is still at work. True with a null sound means that it failed or is
// already gone; bytes and format are left untouched in the latter case.
bool SndDecodeFinish(HDecodeTask * handle, SndSound ** sound, uint32_t * bytes, SndWaveFormat * format) {
    using namespace ISndDecode;
    ASSERT(handle && *handle && sound && bytes && format);
    *sound = nullptr;
    CTask * task = TaskOf(*handle);
    if (!task) {
        HandleClose(*handle);
        *handle = nullptr;
        return true;
    }
    if (!task->done.load())
        return false;
    if (task->sound) {
        // This reference is the caller's own, apart from the one ~CTask releases.
        SndGetDevice()->AddRef(task->sound);
        *sound = task->sound;
    }
    *bytes = task->bytes;
    *format = task->format;
    // A stream that has its sound keeps its handle open, since the task goes on filling it;
    // otherwise the handle has served its purpose.
    if (!task->IsStream() || !task->sound) {
        HandleClose(*handle);
        *handle = nullptr;
    }
    return true;
}

// Asks for a call when the task is deleted, or makes it at once if that has already happened. A
// callback also lets SndDecodeUpdate collect the finished task while its handle is still open.
void SndDecodeSetCallback(HDecodeTask handle, SndDecodeCallback callback, void * argument) {
    ISndDecode::CTask * task = ISndDecode::TaskOf(handle);
    if (!task) {
        if (callback)
            callback(argument);
        return;
    }
    // The argument is stored before the callback, so whoever sees the callback finds its argument
    // in place.
    task->argument = argument;
    task->callback.store(callback);
    OsEventSet(ISndDecode::M().wake);
}

void SndDecodeUpdate() {
    using namespace ISndDecode;
    Module & m = M();
    const uint32_t now = ISnd::ReadClock();
    // The unsigned difference stays right when the clock wraps.
    if (now - m.lastCollectMs < COLLECT_MS)
        return;
    m.lastCollectMs = now;
    TList<CTask> collected{&CTask::link};
    {
        COsLock hold(m.lock);
        while (CTask * task = m.finished.Head()) {
            // A task whose handle is open and has no callback may still be polled, so it is kept.
            // It moves to the tail and the round ends, since going on could circle over kept tasks
            // forever. With H, A, B and H kept, this round collects nothing and the next one takes
            // A and B.
            if (task->handle.load() && !task->callback.load()) {
                ListLinkTail(&m.finished, task);
                break;
            }
            ListLinkTail(&collected, task);
        }
    }
    // Deleting outside the lock keeps releases and callbacks from holding up the decode thread.
    DeleteAll(&collected);
}

uint32_t SndDecodeRunningCount() {
    return ISndDecode::RunningCount().load();
}

#ifdef OV_DEV
// Takes effect at the next SndDecodeThreadStart, which is where the flag is read.
void SndDevDecodeSetManual(bool manual) {
    ISndDecode::M().manual = manual;
}

uint32_t SndDevDecodeRunPass() {
    return ISndDecode::RunTasks();
}

// During a pass the sentinel is counted too.
uint32_t SndDevDecodeTaskCount() {
    using namespace ISndDecode;
    COsLock hold(M().lock);
    uint32_t count = 0;
    for (CTask * task = M().tasks.Head(); task; task = M().tasks.Next(task))
        ++count;
    for (CTask * task = M().finished.Head(); task; task = M().finished.Next(task))
        ++count;
    return count;
}

uint32_t SndDevDecodePasses() {
    return ISndDecode::M().passes.load();
}
#endif
