// The pre-game screen frame: child 5 of the game-screen frame, in front of the pre-game scene.
// It hosts the login frame, the character selection and the play-mode page one at a time,
// keeps the account's characters in slots, and turns its children's events into notifications
// of the game-screen frame.
#pragma once
#include "Engine/Frame/Frame.h"
// UI_MSG_TRAVEL_ABORTED, which the pre-game frame hears too.
#include "Ui/Controls/District/UiCtlDistrict.h"

#include <cstdint>

struct UiPregameScene;

void UiPregameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The screen's record while the frame exists, else null.
const UiPregameScene * UiPregameGetScene();
// Until the play-mode page exists: child 2, Back notifies 6, Next 7 without a record.
void UiPvpPvmPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Children.
enum : uint32_t {
    UI_PREGAME_CHILD_LOGIN = 0,
    UI_PREGAME_CHILD_SELECT = 1,
    UI_PREGAME_CHILD_PAGE = 2,
    UI_PREGAME_CHILD_DNSTAT = 3,
};

// Messages of the game-screen frame and character creation.
enum : uint32_t {
    UI_PREGAME_CREATION_ENDED = 70,
    UI_PREGAME_CREATION_START = 71,
    UI_PREGAME_GET_CREATION_HEIGHT = 72,  // result: uint32_t, whole units
    UI_PREGAME_GET_CREATION_SPAN = 73,    // result: float[2]
    UI_PREGAME_SET_CREATION_CHARACTER = 74,  // data: the appearance word
    UI_PREGAME_SET_CREATION_ITEM = 75,    // data: UiPregameItem
    UI_PREGAME_SHOW_CREATION = 76,        // data: non-zero or zero
    UI_PREGAME_GET_CREATION_SLOT = 77,    // result: int32_t
    UI_PREGAME_GET_STATE = 78,            // result: uint32_t
    UI_PREGAME_LOGIN_NOW = 79,            // data: UiPregameLogin
    UI_PREGAME_LOGGED_IN = 80,
    UI_PREGAME_SET_CAMERA = 81,           // data: mode 0-3
    UI_PREGAME_SELECT_73 = 82,
    UI_PREGAME_SHOW_CURRENT = 83,         // data: 1 show, 0 hide
};

// Screen states (message 78).
enum : uint32_t {
    UI_PREGAME_STATE_LOGIN = 1,
    UI_PREGAME_STATE_SELECT = 2,
    UI_PREGAME_STATE_PAGE = 3,
    UI_PREGAME_STATE_NONE = 5,
};

// Timer 2: the login music.
constexpr uint32_t UI_PREGAME_TIMER_MUSIC = 2;
constexpr uint32_t UI_PREGAME_MUSIC_FILE = 134812;
constexpr uint32_t UI_PREGAME_SOUND_FILE = 96693;

struct UiPregameItem {
    uint32_t item, slot;
};
static_assert(sizeof(UiPregameItem) == 8);

// Pointers of the login the game-screen frame asks for: the password alone is used here.
struct UiPregameLogin {
    const wchar_t * account;
    const wchar_t * password;
    const wchar_t * character;
};
