// Host lookup: each request is answered by the system on the "ExeLookup" thread's window.
#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Exe/ExeAddr.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsCritSect.h"
#include "Os/OsSockLookup.h"
#include "Os/OsStr.h"
#include "Os/OsThread.h"

#include <new>

namespace IExeLookup {
constexpr unsigned HOST_CHARS = 128;
// More than a reply buffer can list.
constexpr unsigned MAX_ADDRESSES = OS_LOOKUP_REPLY_BYTES / 8;

struct Lookup {
    CListLink link;
    uint32_t id;
    uintptr_t request;  // the system's request handle; 0 when none could be made
    ExeAddrCallback callback;
    uintptr_t userData;
    uint16_t port;
    bool cancelled;  // a failure notice is on its way
    bool delivered;  // the callback has been (or is being) called
    bool answered;   // the system will not write the reply any more
    wchar_t host[HOST_CHARS];
    uint8_t reply[OS_LOOKUP_REPLY_BYTES];
};

struct State {
    COsCritSect lock;
    // Lookups not yet delivered, and delivered ones whose reply may still be written.
    TList<Lookup> lookups{&Lookup::link};
    // Lookups whose window went away before the system answered: the system may still write
    // their reply buffers, so they are never freed.
    TList<Lookup> orphans{&Lookup::link};
    uint32_t lastId = 1;
    OsHandle thread = nullptr;
    OsWindow window = nullptr;
#ifdef OV_DEV
    bool quarantine = false;
    TArray<Lookup *> quarantined;
#endif
};

// Built before main, so it outlives the shut-down that runs at exit.
State s_state;

#ifdef OV_DEV
constexpr uint8_t POISON = 0xDD;
#endif

// Under the lock.
void Free(Lookup * lookup) {
    ListRemove(&s_state.lookups, lookup);
    lookup->~Lookup();
#ifdef OV_DEV
    if (s_state.quarantine) {
        MemSet(lookup, POISON, sizeof(*lookup));
        s_state.quarantined.Push(lookup);
        return;
    }
#endif
    FREE(lookup);
}

// Under the lock: a lookup that is delivered and answered is done with.
void FreeIfDone(Lookup * lookup) {
    if (lookup->delivered && lookup->answered)
        Free(lookup);
}

Lookup * FindByRequest(uintptr_t request) {
    for (Lookup * l = s_state.lookups.Head(); l; l = s_state.lookups.Next(l)) {
        if (!l->answered && l->request == request)
            return l;
    }
    return nullptr;
}

Lookup * FindById(uint32_t id) {
    for (Lookup * l = s_state.lookups.Head(); l; l = s_state.lookups.Next(l)) {
        if (l->id == id)
            return l;
    }
    return nullptr;
}

// Without the lock: the record stays while it is not delivered and answered.
void Deliver(Lookup * lookup, bool failed) {
    uint32_t raw[MAX_ADDRESSES];
    NetAddress addresses[MAX_ADDRESSES];
    const unsigned count = failed ? 0 : OsLookupReadReply(lookup->reply, sizeof(lookup->reply), raw, MAX_ADDRESSES);
    for (unsigned i = 0; i < count; ++i) {
        MemZero(&addresses[i], sizeof(addresses[i]));
        addresses[i].family = NET_FAMILY_IPV4;
        ExeAddrSetPort(&addresses[i], lookup->port);
        addresses[i].address = raw[i];
    }
    lookup->callback(lookup->userData, lookup->host, count, count ? addresses : nullptr);
    ExeIoCounterDecrement(EXE_IO_LOOKUPS_PENDING);
}

void Complete(const OsLookupMessage & message) {
    State & s = s_state;
    Lookup * lookup;
    bool failed;
    {
        COsLock lock(s.lock);
        lookup = message.notice ? FindById(uint32_t(message.key)) : FindByRequest(message.key);
        if (!lookup)
            return;
        if (!message.notice)
            lookup->answered = true;
        if (lookup->delivered) {
            FreeIfDone(lookup);
            return;
        }
        lookup->delivered = true;
        // Only an answer of an uncancelled request is read.
        failed = message.notice || lookup->cancelled || message.error;
    }
    Deliver(lookup, failed);
    COsLock lock(s.lock);
    FreeIfDone(lookup);
}

// Under the lock: asks the system to drop the request and sends the failure notice.
void Cancel(Lookup * lookup) {
    OsLookupCancel(lookup->request);
    lookup->cancelled = true;
    OsLookupPostNotice(s_state.window, lookup->id);
}

// Fails every lookup not yet delivered. Records whose reply the system may still write stay listed.
void FailPending() {
    State & s = s_state;
    TArray<Lookup *> failing;
    {
        COsLock lock(s.lock);
        for (Lookup * l = s.lookups.Head(); l; l = s.lookups.Next(l)) {
            if (l->delivered)
                continue;
            if (!l->answered && !l->cancelled)
                OsLookupCancel(l->request);
            l->cancelled = true;
            l->delivered = true;
            failing.Push(l);
        }
    }
    for (Lookup * l : failing)
        Deliver(l, true);
    COsLock lock(s.lock);
    for (Lookup * l : failing)
        FreeIfDone(l);
}

uint32_t ThreadProc(ExeThreadRec * thread) {
    State & s = s_state;
    OsWindow window = OsLookupCreateWindow();
    if (!window)
        ExeFatalPrintf("CreateWindow %#x", OsGetLastError());
    // The starting thread holds the lock while it waits for this.
    s.window = window;
    OsEventSet(reinterpret_cast<OsHandle>(thread->param));

    OsLookupMessage message;
    while (OsLookupWaitMessage(&message))
        Complete(message);

    FailPending();
    COsLock lock(s.lock);
    while (Lookup * orphan = s.lookups.Head()) {
        ListRemove(&s.lookups, orphan);
        ListLinkTail(&s.orphans, orphan);
    }
    OsLookupDestroyWindow(window);
    s.window = nullptr;
    return 0;
}

// Under the lock.
void StartThread() {
    State & s = s_state;
    OsHandle started = OsEventCreate(true, false);
    if (!started)
        ExeFatalPrintf("CreateEvent %#x", OsGetLastError());
    s.thread = ExeThreadCreate(ThreadProc, reinterpret_cast<uintptr_t>(started), L"ExeLookup");
    OsEventWait(started, OS_WAIT_INFINITE);
    OsHandleClose(started);
    ASSERT(s.window);
}

// The port after the first ':' (0 when there is none or it is not a valid port); cuts it off.
uint16_t CutPort(char host[]) {
    char * colon = const_cast<char *>(StrChrA(host, ':'));
    if (!colon)
        return 0;
    *colon = 0;
    const char * end = nullptr;
    const uint32_t port = StrToUnsignedA(colon + 1, &end);
    return port <= 0xFFFF ? uint16_t(port) : 0;
}
} // namespace IExeLookup

void ExeAddrLookup(uint32_t * id, ExeAddrCallback callback, const wchar_t host[], uint32_t defaultPort,
                   uintptr_t userData) {
    using namespace IExeLookup;
    ASSERT(id && callback && host);
    ExeIoStart();
    ExeIoCounterIncrement(EXE_IO_LOOKUPS_PENDING);
    ExeIoCounterIncrement(EXE_IO_LOOKUPS_STARTED);

    char ansi[HOST_CHARS];
    OsToAnsi(ansi, host, HOST_CHARS);
    const uint16_t port = CutPort(ansi);

    auto * lookup = new (ALLOC(sizeof(Lookup), MEM_FLAG_ZERO)) Lookup{};
    lookup->callback = callback;
    lookup->userData = userData;
    lookup->port = port ? port : uint16_t(defaultPort);
    StrCopyW(lookup->host, host, HOST_CHARS);
    if (wchar_t * colon = const_cast<wchar_t *>(StrChrW(lookup->host, ':')))
        *colon = 0;

    State & s = s_state;
    COsLock lock(s.lock);
    if (!s.thread)
        StartThread();
    ListLinkTail(&s.lookups, lookup);
    ASSERT(s.lastId & 1);
    s.lastId += 2;
    lookup->id = s.lastId;
    *id = lookup->id;
    // Asked under the lock, so the reply cannot be handled before its request is known.
    lookup->request = OsLookupStart(s.window, ansi, lookup->reply, sizeof(lookup->reply));
    if (!lookup->request) {
        lookup->answered = true;
        lookup->cancelled = true;
        OsLookupPostNotice(s.window, lookup->id);
    }
}

void ExeAddrCancel(ExeAddrCallback callback, uint32_t id) {
    using namespace IExeLookup;
    State & s = s_state;
    COsLock lock(s.lock);
    for (Lookup * l = s.lookups.Head(); l; l = s.lookups.Next(l)) {
        if (l->delivered || l->cancelled)
            continue;
        if ((!callback || l->callback == callback) && (!id || l->id == id))
            Cancel(l);
    }
}

void ExeAddrStop(uint32_t timeLimitMs) {
    IExeLookup::State & s = IExeLookup::s_state;
    OsHandle thread;
    {
        COsLock lock(s.lock);
        thread = s.thread;
        if (!thread)
            return;
        OsLookupPostStop(s.window);
    }
    OsThreadWait(thread, timeLimitMs);
    OsHandleClose(thread);
    COsLock lock(s.lock);
    s.thread = nullptr;
    ASSERT(!s.window);
}

#ifdef OV_DEV
void ExeAddrSetQuarantineForTest(bool on) {
    COsLock lock(IExeLookup::s_state.lock);
    IExeLookup::s_state.quarantine = on;
}

bool ExeAddrReleaseQuarantineForTest() {
    IExeLookup::State & s = IExeLookup::s_state;
    COsLock lock(s.lock);
    bool intact = true;
    for (IExeLookup::Lookup * lookup : s.quarantined) {
        const auto * bytes = reinterpret_cast<const uint8_t *>(lookup);
        for (size_t i = 0; i < sizeof(*lookup); ++i)
            intact = intact && bytes[i] == IExeLookup::POISON;
        FREE(lookup);
    }
    s.quarantined.Free();
    return intact;
}

unsigned ExeAddrAwaitingAnswersForTest() {
    IExeLookup::State & s = IExeLookup::s_state;
    COsLock lock(s.lock);
    unsigned count = 0;
    for (IExeLookup::Lookup * l = s.lookups.Head(); l; l = s.lookups.Next(l))
        count += l->delivered && !l->answered;
    return count;
}
#endif
