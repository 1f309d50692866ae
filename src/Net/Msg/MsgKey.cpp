// The key agreement and the stream cipher are what the servers speak, weaknesses included:
// a 512-bit Diffie-Hellman group, both directions keyed from the same state, and no
// integrity check on the stream. They cannot change on this side alone.
#include "Base/crypt/BigNum.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Net/Msg/MsgInternal.h"
#include "Net/Msg/MsgKeyParams.h"

#include <bit>

namespace IMsgKey {

constexpr uint32_t PARAMS_VERSION = 1;
constexpr uint32_t EXPONENT_BITS = 512;

// The type is byte 0 of a key packet. Byte 1 is the size of the whole packet, these two header
// bytes included, and the body starts at byte 2.
enum : uint8_t {
    PACKET_CLIENT_VALUE = 0,
    PACKET_SERVER_KEY   = 1,
    PACKET_REFUSED      = 2,
    PACKET_TYPES        = 3,
};
constexpr uint8_t SERVER_KEY_PACKET_BYTES = 2 + MSG_KEY_SEED_BYTES;
// Two header bytes and the 32-bit code behind them.
constexpr uint8_t REFUSED_MIN_BYTES = 6;

uint32_t LoadLe32(const uint8_t * p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A number's little-endian bytes into a 64-byte field, zero-filled.
size_t Export(const BigNum & number, uint8_t out[MSG_KEY_VALUE_BYTES]) {
    size_t size = 0;
    const void * bytes = BigNumGetBytes(number, &size);
    // A residue of the 64-byte prime fits the field; anything longer would run past it in the copy
    // below. The size returned is the number's own, not the field's, and MsgConnStartKeyExchange
    // sends that many bytes.
    ASSERT(size <= MSG_KEY_VALUE_BYTES);
    MemZero(out, MSG_KEY_VALUE_BYTES);
    MemCopy(out, bytes, size);
    return size;
}

void WipeNumber(BigNum * number) {
    MemWipe(number->words.Data(), number->words.Count() * sizeof(uint32_t));
}

// The connection key against the shared value: the server sends them XORed.
void MixKey(const uint8_t value[MSG_KEY_SEED_BYTES], const uint8_t shared[MSG_KEY_SEED_BYTES],
            uint8_t key[MSG_KEY_SEED_BYTES]) {
    for (size_t k = 0; k < MSG_KEY_SEED_BYTES; ++k)
        key[k] = value[k] ^ shared[k];
}

// Finishes the exchange. conn->seed must hold the shared value by now, which
// MsgConnStartKeyExchange stores before it sends. False, for a bad packet or a callback that
// declines, becomes 0 bytes used and makes MsgReceive turn receiving off.
bool OnServerKey(CMsgConn * conn, const uint8_t * packet, void * user) {
    if (conn->keyState != MSG_KEY_EXCHANGE || packet[1] != SERVER_KEY_PACKET_BYTES) {
        LogPrintA(LOG_LEVEL_ERROR, "Msg: server key packet of %u bytes refused", packet[1]);
        return false;
    }
    uint8_t key[MSG_KEY_SEED_BYTES];
    MixKey(packet + 2, conn->seed, key);
    conn->keyState = MSG_KEY_ENCRYPTED;
    MsgRc4InitFromKey(&conn->receiveState, sizeof key, key);
    MemWipe(key, sizeof key);
    // The copy has to be taken before a byte is processed: RC4 moves its state on with the data,
    // and from here the two states advance separately.
    conn->sendState = conn->receiveState;
    // keyState is already set, so a message sent from inside the callback is not dropped by the
    // key check in Send. Code 0 reports that encryption is established.
    return !conn->callback || conn->callback(user, 0);
}

} // namespace IMsgKey

const uint8_t * MsgGetKeyParams(size_t * length) {
    ASSERT(length);
    *length = sizeof MSG_KEY_PARAMS;
    return MSG_KEY_PARAMS;
}

void MsgKeyAgreement(size_t paramLength, const void * params, size_t seedLength, const void * seed,
                     uint8_t shared[MSG_KEY_VALUE_BYTES], size_t * sharedLength,
                     uint8_t clientValue[MSG_KEY_VALUE_BYTES], size_t * clientLength) {
    using namespace IMsgKey;
    ASSERT(shared && sharedLength && clientValue && clientLength);
    ASSERT(seed || !seedLength);
    // Cleared before the checks, so a refused block leaves zero fields and lengths of 0.
    MemZero(shared, MSG_KEY_VALUE_BYTES);
    MemZero(clientValue, MSG_KEY_VALUE_BYTES);
    *sharedLength = *clientLength = 0;
    const auto * block = static_cast<const uint8_t *>(params);
    // The block holds the version at 0, the generator at 4, the prime at 8 and the server value at
    // 72. The length is compared first, which keeps the version read inside the block.
    if (paramLength != MSG_KEY_PARAMS_BYTES || !block || LoadLe32(block) != PARAMS_VERSION)
        return;
    const BigNum generator(LoadLe32(block + 4));
    const BigNum prime(MSG_KEY_VALUE_BYTES, block + 8);
    const BigNum serverValue(MSG_KEY_VALUE_BYTES, block + 8 + MSG_KEY_VALUE_BYTES);
    if (prime.words.Empty())
        return;
    BigNum seedNumber(seedLength, seed);
    BigNum exponent, value;
    // One exponent serves both powers: serverValue^exponent is the shared value,
    // generator^exponent is what the server needs to reach the same number. In small numbers, with
    // prime 23, generator 5, exponent 6 and server value 19, the shared value is 2 and the client
    // value 8.
    BigNumFromSeed(&exponent, EXPONENT_BITS, &seedNumber);
    BigNumPowMod(&value, serverValue, exponent, prime);
    *sharedLength = Export(value, shared);
    BigNumPowMod(&value, generator, exponent, prime);
    *clientLength = Export(value, clientValue);
    // Either number is enough to work out the shared value, as the other inputs are in the
    // parameter block.
    WipeNumber(&seedNumber);
    WipeNumber(&exponent);
}

void MsgConnStartKeyExchange(CMsgConn * conn, size_t paramLength, const void * params) {
    using namespace IMsgKey;
    ASSERT(conn);
    uint8_t shared[MSG_KEY_VALUE_BYTES];
    uint8_t packet[2 + MSG_KEY_VALUE_BYTES];
    size_t sharedLength = 0, clientLength = 0;
    // The agreement reads conn->seed, so it must run before that field is overwritten. The client
    // value goes straight into the packet, behind the header.
    MsgKeyAgreement(paramLength, params, sizeof conn->seed, conn->seed, shared, &sharedLength, packet + 2,
                    &clientLength);
    // From here on the field holds the shared value.
    MemZero(conn->seed, sizeof conn->seed);
    // The value is little-endian, so the low-order bytes are the ones kept; a shorter value leaves
    // zeros behind it.
    MemCopy(conn->seed, shared, std::min(sharedLength, MSG_KEY_SEED_BYTES));
    MemWipe(shared, sizeof shared);
    packet[0] = PACKET_CLIENT_VALUE;
    // The size byte counts the header too: a value of 64 bytes gives 66.
    packet[1] = uint8_t(2 + clientLength);
    MsgSocketSend(conn, packet, uint32_t(2 + clientLength));
}

// Returns the bytes used, or 0 on failure. The size must be exact, because MsgReceive takes what
// follows the server key packet as cipher text.
size_t MsgKeyPacketDispatch(CMsgConn * conn, const uint8_t * data, size_t length, void * user) {
    using namespace IMsgKey;
    // No partial packet is kept between calls, so one must lie whole in the data: a size byte of
    // 40 with 30 bytes at hand is malformed. A size too small for its type is caught by the checks
    // of that type.
    if (length < 2 || data[1] > length || data[0] >= PACKET_TYPES) {
        LogPrintA(LOG_LEVEL_ERROR, "Msg: malformed key packet");
        return 0;
    }
    switch (data[0]) {
    case PACKET_SERVER_KEY:
        return OnServerKey(conn, data, user) ? SERVER_KEY_PACKET_BYTES : 0;
    case PACKET_REFUSED:
        if (conn->keyState == MSG_KEY_EXCHANGE && data[1] >= REFUSED_MIN_BYTES) {
            const uint32_t code = LoadLe32(data + 2);
            LogPrintA(LOG_LEVEL_ERROR, "Msg: connection refused by the server [%u]", code);
            // A code of 0 would read as "encryption established".
            if (code && conn->callback)
                conn->callback(user, code);
        } else {
            LogPrintA(LOG_LEVEL_ERROR, "Msg: malformed refusal packet");
        }
        return 0;
    default:
        LogPrintA(LOG_LEVEL_ERROR, "Msg: client key packet from the server");
        return 0;
    }
}

// The program's own key preparation: five steps of SHA-1's compression over the zero-padded key,
// in the argument order the servers use, before the RC4 key schedule.
void MsgRc4InitFromKey(MsgRc4State * state, size_t keyLength, const void * key) {
    using namespace IMsgKey;
    ASSERT(state);
    ASSERT(keyLength <= MSG_KEY_SEED_BYTES && (key || !keyLength));
    uint8_t bytes[MSG_KEY_SEED_BYTES] = {};
    MemCopy(bytes, key, keyLength);
    uint32_t w[5];
    for (size_t i = 0; i < 5; ++i)
        w[i] = LoadLe32(bytes + 4 * i);
    uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476, e = 0xc3d2e1f0;
    const auto ch = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); };
    const auto par = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
    // z += rol(v, 5) + f + K + W, then w = rol(w, 30); f is taken from w before it turns.
    const auto step = [](uint32_t v, uint32_t & wv, uint32_t & z, uint32_t f, uint32_t k, uint32_t word) {
        z += std::rotl(v, 5) + f + k + word;
        wv = std::rotl(wv, 30);
    };
    constexpr uint32_t K1 = 0x5a827999, K2 = 0x6ed9eba1;
    // The first three steps rotate the registers as SHA-1 does; the last two take up the register
    // order of the first two again, and both ends must agree on that. In the first step ch(b, c,
    // d) is 0x98badcfe, and b then turns from 0xefcdab89 to 0x7bf36ae2.
    step(a, b, e, ch(b, c, d), K1, w[0]);
    step(e, a, d, ch(a, b, c), K1, w[1]);
    step(d, e, c, ch(e, a, b), K1, w[2]);
    step(a, b, e, par(b, c, d), K2, w[3]);
    step(e, a, d, par(a, b, c), K2, w[4]);
    // The registers are added to the key words, not to the starting constants.
    w[0] += a;
    w[1] += b;
    w[2] += c;
    w[3] += d;
    w[4] += e;
    // Low byte first, as LoadLe32 reads: 0x11223344 becomes 44 33 22 11.
    for (size_t i = 0; i < 5; ++i) {
        for (size_t k = 0; k < 4; ++k)
            bytes[4 * i + k] = uint8_t(w[i] >> (8 * k));
    }
    CptRc4Init(state, sizeof bytes, bytes);
    MemWipe(bytes, sizeof bytes);
    MemWipe(w, sizeof w);
}

void MsgRc4Crypt(MsgRc4State * state, size_t length, const void * input, void * output) {
    CptRc4Process(state, length, input, output);
}
