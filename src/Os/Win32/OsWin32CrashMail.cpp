/*
 * Wraps Winsock and Win32 threads for sending a report by mail. A caller starts Winsock first,
 * resolves a host to IPv4 addresses, opens and connects a socket, moves data through it and closes
 * it, and pairs a successful start with one cleanup. The thread functions run a procedure in the
 * background; the returned handle is polled for an exit code and has to be released at the end.
 */
#include "Os/OsCrashMail.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstring>

namespace IOsCrashMail {

constexpr WORD VERSION = MAKEWORD(1, 1);

struct Start {
    uint32_t (*procedure)(void *);
    void * parameter;
    std::atomic<bool> taken{false};
};

// The start record lives on the starting thread's stack until the new thread has copied it.
DWORD WINAPI Trampoline(void * argument) {
    auto * start = static_cast<Start *>(argument);
    uint32_t (*procedure)(void *) = start->procedure;
    void * parameter = start->parameter;
    start->taken.store(true, std::memory_order_release);  // tells the starter the record may go
    return procedure(parameter);
}

} // namespace IOsCrashMail

bool OsMailStartup() {
    WSADATA data{};
    if (WSAStartup(IOsCrashMail::VERSION, &data))
        return false;
    // Winsock can start and still offer another version than the one asked for. That start counts
    // too, so it is undone here before reporting failure.
    if (data.wVersion != IOsCrashMail::VERSION) {
        WSACleanup();
        return false;
    }
    return true;
}

void OsMailCleanup() {
    WSACleanup();
}

// Returns how many addresses were written, 0 when the name is null, empty or does not resolve to
// IPv4. The list from gethostbyname ends with a null pointer and belongs to Winsock, so the bytes
// are copied out, in network order.
unsigned OsMailResolve(const char host[], uint8_t addresses[][4], unsigned maxAddresses) {
    const hostent * entry = host && *host ? gethostbyname(host) : nullptr;
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4)
        return 0;
    unsigned count = 0;
    for (; count < maxAddresses && entry->h_addr_list[count]; ++count)
        std::memcpy(addresses[count], entry->h_addr_list[count], 4);
    return count;
}

OsMailSocket OsMailOpen() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return s == INVALID_SOCKET ? OS_MAIL_NO_SOCKET : OsMailSocket(s);
}

bool OsMailConnect(OsMailSocket s, const uint8_t address[4], uint16_t port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    std::memcpy(&peer.sin_addr, address, 4);
    return connect(SOCKET(s), reinterpret_cast<const sockaddr *>(&peer), sizeof(peer)) == 0;
}

// A send may accept fewer bytes than offered, so the loop advances by the accepted count. With
// full chunks, 150000 bytes go out as 65536, 65536 and 18928. After a false result part of the
// data may already be on its way.
bool OsMailSend(OsMailSocket s, const void * data, size_t size) {
    const char * bytes = static_cast<const char *>(data);
    while (size) {
        int chunk = size > 0x10000 ? 0x10000 : int(size);
        int sent = send(SOCKET(s), bytes, chunk, 0);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

// Returns the number of bytes read, which may be less than size, 0 when the peer has closed its
// side, or -1 on an error.
int OsMailReceive(OsMailSocket s, void * buffer, size_t size) {
    int received = recv(SOCKET(s), static_cast<char *>(buffer), size > 0x10000 ? 0x10000 : int(size), 0);
    return received == SOCKET_ERROR ? -1 : received;
}

void OsMailClose(OsMailSocket s) {
    if (s != OS_MAIL_NO_SOCKET)
        closesocket(SOCKET(s));
}

void * OsMailStartThread(uint32_t (*procedure)(void * parameter), void * parameter) {
    IOsCrashMail::Start start{procedure, parameter};
    HANDLE thread = CreateThread(nullptr, 0, IOsCrashMail::Trampoline, &start, 0, nullptr);
    if (!thread)
        return nullptr;
    // The record is a local of this function, so returning before Trampoline has copied it would
    // leave the new thread reading a dead stack frame.
    while (!start.taken.load(std::memory_order_acquire))
        Sleep(0);
    return thread;
}

bool OsMailThreadEnded(void * thread, uint32_t * exitCode) {
    DWORD code = STILL_ACTIVE;
    if (!GetExitCodeThread(thread, &code))
        code = 1;  // a thread that cannot be asked has failed
    if (code == STILL_ACTIVE)
        return false;
    *exitCode = code;
    return true;
}

// A thread that is still running is ended with exit code 1 before its handle is closed. It gets no
// chance to clean up, so locks or sockets it holds stay as they are.
void OsMailThreadRelease(void * thread) {
    if (!thread)
        return;
    DWORD code = 0;
    if (GetExitCodeThread(thread, &code) && code == STILL_ACTIVE)
        TerminateThread(thread, 1);
    CloseHandle(thread);
}
