// The system's asynchronous host lookup: a message window whose thread receives the
// replies, the requests, and the reading of a reply buffer.
#pragma once
#include "Os/OsStr.h"

#include <cstddef>
#include <cstdint>

// Room the system needs for one reply.
constexpr size_t OS_LOOKUP_REPLY_BYTES = 1024;

// One message of the lookup window.
struct OsLookupMessage {
    // A reply of the system: the request handle and its error (0: the buffer holds the answer).
    // A failure notice posted by the program: the key it was posted with.
    uintptr_t key;
    bool      notice;
    uint32_t  error;
};

// Registers the window class "IoLookupWnd" and makes a hidden window of it for the calling
// thread; null on failure (OsGetLastError tells why).
OsWindow OsLookupCreateWindow();
void     OsLookupDestroyWindow(OsWindow window);
// Runs the calling thread's messages until the next lookup message (true) or until the
// window is told to stop (false).
bool     OsLookupWaitMessage(OsLookupMessage * message);
// Asks the system for the host's addresses into the buffer; the request handle, 0 on failure.
uintptr_t OsLookupStart(OsWindow window, const char host[], void * reply, size_t replyBytes);
// Asks the system to drop a request. It may still answer (and write the buffer) afterwards.
void     OsLookupCancel(uintptr_t request);
// Posts a failure notice with the key; it arrives through OsLookupWaitMessage.
void     OsLookupPostNotice(OsWindow window, uintptr_t key);
// Makes OsLookupWaitMessage return false on the window's thread.
void     OsLookupPostStop(OsWindow window);
bool     OsLookupWindowExists(OsWindow window);

// Reads an answer: its IPv4 addresses (network byte order) in the system's order.
// Returns how many there are (at most maxAddresses); 0 for an answer of another kind.
unsigned OsLookupReadReply(const void * reply, size_t replyBytes, uint32_t addresses[], unsigned maxAddresses);
