// Messages from the authentication server. Replies carry the sequence of their request as
// the first field and act only on a request that waits for its reply.
#include "Base/rtl/Log.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Conn/GcProtocol.h"
#include "Net/Game/Conn/GcRequest.h"

#include <cstring>

namespace {

// Routes each message of the authentication server by the code in its first word. Reply codes go
// to the request whose sequence they carry; the rest are offered to OnNotice, and what it declines
// is handled here as a hello or a data file chunk for the connection. Unknown codes are logged and
// dropped.
enum : uint32_t {
    MSG_HELLO        = 1,
    MSG_RESULT       = 3,
    MSG_TEXT         = 4,
    MSG_ADDRESS      = 8,
    MSG_ACCOUNT_DATA = 17,
    MSG_DATA_FILE    = 23,
};

#pragma pack(push, 1)
struct HelloRecord {
    uint32_t code;
    uint32_t challenge;
    uint32_t value;
    uint32_t reserved[2];
};

struct ResultRecord {
    uint32_t code;
    uint32_t sequence;
    uint32_t result;
};

struct TextRecord {
    uint32_t code;
    uint32_t sequence;
    wchar_t  text[2048];
};

struct DataFileRecord {
    uint32_t code;
    uint32_t count;
    uint8_t  bytes[4096];
};

struct AddressRecord {
    uint32_t code;
    uint32_t sequence;
    uint32_t result;
    uint8_t  address[24];
    int32_t  territory;
};
#pragma pack(pop)

// Replies: their first field is the sequence of the request they answer.
bool IsReply(uint32_t code) {
    // A new reply code must be added here as well as in the request that expects it. Otherwise the
    // message is treated as a notice and never reaches the request.
    switch (code) {
    case 3: case 4: case 5: case 7: case 8: case 9: case 17: case 20: case 22: case 26: case 27:
    case 28: case 29: case 30: case 31: case 34: case 35: case 36: case 38:
        return true;
    default:
        return false;
    }
}

int OnReply(uint32_t code, const void * record, IGcAuth::Record * connection) {
    uint32_t sequence;
    // The sequence sits right behind the four-byte code in every reply, so it can be read before
    // the record's type is known.
    std::memcpy(&sequence, static_cast<const uint8_t *>(record) + 4, sizeof sequence);
    CGcRequest * r = GcFindSentRequest(sequence);
    // Login data describes the connection's account whoever asked for it.
    if (code == MSG_ACCOUNT_DATA && connection)
        IGcAuth::OnAccountData(connection);
    if (!r) {
        LogPrintA(0, "Reply %u to request %u ignored: none waits for it", code, sequence);
        return 1;
    }
    switch (code) {
    case MSG_RESULT:
        r->Answer(static_cast<const ResultRecord *>(record)->result);
        return 1;
    case MSG_TEXT:
        // A text does not answer the request, which goes on waiting for its result in a further
        // message.
        r->OnText(static_cast<const TextRecord *>(record)->text);
        return 1;
    case MSG_ADDRESS: {
        const auto * reply = static_cast<const AddressRecord *>(record);
        // The address goes in before the answer, so the completion step already finds address and
        // territory in the payload.
        r->OnAddress(reply->address, reply->territory);
        r->Answer(reply->result);
        return 1;
    }
    default:
        // The remaining codes belong to particular requests, whose handler also decides the return
        // value.
        return r->OnReply(code, record);
    }
}

} // namespace

int GcAuthOnMessage(const void * record, void * user) {
    const uint32_t code = *static_cast<const uint32_t *>(record);
    auto * connection = static_cast<IGcAuth::Record *>(user);
    if (IsReply(code))
        return OnReply(code, record, connection);
    // Notices come before the switch, so a code that OnNotice accepts never gets to the cases
    // below.
    if (IGcAuth::OnNotice(code, record))
        return 1;
    switch (code) {
    case 0:
        return 1;
    case MSG_HELLO: {
        const auto * hello = static_cast<const HelloRecord *>(record);
        IGcAuth::OnHello(connection, hello->challenge, hello->value);
        return 1;
    }
    case MSG_DATA_FILE: {
        const auto * chunk = static_cast<const DataFileRecord *>(record);
        IGcAuth::OnDataFileChunk(connection, chunk->bytes, chunk->count);
        return 1;
    }
    default:
        LogPrintA(0, "Auth message %u not handled", code);
        return 1;
    }
}
