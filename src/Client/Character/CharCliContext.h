// The character client's context: one per thread, in property slot 11, filled by the handlers of
// the character messages; the observer's ranking and the context's own queries.
#pragma once
#include "Client/Character/CharCliAgentRecords.h"
#include "Client/Character/CharCliMapModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharCliProgressModel.h"
#include "Client/Character/CharCliQuestModel.h"
#include "Client/Character/CharCliSkillModel.h"
#include "Client/CliCap.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CCharCliCharacter;
struct CharCliContext;
struct HandleRec;

// Ranks the teams seen in observer mode every 5 s.
class CCharCliObserver : public CAgTimerObject {
public:
    CCharCliObserver() : CAgTimerObject(0) {}
    void OnTimer() override;

    struct Party {
        float    score;
        uint32_t team;
    };
    std::vector<Party> parties;
    uint32_t           tickFlags = 0;
    uint32_t           tickDue = 0;
    AgentId            agent = 0;
    uint32_t           marker = 0;
};

struct CharCliContext {
    std::vector<uint32_t>                 scoreBuffer;
    CCliCap                               scoreBufferCap;
    std::unique_ptr<CharCliPendingRecord> pendingRecord;
    std::vector<uint32_t>                 downloads;  // sorted
    std::vector<CharCliDamageEntry>       damage;
    CCliCap                               damageCap;
    std::vector<HandleRec *>              sounds;     // in start order
    std::vector<uint32_t>                 seenBits;   // no message fills it
    uint32_t                              formationValue = 0;
    uint32_t                              value124 = 0;
    uint32_t                              value125 = 0;
    uint32_t                              effectValues[2] = {};
    CharCliTextBuffer                     chatText;
    CharCliTextBuffer                     dialogText;
    CharCliWordList                       wordLists[2];
    std::vector<CharCliQuest>             quests;  // by id
    std::vector<uint32_t>                 questDoneBits;
    uint32_t                              activeQuest = 0;
    std::vector<CharCliMission>           missions;  // by id
    CharCliExploreGrid                    exploreGrid;
    CharCliExploreReception               exploreReception;
    AgPosition                            mapPoint{};
    std::vector<uint32_t>                 locationBits[CHARCLI_LOCATION_SETS];
    std::vector<CharCliLocationTag>       locationTags;
    std::vector<uint32_t>                 flagBits;
    std::vector<CharCliAgentState>        agentStates;
    std::vector<CharCliMinion>            minions;  // by agent id
    std::vector<CCharCliCharacter *>      characters;
    std::vector<AgentId>                  henchmen;  // sorted
    std::unordered_map<AgentId, int32_t>  morale;
    CCharCliObserver                      observer;
    uint32_t                              ownPlayer = 0;
    CCharCliCharacter *                   ownCharacter = nullptr;
    std::vector<uint16_t>                 ownNameOverride;  // with its terminator; empty: none
    bool                                  hasOwnNameOverride = false;
    AgPosition                            pendingClick{};
    uint32_t                              ownTeam = 0;
    std::vector<CharCliProfession>        professions;  // by agent id
    CharCliSkillTables                    skills;       // attributes, buffs, pets, skill bars
    std::vector<CharCliScoreEntry>        scores[CHARCLI_SCORE_ROWS];
    uint32_t                              scoreSamples = 0;
    std::vector<CharCliAgentExtra>        agentExtras;
    std::vector<CharCliMapMarker>         mapMarkers;
    std::vector<CharCliNpcRecord>         npcs;
    std::vector<CharCliPlayerRecord>      players;
    CharCliPointCounter                   counters[CHARCLI_POINT_COUNTERS];
    uint32_t                              counterFlushPending = 0;
    uint32_t                              factionPoints[4] = {};
    uint32_t                              unlockBits = 0;
    std::vector<CharCliTitle>             titles;
    std::vector<CharCliTitleTrack>        titleTracks;  // kept over a reset
    std::vector<CharCliHeroEntry>         heroes;       // by agent id
    std::vector<CharCliHeroPoolEntry>     heroPool;     // by hero id
    std::vector<CharCliEffectEntry>       effectList;  // one entry per agent, unordered
    uint32_t                              viewAction[5] = {};  // W1-W5 of the pending view action
    uint32_t                              barArgument = 0;
    AgentId                               creationAgent = 0;
    AgPosition                            ownReported{};  // the own position last sent (request 77)
};

// Context.
bool             CharCliRegisterContextSlot();
void *           CharCliContextCreate();
void             CharCliContextInit(CharCliContext * context);
void             CharCliContextDestroy(void * context);
void             CharCliContextReset();
CharCliContext * CharCliGetContext();
void             CharCliCharacterFactory(AgentId id, uint32_t identity, uint32_t reserved, AgKindEventFn * callback,
                                         void ** record);
void             CharCliCharacterOnEvent(const AgEvent * event);

// Message table queries.
const CharCliPendingRecord * CharCliGetPendingRecord();
uint32_t CharCliGetFormationValue();
uint32_t CharCliGetValue124();
uint32_t CharCliGetEffectValue1();
uint32_t CharCliGetEffectValue2();
// {name, value} of the entry at the iterator and true; at the end zeroed and false.
bool     CharCliDamageMonitorEnum(uint32_t * iterator, CharCliDamageNotice * out);
// The interaction agent (message 197) and whether no window opened since (0 or 1).
AgentId  CharCliGetInteractionAgent();
uint32_t CharCliGetInteractionFresh();
// Stops the position sounds with their fade and closes them (context reset).
void     CharCliStopSounds(CharCliContext * context);
