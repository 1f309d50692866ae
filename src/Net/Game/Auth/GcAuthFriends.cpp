// Friends, contacts and notices on the authentication connection, the small direct sends and
// logging out.
#include "Base/rtl/Log.h"
#include "Net/Game/Auth/GcAccountInternal.h"
#include "Net/Game/Auth/GcPortal.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Auth/GcAuthRequest.h"
#include "Net/Game/Conn/GcConn.h"

#include <cstring>

using IGcAuth::As;
using IGcAuth::CAuthRequest;

namespace {

// Turns server notices into application messages and queues the friend requests. OnNotice lays a
// struct over each decoded record, copies it into a payload and posts that, or adds to the contact
// list in the account state. The friend functions fill a request's outgoing fields and, beside
// them, the payload its answer will carry, then pass it to AddRequest; the small sends go straight
// through SendDirect. MSG_ values go out and NOTICE_ values come in, so the two may share a
// number, as 13 does.
enum : uint32_t {
    MSG_FRIEND_BY_ID   = 12,
    MSG_LOGOUT         = 13,
    MSG_CHAT_REPORT    = 17,
    MSG_FRIEND_BY_NAME = 26,
    MSG_FRIEND_RENAME  = 27,
    MSG_BYTE_38        = 38,
    // Notices.
    NOTICE_FRIEND   = 10,
    NOTICE_STATUS   = 11,
    NOTICE_TEXT     = 12,
    NOTICE_MESSAGE  = 13,
    NOTICE_CONTACT  = 16,
    NOTICE_CONTACT2 = 18,
    NOTICE_CONTACTS = 19,
    NOTICE_VALUES   = 32,
    NOTICE_VALUES2  = 33,
};

constexpr uint32_t CHAT_LINE_UNITS = 256;

#pragma pack(push, 1)
// This and the following structs are overlays for As: the code comes first, and packing keeps the
// fields adjacent, so their order and widths must match the decoded records exactly.
struct FriendNotice {
    uint32_t code;
    uint32_t sequence;
    uint32_t type;
    uint8_t  key[GC_RECORD_BYTES];
    wchar_t  name[GC_NAME_UNITS];
};

struct StatusNotice {
    uint32_t code;
    uint32_t status;
    uint8_t  key[GC_RECORD_BYTES];
    wchar_t  name[GC_NAME_UNITS];
    wchar_t  secondName[GC_NAME_UNITS];
};

struct TextNotice {
    uint32_t code;
    uint32_t value;
    wchar_t  name[GC_NAME_UNITS];
    wchar_t  text[GC_CONTACT_TEXT_UNITS];
};

struct MessageNotice {
    uint32_t code;
    uint32_t values[2];
    wchar_t  texts[2][GC_CONTACT_TEXT_UNITS];
};

// Serves both codes 16 and 18, which differ only in whether the addition is announced.
struct ContactNotice {
    uint32_t code;
    uint32_t values[2];
    uint8_t  id[GC_RECORD_BYTES];
    wchar_t  name[GC_NAME_UNITS];
    wchar_t  secondName[GC_NAME_UNITS];
    wchar_t  text[GC_CONTACT_TEXT_UNITS];
};

// Serves three codes: 32 and 33 use the name and all four values, while for 19 only values[0] is
// read.
struct ValueNotice {
    uint32_t code;
    uint32_t values[4];
    wchar_t  name[GC_NAME_UNITS];
};
#pragma pack(pop)

void Post(uint32_t id, const void * payload, uint32_t size) {
    GcConnPost(0, id, size, payload);
}

// false when the list is full and the record was dropped.
bool AddContact(const ContactNotice & n) {
    std::vector<GcContactRecord> & list = IGcAccount::TheState().contacts;
    // The list grows with what the server sends, so the limit is tested before each addition; a
    // full list keeps its earlier records.
    if (list.size() >= IGcAccount::MAX_CONTACTS) {
        LogPrintA(2, "Contact list full (%u): record dropped", unsigned(list.size()));
        return false;
    }
    GcContactRecord & c = list.emplace_back();
    std::memset(&c, 0, sizeof c);
    std::memcpy(c.id, n.id, sizeof c.id);
    c.value = n.values[0];
    c.value64 = n.values[1];
    IGcAccount::CopyText(c.name, GC_NAME_UNITS, n.name);
    IGcAccount::CopyText(c.secondName, GC_NAME_UNITS, n.secondName);
    IGcAccount::CopyText(c.text, GC_CONTACT_TEXT_UNITS, n.text);
    return true;
}

// Builds what both ways of naming a friend share. The type is the first field of the message, so
// callers append theirs after it, in message order.
CAuthRequest * FriendRequest(uint32_t message, uint32_t type) {
    auto * r = new CAuthRequest(22, message, GC_APP_FRIEND, sizeof(GcFriendPayload));
    r->Word(type);
    r->Payload<GcFriendPayload>(0)->type = type;
    // An empty text in the answer leaves the name that the caller put into the payload.
    r->onText = [](CAuthRequest & q, const wchar_t text[]) {
        if (text[0])
            IGcAccount::CopyText(q.Payload<GcFriendPayload>(0)->name, GC_NAME_UNITS, text);
    };
    return r;
}

} // namespace

namespace IGcAuth {

// Returns true for each code it knows, even when nothing is posted; false leaves the record to the
// caller.
bool OnNotice(uint32_t code, const void * record) {
    switch (code) {
    case NOTICE_FRIEND: {
        const auto * n = As<FriendNotice>(record);
        // The notice counts only while its sequence belongs to a request that was sent; otherwise
        // it is consumed without a message.
        if (!GcFindSentRequest(n->sequence))
            return true;
        GcFriendPayload out{};
        out.type = n->type;
        std::memcpy(out.key, n->key, sizeof out.key);
        IGcAccount::CopyText(out.name, GC_NAME_UNITS, n->name);
        Post(GC_APP_FRIEND, &out, sizeof out);
        return true;
    }
    case NOTICE_STATUS: {
        const auto * n = As<StatusNotice>(record);
        GcFriendStatusPayload out{};
        std::memcpy(out.key, n->key, sizeof out.key);
        IGcAccount::CopyText(out.name, GC_NAME_UNITS, n->name);
        IGcAccount::CopyText(out.secondName, GC_NAME_UNITS, n->secondName);
        out.status = n->status;
        Post(GC_APP_FRIEND_STATUS, &out, sizeof out);
        return true;
    }
    case NOTICE_TEXT: {
        const auto * n = As<TextNotice>(record);
        GcNoticePayload out{};
        out.value = n->value;
        IGcAccount::CopyText(out.name, GC_NAME_UNITS, n->name);
        IGcAccount::CopyText(out.text, GC_CONTACT_TEXT_UNITS, n->text);
        Post(GC_APP_NOTICE, &out, sizeof out);
        return true;
    }
    case NOTICE_MESSAGE: {
        GcMessagePayload out{};
        // Copies both values and both texts in one go, starting just after the code. This relies
        // on GcMessagePayload having the same layout as the rest of MessageNotice.
        std::memcpy(&out, &As<MessageNotice>(record)->values, sizeof out);
        Post(GC_APP_MESSAGE, &out, sizeof out);
        return true;
    }
    case NOTICE_CONTACT:
    case NOTICE_CONTACT2:
        // AddContact must stay first in the condition: it has to run for both codes, and with the
        // test of the code in front, contacts sent as 16 would never be stored. A dropped record
        // is not announced.
        if (AddContact(*As<ContactNotice>(record)) && code == NOTICE_CONTACT2)
            Post(GC_APP_CONTACT_ADDED, As<ContactNotice>(record)->id, GC_RECORD_BYTES);
        return true;
    case NOTICE_CONTACTS: {
        const uint32_t value = As<ValueNotice>(record)->values[0];
        // A nonzero value is passed on as a GC_APP_MESSAGE with empty texts. With zero, the number
        // of contacts held is posted, for example 3 after three stored records; an empty list
        // posts nothing.
        if (value) {
            GcMessagePayload out{};
            out.values[0] = value;
            Post(GC_APP_MESSAGE, &out, sizeof out);
        } else if (const uint32_t count = GcGetContactCount()) {
            Post(GC_APP_CONTACTS, &count, sizeof count);
        }
        return true;
    }
    case NOTICE_VALUES:
    case NOTICE_VALUES2: {
        const auto * n = As<ValueNotice>(record);
        GcFriendValuesPayload out{};
        IGcAccount::CopyText(out.name, GC_NAME_UNITS, n->name);
        std::memcpy(out.values, n->values, sizeof out.values);
        Post(code == NOTICE_VALUES ? GC_APP_FRIEND_VALUES : GC_APP_FRIEND_VALUES2, &out, sizeof out);
        return true;
    }
    default:
        return false;
    }
}

} // namespace IGcAuth

void GcFriendSetById(uint32_t type, const uint8_t key[16], const wchar_t name[]) {
    CAuthRequest * r = FriendRequest(MSG_FRIEND_BY_ID, type);
    r->Bytes(key, GC_RECORD_BYTES);
    auto * p = r->Payload<GcFriendPayload>(0);
    // The key goes into the payload as well as the message, so that the answer posted later can
    // tell which entry it concerns.
    std::memcpy(p->key, key, GC_RECORD_BYTES);
    // The answer finds the entry by this name unless the server names it.
    if (name)
        IGcAccount::CopyText(p->name, GC_NAME_UNITS, name);
    IGcAuth::AddRequest(r);
}

bool GcFriendSetByName(uint32_t type, const wchar_t name[], const wchar_t secondName[]) {
    // Both texts are measured before the request is allocated, so a refusal leaves nothing to free
    // and nothing queued.
    if (!name || !IGcAccount::Fits(name, GC_NAME_UNITS) || !IGcAccount::Fits(secondName, GC_NAME_UNITS))
        return false;
    CAuthRequest * r = FriendRequest(MSG_FRIEND_BY_NAME, type);
    r->Text(name).Text(secondName);
    auto * p = r->Payload<GcFriendPayload>(0);
    IGcAccount::CopyText(p->name, GC_NAME_UNITS, name);
    IGcAccount::CopyText(p->secondName, GC_NAME_UNITS, secondName);
    IGcAuth::AddRequest(r);
    return true;
}

bool GcFriendRename(const uint8_t key[16], const wchar_t name[]) {
    if (!name || !IGcAccount::Fits(name, GC_NAME_UNITS))
        return false;
    auto * r = new CAuthRequest(24, MSG_FRIEND_RENAME, GC_APP_FRIEND_RENAMED, sizeof(GcFriendRenamePayload));
    r->Bytes(key, GC_RECORD_BYTES).Text(name);
    auto * p = r->Payload<GcFriendRenamePayload>(0);
    std::memcpy(p->key, key, GC_RECORD_BYTES);
    IGcAccount::CopyText(p->name, GC_NAME_UNITS, name);
    // A text in the answer replaces the requested name in the payload.
    r->onText = [](CAuthRequest & q, const wchar_t text[]) {
        IGcAccount::CopyText(q.Payload<GcFriendRenamePayload>(0)->name, GC_NAME_UNITS, text);
    };
    IGcAuth::AddRequest(r);
    return true;
}

int32_t GcAuthSendByte38(uint8_t value) {
    const uintptr_t words[] = {MSG_BYTE_38, value};
    return IGcAuth::SendDirect(words, 2);
}

int32_t GcReportChatLine(const wchar_t text[]) {
    if (!text || !IGcAccount::Fits(text, CHAT_LINE_UNITS))
        return 0;
    // The record carries the text's pointer, not its characters, so the text must be valid during
    // the call.
    const uintptr_t words[] = {MSG_CHAT_REPORT, reinterpret_cast<uintptr_t>(text)};
    return IGcAuth::SendDirect(words, 2);
}

void GcLogout() {
    // The order matters: requests are cancelled and the queue is run while the account state still
    // exists, since completing a login reads it. The logout message follows, and only then is the
    // account cleared. SendDirect's status is ignored, so logging out also works locally without a
    // usable connection.
    GcCancelRequests(0xffffffffu);
    GcRunRequests();
    const uintptr_t words[] = {MSG_LOGOUT, 0};
    IGcAuth::SendDirect(words, 2);
    // There may be no connection left. Only the login bit is cleared: a state of 6 (STATE_SYSINFO
    // and STATE_LOGGED_IN) becomes 2.
    if (IGcAuth::Record * current = IGcAuth::TheLayer().current)
        current->state &= ~IGcAuth::STATE_LOGGED_IN;
    IGcAccount::Clear();
    GcPostPortalState();
}
