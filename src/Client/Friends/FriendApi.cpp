// The friends list's requests and the authentication server's answers and presence updates.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Communication/CommCli.h"
#include "Client/Friends/Friend.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Text/Text.h"

#include <cstring>

namespace IFriendApi {

// Sends the user's friend requests to the authentication server and applies its answers to the
// friend table. A request for an entry the server keeps leaves its type and its place in the list
// alone: the change comes back as an application message, which FriendOnServerEvent passes through
// Handle to one of the On functions, and these update the table first and then tell the UI.
// Entries of the local types, from FRIEND_TYPE_LOCAL_A up, are added and removed here at once.
// FriendInit has to run before any answer can be taken in. s_status is the user's own status, not
// a friend's.
uint32_t s_status;

// Codes of the server: entry types 0-2 pass, others are 3 going out and 5 coming in; statuses
// 0-3 pass, others are 4 both ways.
uint32_t TypeToServer(uint32_t type) {
    return type <= FRIEND_TYPE_IGNORED ? type : 3;
}

uint32_t TypeFromServer(uint32_t type) {
    // The fallback 5 lies above FRIEND_TYPE_IGNORED, so OnListAnswer neither moves a known entry
    // nor adds a new one for it: a 3 and a 9 from the server both end up as 5.
    return type <= FRIEND_TYPE_IGNORED ? type : 5;
}

uint32_t StatusCode(uint32_t status) {
    return status <= 3 ? status : FRIEND_STATUS_UNKNOWN;
}

bool KeyIsZero(const uint8_t key[FRIEND_KEY_BYTES]) {
    static const uint8_t zero[FRIEND_KEY_BYTES] = {};
    return std::memcmp(key, zero, FRIEND_KEY_BYTES) == 0;
}

// The array comes by reference, so the loop is bounded by GC_NAME_UNITS and cannot run past a name
// that fills its whole field.
bool Terminated(const wchar_t (&name)[GC_NAME_UNITS]) {
    for (wchar_t c : name)
        if (!c)
            return true;
    return false;
}

// The caller saves the old type and status before it touches the table, as entry already shows the
// new ones here. The notice lives on the stack and is gone when this returns.
void PostChanged(const FriendEntry * entry, uint32_t oldType, uint32_t oldStatus) {
    const FriendChangeNotice notice{entry, oldType, oldStatus};
    FrBroadcastMessage(UI_MSG_FRIEND_CHANGED, &notice, 0);
}

void PostRemoved(uint32_t id) {
    // The entry is already destroyed, so the id itself travels in the pointer argument; receivers
    // must turn it back into a number and not dereference it.
    FrBroadcastMessage(UI_MSG_FRIEND_REMOVED, reinterpret_cast<const void *>(uintptr_t(id)), 0);
}

void OnListAnswer(const GcFriendPayload & p) {
    // A non-zero result is a refusal: its code picks the text for the friends channel, and the
    // table stays as it was.
    if (p.result) {
        const uint16_t * text = TextEncodeIdParams(CommCliGetTextId(p.result), TEXT_PARAM_STR1,
                                                   TextLiteralFrom(p.name).c_str(), TEXT_PARAM_END);
        CommCliPostText(COMMCLI_CHANNEL_FRIENDS, text);
        FrBroadcastMessage(UI_MSG_FRIEND_REQUEST_FAILED, nullptr, 0);
        return;
    }
    const uint32_t type = TypeFromServer(p.type);
    if (const FriendEntry * entry = FriendFindByName(p.name)) {
        // Copies, because the setters below change this same entry, and after FriendTableRemove
        // the pointer is dead and only the id is left to report.
        const uint32_t id = entry->id, oldType = entry->type, oldStatus = entry->status;
        FriendTableSetCharName(id, p.secondName);
        if (!KeyIsZero(p.key))
            FriendTableSetKey(id, p.key);
        if (type == FRIEND_TYPE_NONE) {
            FriendTableRemove(id);
            PostRemoved(id);
            return;
        }
        // With an unlisted type the name and key above are still taken over and announced, but the
        // category stays.
        if (type <= FRIEND_TYPE_IGNORED)
            FriendTableSetCategory(id, type);
        PostChanged(entry, oldType, oldStatus);
        return;
    }
    // Nothing to remove; a type outside the list's adds nothing either.
    if (type == FRIEND_TYPE_NONE || type > FRIEND_TYPE_IGNORED || !p.name[0])
        return;
    // The entry starts with an unknown status, which OnPresence replaces when a status message for
    // this name arrives.
    const FriendEntry * entry = FriendTableAdd(type, FRIEND_STATUS_UNKNOWN, p.key, p.name, p.secondName);
    FrBroadcastMessage(UI_MSG_FRIEND_ADDED, entry, 0);
}

void OnRenameAnswer(const GcFriendRenamePayload & p) {
    // Looked up by key, since the name is the thing that changes. The notice below goes out in
    // every case, also after a refusal or when no entry has the key, so the UI gets the result
    // either way.
    const FriendEntry * entry = p.result ? nullptr : FriendFindByKey(p.key);
    if (entry && p.name[0]) {
        const uint32_t oldType = entry->type, oldStatus = entry->status;
        FriendTableSetAccountName(entry->id, p.name);
        PostChanged(entry, oldType, oldStatus);
    }
    const FriendNameNotice notice{p.name, p.result};
    FrBroadcastMessage(UI_MSG_FRIEND_NAME_CHANGED, &notice, 0);
}

void OnValue(const GcFriendValuesPayload & p) {
    const FriendEntry * entry = FriendFindByName(p.name);
    if (!entry)
        return;
    const uint32_t oldType = entry->type, oldStatus = entry->status;
    // Only the first value of the record is used.
    FriendTableSetUserData(entry->id, p.values[0]);
    PostChanged(entry, oldType, oldStatus);
}

void OnPresence(const GcFriendStatusPayload & p) {
    const FriendEntry * entry = FriendFindByName(p.name);
    if (!entry)
        return;
    const uint32_t oldType = entry->type, oldStatus = entry->status;
    FriendTableSetStatus(entry->id, StatusCode(p.status));
    FriendTableSetCharName(entry->id, p.secondName);
    // FriendTableSetKey asserts on a zero key, so a message without one leaves the known key in
    // place.
    if (!KeyIsZero(p.key))
        FriendTableSetKey(entry->id, p.key);
    PostChanged(entry, oldType, oldStatus);
}

// Whole records with terminated names only.
bool Valid(const GcFriendPayload & p) {
    return Terminated(p.name) && Terminated(p.secondName);
}

bool Valid(const GcFriendRenamePayload & p) {
    return Terminated(p.name);
}

bool Valid(const GcFriendValuesPayload & p) {
    return Terminated(p.name);
}

bool Valid(const GcFriendStatusPayload & p) {
    return Terminated(p.name) && Terminated(p.secondName);
}

template <class T>
void Handle(const EvtAppMessage * header, void (*apply)(const T &)) {
    // The size has to be checked first, because Valid already reads the record that follows the
    // header. A longer message passes and its extra bytes are ignored.
    if (header->bytes < sizeof(T)) {
        LogPrintA(LOG_LEVEL_ERROR, "Friends: message %u ignored: %u bytes, %u expected", header->messageId,
                  header->bytes, unsigned(sizeof(T)));
        return;
    }
    const auto * payload = reinterpret_cast<const T *>(header + 1);
    if (!Valid(*payload)) {
        LogPrintA(LOG_LEVEL_ERROR, "Friends: message %u ignored: a name without its terminator", header->messageId);
        return;
    }
    apply(*payload);
}

} // namespace IFriendApi

using namespace IFriendApi;

void FriendInit() {
    FriendTableResetAll();
    EvtRegisterHandler(EVT_APP_MESSAGE, FriendOnServerEvent, 0);
}

void FriendShutdown() {
    s_status = 0;
    GcFriendSetStatus(0);
    // The handler goes before the table is cleared, so no late answer can fill it again.
    EvtUnregisterHandler(EVT_APP_MESSAGE, FriendOnServerEvent);
    FriendTableResetAll();
}

void FriendAdd(const wchar_t * charName, const wchar_t * name, uint32_t type) {
    ASSERT(charName && charName[0] && name && name[0] && type < FRIEND_TYPES);
    if (type >= FRIEND_TYPE_LOCAL_A) {
        // FriendTableAdd would replace an entry of the same name without a removal message, so a
        // known name ends the call here.
        if (FriendFindByName(name))
            return;
        static const uint8_t zero[FRIEND_KEY_BYTES] = {};
        const FriendEntry * entry = FriendTableAdd(type, 1, zero, name, charName);
        FrBroadcastMessage(UI_MSG_FRIEND_ADDED, entry, 0);
        return;
    }
    GcFriendSetByName(TypeToServer(type), name, charName);
}

void FriendRemove(uint32_t id) {
    const FriendEntry * entry = FriendFindById(id);
    if (entry->type >= FRIEND_TYPE_LOCAL_A) {
        FriendTableRemove(id);
        PostRemoved(id);
        return;
    }
    // The entry stays in the table until the server answers with FRIEND_TYPE_NONE and OnListAnswer
    // removes it.
    GcFriendSetById(FRIEND_TYPE_NONE, entry->key, entry->name);
}

void FriendRename(uint32_t id, const wchar_t * newName) {
    ASSERT(newName && newName[0]);
    const FriendEntry * entry = FriendFindById(id);
    if (entry->type == FRIEND_TYPE_FRIEND || entry->type == FRIEND_TYPE_IGNORED)
        GcFriendRename(entry->key, newName);
}

void FriendSetType(uint32_t id, uint32_t type) {
    ASSERT(type < FRIEND_TYPES);
    const FriendEntry * entry = FriendFindById(id);
    if (type == FRIEND_TYPE_IGNORED)
        FriendTableSetUserData(id, 0);
    if (entry->type >= FRIEND_TYPE_LOCAL_A) {
        // A local entry is added without a key, so the server is asked by name. The request must
        // come before the removal, which destroys the names it reads. The friend returns as a new
        // entry, possibly under another id, once the server answers with a listed type.
        GcFriendSetByName(TypeToServer(type), entry->name, entry->charName);
        FriendTableRemove(id);
        PostRemoved(id);
        return;
    }
    GcFriendSetById(TypeToServer(type), entry->key, entry->name);
}

uint32_t FriendGetStatus() {
    return s_status;
}

void FriendSetStatus(uint32_t status) {
    ASSERT(status <= 3);
    s_status = status;
    GcFriendSetStatus(StatusCode(status));
}

void FriendOnServerEvent(const EvtDispatch *, const void * data) {
    const auto * header = static_cast<const EvtAppMessage *>(data);
    switch (header->messageId) {
    case GC_APP_FRIEND: Handle<GcFriendPayload>(header, OnListAnswer); break;
    case GC_APP_FRIEND_RENAMED: Handle<GcFriendRenamePayload>(header, OnRenameAnswer); break;
    case GC_APP_FRIEND_VALUES: Handle<GcFriendValuesPayload>(header, OnValue); break;
    case GC_APP_FRIEND_STATUS: Handle<GcFriendStatusPayload>(header, OnPresence); break;
    default: break;
    }
}
