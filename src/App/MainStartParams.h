// The start record: built on the main thread and carried by the application context's
// start event (and so, byte for byte, by a recorded event log).
#pragma once
#include <cstddef>
#include <cstdint>

static_assert(sizeof(wchar_t) == 2, "texts of the start record are UTF-16");

constexpr uint32_t MAIN_START_TEXT_CHARS = 256;
constexpr uint32_t MAIN_START_NAME_CHARS = 20;

enum : uint32_t {
    MAIN_START_FLAG_0 = 1,  // from flag slot 16
    MAIN_START_FLAG_1 = 2,  // from flag slot 24
};

struct MainStartParams {
    uint32_t flags;
    uint32_t soundEax;
    uint32_t soundOptimizeStereo;
    wchar_t  email[MAIN_START_TEXT_CHARS];
    uint32_t keyChordHeld;          // Alt, Control and Shift held while the record was built
    uint32_t postProcess;
    uint32_t soundGlobalFocus;
    uint32_t soundHardware3d;
    wchar_t  password[MAIN_START_TEXT_CHARS];
    wchar_t  characterName[MAIN_START_NAME_CHARS];
    uint32_t reflections;
    uint32_t shadowQuality;
    uint32_t terrainQuality;
    uint32_t textureLod;
    uint32_t noLod;
    uint32_t volMaster;
    uint32_t volMusic;
    uint32_t volBackground;
    uint32_t volDialog;
    uint32_t volEffect;
    uint32_t volUi;
    uint32_t soundQuality;
};
static_assert(sizeof(MainStartParams) == 1140);
static_assert(offsetof(MainStartParams, email) == 12);
static_assert(offsetof(MainStartParams, keyChordHeld) == 524);
static_assert(offsetof(MainStartParams, password) == 540);
static_assert(offsetof(MainStartParams, characterName) == 1052);
static_assert(offsetof(MainStartParams, reflections) == 1092);
static_assert(offsetof(MainStartParams, soundQuality) == 1136);

// Fills the record from the options, the preferences (loaded) and the key state; the password
// moves from the option store into the record.
void MainCliFillStartParams(MainStartParams * params);
// Wipes the record's password so that no copy outlives its use.
void MainCliClearPassword(MainStartParams * params);
