// The message layer: serialising and parsing a typical mix of messages (messages per second,
// informative), and the encrypted stream (the output buffer's 1,460-byte pieces through the
// connection's cipher) against OpenSSL's RC4 on pieces of the same size. The reference runs on the
// host (bench/run starts it and passes its port in OV_RC4_REF); the two sides take turns, each
// pass timed by its own side. RC4's cost does not depend on the byte values, only on the piece size.
#include "BenchRc4Ref.h"
#include "BenchUtil.h"
#include "Net/Msg/Msg.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t CHANNEL = 0x81;
constexpr uint32_t F(uint32_t type, uint32_t shift, uint32_t n) {
    return MsgField(type, shift, n);
}

// A move (two words and a small int), a chat line, a list of items and a short blob.
const uint32_t FMT_MOVE[] = {10, F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_INT, 0, 2)};
const uint32_t FMT_CHAT[] = {11, F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_STRING, 1, 122)};
const uint32_t FMT_ITEMS[] = {12, F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_GROUP, 0, 8), F(MSG_FIELD_DWORD, 0, 0),
                              F(MSG_FIELD_INT, 0, 1), F(MSG_FIELD_COUNT, 1, 4), F(MSG_FIELD_ARRAY, 0, 0)};
const uint32_t FMT_ID[] = {13, F(MSG_FIELD_DWORD, 0, 0), F(MSG_FIELD_BLOB, 0, 16)};

#pragma pack(push, 1)
struct RecMove {
    uint32_t code = 10, x = 100, y = 200, facing = 3;
};
struct RecChat {
    uint32_t code = 11, channel = 2;
    uint16_t text[122] = {};
};
struct RecItems {
    uint32_t code = 12, bag = 1, count = 3;
    struct {
        uint32_t id, slot, mods;
        uint16_t mod[4];
    } items[8] = {};
};
struct RecId {
    uint32_t code = 13, kind = 7;
    uint8_t id[16] = {};
};
#pragma pack(pop)

long g_delivered;

int Count(const void *, void *) {
    ++g_delivered;
    return 1;
}

// A connection past the key exchange, without a socket.
CMsgConn * Open(const uint8_t connKey[20]) {
    size_t length = 0, sharedLength = 0, clientLength = 0;
    const uint8_t * params = MsgGetKeyParams(&length);
    uint8_t seed[20] = {1, 2, 3}, shared[64], client[64];
    CMsgConn * conn = MsgConnOpen(nullptr, CHANNEL, nullptr, length, params, sizeof seed, seed);
    MsgKeyAgreement(length, params, sizeof seed, seed, shared, &sharedLength, client, &clientLength);
    uint8_t packet[22] = {1, 22};
    for (int k = 0; k < 20; ++k)
        packet[2 + k] = uint8_t(connKey[k] ^ shared[k]);
    MsgReceive(conn, packet, sizeof packet, nullptr);
    return conn;
}

} // namespace

int main() {
    const MsgOutEntry out[] = {{FMT_MOVE, 4}, {FMT_CHAT, 3}, {FMT_ITEMS, 7}, {FMT_ID, 3}};
    const MsgInEntry in[] = {{FMT_MOVE, 4, Count}, {FMT_CHAT, 3, Count}, {FMT_ITEMS, 7, Count}, {FMT_ID, 3, Count}};
    MsgRegisterProtocol(CHANNEL, 0, out, 4, in, 4);
    const uint8_t connKey[20] = {9, 8, 7, 6, 5, 4, 3, 2, 1};

    RecMove move;
    RecChat chat;
    for (int k = 0; k < 40; ++k)
        chat.text[k] = uint16_t('a' + k % 26);
    RecItems items;
    for (uint32_t k = 0; k < 3; ++k)
        items.items[k] = {k + 1, k, 2, {1, 2, 0, 0}};
    RecId id;

    // The mix: four moves, one chat line, one item list and one id per round.
    constexpr int ROUNDS = 20000;
    constexpr int PER_ROUND = 7;
    CMsgConn * sender = Open(connKey);
    const double sendSeconds = BenchMedianSeconds(5, [&] {
        for (int r = 0; r < ROUNDS; ++r) {
            for (int k = 0; k < 4; ++k)
                MsgSend(sender, sizeof move, &move);
            MsgSend(sender, sizeof chat, &chat);
            MsgSend(sender, sizeof items, &items);
            MsgSend(sender, sizeof id, &id);
        }
    });
    BenchReportEnv("msg_serialise_mix", ROUNDS * PER_ROUND / sendSeconds, nullptr, "msg/s");

    // The same mix on the wire, encrypted as a server would, read in the socket's 2,920-byte pieces.
    std::vector<uint8_t> round;
    const auto put = [&](std::initializer_list<uint32_t> values, size_t bytes) {
        for (uint32_t v : values)
            for (size_t k = 0; k < bytes; ++k)
                round.push_back(uint8_t(v >> (8 * k)));
    };
    for (int k = 0; k < 4; ++k) {
        put({10}, 2), put({100, 200}, 4), put({3}, 2);
    }
    put({11}, 2), put({2}, 4), put({40}, 2);
    for (int k = 0; k < 40; ++k)
        put({uint32_t(chat.text[k])}, 2);
    put({12}, 2), put({1}, 4), put({3}, 1);
    for (uint32_t k = 0; k < 3; ++k)
        put({k + 1}, 4), put({k}, 1), put({2, 1, 2}, 2);
    put({13}, 2), put({7}, 4), put({0, 0, 0, 0}, 4);
    std::vector<uint8_t> plain;
    for (int r = 0; r < ROUNDS; ++r)
        plain.insert(plain.end(), round.begin(), round.end());
    std::vector<std::vector<uint8_t>> sealed;
    std::vector<CMsgConn *> receivers;
    for (int rep = 0; rep < 5; ++rep) {
        MsgRc4State server;
        MsgRc4InitFromKey(&server, sizeof connKey, connKey);
        sealed.emplace_back(plain.size());
        MsgRc4Crypt(&server, plain.size(), plain.data(), sealed.back().data());
        receivers.push_back(Open(connKey));
    }
    int rep = 0;
    const double parseSeconds = BenchMedianSeconds(5, [&] {
        const std::vector<uint8_t> & bytes = sealed[rep];
        for (size_t at = 0; at < bytes.size(); at += 2920)
            MsgReceive(receivers[rep], bytes.data() + at, std::min<size_t>(2920, bytes.size() - at), nullptr);
        ++rep;
    });
    if (g_delivered != 5L * ROUNDS * PER_ROUND)
        std::printf("parse bench: %ld of %ld messages decoded\n", g_delivered, 5L * ROUNDS * PER_ROUND);
    BenchReportEnv("msg_parse_mix", ROUNDS * PER_ROUND / parseSeconds, nullptr, "msg/s");

    // The encrypted stream: every full 1,460-byte buffer is encrypted and handed on; the reference
    // encrypts the same bytes in pieces of the same size, in turns with ours after a warm-up of each.
    const std::vector<uint8_t> stream(16u << 20, 0x5A);
    CMsgConn * streamer = Open(connKey);
    const auto streamPass = [&] {
        const auto start = std::chrono::steady_clock::now();
        MsgConnAppend(streamer, stream.size(), stream.data());
        MsgConnFlushIfPending(streamer);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const bool measured = BenchRc4Compare("msg_stream_rc4", BENCH_RC4_PIECES_1460, stream.size() / 1e6, streamPass,
                                          nullptr);

    MsgConnDestroy(sender, false, 0);
    MsgConnDestroy(streamer, false, 0);
    for (CMsgConn * conn : receivers)
        MsgConnDestroy(conn, false, 0);
    MsgUnregisterProtocol(CHANNEL, 0);
    return measured ? 0 : 1;
}
