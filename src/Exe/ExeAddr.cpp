/*
 * Converts IPv4 addresses to and from text and compares them. Parsing moves a cursor through the
 * text and fills the record only after the whole address has been accepted. The port is kept in
 * network byte order, so reading and writing it goes byte by byte through the getter and setter,
 * which works the same on any machine.
 */
#include "Exe/ExeAddr.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"

namespace IExeAddr {
bool IsBlank(wchar_t ch) {
    return ch == ' ' || (ch >= 9 && ch <= 13);
}

bool IsDigit(wchar_t ch) {
    return ch >= '0' && ch <= '9';
}

// A decimal number of at most `limit`; false when there is no digit or it is too large.
bool ReadNumber(const wchar_t ** text, uint32_t limit, uint32_t * value) {
    const wchar_t * p = *text;
    if (!IsDigit(*p))
        return false;
    uint32_t n = 0;
    for (; IsDigit(*p); ++p) {
        n = n * 10 + uint32_t(*p - '0');
        // Checked after each digit, so `n` stays far below overflow however long the digits run;
        // with limit 255, "256" fails at its last digit.
        if (n > limit)
            return false;
    }
    *text = p;
    *value = n;
    return true;
}

bool EndsDottedPart(wchar_t ch) {
    return ch == 0 || ch == ':' || IsBlank(ch);
}

bool Parse(NetAddress * address, const wchar_t * p, uint32_t port) {
    while (IsBlank(*p))
        ++p;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        uint32_t part;
        // A dot is required before the second to fourth parts only.
        if (i && *p++ != '.')
            return false;
        if (!ReadNumber(&p, 255, &part))
            return false;
        bytes[i] = uint8_t(part);
    }
    if (!EndsDottedPart(*p))
        return false;
    if (*p == ':') {
        ++p;
        // The number read replaces the default port passed in.
        if (!ReadNumber(&p, 0xFFFF, &port) || port == 0 || !(*p == 0 || IsBlank(*p)))
            return false;
    }
    address->family = NET_FAMILY_IPV4;
    ExeAddrSetPort(address, uint16_t(port));
    MemCopy(&address->address, bytes, sizeof(bytes));
    return true;
}
} // namespace IExeAddr

int ExeAddrParse(NetAddress * address, const wchar_t text[], uint32_t defaultPort) {
    ASSERT(address && text);
    MemZero(address, sizeof(*address));
    if (IExeAddr::Parse(address, text, defaultPort))
        return 1;
    MemZero(address, sizeof(*address));
    return 0;
}

size_t ExeAddrToString(const NetAddress * address, wchar_t buffer[], size_t size, uint32_t format) {
    ASSERT(address && buffer);
    ASSERT(format <= EXE_ADDR_FORMAT_IP_PORT);
    uint8_t b[4];
    MemCopy(b, &address->address, sizeof(b));
    if (format == EXE_ADDR_FORMAT_IP)
        return StrPrintfW(buffer, size, L"%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return StrPrintfW(buffer, size, L"%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3], unsigned(ExeAddrGetPort(address)));
}

int ExeAddrCompare(const NetAddress * a, const NetAddress * b) {
    if (a->address != b->address)
        return a->address < b->address ? -1 : 1;
    return int(a->port) - int(b->port);
}

bool ExeAddrEqualIp(const NetAddress * a, const NetAddress * b) {
    return a->address == b->address;
}

uint16_t ExeAddrGetPort(const NetAddress * address) {
    const auto * bytes = reinterpret_cast<const uint8_t *>(&address->port);
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

void ExeAddrSetPort(NetAddress * address, uint16_t port) {
    auto * bytes = reinterpret_cast<uint8_t *>(&address->port);
    // High byte first: port 8080 (0x1F90) is stored as 0x1F, 0x90.
    bytes[0] = uint8_t(port >> 8);
    bytes[1] = uint8_t(port);
}
