// What the game-screen frame's files share: its module state.
#pragma once
#include "AgentView/Cinematic/CiCli.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Shell/GameScreen/UiTravel.h"

#include <cstdint>

struct GcLoginResult;
struct GmCtlTextureCache;
struct PyCliReasonNotice;
struct MsCliLoadNoticeRecord;
struct MsCliTravelAnswer;
struct UiChSummary;

namespace IUiGame {

struct CState {
    FrameId             frame;
    uint32_t            count;
    uint32_t            flags;
    uint32_t            connectFlags;
    uint32_t            downloadMode;
    uint32_t            ticks;
    GmCtlTextureCache * icons;
    bool withoutScreen;  // development builds
    UiTravelTarget lastTravel;
};
extern CState s_state;

// The child when it exists and is not being destroyed.
FrameId Live(uint32_t childId);

void OnChildNotify(const FrNotify & notify);
// Pre-game code 11.
void OnLoginReply(const GcLoginResult & reply);
void OnCinematicBegin();
void OnCharacterCreation();
// UI_MSG_PARTY_S473 (record: its text first) and UI_MSG_PARTY_S491.
void OnPartyNotice(const void * record);
void OnPartyQuestion(const PyCliReasonNotice & notice);
// The travel messages 0x10000176-0x1000017A.
void OnTravelMessage(uint32_t message, uintptr_t data);
// Answers of the party's question (child 12) and of the travel's cancel box (child 13).
void OnTravelQuestion(const FrNotify & notify);
void OnTravelCancelled(const FrNotify & notify);
// A cancel box cancelled (7: the pending travel's cancel goes out, the box goes) or destroyed.
void OnCancelBox(const FrNotify & notify);

// Entering the game: pre-game codes 12 and 14, character creation's code 8.
void OnPlayCharacter(const FrNotify & notify);
void OnPlayNewCharacter(const FrNotify & notify);
void OnEnterFromPregame(const FrNotify & notify);
// UI_MSG_MISSION_S426 {map, same map, notify}, UI_MSG_MISSION_096 and UI_MSG_MISSION_S438.
void OnTravelStarts(const uint32_t words[3]);
void OnMapLoad(const MsCliLoadNoticeRecord & record);
// The agent view and the map a load opened go; nothing without an open map.
void CloseMap();
void OnSummaryChanged(const uint32_t words[3]);
// UI_MSG_MISSION_10E and UI_MSG_MISSION_110.
void OnSessionEnded(uint32_t reason);
void OnConnectionFailed(const MsCliTravelAnswer & answer);
// The answers of the reconnect questions and the connection error; false for other children.
bool OnSessionNotify(const FrNotify & notify);
// The selected character's summary, as the account knows it.
UiChSummary & StoredSummary();

} // namespace IUiGame
