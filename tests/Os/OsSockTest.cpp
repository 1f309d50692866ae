// The socket back end against tools/sock_peer.py (the ports come in its environment).
#include "Exe/ExeAddr.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeTestSupport.h"
#include "Os/Win32/OsWin32Io.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

// Winsock's WSAEWOULDBLOCK: the connect has started and its outcome follows as an event.
constexpr uint32_t WOULD_BLOCK = 10035;
// The most bytes that one data call may offer.
constexpr size_t RECV_BYTES = 2920;

// What one socket's owner saw, and how it answers.
struct Owner {
    // Guards the lists and consumed, which the callback may fill while a test polls. Tests that
    // read them without the lock first wait for the closed event.
    std::mutex mutex;
    std::vector<uint32_t> events;
    std::vector<std::string> offered;  // the bytes of each data call
    std::string consumed;
    ExeIoSockConnectRecord record{};
    ExeIoSocket * socket = nullptr;
    bool nullSocketOnFailure = false;
    // The callback's answer to the connected event; 0 turns the connection down.
    int keepOnConnect = 1;
    // By default each call takes everything; a smaller limit leaves bytes that the back end has to
    // offer again.
    size_t consumePerCall = SIZE_MAX;

    std::vector<uint32_t> Events() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    bool Saw(uint32_t event) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    size_t ConsumedBytes() {
        std::lock_guard<std::mutex> lock(mutex);
        return consumed.size();
    }
};

// The two connect events carry the owner in the record's userValue. It is stored in the socket's
// user word there, because later events find their owner only through that word.
int OwnerCallback(ExeIoSocket * socket, uint32_t event, void * record, uintptr_t * userWord) {
    Owner * owner;
    if (event == EXE_IO_SOCK_CONNECT_FAILED || event == EXE_IO_SOCK_CONNECTED) {
        auto * connect = static_cast<ExeIoSockConnectRecord *>(record);
        owner = reinterpret_cast<Owner *>(connect->userValue);
        owner->record = *connect;
        *userWord = reinterpret_cast<uintptr_t>(owner);
    } else {
        owner = reinterpret_cast<Owner *>(*userWord);
    }
    // The lock is held until the return, so once Saw() finds an event, the socket and the consumed
    // bytes that came with it are set as well.
    std::lock_guard<std::mutex> lock(owner->mutex);
    owner->events.push_back(event);
    switch (event) {
    case EXE_IO_SOCK_CONNECT_FAILED:
        owner->nullSocketOnFailure = socket == nullptr;
        return 0;
    case EXE_IO_SOCK_CONNECTED:
        owner->socket = socket;
        return owner->keepOnConnect;
    case EXE_IO_SOCK_DATA: {
        auto * data = static_cast<ExeIoSockDataRecord *>(record);
        owner->offered.emplace_back(reinterpret_cast<char *>(data->data), data->bytes);
        // Tells the back end how much was taken. With a limit of 4 and 10 bytes offered, 6 stay
        // behind for the next call.
        data->consumed = uint32_t(std::min<size_t>(data->bytes, owner->consumePerCall));
        owner->consumed.append(reinterpret_cast<char *>(data->data), data->consumed);
        return 1;
    }
    default:
        return 0;
    }
}

// The peer's pattern: byte i of a connection is i % 251.
std::string Pattern(size_t from, size_t count) {
    // The values wrap after 250, so Pattern(250, 3) is 250, 0, 1. As 251 is odd, a shift by a
    // power of two changes the bytes and is noticed.
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = char((from + i) % 251);
    return bytes;
}

uint16_t PeerPort(const char variable[]) {
    const char * text = std::getenv(variable);
    // Port 0 stands for an unset variable, which SetUp takes as the sign to skip.
    return text ? uint16_t(std::atoi(text)) : 0;
}

NetAddress PeerAddress(const char variable[]) {
    NetAddress address{};
    EXPECT_EQ(ExeAddrParse(&address, L"127.0.0.1", PeerPort(variable)), 1);
    return address;
}

class W9xSock : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PeerPort("OV_SOCK_PEER"))
            GTEST_SKIP() << "runs under tools/sock_peer.py (CTest entry Os_sockets)";
    }
    void TearDown() override {
        // After a failure a socket may still call back: its owner must stay.
        if (!HasFailure()) {
            for (Owner * owner : m_owners)
                delete owner;
        }
    }

    Owner & NewOwner() {
        // Allocated one by one, since the sockets keep the owner's address and growing the vector
        // must not move it.
        m_owners.push_back(new Owner);
        return *m_owners.back();
    }

    static uint32_t Connect(Owner & owner, const char port[], const std::string & initial = "",
                            uint32_t * id = nullptr, uint32_t buffers = 0) {
        const NetAddress address = PeerAddress(port);
        uint32_t socketId = 0;
        const uint32_t result = ExeIoSockConnect(&socketId, &address, OwnerCallback, reinterpret_cast<uintptr_t>(&owner),
                                                 initial.data(), uint32_t(initial.size()), buffers, buffers);
        // The id is expected at once, even for a connect that fails later, because aborting needs
        // it while the connect is still in progress.
        EXPECT_NE(socketId, 0u);
        if (id)
            *id = socketId;
        return result;
    }

    static void WaitFor(Owner & owner, uint32_t event) {
        // A failed ASSERT returns from this helper only. The calling test goes on, and TearDown
        // then keeps the owners because of the failure.
        ASSERT_TRUE(ExeTestWaitFor([&] { return owner.Saw(event); })) << "event " << event;
    }

    // Closes a connected socket through the back end and frees it.
    static void CloseAndFree(Owner & owner) {
        // The peer may have closed the connection already. Otherwise the shutdown asks for the
        // closed event, which has to arrive before the free, as freeing earlier asserts.
        if (!owner.Saw(EXE_IO_SOCK_CLOSED))
            ExeIoSockShutdown(owner.socket, true);
        WaitFor(owner, EXE_IO_SOCK_CLOSED);
        ExeIoSockFree(owner.socket);
    }

private:
    std::vector<Owner *> m_owners;
};

TEST_F(W9xSock, InitialDataGoesOutAfterConnectAndEventsComeInOrder) {
    Owner & owner = NewOwner();
    // The initial data holds a command, its payload and a second command: "echo 5", the five bytes
    // "hello", then "close".
    const uint32_t result = Connect(owner, "OV_SOCK_PEER", "echo 5\nhelloclose\n");
    EXPECT_TRUE(result == WOULD_BLOCK || result == 0) << result;
    WaitFor(owner, EXE_IO_SOCK_CLOSED);

    const std::vector<uint32_t> events = owner.Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), EXE_IO_SOCK_CONNECTED);
    EXPECT_EQ(events.back(), EXE_IO_SOCK_CLOSED);
    // The five bytes may arrive in more than one data call, so only the kind of the events in
    // between is fixed, not their number.
    for (size_t i = 1; i + 1 < events.size(); ++i)
        EXPECT_EQ(events[i], EXE_IO_SOCK_DATA);
    EXPECT_EQ(owner.consumed, "hello");

    EXPECT_EQ(owner.record.userValue, reinterpret_cast<uintptr_t>(&owner));
    EXPECT_EQ(owner.record.firstByte, uint32_t('e'));
    const NetAddress peer = PeerAddress("OV_SOCK_PEER");
    EXPECT_EQ(ExeAddrCompare(&owner.record.peer, &peer), 0);
    EXPECT_EQ(ExeIoSockSend(owner.socket, "late", 4), 0);  // closed
    ExeIoSockFree(owner.socket);
}

TEST_F(W9xSock, PartlyConsumedBytesComeBackAtTheFront) {
    Owner & owner = NewOwner();
    owner.consumePerCall = 4;
    // The peer sends its next part for each line received; the owner takes 4 bytes per call.
    Connect(owner, "OV_SOCK_PEER", "parts 10 5 3\n");
    ASSERT_TRUE(ExeTestWaitFor([&] { return owner.ConsumedBytes() >= 4; }));
    // Each line is sent only after the owner has taken its 4 bytes, so the next part arrives while
    // unread bytes of the last one are waiting.
    ExeIoSockSend(owner.socket, "\n", 1);
    ASSERT_TRUE(ExeTestWaitFor([&] { return owner.ConsumedBytes() >= 8; }));
    ExeIoSockSend(owner.socket, "\n", 1);
    WaitFor(owner, EXE_IO_SOCK_CLOSED);

    // Every call offers the stream from the first byte not yet consumed.
    size_t position = 0, offered = 0, end = 0;
    for (const std::string & bytes : owner.offered) {
        EXPECT_EQ(bytes, Pattern(position, bytes.size()));
        offered += bytes.size();
        end = position + bytes.size();
        // If each part arrives whole, the calls offer bytes 0 to 9, then 4 to 14, then 8 to 17.
        // That is 10 + 11 + 10 = 31 bytes offered for a stream of 18, of which 12 are consumed.
        position += std::min<size_t>(bytes.size(), 4);
    }
    EXPECT_EQ(end, 18u);
    EXPECT_GT(offered, end);  // kept bytes were offered again
    EXPECT_EQ(owner.consumed, Pattern(0, position));
    ExeIoSockFree(owner.socket);
}

TEST_F(W9xSock, MegabyteEchoRoundTripsThroughTheQueue) {
    std::string payload(1 << 20, '\0');
    std::mt19937 random(20240611);
    for (char & ch : payload)
        ch = char(random());
    Owner & owner = NewOwner();
    Connect(owner, "OV_SOCK_PEER", "echo 1048576\n", nullptr, 65535);
    // Sent before the connect completes, so it waits in the queue behind the initial data.
    ASSERT_TRUE(ExeTestWaitFor([&] { return owner.Saw(EXE_IO_SOCK_CONNECTED); }));
    ExeIoSockSetNagle(owner.socket, false);
    EXPECT_EQ(ExeIoSockSend(owner.socket, payload.data(), uint32_t(payload.size())), 1);
    // This has to stay behind the megabyte still queued: the peer echoes exactly 1048576 bytes, so
    // a "close" that overtook them would be echoed as payload.
    EXPECT_EQ(ExeIoSockSend(owner.socket, "close\n", 6), 1);
    WaitFor(owner, EXE_IO_SOCK_CLOSED);
    ASSERT_EQ(owner.consumed.size(), payload.size());
    // Compared inside EXPECT_TRUE so that a failure doesn't print two strings of a megabyte.
    EXPECT_TRUE(owner.consumed == payload);
    for (const std::string & bytes : owner.offered)
        EXPECT_LE(bytes.size(), RECV_BYTES);
    ExeIoSockFree(owner.socket);
}

TEST_F(W9xSock, RefusedConnectReportsEventZeroWithoutSocket) {
    Owner & owner = NewOwner();
    Connect(owner, "OV_SOCK_REFUSED", "x");
    WaitFor(owner, EXE_IO_SOCK_CONNECT_FAILED);
    EXPECT_EQ(owner.Events(), std::vector<uint32_t>{EXE_IO_SOCK_CONNECT_FAILED});
    EXPECT_TRUE(owner.nullSocketOnFailure);
    EXPECT_EQ(owner.record.userValue, reinterpret_cast<uintptr_t>(&owner));
    EXPECT_EQ(owner.record.firstByte, uint32_t('x'));
}

TEST_F(W9xSock, AbortEndsConnectsInProgressOnly) {
    Owner & first = NewOwner();
    Owner & second = NewOwner();
    Owner & connected = NewOwner();
    uint32_t firstId = 0;
    Connect(connected, "OV_SOCK_PEER", "echo\n");
    // This connect must be complete before the aborts, so that they meet a connection they have to
    // leave alone.
    WaitFor(connected, EXE_IO_SOCK_CONNECTED);
    Connect(first, "OV_SOCK_STALL", "", &firstId);
    Connect(second, "OV_SOCK_STALL");

    // A nonzero id ends just that connect; the later call with 0 ends the remaining one made with
    // this callback.
    ExeIoSockAbortConnects(OwnerCallback, firstId);
    WaitFor(first, EXE_IO_SOCK_CONNECT_FAILED);
    EXPECT_TRUE(second.Events().empty());
    ExeIoSockAbortConnects(OwnerCallback, 0);
    WaitFor(second, EXE_IO_SOCK_CONNECT_FAILED);
    EXPECT_TRUE(first.nullSocketOnFailure && second.nullSocketOnFailure);
    EXPECT_EQ(first.Events().size(), 1u);

    // The connected socket still works: its echo comes back.
    EXPECT_EQ(ExeIoSockSend(connected.socket, "ping", 4), 1);
    ASSERT_TRUE(ExeTestWaitFor([&] { return connected.ConsumedBytes() == 4; }));
    EXPECT_EQ(connected.Events(), (std::vector<uint32_t>{EXE_IO_SOCK_CONNECTED, EXE_IO_SOCK_DATA}));
    CloseAndFree(connected);
}

TEST_F(W9xSock, RefusedConnectionIsShutAndClosed) {
    Owner & owner = NewOwner();
    owner.keepOnConnect = 0;
    Connect(owner, "OV_SOCK_PEER", "echo\n");
    WaitFor(owner, EXE_IO_SOCK_CLOSED);
    EXPECT_EQ(owner.Events(), (std::vector<uint32_t>{EXE_IO_SOCK_CONNECTED, EXE_IO_SOCK_CLOSED}));
    // Although the owner turned it down, the connection did get a socket, which still has to be
    // freed; a failed connect has none.
    ExeIoSockFree(owner.socket);
}

TEST_F(W9xSock, ShutdownWithNotifyClosesAndFreeingEarlierAsserts) {
    Owner & owner = NewOwner();
    Connect(owner, "OV_SOCK_PEER", "echo\n");
    WaitFor(owner, EXE_IO_SOCK_CONNECTED);
    // The assert must leave the socket usable, since the normal shutdown and free follow on the
    // same one.
    EXPECT_ASSERTS(ExeIoSockFree(owner.socket));
    ExeIoSockShutdown(owner.socket, true);
    WaitFor(owner, EXE_IO_SOCK_CLOSED);
    EXPECT_EQ(ExeIoSockSend(owner.socket, "x", 1), 0);
    ExeIoSockFree(owner.socket);
}

TEST_F(W9xSock, FullBufferLeftUnreadClosesTheConnection) {
    Owner & owner = NewOwner();
    owner.consumePerCall = 0;
    Connect(owner, "OV_SOCK_PEER", "source 5000\n");
    WaitFor(owner, EXE_IO_SOCK_CLOSED);
    std::lock_guard<std::mutex> lock(owner.mutex);
    ASSERT_FALSE(owner.offered.empty());
    // Nothing is consumed, so the data calls keep starting at byte 0 until the buffer holds 2920
    // of the 5000 bytes. With no room for more, the connection is closed.
    EXPECT_EQ(owner.offered.back(), Pattern(0, RECV_BYTES));
    ExeIoSockFree(owner.socket);
}

TEST_F(W9xSock, IdsSkipZeroAndMessageNumbersWrap) {
    // The next id is the highest one, and the one after it would be 0, which is skipped in favour
    // of 1. Message numbers are 0x8000 plus the counter, so 0x3FFF gives 0xBFFF and the next wraps
    // to 0x8000.
    W9xSockSetCountersForTest(0xFFFFFFFF, 0x3FFF);
    Owner & last = NewOwner();
    Owner & wrapped = NewOwner();
    uint32_t lastId = 0, wrappedId = 0;
    // The message number 0xBFFF ends the range the socket window dispatches.
    Connect(last, "OV_SOCK_PEER", "echo 2\nokclose\n", &lastId);
    Connect(wrapped, "OV_SOCK_REFUSED", "", &wrappedId);
    EXPECT_EQ(lastId, 0xFFFFFFFFu);
    EXPECT_EQ(wrappedId, 1u);
    WaitFor(last, EXE_IO_SOCK_CLOSED);
    EXPECT_EQ(last.consumed, "ok");
    WaitFor(wrapped, EXE_IO_SOCK_CONNECT_FAILED);
    ExeIoSockFree(last.socket);

    uint32_t id, message;
    W9xSockSetCountersForTest(7, 0x3FFF);
    W9xSockTakeIds(&id, &message);
    EXPECT_EQ(message, 0xBFFFu);
    W9xSockTakeIds(&id, &message);
    EXPECT_EQ(message, 0x8000u);  // the 16,385th socket shares the first one's number
    // The first call took 7. The id counts on by itself while the message number wraps.
    EXPECT_EQ(id, 8u);
}

} // namespace
