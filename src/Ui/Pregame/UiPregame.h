// The login, account and character screens, as the UI shell sees them. Until those screens are
// built, their frames besides the login frame are stand-ins: each records the messages it gets
// (the clients' call recording, CliTestRecord); the character selection does what a player needs
// to pass the pre-game screen, the others' notifications come from tests.
#pragma once
#include "Engine/Frame/Frame.h"

// The login frame (ActFrLogin.h): child 0 of the pre-game frame, style 0x80, its creation
// parameter the pre-game block (account name first) or null; notifies 6 (a cell holding the login
// reply record's address), 7 (a cell holding the region value for the account creation). Its
// login dialog (child 11, ActDlgLogin.h) logs in on message 70 (data: the password text) and shows
// a failed login in an error box.
void ActFrLoginProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Sends message 70 with the value as data to the login dialog (child 11 of the login frame), when
// it exists.
void ActFrLoginSendCmd70(FrameId login, uintptr_t value, uint32_t unused);
// The character selection: child 1 of the pre-game frame; notifies 6-16; answers message 70
// with its selected slot (-1: none), takes messages 72 and 73.
void UiChSelectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Character creation (CharCreate.h): child 3 of the game-screen frame, created with a
// CharCreateParam; notifies 6 (log out), 7 (cancelled), 8 (play the new character).
void CharCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
struct CharCreateParam {
    uint32_t noCampaign;  // the entry's request carried a character: no campaign to choose
    FrameId  pregame;     // the pre-game frame, which shows the character being made
};
// Queries answered by character creation in the result word (it stays 0 with no creation
// alive): 1 once the player cancelled it, or while the new character is being selected.
enum : uint32_t {
    UI_MSG_CHAR_CREATE_QUERY_LEAVING = 0x10000167,
    UI_MSG_CHAR_CREATE_QUERY_WAITING = 0x10000168,
};
// Character creation's notification 8: the new character and the map it starts in.
struct GcCharacterEntry;
struct CharCreatePlayRecord {
    const GcCharacterEntry * character;
    uint32_t                 map;
};
// Account creation (child 1) and editing (child 2, ActEdit.h) of the game-screen frame; both
// notify 6 when they close.
void ActCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void ActEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The re-authentication dialog: notifies 6 when the new login succeeded, 7 when cancelled.
void ActDlgAuthProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The offer of concise skill texts (ActEdit.h): child 7 of the game-screen frame, style 0.
void ActDlgConciseSkillTextOfferProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Child ids and notifications of the stand-ins' screens.
enum : uint32_t {
    ACT_DLG_AUTH_LOGGED_IN = 6,
    ACT_DLG_AUTH_CANCELLED = 7,
    UI_CH_SELECT_GET_SLOT = 70,
};

// Character creation's private broadcasts (record: one 32-bit parameter). Other modules reuse the
// numbers, so a creation screen subscribes to them only while creation lives.
enum : uint32_t {
    CR_MSG_APPEARANCE_CHANGED = 0x20000000,   // the field number
    CR_MSG_SEX_CHANGED        = 0x20000001,
    CR_MSG_CHAPTER_CHANGED    = 0x20000002,   // the campaign 0-3
    CR_MSG_READY_CHANGED      = 0x20000003,
    CR_MSG_SLOT_ITEM_CHANGED  = 0x20000004,   // the creation slot
    CR_MSG_OPTIONS_CHANGED    = 0x20000005,
    CR_MSG_PROFESSION_CHANGED = 0x20000006,
    CR_MSG_STEP_CHANGED       = 0x20000008,
};
