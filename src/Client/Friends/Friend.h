// The friends list: the account's friends and ignored players as the authentication server keeps
// them, mirrored here, plus two kinds of entries kept only on this client.
#pragma once
#include <cstdint>

constexpr uint32_t FRIEND_NAME_UNITS = 20;
constexpr uint32_t FRIEND_KEY_BYTES = 16;
constexpr uint32_t FRIEND_TYPES = 5;

enum : uint32_t {
    FRIEND_TYPE_NONE    = 0,
    FRIEND_TYPE_FRIEND  = 1,
    FRIEND_TYPE_IGNORED = 2,
    FRIEND_TYPE_LOCAL_A = 3,
    FRIEND_TYPE_LOCAL_B = 4,
    FRIEND_STATUS_UNKNOWN = 4,
};

enum : uint32_t {
    UI_MSG_FRIEND_ADDED          = 0x10000085,  // the new entry
    UI_MSG_FRIEND_REQUEST_FAILED = 0x10000086,  // null
    UI_MSG_FRIEND_REMOVED        = 0x10000087,  // the removed entry's id as the data word
    UI_MSG_FRIEND_NAME_CHANGED   = 0x10000088,  // FriendNameNotice
    UI_MSG_FRIEND_CHANGED        = 0x10000089,  // FriendChangeNotice
};

struct FriendEntry {
    uint32_t type;
    uint32_t status;
    uint8_t  key[FRIEND_KEY_BYTES];
    wchar_t  name[FRIEND_NAME_UNITS];
    wchar_t  charName[FRIEND_NAME_UNITS];
    uint32_t id;
    uint32_t userValue;
};

struct FriendNameNotice {
    const wchar_t * name;
    uint32_t        result;
};

struct FriendChangeNotice {
    const FriendEntry * entry;
    uint32_t            oldType;
    uint32_t            oldStatus;
};

void FriendInit();
void FriendShutdown();

void FriendTableInit();
void FriendTableDestroy();
void FriendTableResetAll();
void FriendTableReset();

// Entries in id order: cursor 0 starts.
const FriendEntry * FriendNext(uint32_t * cursor);
const FriendEntry * FriendFindById(uint32_t id);
const FriendEntry * FriendFindByName(const wchar_t * name);
const FriendEntry * FriendFindByCharName(const wchar_t * charName);
const FriendEntry * FriendFindByKey(const uint8_t key[FRIEND_KEY_BYTES]);
uint32_t            FriendGetCategoryCount(uint32_t type);
bool                FriendIsIgnored(const wchar_t * charName);

// Local types (3, 4) change the list at once; the others are asked of the server.
void     FriendAdd(const wchar_t * charName, const wchar_t * name, uint32_t type);
void     FriendRemove(uint32_t id);
void     FriendRename(uint32_t id, const wchar_t * newName);
void     FriendSetType(uint32_t id, uint32_t type);
uint32_t FriendGetStatus();
void     FriendSetStatus(uint32_t status);

// Application messages of the authentication connection (event type 35).
struct EvtDispatch;
void FriendOnServerEvent(const EvtDispatch * event, const void * data);

// The table's own operations.
FriendEntry * FriendTableAdd(uint32_t type, uint32_t status, const uint8_t key[FRIEND_KEY_BYTES], const wchar_t * name,
                             const wchar_t * charName);
void          FriendTableRemove(uint32_t id);
void          FriendTableSetCategory(uint32_t id, uint32_t type);
void          FriendTableSetCharName(uint32_t id, const wchar_t * charName);
void          FriendTableSetAccountName(uint32_t id, const wchar_t * name);
void          FriendTableSetKey(uint32_t id, const uint8_t key[FRIEND_KEY_BYTES]);
void          FriendTableSetStatus(uint32_t id, uint32_t status);
void          FriendTableSetUserData(uint32_t id, uint32_t value);
