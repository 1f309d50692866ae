/*
 * Plays the server's side and the socket for the message tests. SetUp registers the test formats
 * and routes sends into s_sent; Open starts a connection, and OpenEncrypted answers it with a key
 * packet so that both ends hold the same connection key. After that Seal encrypts what Feed passes
 * in, and SentPlain decrypts what the client sent. Both cipher states move with each byte, so
 * their calls must follow the order of the wire, and a new connection needs ResetServer first.
 */
#include "MsgTestSupport.h"
#include "Net/Msg/MsgKeyParams.h"

#include <cstring>

// Static because the handlers and the send hook are plain functions with no pointer to the
// fixture. They outlive a single test, so SetUp empties them.
std::vector<Delivery> MsgTest::s_delivered;
std::vector<uint32_t> MsgTest::s_events;
Bytes MsgTest::s_sent;
int MsgTest::s_eventResult = 1;

namespace {

constexpr uint32_t F(uint32_t type, uint32_t shift, uint32_t n) {
    return MsgField(type, shift, n);
}

const uint32_t FMT_EMPTY[] = {CODE_EMPTY};
// A format is the code followed by one word per field. For counts and strings the shift gives the
// element width, 1 for 16 bits and 2 for 32, and n the limit; for an int n is its bytes on the
// wire. An array word carries neither, as the count before it does.
const uint32_t FMT_MIXED[] = {CODE_MIXED,          F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_INT, 0, 2),
                              F(MSG_FIELD_BLOB, 0, 3), F(MSG_FIELD_COUNT, 1, 4), F(MSG_FIELD_ARRAY, 0, 0),
                              F(MSG_FIELD_STRING, 1, 8)};
const uint32_t FMT_FILL[] = {CODE_FILL, F(MSG_FIELD_BLOB, 0, 1458)};
const uint32_t FMT_SPILL[] = {CODE_SPILL, F(MSG_FIELD_BLOB, 0, 1459)};
// The fields after the group word describe one element, here repeated up to 3 times.
const uint32_t FMT_GROUP[] = {CODE_GROUP, F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_GROUP, 0, 3), F(MSG_FIELD_DWORD, 0, 0),
                              F(MSG_FIELD_STRING, 1, 4)};
const uint32_t FMT_WIDE[] = {CODE_WIDE,
                             F(MSG_FIELD_DWORD2, 0, 0),
                             F(MSG_FIELD_DWORD3, 0, 0),
                             F(MSG_FIELD_INT, 0, 1),
                             F(MSG_FIELD_INT2, 0, 3),
                             F(MSG_FIELD_BLOB2, 0, 2),
                             F(MSG_FIELD_COUNT, 2, 2),
                             F(MSG_FIELD_ARRAY2, 0, 0)};
const uint32_t FMT_REFUSED[] = {CODE_REFUSED};

// The default covers messages without fields, whose record is just the 4-byte code. A new incoming
// format with fields needs its own case, or Deliver keeps only its code.
size_t RecordSize(uint32_t code) {
    switch (code) {
    case CODE_MIXED: return sizeof(RecMixed);
    case CODE_GROUP: return sizeof(RecGroup);
    case CODE_WIDE: return sizeof(RecWide);
    default: return 4;
    }
}

// Copies the record, so tests can compare it after the receive has returned. The result 1 lets
// parsing go on; the 0 from Refuse fails the connection.
int Deliver(const void * record, void *) {
    uint32_t code;
    std::memcpy(&code, record, 4);
    auto * p = static_cast<const uint8_t *>(record);
    MsgTest::s_delivered.push_back({code, Bytes(p, p + RecordSize(code))});
    return 1;
}

int Refuse(const void *, void *) {
    return 0;
}

int OnEvent(void *, uint32_t value) {
    MsgTest::s_events.push_back(value);
    return MsgTest::s_eventResult;
}

// Appends, so several sends read as one continuous stream, which is what the cipher needs.
int CaptureSend(ExeIoSocket *, const void * data, uint32_t bytes) {
    auto * p = static_cast<const uint8_t *>(data);
    MsgTest::s_sent.insert(MsgTest::s_sent.end(), p, p + bytes);
    return 1;
}

template <size_t N>
MsgOutEntry Out(const uint32_t (&format)[N]) {
    return {format, uint32_t(N)};
}

// The array length is taken from the type, but the entry holds just a pointer, so formats need
// static storage.
template <size_t N>
MsgInEntry In(const uint32_t (&format)[N], MsgHandler handler = Deliver) {
    return {format, uint32_t(N), handler};
}

// Stands for a connected socket; the seam takes every send.
alignas(16) uint8_t s_socket[16];

} // namespace

Bytes WireU16(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8)};
}

Bytes WireU32(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// The count is in UTF-16 units and no terminator follows: "abc" becomes 03 00 61 00 62 00 63 00.
Bytes WireString(const std::u16string & text) {
    Bytes bytes = WireU16(uint32_t(text.size()));
    for (char16_t unit : text) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes & part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void MsgTest::SetUp() {
    const MsgOutEntry out[] = {Out(FMT_EMPTY), Out(FMT_MIXED), Out(FMT_FILL), Out(FMT_SPILL), Out(FMT_GROUP),
                               Out(FMT_WIDE)};
    const MsgInEntry in[] = {In(FMT_EMPTY), In(FMT_MIXED), In(FMT_GROUP), In(FMT_WIDE), In(FMT_REFUSED, Refuse)};
    MsgRegisterProtocol(TEST_CHANNEL, 0, out, std::size(out), in, std::size(in));
    MsgTestSetSocketSend(CaptureSend);
    s_events.clear();
    s_sent.clear();
    s_eventResult = 1;
    // Fixed bytes, so each connection of a test agrees on the same key and sealed data can be
    // compared between runs.
    for (size_t k = 0; k < 20; ++k) {
        m_seed[k] = uint8_t(0x11 * k + 3);
        m_connKey[k] = uint8_t(0xA5 ^ (7 * k));
    }
    // Last, because it derives the cipher states from m_connKey filled just above.
    ResetServer();
}

void MsgTest::ResetServer() {
    s_delivered.clear();
    MsgRc4InitFromKey(&m_up, sizeof m_connKey, m_connKey);
    // Both directions start from the same key state but advance separately.
    m_down = m_up;
}

// Connections go first, while their protocol and the send hook are still in place.
void MsgTest::TearDown() {
    for (CMsgConn * conn : m_conns)
        MsgConnDestroy(conn, false, 0);
    MsgUnregisterProtocol(TEST_CHANNEL, 0);
    MsgTestSetSocketSend(nullptr);
}

CMsgConn * MsgTest::Open(int32_t channel) {
    size_t length = 0;
    const uint8_t * params = MsgGetKeyParams(&length);
    CMsgConn * conn = MsgConnOpen(reinterpret_cast<ExeIoSocket *>(s_socket), channel, OnEvent, length, params,
                                  sizeof m_seed, m_seed);
    if (conn)
        m_conns.push_back(conn);
    return conn;
}

// Builds {1, length} followed by the connection key XORed with the shared value. It uses the
// client's own seed, so it reaches that value without the server's private key. A length of 22
// holds the whole key, a smaller one cuts it, a larger one pads with zeros.
Bytes MsgTest::ServerKeyPacket(uint8_t length) {
    size_t paramLength = 0, sharedLength = 0, clientLength = 0;
    const uint8_t * params = MsgGetKeyParams(&paramLength);
    uint8_t shared[64], client[64];
    MsgKeyAgreement(paramLength, params, sizeof m_seed, m_seed, shared, &sharedLength, client, &clientLength);
    Bytes packet = {1, length};
    for (size_t k = 0; k < 20; ++k)
        packet.push_back(m_connKey[k] ^ shared[k]);
    packet.resize(length < 2 ? 2 : length, 0);
    return packet;
}

CMsgConn * MsgTest::OpenEncrypted(int32_t channel) {
    CMsgConn * conn = Open(channel);
    if (!conn)
        return nullptr;
    EXPECT_EQ(MsgReceive(conn, ServerKeyPacket(22).data(), 22, nullptr), 1);
    EXPECT_EQ(MsgConnKeyState(conn), MSG_KEY_ENCRYPTED);
    // Skips the client's key packet, which was sent before encryption began; decrypting it would
    // put m_up out of step.
    m_sentRead = s_sent.size();
    return conn;
}

// Takes just the bytes added since the last call, as m_up must pass over each sent byte exactly
// once.
Bytes MsgTest::SentPlain() {
    Bytes plain(s_sent.begin() + std::ptrdiff_t(m_sentRead), s_sent.end());
    m_sentRead = s_sent.size();
    MsgRc4Crypt(&m_up, plain.size(), plain.data(), plain.data());
    return plain;
}

// Advances m_down, so sealed pieces have to be fed in the order in which they were sealed.
Bytes MsgTest::Seal(const Bytes & plain) {
    Bytes sealed(plain.size());
    MsgRc4Crypt(&m_down, plain.size(), plain.data(), sealed.data());
    return sealed;
}

int MsgTest::Feed(CMsgConn * conn, const Bytes & wire) {
    return MsgReceive(conn, wire.data(), wire.size(), nullptr);
}
