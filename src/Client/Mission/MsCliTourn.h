// The mission client's tournaments: two tables so that a refresh is built beside the visible one,
// the party's registrations, numbered slots with their participants, and the status notice of the
// soonest tournament that concerns the player.
#pragma once
#include "Text/Text.h"

#include <cstdint>
#include <memory>
#include <vector>

enum : uint32_t {
    UI_MSG_MISSION_TOURN_NOTICE           = 0x1000013b,  // MsCliTournNotice
    UI_MSG_MISSION_TOURN_CHANGED          = 0x1000015b,
    UI_MSG_MISSION_TOURN_SLOT             = 0x1000015c,  // {id, slot}
};

constexpr uint32_t MSCLI_TOURN_NAME_UNITS = 32;
constexpr uint32_t MSCLI_TOURN_TAG_UNITS = 5;
// Ids index the table directly.
constexpr uint32_t MSCLI_TOURN_MAX_ID = 65535;
// Participants waiting for their slot's commit.
constexpr uint32_t MSCLI_TOURN_MAX_PENDING = 4096;
// Slots of one tournament (a bracket of 512 matches has 1023).
constexpr uint32_t MSCLI_TOURN_MAX_SLOTS = 1024;

namespace MissionClient {

struct TournamentParticipant {
    uint32_t g1;
    wchar_t  name[MSCLI_TOURN_NAME_UNITS];
    wchar_t  tag[MSCLI_TOURN_TAG_UNITS];
    int32_t  g4;   // 0xFFFF on the wire is -1
    uint32_t g5, g6, g7, g8;
    uint32_t g10, g9;
    uint32_t g11, g12, g13, g14;
    uint32_t g16, g15;
    uint32_t g17, g18, g19;
    uint32_t position;   // 1-based in its slot
    uint32_t g20;
};

struct TournamentSlot {
    uint32_t refreshTime = 0;   // ms clock, 0 = never
    uint32_t generation = 0;
    std::vector<std::unique_ptr<TournamentParticipant>> participants;
};

struct Tournament {
    uint32_t id;
    uint32_t kind;         // 1: maps of type 4, 0: maps of type 15
    TextId   name;
    uint32_t f4;
    uint32_t f6, f7;
    uint32_t startDelay;   // seconds after the base time
    uint32_t f9, f10;
    uint32_t numberA, state, numberB;
    uint32_t f14, slotCount, f16, f17, f18;
    uint32_t f19;
    uint32_t f21, f20;
    uint32_t f22;
    uint32_t phase;
    std::vector<std::unique_ptr<TournamentSlot>> slots;   // by slot number
    uint32_t baseTime;     // seconds since 2001
};

struct TournamentRegistration {
    uint32_t id;
    uint32_t value;   // the party's slot, 0 none
    uint32_t state;
    wchar_t  name[MSCLI_TOURN_NAME_UNITS];
};

} // namespace MissionClient

// UI_MSG_MISSION_TOURN_NOTICE; all zero when the notice goes away.
struct MsCliTournNotice {
    const uint16_t * text;
    uint32_t         icon;
    uint32_t         id;
    uint32_t         remaining;   // seconds
};

// Queries read the current table.
const MissionClient::Tournament *            MsCliTournGetEntry(uint32_t id);
// The next tournament at or after *position, which moves past it; null at the end.
const MissionClient::Tournament *            MsCliTournGetList(uint32_t * position);
uint32_t                                     MsCliTournGetCount();
const MissionClient::TournamentParticipant * MsCliTournGetSlotEntry(uint32_t id, uint32_t slot, uint32_t n);
uint32_t                                     MsCliTournGetSlotEntryCount(uint32_t id, uint32_t slot);
// The value of the first registration for the tournament, or 0.
uint32_t                                     MsCliTournFindById(uint32_t id);
// Asks for the slot's participants, at most every 2 s per slot.
void                                         MsCliTournRequestSlot(uint32_t id, uint32_t slot);
// Refreshes the tournament status notice.
void                                         MsCliTournUpdateStatus();

