// The account the authentication server logged in: filled by the login and by the replies
// to later requests, cleared at logout. The screens and the game connection read it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t GC_EMAIL_UNITS = 64;
constexpr uint32_t GC_NAME_UNITS = 20;
constexpr uint32_t GC_RECORD_BYTES = 16;
constexpr uint32_t GC_CHARACTER_DATA_BYTES = 64;
constexpr uint32_t GC_CONTACT_TEXT_UNITS = 256;

// One entry of the character list.
struct GcCharacterEntry {
    uint32_t value;   // the listing marker: 3600 after a deletion request, 0 after entering play
    uint32_t length;  // bytes of data
    uint8_t  record[GC_RECORD_BYTES];
    wchar_t  name[GC_NAME_UNITS];
    uint8_t  data[GC_CHARACTER_DATA_BYTES];
    // 0 playable, 107 the name must be changed first, else an error code. No message of the
    // protocol fills it: servers leave it 0.
    uint32_t playStatus;
};
static_assert(sizeof(GcCharacterEntry) == 132);

struct GcContactRecord {
    uint8_t  id[GC_RECORD_BYTES];
    uint32_t value;
    uint32_t reserved;
    uint64_t value64;
    wchar_t  name[GC_NAME_UNITS];
    wchar_t  secondName[GC_NAME_UNITS];
    wchar_t  text[GC_CONTACT_TEXT_UNITS];
};
static_assert(sizeof(GcContactRecord) == 624);

// Queues the login with what the portal issued: its user identifier and game token, the
// character to play (null or empty: none) and a second name. email is the portal account's
// (kept with the account; may be null); storedName tells that the name was the remembered
// one. false, and nothing queued, when a text does not fit its field.
bool GcCreateLoginRequest(const uint8_t userId[GC_RECORD_BYTES], const uint8_t token[GC_RECORD_BYTES],
                          const wchar_t characterName[], const wchar_t secondName[], const wchar_t email[] = nullptr,
                          bool storedName = false);

// Payload of the login's completion (application message 14).
struct GcLoginResult {
    uint32_t result;
    wchar_t  email[GC_EMAIL_UNITS];
    wchar_t  characterName[GC_NAME_UNITS];  // empty when no character was chosen
    wchar_t  secondName[GC_NAME_UNITS];
    uint32_t accountTerritory;
    uint32_t accountType;
    uint32_t accountStatus;
    uint32_t characterCount;
    int32_t  addressTerritory;
    uint32_t banMinutes;      // a suspended account's remaining suspension
    uint32_t banReason;
    uint16_t portalWords[4];  // the portal's notification words on a portal error
    uint8_t  accountId[GC_RECORD_BYTES];
    uint8_t  characterRecord[GC_RECORD_BYTES];
    uint8_t  address[24];     // a login answered with another server's address
    uint8_t  licenceVersion;  // the licence version the account accepted last
    uint8_t  padding[3];
    uint32_t matrixFlag;      // non-zero: the login passes the matrix-card step
    uint32_t matrixChallenge[3];  // the cells the matrix-card step asks for
    uint8_t  reserved[20];
};
static_assert(sizeof(GcLoginResult) == 344);
static_assert(offsetof(GcLoginResult, banMinutes) == 232 && offsetof(GcLoginResult, portalWords) == 240);
static_assert(offsetof(GcLoginResult, licenceVersion) == 304 && offsetof(GcLoginResult, matrixFlag) == 308 &&
              offsetof(GcLoginResult, matrixChallenge) == 312);

// The account state.
const wchar_t *          GcGetAccountEmail();
const wchar_t *          GcGetLoginCharacterName();
const wchar_t *          GcGetLoginSecondName();
const uint8_t *          GcGetAccountId();
const uint8_t *          GcGetCharacterRecord();
uint32_t                 GcGetAccountType();
int32_t                  GcGetAccountTerritory();
int32_t                  GcGetTerritory();
// -3 keeps the current one.
void                     GcSetTerritory(int32_t territory);
uint32_t                 GcGetAccountStatus();
uint32_t                 GcGetCharacterCount();
const GcCharacterEntry * GcGetCharacter(uint32_t index);
const GcCharacterEntry * GcFindCharacter(const wchar_t name[]);
uint32_t                 GcGetContactCount();
const GcContactRecord *  GcGetContact(uint32_t index);
const GcContactRecord *  GcFindRecordById(const uint8_t id[GC_RECORD_BYTES]);
// The server's preference blob: -1 until the server sent one after a login, else 0 or the
// result of the last upload.
int32_t                  GcGetPrefsBlobState();
const uint8_t *          GcGetPrefsBlob(uint32_t * size);
uint32_t                 GcGetRenameCount();
void                     GcIncRenameCount();
// What the login's account data grants: additional character slots, and the renames of the
// rename service less those used (never below 0).
uint32_t                 GcGetExtraCharacterSlots();
uint32_t                 GcGetRenamesLeft();
uint32_t                 GcGetServerLoad();
void                     GcSetServerLoad(uint32_t value);
// The length of the password the login form handed on: kept with the account, never logged
// or sent.
void                     GcSetSessionValue(uint32_t value);
uint32_t                 GcGetSessionValue();

#ifdef OV_DEV
// Development seam: a character of the list as a login would leave it (no map record), its data
// cut to the field; and an empty list.
void GcTestStoreCharacter(const wchar_t name[], uint32_t length, const uint8_t data[]);
void GcTestClearCharacters();
// The listing marker and play status of a listed character, the extra slots and the current
// character as a login would leave them; false when no character has the name.
bool GcTestSetListingMarker(const wchar_t name[], uint32_t marker);
bool GcTestSetPlayStatus(const wchar_t name[], uint32_t status);
void GcTestSetExtraSlots(uint32_t slots);
void GcTestSetLoginCharacterName(const wchar_t name[]);
// The logged-in account's e-mail and type.
void GcTestSetAccountEmail(const wchar_t email[]);
void GcTestSetAccountType(uint32_t type);
#endif
