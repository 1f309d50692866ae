/*
 * Builds host replies by hand and checks which IPv4 addresses OsLookupReadReply takes from them.
 * Each Reply starts out valid; the rejection cases then change one detail, such as the type or a
 * pointer, and expect the reader to stop there without following it.
 */
#include "Os/OsSockLookup.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The system's reply layout: a host entry whose pointers lead into the same buffer.
struct HostEntry {
    char * name;
    char ** aliases;
    int16_t type;
    int16_t length;
    char ** list;
};

struct Reply {
    // The alignment lets the start of the buffer be used as a HostEntry, which holds pointers.
    alignas(8) unsigned char bytes[OS_LOOKUP_REPLY_BYTES];

    // Three addresses listed in the order 10.0.0.3, 10.0.0.1, 10.0.0.2.
    Reply() {
        std::memset(bytes, 0, sizeof(bytes));
        // The entry sits at offset 0, the address pointers at 64 and the data at 128, with the
        // name 16 bytes into the data, behind the 12 bytes of addresses. The pointers are
        // absolute, so a copied Reply would still lead into the original.
        auto * entry = reinterpret_cast<HostEntry *>(bytes);
        auto ** list = reinterpret_cast<char **>(bytes + 64);
        char * data = reinterpret_cast<char *>(bytes + 128);
        const unsigned char addresses[3][4] = {{10, 0, 0, 3}, {10, 0, 0, 1}, {10, 0, 0, 2}};
        for (int i = 0; i < 3; ++i) {
            std::memcpy(data + 4 * i, addresses[i], 4);
            list[i] = data + 4 * i;
        }
        // This null ends the address list and also serves as the empty alias list.
        list[3] = nullptr;
        std::strcpy(data + 16, "host");
        entry->name = data + 16;
        entry->aliases = list + 3;
        entry->type = 2;
        entry->length = 4;
        entry->list = list;
    }
    HostEntry * Entry() { return reinterpret_cast<HostEntry *>(bytes); }
};

uint32_t Address(unsigned char d) {
    const unsigned char bytes[4] = {10, 0, 0, d};
    uint32_t address;
    std::memcpy(&address, bytes, 4);
    return address;
}

TEST(OsSockLookup, ReadsAddressesInReplyOrder) {
    Reply reply;
    uint32_t addresses[8] = {};
    ASSERT_EQ(OsLookupReadReply(reply.bytes, sizeof(reply.bytes), addresses, 8), 3u);
    EXPECT_EQ(addresses[0], Address(3));
    EXPECT_EQ(addresses[1], Address(1));
    EXPECT_EQ(addresses[2], Address(2));
    EXPECT_EQ(OsLookupReadReply(reply.bytes, sizeof(reply.bytes), addresses, 2), 2u);
}

TEST(OsSockLookup, RejectsOtherRepliesAndPointersOutsideTheBuffer) {
    Reply ipv6;
    ipv6.Entry()->type = 23;
    ipv6.Entry()->length = 16;
    uint32_t addresses[8];
    EXPECT_EQ(OsLookupReadReply(ipv6.bytes, sizeof(ipv6.bytes), addresses, 8), 0u);

    Reply outside;
    static char elsewhere[4] = {1, 2, 3, 4};
    outside.Entry()->list[1] = elsewhere;
    // Reading stops at the foreign pointer: skipping it would have given 2, as the third address
    // is still valid.
    EXPECT_EQ(OsLookupReadReply(outside.bytes, sizeof(outside.bytes), addresses, 8), 1u);

    Reply listOutside;
    listOutside.Entry()->list = reinterpret_cast<char **>(listOutside.bytes + sizeof(listOutside.bytes));
    EXPECT_EQ(OsLookupReadReply(listOutside.bytes, sizeof(listOutside.bytes), addresses, 8), 0u);
    EXPECT_EQ(OsLookupReadReply(listOutside.bytes, 8, addresses, 8), 0u);  // too short for an entry
}

} // namespace
