/*
 * Creates named threads and keeps a locked list of their records for reports. A record is
 * allocated and linked by the creating thread, then unlinked and freed by the new thread once its
 * procedure returns. The handle stays with the creator, who waits on it and closes it.
 */
#include "Exe/ExeThreadList.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeIo.h"

#include <iterator>
#include <new>

namespace IExeThread {
struct ThreadList {
    COsCritSect lock;
    TList<ExeThreadRec> list{&ExeThreadRec::link};
};

// Built before main, so it outlives the shut-down that runs at exit.
ThreadList s_list;

ThreadList & TheList() {
    return s_list;
}

uint32_t Start(void * thread) {
    return ExeThreadStart(static_cast<ExeThreadRec *>(thread));
}
} // namespace IExeThread

COsCritSect & ExeThreadListLock() {
    return IExeThread::TheList().lock;
}

TList<ExeThreadRec> & ExeThreadListGet() {
    return IExeThread::TheList().list;
}

// The caller holds the list lock, which keeps the collected records alive. Threads beyond the
// first 64 are left out of the report.
void ExeThreadListReport() {
    // No heap here: a stuck thread may hold the heap's lock.
    ExeThreadRec * threads[64];
    size_t count = 0;
    const TList<ExeThreadRec> & list = IExeThread::TheList().list;
    for (ExeThreadRec * t = list.Head(); t && count < std::size(threads); t = list.Next(t))
        threads[count++] = t;
    EdReportDeadlock(threads, count, nullptr);
}

OsHandle ExeThreadCreate(ExeThreadProc proc, uintptr_t param, const wchar_t name[]) {
    ASSERT(proc && name);
    auto thread = new (ALLOC(sizeof(ExeThreadRec), 0)) ExeThreadRec{};
    thread->procedure = proc;
    thread->param = param;
    thread->id = UINT32_MAX;
    size_t i = 0;
    // Stops at index 15 at the latest, leaving the last of the 16 places for the terminator.
    for (; i + 1 < std::size(thread->name) && name[i]; ++i)
        thread->name[i] = name[i];
    thread->name[i] = 0;

    uint32_t id = 0;
    // Suspended, so the handle, id and list link are in place before the procedure can run; a
    // short thread could otherwise free its record before it was linked.
    OsHandle handle = OsThreadCreateSuspended(IExeThread::Start, thread, &id);
    if (!handle) {
        LogPrintA(LOG_LEVEL_ERROR, "%s (%u)", __FILE_NAME__, OsGetLastError());
        FATAL("_beginthreadex");
    }
    thread->handle = handle;
    thread->id = id;
    {
        COsLock lock(IExeThread::TheList().lock);
        ListLinkTail(&IExeThread::TheList().list, thread);
    }
    OsThreadResume(handle);
    // After the resume the record may already be freed, so the local handle is returned.
    return handle;
}

uint32_t ExeThreadStart(ExeThreadRec * thread) {
    ExeIoCounterIncrement(EXE_IO_THREADS_STARTED);
    ExeIoCounterIncrement(EXE_IO_THREADS_RUNNING);
    const uint32_t result = thread->procedure(thread);
    {
        // Unlisted under the lock before it is freed, so a report never walks onto a dead record.
        COsLock lock(IExeThread::TheList().lock);
        ListRemove(&IExeThread::TheList().list, thread);
    }
    thread->~ExeThreadRec();
    FREE(thread);
    // Lowered last, so a thread still counts as running while it removes its record.
    ExeIoCounterDecrement(EXE_IO_THREADS_RUNNING);
    return result;
}

void ExeThreadWaitClose(OsHandle thread) {
    OsThreadWait(thread, OS_WAIT_INFINITE);
    OsHandleClose(thread);
}
