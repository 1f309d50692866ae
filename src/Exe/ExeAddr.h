// Network addresses: the IPv4 address record, its text forms, and asynchronous host
// lookup on the "ExeLookup" thread.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint16_t NET_FAMILY_IPV4 = 2;

// The program's network address; its first 16 bytes are the system's IPv4 socket address.
struct NetAddress {
    uint16_t family;   // NET_FAMILY_IPV4
    uint16_t port;     // network byte order
    uint32_t address;  // network byte order
    uint8_t  zero[16];
};
static_assert(sizeof(NetAddress) == 24);

// Parses a dotted IPv4 address with an optional ":port" (1-65535); leading blanks are skipped.
// Host names and malformed text fail with 0 and a zeroed record.
int ExeAddrParse(NetAddress * address, const wchar_t text[], uint32_t defaultPort);

enum : uint32_t {
    EXE_ADDR_FORMAT_IP      = 0,  // "a.b.c.d"
    EXE_ADDR_FORMAT_IP_PORT = 1,  // "a.b.c.d:port"
};
// Writes the address in one of the formats above; returns the characters written.
size_t ExeAddrToString(const NetAddress * address, wchar_t buffer[], size_t size, uint32_t format);

// Orders by the address as stored (unsigned: -1, 0 or 1), then by the difference of the stored ports.
int      ExeAddrCompare(const NetAddress * a, const NetAddress * b);
bool     ExeAddrEqualIp(const NetAddress * a, const NetAddress * b);
uint16_t ExeAddrGetPort(const NetAddress * address);  // host order
void     ExeAddrSetPort(NetAddress * address, uint16_t port);

// Lookup result, on the lookup thread: the host as given (without its port), and the
// addresses in the order the system gave them; count 0 and null on failure or cancel.
using ExeAddrCallback = void (*)(uintptr_t userData, const wchar_t host[], unsigned count,
                                 const NetAddress addresses[]);

// Starts resolving "host" or "host:port" (a port of 0 keeps the default). The id (odd)
// identifies the lookup to ExeAddrCancel; the callback follows exactly once.
void ExeAddrLookup(uint32_t * id, ExeAddrCallback callback, const wchar_t host[], uint32_t defaultPort,
                   uintptr_t userData);
// Fails the pending lookups of the callback (null: any) with the id (0: any).
void ExeAddrCancel(ExeAddrCallback callback, uint32_t id);
// Ends the lookup thread; lookups still pending fail.
void ExeAddrStop(uint32_t timeLimitMs);

#ifdef OV_DEV
// Test seams. While quarantine is on, a freed lookup record is poisoned and kept instead of
// freed; releasing frees them and tells whether every one still holds its poison.
void     ExeAddrSetQuarantineForTest(bool on);
bool     ExeAddrReleaseQuarantineForTest();
// Cancelled lookups whose reply buffer the sockets layer may still write.
unsigned ExeAddrAwaitingAnswersForTest();
#endif
