// Small services of the UI shell that screens all over the program call.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Const/ConstTypes.h"

#include <cstdint>

// Broadcast queries and requests of the UI shell.
enum : uint32_t {
    UI_MSG_GET_SCREEN_STATE = 0x10000170,  // result: pointer to the state word
    UI_MSG_OPEN_URL = 0x1000017B,          // record: the UTF-8 address
};

// Which screen shows; UI_SCREEN_NONE until a game-screen frame answers.
enum UiScreenState : uint32_t {
    UI_SCREEN_ACCOUNT_EDIT = 0,
    UI_SCREEN_LOGIN = 1,
    UI_SCREEN_CHAR_SELECT = 2,
    UI_SCREEN_PLAY_MODE = 3,
    UI_SCREEN_CHAR_CREATE = 4,
    UI_SCREEN_PRE_GAME = 5,
    UI_SCREEN_STORE = 6,
    UI_SCREEN_LOADING = 7,
    UI_SCREEN_IN_GAME = 8,
    UI_SCREEN_LEAVING = 9,
    UI_SCREEN_NONE = 10,
};

UiScreenState UiGetScreenState();
// An interface sound by its archive file name; `emphasised` picks the louder play flags.
void          UiPlaySound(const wchar_t name[], uint32_t emphasised);
// Stack 0 becomes a perspective of the horizontal angle over a frame of that size (square when
// either side is 0), reaching `distance`.
void          UiSetModelProjection(float width, float height, float fieldOfView, float distance);
FileId        UiGetSkillIcon(uint32_t skill);
// Text id of a territory's name (0-6, -2 international); 100298 (no text) for any other.
TextId        UiGetTerritoryNameId(int32_t territory);
bool          UiIsWikiUrl(const char url[]);
// Web page 1-51 of the page table in the current language, through UiOpenUrl.
void          UiOpenUrlById(uint32_t page);
// Hands a web address to the root frame, which confirms and opens it. Addresses other than
// http: and https: are refused with a log line: callers pass server and mark-up texts.
void          UiOpenUrl(const char url[]);
void          UiOpenUrlW(const wchar_t url[]);
// The district that travel to an outpost aims at: the last one visited when it still fits,
// else the current or the account's.
void          UiGetDistrict(uint32_t mapId, int32_t * territory, uint32_t * language);

// Forwarders to the in-game camera, the skill texts, the shared icon texture cache and the
// preferences' value lists, for the shell's windows.
void             UiCamComputeStartView(const Vec3 & point, Vec3 * eye, float yaw, Vec3 * target);
float            UiCamSetFovDeg(float degrees);
void             UiCamSetRotateSpeed(float factor);
const uint16_t * UiSkillText(uint32_t skill, uint32_t mode);
struct GmCtlTextureCache;
// One more user of the shared icon texture cache.
GmCtlTextureCache * UiIconCacheAcquire();
// The shared cache keeps its 100 newest entries; it must exist.
void             UiIconCacheTrim();
// The {value, stored code} pairs of table `type` (flattened, count in pairs): the tournament
// window's for 0, the skill list's for the others; both outputs cleared first.
void             UiQueryTable(uint32_t type, const uint32_t ** pairs, uint32_t * count);

// The kind a map shows as on the map and in location tags: map 38 by the character's location
// bits, the others by their mission record, kind 10 while a quest still hides them.
uint32_t         UiGetMissionMapKind(uint32_t map);
// The same rule over a given record of the map.
struct ConstMission;
uint32_t         UiMissionMapKindOf(uint32_t map, const ConstMission & mission);
