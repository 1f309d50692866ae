// The key exchange and one encrypted message each way with tools/auth_server.py on 127.0.0.1,
// run by tools/msg_loopback_check.py, whose script makes the server's connections 2 to 6
// refuse, send faulty or split key packets, or send a message with its key packet. Without
// the server (OV_AUTH_PORT) these tests skip.
#include "Exe/ExeAddr.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeTestSupport.h"
#include "MsgTestSupport.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr int32_t AUTH_CHANNEL = 3;
constexpr uint32_t CLIENT_INFO = 2;  // u32, blob(16): the server answers with its hello
constexpr uint32_t HELLO = 1;        // four u32
constexpr uint32_t CLIENT_VALUE = 0x0D15EA5E;

// The code word comes first, then one descriptor for each field. SetUp passes the number of
// entries by hand, 3 here and 5 for the hello, so a change in these arrays must be made there too.
const uint32_t FMT_CLIENT_INFO[] = {CLIENT_INFO, MsgField(MSG_FIELD_DWORD, 0, 0), MsgField(MSG_FIELD_BLOB, 0, 16)};
const uint32_t FMT_HELLO[] = {HELLO, MsgField(MSG_FIELD_DWORD, 0, 0), MsgField(MSG_FIELD_DWORD, 0, 0),
                              MsgField(MSG_FIELD_DWORD, 0, 0), MsgField(MSG_FIELD_DWORD, 0, 0)};

// 0, 4, u16 12, u32 build, u32 1, u32 4.
const uint8_t PREAMBLE[16] = {0, 4, 12, 0, 0x0F, 0x90, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};

// One connection's owner; its callbacks run on the socket thread.
struct Client {
    // Guards the fields below, which the socket thread writes and the test thread reads.
    std::mutex mutex;
    ExeIoSocket * socket = nullptr;
    // Made when the socket connects and destroyed in Close, after the last event.
    CMsgConn * conn = nullptr;
    std::vector<uint32_t> keyEvents;
    std::vector<std::array<uint32_t, 4>> hellos;
    bool failed = false;
    bool closed = false;
    bool connectFailed = false;

    // Runs f under the lock and returns its result. The mutex is not recursive, so f must not call
    // With again.
    template <class F>
    auto With(F f) {
        std::lock_guard<std::mutex> lock(mutex);
        return f();
    }
};

// Runs inside MsgReceive, which OnSocket calls with the mutex held, so it touches the client
// directly; locking here would deadlock. The user pointer is the one given to MsgReceive.
int OnKeyEvent(void * user, uint32_t value) {
    auto * client = static_cast<Client *>(user);
    client->keyEvents.push_back(value);
    // A refusal code is only recorded. Returning 0 makes the receive fail.
    if (value)
        return 0;
    // The client's message should leave at once, hence no Nagle delay and an explicit flush after
    // the send.
    MsgConnSetNagle(client->conn, false);
#pragma pack(push, 1)
    // The record in the order of FMT_CLIENT_INFO: code, value and 16 bytes of blob, 24 bytes in
    // all.
    struct {
        uint32_t code = CLIENT_INFO;
        uint32_t value = CLIENT_VALUE;
        uint8_t id[16];
    } info;
#pragma pack(pop)
    for (uint8_t k = 0; k < 16; ++k)
        info.id[k] = k;
    MsgSend(client->conn, sizeof info, &info);
    MsgConnFlush(client->conn);
    return 1;
}

// Called under the same lock as OnKeyEvent. The four values follow the 4-byte code word, which is
// skipped.
int OnHello(const void * record, void * user) {
    std::array<uint32_t, 4> values;
    std::memcpy(values.data(), static_cast<const uint8_t *>(record) + 4, sizeof values);
    static_cast<Client *>(user)->hellos.push_back(values);
    return 1;
}

// Only the connect events carry the client's pointer in their record. It is saved in the socket's
// user word, where later events find it.
int OnSocket(ExeIoSocket * socket, uint32_t event, void * record, uintptr_t * userWord) {
    Client * client;
    if (event == EXE_IO_SOCK_CONNECT_FAILED || event == EXE_IO_SOCK_CONNECTED) {
        client = reinterpret_cast<Client *>(static_cast<ExeIoSockConnectRecord *>(record)->userValue);
        *userWord = reinterpret_cast<uintptr_t>(client);
    } else {
        client = reinterpret_cast<Client *>(*userWord);
    }
    std::lock_guard<std::mutex> lock(client->mutex);
    switch (event) {
    case EXE_IO_SOCK_CONNECT_FAILED: client->connectFailed = true; return 0;
    case EXE_IO_SOCK_CONNECTED: {
        client->socket = socket;
        size_t length = 0;
        const uint8_t * params = MsgGetKeyParams(&length);
        client->conn = MsgConnOpen(socket, AUTH_CHANNEL, OnKeyEvent, length, params, 0, nullptr);
        return client->conn != nullptr;
    }
    case EXE_IO_SOCK_DATA: {
        auto * data = static_cast<ExeIoSockDataRecord *>(record);
        // Everything is reported as consumed, because the connection itself keeps the start of an
        // unfinished message.
        data->consumed = data->bytes;
        const int result = MsgReceive(client->conn, data->data, data->bytes, client);
        // Once set, the flag stays set, whatever later reads return.
        client->failed |= !result;
        return result;
    }
    case EXE_IO_SOCK_CLOSED: client->closed = true; return 0;
    default: return 0;
    }
}

class MsgLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("OV_AUTH_PORT"))
            GTEST_SKIP() << "run through tools/msg_loopback_check.py";
        const MsgOutEntry out[] = {{FMT_CLIENT_INFO, 3}};
        const MsgInEntry in[] = {{FMT_HELLO, 5, OnHello}};
        MsgRegisterProtocol(AUTH_CHANNEL, 0, out, 1, in, 1);
    }
    void TearDown() override {
        // TearDown runs even when SetUp has skipped the test, so the condition is repeated to
        // avoid unregistering what was never registered.
        if (std::getenv("OV_AUTH_PORT"))
            MsgUnregisterProtocol(AUTH_CHANNEL, 0);
    }

    // The socket thread keeps the address of client, so the object must stay in place until Close
    // has seen the closed event.
    static void Connect(Client & client) {
        NetAddress address{};
        ASSERT_EQ(ExeAddrParse(&address, L"127.0.0.1", uint32_t(std::atoi(std::getenv("OV_AUTH_PORT")))), 1);
        uint32_t id = 0;
        ExeIoSockConnect(&id, &address, OnSocket, reinterpret_cast<uintptr_t>(&client), PREAMBLE, sizeof PREAMBLE,
                         65535, 65535);
    }

    // Closes the socket (a refused read left it open without a close event) and frees both.
    static void Close(Client & client) {
        ASSERT_NE(client.With([&] { return client.socket; }), nullptr);
        ExeIoSockShutdown(client.socket, true);
        // The connection and the socket may be freed only after the closed event; until then a
        // callback could still be using them.
        ASSERT_TRUE(ExeTestWaitFor([&] { return client.With([&] { return client.closed; }); }));
        MsgConnDestroy(client.conn, false, 0);
        ExeIoSockFree(client.socket);
    }
};

} // namespace

TEST_F(MsgLoopback, KeyExchangeThenOneMessageEachWayAndFaultyKeyPacketsFail) {
    // The rows must stay in the order of the server's script, since each row takes the next
    // connection.
    struct Case {
        const char * name;               // what the server's script does on this connection
        std::vector<uint32_t> keyEvents;
        bool fails;
        size_t hellos;
    } cases[] = {
        {"plain exchange", {0}, false, 1},
        {"refusal 42", {42}, true, 0},
        {"key packet of 21 bytes", {}, true, 0},
        {"key packet of 23 bytes", {}, true, 0},
        {"key packet split", {}, true, 0},
        {"hello in the key packet's write", {0}, false, 2},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Client client;
        Connect(client);
        // Rows that expect no hello satisfy this at once, as any size is at least 0. That is why
        // failing rows wait once more below, for the failure itself.
        ASSERT_TRUE(ExeTestWaitFor([&] {
            return client.With([&] { return client.failed || client.connectFailed || client.hellos.size() >= c.hellos; });
        }));
        if (c.fails) {
            ASSERT_TRUE(ExeTestWaitFor([&] { return client.With([&] { return client.failed; }); }));
        }
        client.With([&] {
            EXPECT_FALSE(client.connectFailed);
            EXPECT_EQ(client.keyEvents, c.keyEvents);
            EXPECT_EQ(client.failed, c.fails);
            EXPECT_EQ(client.hellos.size(), c.hellos);
            // The script's extra hello carries 5, 6, 7, 8 and arrives with the key packet, so it
            // comes before the one that answers the client's message.
            if (c.hellos == 2) {
                EXPECT_EQ(client.hellos[0], (std::array<uint32_t, 4>{5, 6, 7, 8}));
            }
            // The server's own hello ends in two zero words.
            if (!client.hellos.empty()) {
                EXPECT_EQ(client.hellos.back()[2] | client.hellos.back()[3], 0u);
            }
            if (!c.fails) {
                EXPECT_EQ(MsgConnKeyState(client.conn), MSG_KEY_ENCRYPTED);
            }
        });
        Close(client);
    }
}
