#include "App/DiagRun.h"
#include "Base/rtl/Str.h"
#include "Exe/ExeIo.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace IDiagNet {

constexpr uint32_t GAME_PORT = 6112;
constexpr uint32_t WEB_PORT = 80;
constexpr size_t MAX_ANSWER_BYTES = 65536;

struct Lookup {
    DiagRunState * state;
    uint32_t id;
    std::vector<NetAddress> addresses;
};

void Resolved(uintptr_t userData, const wchar_t[], unsigned count, const NetAddress addresses[]) {
    auto * lookup = reinterpret_cast<Lookup *>(userData);
    lookup->addresses.assign(addresses, addresses + count);
    OsEventSet(lookup->state->doneEvent);
}

void CancelLookup(void * context) {
    ExeAddrCancel(Resolved, static_cast<Lookup *>(context)->id);
}

std::string AddressText(const NetAddress & address) {
    wchar_t text[32];
    ExeAddrToString(&address, text, 32, EXE_ADDR_FORMAT_IP);
    return DiagAnsi(text);
}

// One connection attempt of a test; its fields change under the report's lock.
struct Attempt {
    struct Batch * batch;
    std::string address;
    uint32_t socketId = 0;
    ExeIoSocket * socket = nullptr;  // once connected
    bool finished = false;
};

// The attempts of one step, and what the web-page test collects.
struct Batch {
    DiagRunState * state;
    CDiagReport * report;
    COsCritSect lock;
    std::vector<std::unique_ptr<Attempt>> attempts;
    unsigned open = 0;
    bool logEach = true;   // the connect test writes a line per result
    bool connected = false;
    bool closing = false;  // the step's time is up
    std::string received;
};

// Under the batch lock.
void Finish(Attempt * attempt) {
    if (attempt->finished)
        return;
    attempt->finished = true;
    Batch * batch = attempt->batch;
    if (--batch->open == 0) {
        if (batch->logEach)
            batch->report->Append("\n", 1);
        OsEventSet(batch->state->doneEvent);
    }
}

int SocketEvent(ExeIoSocket * socket, uint32_t event, void * record, uintptr_t * userWord) {
    if (event == EXE_IO_SOCK_CONNECT_FAILED || event == EXE_IO_SOCK_CONNECTED)
        *userWord = static_cast<ExeIoSockConnectRecord *>(record)->userValue;
    auto * attempt = reinterpret_cast<Attempt *>(*userWord);
    Batch * batch = attempt->batch;
    COsLock hold(batch->lock);
    switch (event) {
    case EXE_IO_SOCK_CONNECT_FAILED:
    case EXE_IO_SOCK_CONNECTED: {
        bool ok = event == EXE_IO_SOCK_CONNECTED;
        if (batch->logEach)
            batch->report->Printf("%20s - connect %s\n", attempt->address.c_str(), ok ? "succeeded" : "failed");
        if (!ok) {
            Finish(attempt);
            return 0;
        }
        attempt->socket = socket;
        batch->connected = true;
        // Connected just as the step ended: the close event follows.
        return batch->closing ? 0 : 1;
    }
    case EXE_IO_SOCK_DATA: {
        auto * data = static_cast<ExeIoSockDataRecord *>(record);
        // The page is a few lines; a peer that keeps sending fills no more than this.
        const size_t room = MAX_ANSWER_BYTES - batch->received.size();
        batch->received.append(reinterpret_cast<const char *>(data->data), std::min<size_t>(room, data->bytes));
        data->consumed = data->bytes;
        return 1;
    }
    case EXE_IO_SOCK_CLOSED:
        Finish(attempt);
        return 0;
    default:
        return 1;
    }
}

// The step's time is up: connections still open are closed, connects still running dropped.
void CloseBatch(void * context) {
    auto * batch = static_cast<Batch *>(context);
    COsLock hold(batch->lock);
    batch->closing = true;
    for (auto & attempt : batch->attempts) {
        if (attempt->finished)
            continue;
        if (attempt->socket)
            ExeIoSockShutdown(attempt->socket, true);
        else
            ExeIoSockAbortConnects(SocketEvent, attempt->socketId);
    }
}

void Connect(Batch * batch, const NetAddress & address, uint32_t port, const std::string & request) {
    COsLock hold(batch->lock);
    NetAddress target = address;
    ExeAddrSetPort(&target, uint16_t(port));
    auto attempt = std::make_unique<Attempt>();
    attempt->batch = batch;
    attempt->address = AddressText(target);
    Attempt * own = attempt.get();
    batch->attempts.push_back(std::move(attempt));
    ++batch->open;
    ExeIoSockConnect(&own->socketId, &target, SocketEvent, reinterpret_cast<uintptr_t>(own), request.data(),
                     uint32_t(request.size()), 0, 0);
}

// Runs the attempts to their end and frees their sockets.
void RunBatch(Batch * batch) {
    if (batch->open)
        DiagWaitStep(batch->state, CloseBatch, batch);
    // The attempt that ended the step signalled it under the batch's lock and may not have left
    // the lock yet: taking it waits for that, so that the batch (and its lock) outlives it.
    {
        COsLock hold(batch->lock);
    }
    for (auto & attempt : batch->attempts)
        if (attempt->socket)
            ExeIoSockFree(attempt->socket);
}

} // namespace IDiagNet

void DiagWaitStep(DiagRunState * state, void (*cancelStep)(void * context), void * context) {
    const OsHandle events[2] = {state->doneEvent, state->cancelEvent};
    if (OsWaitAny(events, 2, DIAG_WAIT_MS) == 0)
        return;
    cancelStep(context);
    while (!OsEventWait(state->doneEvent, DIAG_WAIT_STEP_MS)) {
    }
}

std::vector<NetAddress> DiagResolve(DiagRunState * state, CDiagReport * report, const wchar_t host[],
                                    uint32_t port) {
    IDiagNet::Lookup lookup{state, 0, {}};
    OsEventReset(state->doneEvent);
    ExeAddrLookup(&lookup.id, IDiagNet::Resolved, host, port, reinterpret_cast<uintptr_t>(&lookup));
    DiagWaitStep(state, IDiagNet::CancelLookup, &lookup);
    if (lookup.addresses.empty())
        report->Printf("%s - address lookup failed\n", DiagAnsi(host).c_str());
    return lookup.addresses;
}

void DiagTestConnect(DiagRunState * state, CDiagReport * report, const wchar_t host[]) {
    using namespace IDiagNet;
    std::vector<NetAddress> addresses = DiagResolve(state, report, host, GAME_PORT);
    if (addresses.empty())
        return;
    report->Printf("%s\n", DiagAnsi(host).c_str());
    Batch batch{state, report};
    OsEventReset(state->doneEvent);
    // Hold the count up until every attempt has started, so none can end the step early.
    {
        COsLock hold(batch.lock);
        ++batch.open;
    }
    for (const NetAddress & address : addresses)
        for (uint32_t port : {GAME_PORT, WEB_PORT})
            Connect(&batch, address, port, {});
    {
        COsLock hold(batch.lock);
        if (--batch.open == 0) {
            report->Append("\n", 1);
            OsEventSet(state->doneEvent);
        }
    }
    RunBatch(&batch);
}

void DiagTestWebPage(DiagRunState * state, CDiagReport * report, const wchar_t host[]) {
    using namespace IDiagNet;
    std::vector<NetAddress> addresses = DiagResolve(state, report, host, WEB_PORT);
    if (addresses.empty())
        return;
    std::string name = DiagAnsi(host);
    Batch batch{state, report};
    batch.logEach = false;
    OsEventReset(state->doneEvent);
    char request[512];
    StrPrintfA(request, sizeof(request), "GET /index.html HTTP/1.1\r\nHost: %s\r\n\r\n", name.c_str());
    Connect(&batch, addresses[0], WEB_PORT, request);
    RunBatch(&batch);
    if (!batch.connected) {
        report->Printf("Connect failed\n");
        return;
    }
    const std::string & answer = batch.received;
    size_t begin = answer.find("<body>");
    size_t end = begin == std::string::npos ? begin : answer.find("</body>", begin);
    if (end == std::string::npos) {
        report->Printf("Invalid http response\n");
        return;
    }
    begin += 6;
    report->Printf("%.*s\n\n", int(end - begin), answer.data() + begin);
}
