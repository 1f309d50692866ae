// The mission client: the picture of the game instance the player is in, fed by the game
// server's mission messages. Each handler takes the decoded record and the parser's user value
// and returns non-zero to keep the connection.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

int MsCliOnMapFlags(const void * record, void * user);
int MsCliOnMsg372(const void * record, void * user);
int MsCliOnMsg373(const void * record, void * user);
int MsCliOnMsg374(const void * record, void * user);
int MsCliOnMsg375(const void * record, void * user);
int MsCliOnMsg376(const void * record, void * user);
int MsCliOnMsg377(const void * record, void * user);
int MsCliOnMsg378(const void * record, void * user);
int MsCliOnMsg379(const void * record, void * user);
int MsCliOnMsg380(const void * record, void * user);
int MsCliOnMsg381(const void * record, void * user);
int MsCliOnMsg382(const void * record, void * user);
int MsCliOnMsg383(const void * record, void * user);
int MsCliOnMsg384(const void * record, void * user);
int MsCliOnInstanceName(const void * record, void * user);
int MsCliOnMsg388(const void * record, void * user);
int MsCliOnMsg389(const void * record, void * user);
int MsCliOnMsg390(const void * record, void * user);
int MsCliOnMsg391(const void * record, void * user);
int MsCliOnMsg392(const void * record, void * user);
int MsCliOnMsg393(const void * record, void * user);
int MsCliOnMsg394(const void * record, void * user);
int MsCliOnMsg395(const void * record, void * user);
int MsCliOnMsg396(const void * record, void * user);
int MsCliOnMsg397(const void * record, void * user);
int MsCliOnMsg398(const void * record, void * user);
int MsCliOnObserveStart(const void * record, void * user);
int MsCliOnMsg400(const void * record, void * user);
int MsCliOnMsg401(const void * record, void * user);
int MsCliOnMsg403(const void * record, void * user);
int MsCliOnEnvFade(const void * record, void * user);
int MsCliOnMsg405(const void * record, void * user);
int OnErrorRedirect(const void * record, void * user);
int MsCliOnFeatList(const void * record, void * user);
int MsCliOnFeatListClosed(const void * record, void * user);
int MsCliOnMsg409(const void * record, void * user);
int MsCliOnMsg410(const void * record, void * user);
int MsCliOnMsg411(const void * record, void * user);
int MsCliOnMsg412(const void * record, void * user);
int MsCliOnMsg413(const void * record, void * user);
int MsCliOnInstanceInfo(const void * record, void * user);
int MsCliOnServerLoad(const void * record, void * user);
int MsCliOnRegionMusic(const void * record, void * user);
int MsCliOnMsg418(const void * record, void * user);
int MsCliOnObserveListDone(const void * record, void * user);
int MsCliOnMsg420(const void * record, void * user);
int MsCliOnMsg421(const void * record, void * user);
int MsCliOnMsg422(const void * record, void * user);
int MsCliOnMsg423(const void * record, void * user);
int MsCliOnMsg424(const void * record, void * user);
int MsCliOnInstanceLoad(const void * record, void * user);
int MsCliOnTerritory(const void * record, void * user);
int MsCliOnMsg427(const void * record, void * user);
int MsCliOnMsg428(const void * record, void * user);
int MsCliOnMsg429(const void * record, void * user);
int MsCliOnMsg430(const void * record, void * user);
int MsCliOnSky(const void * record, void * user);
int MsCliOnMsg432(const void * record, void * user);
int MsCliOnMsg433(const void * record, void * user);
int MsCliOnMsg434(const void * record, void * user);
int MsCliOnMsg435(const void * record, void * user);
int MsCliOnMsg436(const void * record, void * user);
int MsCliOnDistrict(const void * record, void * user);
int MsCliOnMsg438(const void * record, void * user);

// The context (property slot 17), its queries and setters.

constexpr unsigned MSCLI_PROP_SLOT = 17;
constexpr uint32_t MSCLI_MAP_NONE = 877;
constexpr uint32_t MSCLI_INSTANCE_NONE = 2;
constexpr uint32_t MSCLI_REGION_UNKNOWN = 18;
constexpr uint32_t MSCLI_INSTANCE_NAME_UNITS = 20;
constexpr uint32_t MSCLI_PREGAME_UNITS = 64;
constexpr uint32_t MSCLI_PROGRESS_BARS = 32;

constexpr uint32_t MSCLI_MAP_FLAG_A          = 0x01;
constexpr uint32_t MSCLI_MAP_FLAG_SESSION    = 0x02;
constexpr uint32_t MSCLI_MAP_FLAG_B          = 0x04;
constexpr uint32_t MSCLI_MAP_FLAG_C          = 0x08;
constexpr uint32_t MSCLI_MAP_FLAG_EXPLORABLE = 0x10;

enum : uint32_t {
    UI_MSG_CHAR_TEXTS61              = 0x10000029,
    UI_MSG_MISSION_MAP_FLAGS         = 0x1000008a,
    UI_MSG_MISSION_CLOCK_A           = 0x10000091,
    UI_MSG_MISSION_CLOCK_B           = 0x10000092,
    UI_MSG_MISSION_S399              = 0x10000093,
    UI_MSG_MISSION_S397              = 0x10000094,
    UI_MSG_MISSION_S400              = 0x10000095,
    UI_MSG_MISSION_S401              = 0x10000097,
    UI_MSG_MISSION_S409              = 0x10000098,
    UI_MSG_MISSION_S438              = 0x10000099,
    UI_MSG_MISSION_S384              = 0x100000a0,
    UI_MSG_MISSION_PROGRESS_A        = 0x100000ac,
    UI_MSG_MISSION_PROGRESS_B        = 0x100000ad,
    UI_MSG_MISSION_PROGRESS_C        = 0x100000ae,
    UI_MSG_MISSION_DISTRICT_CHANGED  = 0x100000c3,  // the district as the data word
    UI_MSG_MISSION_096               = 0x10000096,  // MsCliLoadNoticeRecord
    UI_MSG_MISSION_10E               = 0x1000010e,  // {reason} of a closed game connection
    UI_MSG_MISSION_S426              = 0x1000010f,  // {map, same map, notify flag} of a travel
    UI_MSG_MISSION_110               = 0x10000110,  // MsCliTravelAnswer
    UI_MSG_MISSION_111               = 0x10000111,  // MsCliSkillFiles
};

// Notification payloads (they live only during the broadcast).
struct MsCliTextNotice {        // UI_MSG_CHAR_TEXTS61
    const wchar_t * text;
    const void *    second;     // null
    uint32_t        zero;
    float           scale;      // -1
    uint32_t        colour;
};

struct MsCliS397Notice {
    uint32_t        blob[4];
    const wchar_t * name;
    uint32_t        value;
    uint32_t        count;
    const uint8_t * data;
};

struct MsCliClockNotice {       // UI_MSG_MISSION_CLOCK_B
    uint32_t        flagA;
    uint32_t        flagB;
    const wchar_t * caption;
};

// A map load the server orders; a listener that cannot use the file sets *result to 0.
struct MsCliLoadNoticeRecord {
    const wchar_t * name;       // the file's encoded name
    uint32_t        map;
    uint32_t        kind;
    float           x, y;
    float           angle;
    uint32_t        d;
    uint32_t *      result;
};

struct MsCliTravelAnswer {
    uint32_t result;
    uint8_t  descriptor[24];
    uint32_t value;
};

struct MsCliSkillFiles {
    uint32_t         count;
    const uint32_t * ids;
};

// What MsCliProgressGetEntry answers; texts are null when the server sent them empty.
struct MsCliProgressEntry {
    uint32_t        index;
    const wchar_t * caption;
    const wchar_t * text;
    int32_t         value;
    float           rate;
    float           fraction;
    uint32_t        pair[2];
};

bool   MsCliRegisterContextSlot();
void * MsCliContextCreate();
void   MsCliContextDestroy(void * context);
// Empties the context as at the end of a session (the last outpost stays).
void   MsCliReset();

uint32_t        MsCliGetInstanceKind();
uint32_t        MsCliGetMapId();
uint32_t        MsCliGetLastOutpostMapId();
uint32_t        MsCliGetLastOutpostKind();
int32_t         MsCliGetDistrict();
uint32_t        MsCliGetDistrictRegion();
uint32_t        MsCliGetPlayerNumber();
uint32_t        MsCliGetValue432();
// The mission client's global switch (message 432's value): effects use their alternate models.
inline uint32_t MsCliGetGlobalValue() { return MsCliGetValue432(); }
uint32_t        MsCliGetAnnouncementNumber();
int64_t         MsCliGetInstanceTime();
bool            MsCliIsExplorable();
bool            MsCliIsMapFlag1();
bool            MsCliIsMapFlag2();
bool            MsCliIsMapFlag3();
uint32_t        MsCliGetMapFlags();
uint32_t        MsCliGetGameFlags();
// Fields of the current map's mission record; 0 (false) when no map is known.
uint32_t        MsCliGetMapType();
uint32_t        MsCliGetMapField4();
uint32_t        MsCliGetMapRecordFlags();
bool            MsCliIsMapChapter5();
// The mission record's chapter word, 0 when no map is known.
uint32_t        MsCliGetMapChapterIndex();
// From the observe-start message until the next map.
bool            MsCliIsObserving();
bool            MsCliCheckMapTypeRule();
bool            MsCliIsAccountTerritory56();
// Whether chat lines may hold characters of every script here.
bool            MsCliIsAnyScriptAllowed();
uint32_t        MsCliMapToRegionSlot(uint32_t map, uint32_t flag);
// Map types 2, 14 and 18: an outpost (its redirects and answers count as flagged); none is not.
bool            MsCliIsOutpostMap(uint32_t map);
const uint8_t * MsCliGetInstanceKey();
void            MsCliSetInstanceKey(const uint8_t key[16]);
const wchar_t * MsCliGetInstanceName();
void            MsCliSetInstanceName(const wchar_t * name);
const wchar_t * MsCliGetPregameParams();
void            MsCliSetPregameParams(const wchar_t * text);
// The game session's bit (map flag 1), set and cleared by the session's start and end.
void            MsCliSetSessionRunning(bool running);

// Session entry points of the UI shell: the application-message handler (event type 35).
void MsCliGameEnter();
void MsCliGameLeave();
// Application messages 29 (redirect answer), 30 (travel answer) and 31 (game connection closed).
void MsCliOnAppMessage(uint32_t message, uint32_t bytes, const void * data);

// Travel and redirect: the connection layer asks the authentication server and answers with
// application messages 29 and 30.
void MsCliTravel(uint32_t value, uint32_t map, uint32_t resumable, const uint8_t descriptor[24], uint32_t valueE,
                 uint32_t valueF, uint32_t notify);
void MsCliRedirectDefault(uint32_t defaultFlag);
// The pre-game screen's entry: the default redirect, its flag telling whether a character
// record came with the request.
void MsCliRedirectToMap(bool withCharacter);
void MsCliRedirectToDistrict(uint32_t slot, const uint8_t district[16]);
void MsCliRedirect(uint32_t slot, uint32_t map, int32_t territory, uint32_t target, uint32_t value);
void MsCliRetryRedirect();
void MsCliCancelTravelAndLeave();
void MsCliCancelPendingRequests();
// The travel half of the above: a pending travel's cancel (event 16), sent once.
void MsCliFlushPendingGameEvent16();
bool MsCliIsGameFlag0();
// A travel or a redirect is pending.
bool MsCliIsGameFlag220();
void MsCliGetTravelDescriptor(uint8_t out[24]);

// The resume record (archive file 11): a client restarted within ten minutes returns to the instance.
bool MsCliResumeGame();
// After a failed game connection: pending requests cancelled and a running session ended.
void MsCliGameReset();
bool MsCliIsResumeInstance(const uint8_t key[16]);
// The record's travel descriptor, or zeros without a valid record.
void MsCliGetResumeMapInfo(uint8_t out[24]);
void MsCliDeleteResumeRecord();

// The map manifest cache (archive file 5): per map the version whose files are here.
void MsCliManLoad();
void MsCliManSetVersion(uint32_t map, uint32_t version);
bool MsCliManIsCurrent(uint32_t map, uint32_t version);
void MsCliManSave();
// Forgets which maps are current (their files depend on the languages).
void MsCliManReset();
void MsCliManRequestNext();
void MsCliManCancel();
// A phase buffer's id list; false when it breaks off.
bool MsCliManDecodeIds(const uint8_t * bytes, size_t size, std::vector<uint32_t> * ids);

// The server's configuration numbers, read by name.
uint32_t MsCliGetServerValue(const char * name, uint32_t fallback);

// Team queries: instance kind 1 only (a programming error otherwise), except MsCliHasTeamKey.
const uint16_t * MsCliTeamGetName(uint32_t index);
uint32_t         MsCliTeamGetColorIndex(uint32_t index);
uint32_t         MsCliTeamGetTerritory(uint32_t index);
uint32_t         MsCliTeamGetStanding(uint32_t index);
uint32_t         MsCliTeamGetRating(uint32_t index);
const uint32_t * MsCliTeamGetEmblem(uint32_t index);
// The team's colour value, as gadgets of the team take it.
inline uint32_t  MsCliTeamGetGuildId(uint32_t index) { return MsCliTeamGetColorIndex(index); }
uint32_t         MsCliGetTeamCount();
uint32_t         MsCliFindTeamOfAgent(uint32_t key, uint32_t n);
void             MsCliCollectTeamKeys(TArray<uint32_t> * keys);
bool             MsCliHasTeamKey(uint32_t key);
uint32_t         MsCliScoreLookup(uint32_t index);

struct MsnCharSummary;
bool MsCliDecodeCharSummary(size_t size, const void * record, MsnCharSummary * summary, bool * upgraded);
void MsCliEncodeCharSummary(const MsnCharSummary * summary, TArray<uint8_t> * bytes);

// The mission clock and the progress bars.
bool MsCliGetTimerRemaining(uint32_t * value);
bool MsCliProgressGetEntry(uint32_t index, MsCliProgressEntry * entry);
// Once per frame with the frame's elapsed time.
void MsCliAdvanceProgress(float step);

// Language options: a language 0-10 is told to the server during a session.
void MsCliSetLanguageA(uint32_t language);
void MsCliSetLanguageB(uint32_t language);

#ifdef OV_DEV
// The context as lines of text, for tests.
std::string MsCliDevDump();
// Test seams: the connection layer's travel, redirect, cancel and leave calls recorded as lines
// through the agent view's seam instead of made; each reset of a session's end named first.
void MsCliDevRecordConnection(bool on);
void MsCliDevSetResetTrace(void (*trace)(const char * name));
#endif
