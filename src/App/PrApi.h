// Preferences: every user preference in memory behind numbered identifiers of five kinds and
// the key map, each kept in one storage group; changes are written back by save timers.
#pragma once
#include <cstdint>

struct FrPlacement;

enum PrefGroup : uint32_t {
    PREF_GROUP_ACCOUNT = 0,    // kept on the authentication server
    PREF_GROUP_CHARACTER = 1,  // kept on the game server
    PREF_GROUP_LOCAL = 2,      // kept in the archive file "Prefs"
};
constexpr uint32_t PREF_GROUP_COUNT = 3;

// Identifiers: indexes into the definition tables of each kind.
using PrefNumberId = uint32_t;
using PrefEnumId = uint32_t;
using PrefStringId = uint32_t;
using PrefValueId = uint32_t;
using PrefWindowId = uint32_t;

constexpr uint32_t PREF_NUMBER_COUNT = 93;
constexpr uint32_t PREF_ENUM_COUNT = 8;
constexpr uint32_t PREF_STRING_COUNT = 3;
constexpr uint32_t PREF_VALUE_COUNT = 41;
constexpr uint32_t PREF_WINDOW_COUNT = 102;
constexpr uint32_t PREF_KEY_SLOTS = 117;
constexpr uint32_t PREF_STRING_CHARS = 256;  // terminator included

// Identifiers that code outside the preferences names.
enum : uint32_t {
    PREF_NUMBER_CHAT_FILTER_HIGH = 2,  // on: chat filter level 2
    PREF_NUMBER_CHAT_FILTER_OFF = 3,   // on: chat filter level 0
    PREF_NUMBER_POST_PROCESS = 44,
    PREF_NUMBER_SOUND_EAX = 54,
    PREF_NUMBER_SOUND_GLOBAL_FOCUS = 55,
    PREF_NUMBER_SOUND_HARDWARE_3D = 56,
    PREF_NUMBER_SOUND_OPTIMIZE_STEREO = 78,
    PREF_NUMBER_NO_LOD = 84,
    PREF_NUMBER_CHAT_HINT = 47,

    PREF_ENUM_CHAR_SORT_ORDER = 0,
    PREF_ENUM_REFLECTIONS = 2,
    PREF_ENUM_SHADOW_QUALITY = 4,
    PREF_ENUM_TERRAIN_QUALITY = 5,

    PREF_STRING_EMAIL = 0,
    PREF_STRING_SLOT_ORDER = 1,
    PREF_STRING_SECURITY_CHARACTER_NAME = 2,

    PREF_VALUE_CHAT_STATE = 1,
    PREF_VALUE_CHAT_TAB = 2,
    PREF_VALUE_LANGUAGE = 10,
    PREF_VALUE_LANGUAGE_AUDIO = 11,
    PREF_VALUE_SOUND_QUALITY = 19,
    PREF_VALUE_TERRITORY = 21,
    PREF_VALUE_TEXTURE_LOD = 22,
    PREF_VALUE_VOL_BACKGROUND = 24,
    PREF_VALUE_VOL_DIALOG = 25,
    PREF_VALUE_VOL_EFFECT = 26,
    PREF_VALUE_VOL_MUSIC = 27,
    PREF_VALUE_VOL_UI = 28,
    PREF_VALUE_VOL_MASTER = 39,
};

// Window placement: flags, then first horizontal, first vertical, second horizontal and
// second vertical value.
struct PrefWindowPlacement {
    uint32_t flags;
    float h1;
    float v1;
    float h2;
    float v2;
};
static_assert(sizeof(PrefWindowPlacement) == 20);

enum : uint32_t {
    PREF_WINDOW_VISIBLE = 0x01,
    PREF_WINDOW_DEFAULT = 0x02,   // never placed; never stored
    PREF_WINDOW_ANCHOR_H1 = 0x04,
    PREF_WINDOW_ANCHOR_V1 = 0x08,
    PREF_WINDOW_ANCHOR_H2 = 0x10,
    PREF_WINDOW_ANCHOR_V2 = 0x20,
};

// Change notifications broadcast to the frames with a two-word record {identifier, value}.
enum : uint32_t {
    UI_MSG_PREF_ENUM_CHANGED = 0x1000013e,    // new position
    UI_MSG_PREF_NUMBER_CHANGED = 0x1000013f,  // new value
    UI_MSG_PREF_VALUE_CHANGED = 0x10000140,   // stored value after clamping
    UI_MSG_PREF_WINDOW_CHANGED = 0x10000141,  // pointer to the placement record
};

// Once per process: defaults, then the "Prefs" file unless the option prefresetlocal is given.
void PrefLoad();
// Whether PrefLoad has run (the other calls assert when it has not).
bool PrefIsLoaded();
// Writes the local group now when it changed (not during playback).
void PrefSaveNow();
// Hands account and character changes still waiting for their save timer to the connection
// layer, so a change made just before quitting is not lost (not during playback).
void PrefUploadPending();
// Before a new account's data: account and character preferences and windows to defaults.
void PrefResetAll();
// Account blob from the authentication server; character blob from the game server. A blob
// that is empty, short or of an unknown version counts as no stored preferences.
void PrefImportServerData(uint32_t length, const void * data);
void PrefImportCharacterData(uint32_t length, const void * data);

uint32_t        PrefGetNumber(PrefNumberId id);
int32_t         PrefGetEnum(PrefEnumId id);
uint32_t        PrefGetEnumIndex(PrefEnumId id);
const wchar_t * PrefGetString(PrefStringId id);
uint32_t        PrefGetValue(PrefValueId id);
uint32_t        PrefGetValueStored(PrefValueId id);
void            PrefGetWindow(PrefWindowId id, PrefWindowPlacement * out);
bool            PrefIsWindowVisible(PrefWindowId id);
bool            PrefIsWindowDefault(PrefWindowId id);
bool            PrefWindowEqual(const PrefWindowPlacement & a, const PrefWindowPlacement & b);
const uint32_t * PrefGetKeyMap();
uint32_t        PrefGetChatFilterLevel();

void PrefSetNumber(PrefNumberId id, uint32_t value);
void PrefSetEnum(PrefEnumId id, int32_t value);
void PrefSetString(PrefStringId id, const wchar_t text[]);
void PrefSetValue(PrefValueId id, uint32_t value);
void PrefSetWindow(PrefWindowId id, const PrefWindowPlacement & placement);
void PrefSetWindowVisible(PrefWindowId id, bool on);
void PrefResetWindow(PrefWindowId id);
void PrefSetKeyMap(uint32_t count, const uint32_t entries[]);
void PrefSetChatFilterLevel(uint32_t level);

// Conversions between placement records and the frame framework's layout records.
void     PrefWindowToPlacement(const PrefWindowPlacement & placement, FrPlacement * layout);
void     PrefWindowFromPlacement(PrefWindowId id, const FrPlacement & layout, PrefWindowPlacement * out);
uint32_t PrefComputeWindowAnchor(const float position[2], const float extent[2], const float screen[2],
                                 bool noCentring);

bool PrefIsLanguageValid(uint32_t language, int32_t territory);
bool PrefIsTerritoryValid(int32_t territory);

// Graphics defaults: word 0, post-process, reflections, shadows, terrain, texture detail;
// from adapter 0 (fromDevice false) or from the current device.
struct PrefGraphicsDefaults {
    uint32_t word0;
    uint32_t postProcess;
    uint32_t reflections;
    uint32_t shadows;
    uint32_t terrain;
    uint32_t textureDetail;
};
void PrefComputeGraphicsDefaults(bool fromDevice, PrefGraphicsDefaults * out);
// The rule behind it, from the capability flags, video memory (bytes) and the two levels.
void PrefGraphicsDefaultsFrom(uint32_t caps, uint64_t videoMemory, int32_t s, int32_t t, PrefGraphicsDefaults * out);

#ifdef OV_DEV
// Test seam: back to the state before PrefLoad.
void PrefTestReset();
#endif
