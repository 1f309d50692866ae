// The character client's quest log, missions and henchmen, and their queries.
#pragma once
#include "Client/Character/CharCliAgentRecords.h"

#include <cstdint>
#include <vector>

struct CharCliQuest {
    uint32_t     id = 0;
    uint32_t     flags = 0;
    std::wstring name;
    std::wstring description;
    std::wstring third;
    uint32_t     fourth = 0;
    AgPosition   marker{};
    uint32_t     value = 0;
    std::wstring objective1;
    std::wstring objective2;
};

struct CharCliMission {
    uint32_t     id;
    std::wstring text;
    uint32_t     flags;
};

// Query answers; texts live as long as their entry.
struct CharCliQuestText {
    const wchar_t * name;
    const wchar_t * description;
    uint32_t        flags;
};

struct CharCliQuestObjective {
    const wchar_t * objective1;
    const wchar_t * objective2;
    const wchar_t * third;
    uint32_t        fourth;
};

struct CharCliMissionEntry {
    const wchar_t * text;
    uint32_t        flags;
};

// The quest log, the missions and the henchmen. Ids from callers must be in their lists.
uint32_t CharCliQuestEnum(uint32_t * iterator);  // the next quest id, -1 at the end
const std::vector<uint32_t> & CharCliGetQuestDoneBits();
void     CharCliQuestGetText(uint32_t quest, CharCliQuestText * out);
bool     CharCliQuestGetObjective(uint32_t quest, CharCliQuestObjective * out);
bool     CharCliQuestGetActiveMarker(uint32_t * quest, AgPosition * marker, uint32_t * value);
void     CharCliQuestClearActive();
void     CharCliQuestSendRequest18(uint32_t quest);
void     CharCliQuestSendRequest19(uint32_t quest);
void     CharCliQuestSetActive(uint32_t quest);
uint32_t CharCliMissionEnum(uint32_t * iterator);  // the next mission id, -1 at the end
void     CharCliMissionGetEntry(uint32_t mission, CharCliMissionEntry * out);
AgentId  CharCliHenchmanEnum(uint32_t * iterator);  // the next henchman, 0 at the end
