// The GameScreen folder: the game-screen frame: its screens, the session, travel and
// reconnection.
// The game-screen frame "Game" (child 2 of the root): it keeps one screen of the client at a
// time, answers which one shows, and tells the downloader what suits it.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Children of the game-screen frame.
enum : uint32_t {
    UI_GAME_CHILD_LOADING = 0,
    UI_GAME_CHILD_ACCOUNT_CREATE = 1,
    UI_GAME_CHILD_ACCOUNT_EDIT = 2,
    UI_GAME_CHILD_CHAR_CREATE = 3,
    UI_GAME_CHILD_STORE = 4,
    UI_GAME_CHILD_PREGAME = 5,
    UI_GAME_CHILD_VIEW = 6,
    UI_GAME_CHILD_CONCISE_OFFER = 7,
    UI_GAME_CHILD_ENTER_CANCEL = 8,
    UI_GAME_CHILD_RECONNECT = 9,
    UI_GAME_CHILD_RECONNECT_LOGIN = 10,
    UI_GAME_CHILD_NOTICE = 11,
    UI_GAME_CHILD_QUESTION = 12,
    UI_GAME_CHILD_TRAVEL_CANCEL = 13,
    UI_GAME_CHILD_OTHER_DIALOG = 15,
    UI_GAME_CHILD_LAST = 17,
    UI_GAME_CHILD_LANGUAGE_BOX = 18,  // the account may not use the text language

};

// Session flags.
enum : uint32_t {
    UI_GAME_FLAG_ENTERING = 0x1,       // the pre-game screen has started entering a game
    UI_GAME_FLAG_WITH_CHARACTER = 0x2, // that request carried a character record
    UI_GAME_FLAG_LOG_OUT = 0x4,        // log out completely when the session ends
    UI_GAME_FLAG_LEAVING = 0x8,        // the player is leaving the game
};

// Download modes.
enum : uint32_t {
    UI_GAME_DOWNLOAD_PREGAME = 1,
    UI_GAME_DOWNLOAD_CREATION = 2,  // character creation or the store
    UI_GAME_DOWNLOAD_LOADING = 3,
};

// One game-screen frame at a time.
void UiGameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
#ifdef OV_DEV
// Development builds: the frame starts without a screen, for development views to show alone
// (a screen would change the device's fog, lights and material mode and play its sounds).
void UiGameDevStartWithoutScreen();
#endif

uint32_t UiGameGetFlags();
void     UiGameSetFlags(uint32_t flags);
uint32_t UiGameGetConnectFlags();
void     UiGameSetConnectFlags(uint32_t flags);

// Enables or disables character creation, the pre-game screen and the in-game view.
void UiGameEnableScreens(bool enable);
// The login screen afresh; the first one is given the command line's login.
void UiGameShowPregame();
// After a session ended without logging out.
void UiGameReturnToPregame();
// Back to the login screen.
void UiGameLogout();
void UiGameSetAccountName(const wchar_t name[]);
// Reaches the downloader on the second tick after the call.
void UiGameSetDownloadMode(uint32_t mode);
// The in-game view (child 6) with the connect flags; every other child but the loading screen goes.
void UiGameStartView();
// Account creation over the hidden pre-game screen, or the web page where the territory's
// accounts are made.
void UiGameOpenAccountCreate(uint32_t style, uintptr_t record);
void UiGameOpenAccountEdit(uint32_t style);

// What a character enters the game with.
struct UiCharacterStart {
    uint8_t          instanceKey[16];
    uint32_t         friendStatus;  // 4: not known yet, counted as 1
    uint32_t         summaryLength;
    const uint8_t *  summary;
};
// Sends the character into a map: `map` when it is one (not 877), else where the start and the
// character's summary say.
void UiGameEnterGame(FrameId frame, uint32_t map, const UiCharacterStart & start);
// Sends the live character's summary to the account when it changed; map 877: the current one.
void UiGameUpdateSummary(uint32_t map, uint32_t unused, uint32_t word);
// The map and its glyph pages go; the summary is sent first.
void UiGameEndSession();
