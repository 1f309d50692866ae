/*
 * Checks how ExeAddr reads, prints and compares IPv4 addresses, using expected values that Make
 * builds byte by byte. Parsing is compared with memcmp over the whole NetAddress, so the tests
 * also fix what the output holds after a failure. Address and port are kept in network order, and
 * the comparison test depends on that layout.
 */
#include "Exe/ExeAddr.h"
#include "Support/TestAssert.h"

#include <cstring>
#include <string>

namespace {

// Starts from a zeroed struct, since the parse test compares whole objects and an unset byte would
// make equal addresses differ. The octets are copied in reading order, which is network order
// whatever the machine.
NetAddress Make(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    NetAddress address{};
    address.family = NET_FAMILY_IPV4;
    const uint8_t bytes[4] = {a, b, c, d};
    std::memcpy(&address.address, bytes, 4);
    ExeAddrSetPort(&address, port);
    return address;
}

TEST(ExeAddr, ParsesDottedAddressesWithOptionalPort) {
    struct Case {
        const wchar_t * text;
        int result;
        NetAddress expected;
    };
    const NetAddress none{};
    // A missing port takes the default 6112 and whitespace ends the address, but other trailing
    // characters fail. An explicit port must lie in 1 to 65535, so 0 and 65536 are both refused.
    // Host names fail here too.
    const Case cases[] = {
        {L"10.0.0.1:7000", 1, Make(10, 0, 0, 1, 7000)},
        {L"10.0.0.1", 1, Make(10, 0, 0, 1, 6112)},
        {L" \t\r\n192.168.1.255", 1, Make(192, 168, 1, 255, 6112)},
        {L"1.2.3.4 trailing words", 1, Make(1, 2, 3, 4, 6112)},
        {L"0.0.0.0:65535", 1, Make(0, 0, 0, 0, 65535)},
        {L"001.002.003.004:1", 1, Make(1, 2, 3, 4, 1)},
        {L"10.0.0.256", 0, none},
        {L"10.0.0", 0, none},
        {L"10.0.0.1.5", 0, none},
        {L"10..0.1", 0, none},
        {L"10.0.0.1:0", 0, none},
        {L"10.0.0.1:65536", 0, none},
        {L"10.0.0.1:", 0, none},
        {L"10.0.0.1:80x", 0, none},
        {L"10.0.0.1x", 0, none},
        {L"auth.example.localhost", 0, none},
        {L"localhost:6112", 0, none},
        {L"", 0, none},
        {L"99999999999.0.0.1", 0, none},
    };
    for (const Case & c : cases) {
        NetAddress address;
        // The 0xAB fill proves that a failed parse clears the output: the rejected cases expect an
        // all-zero address, not leftovers.
        std::memset(&address, 0xAB, sizeof(address));
        EXPECT_EQ(ExeAddrParse(&address, c.text, 6112), c.result) << std::wstring(c.text).size();
        EXPECT_EQ(std::memcmp(&address, &c.expected, sizeof(address)), 0) << c.result;
    }
}

TEST(ExeAddr, PrintsAddressAndPort) {
    const NetAddress address = Make(127, 0, 0, 1, 6112);
    wchar_t text[32];
    EXPECT_EQ(ExeAddrToString(&address, text, 32, EXE_ADDR_FORMAT_IP), 9u);
    EXPECT_STREQ(text, L"127.0.0.1");
    // Nine characters of address plus five for ":6112" give 14; the terminator is not counted.
    EXPECT_EQ(ExeAddrToString(&address, text, 32, EXE_ADDR_FORMAT_IP_PORT), 14u);
    EXPECT_STREQ(text, L"127.0.0.1:6112");
    // A buffer of 8 holds 7 characters and the terminator, so the text is cut and the count is
    // what was written, not what was needed.
    EXPECT_EQ(ExeAddrToString(&address, text, 8, EXE_ADDR_FORMAT_IP), 7u);
    EXPECT_STREQ(text, L"127.0.0");
    EXPECT_ASSERTS(ExeAddrToString(&address, text, 32, 2));
}

TEST(ExeAddr, ComparesStoredAddressThenPorts) {
    // Stored in network order, so on this little-endian machine the last byte weighs most.
    const NetAddress low = Make(10, 0, 0, 2, 80);
    const NetAddress high = Make(9, 0, 0, 3, 80);
    EXPECT_EQ(ExeAddrCompare(&low, &high), -1);
    EXPECT_EQ(ExeAddrCompare(&high, &low), 1);
    const NetAddress a = Make(10, 0, 0, 1, 0x0102);
    const NetAddress b = Make(10, 0, 0, 1, 0x0201);
    // The stored ports are subtracted without swapping: 0x0102 is read back as 0x0201 and 0x0201
    // as 0x0102, so the result is 513 - 258 = 255, although the first port is the smaller one.
    EXPECT_EQ(ExeAddrCompare(&a, &b), int(a.port) - int(b.port));
    EXPECT_EQ(ExeAddrCompare(&a, &a), 0);
    EXPECT_TRUE(ExeAddrEqualIp(&a, &b));
    EXPECT_FALSE(ExeAddrEqualIp(&a, &low));
    EXPECT_EQ(ExeAddrGetPort(&a), 0x0102);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(&a.port)[0], 0x01);  // network order
}

} // namespace
