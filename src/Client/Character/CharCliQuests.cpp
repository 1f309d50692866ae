// The quest log with the completed-quest bits and the active quest, the mission list and the
// henchmen (messages 73-84, 188-190, 113) and the quest requests 18-20 and 22.
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"
#include "Net/Game/Protocol/CharMsg.h"

#include <algorithm>
#include <bit>

namespace ICharCliQuests {

// Mirrors the server's quest, mission and henchman lists in the character context and answers
// lookups on them. The CharCliOn handlers change the lists and broadcast a notice, while the query
// functions read the same vectors and the request functions send to the server. The vectors stay
// sorted by id, because lookups are binary searches and inserts go in at the position the search
// returns. One active quest id is kept beside the quest log, and its marker and value come from
// the quest's own entry.
template <class T>
typename std::vector<T>::iterator Lower(std::vector<T> & entries, uint32_t id) {
    return std::lower_bound(entries.begin(), entries.end(), id, [](const T & e, uint32_t v) { return e.id < v; });
}

// An absent id gives null. The pointer leads into the vector, so it must not be kept across an
// insert or erase on the same list.
template <class T>
T * Find(std::vector<T> & entries, uint32_t id) {
    const auto it = Lower(entries, id);
    return it != entries.end() && it->id == id ? &*it : nullptr;
}

CharCliQuest * FindQuest(uint32_t id) {
    return Find(CharCliGetContext()->quests, id);
}

// A quest the message needs; its absence is logged.
CharCliQuest * NeedQuest(const char operation[], uint32_t id) {
    CharCliQuest * quest = FindQuest(id);
    if (!quest)
        LogPrintA(LOG_LEVEL_ERROR, "%s (quest %u): no such quest, ignored", operation, id);
    return quest;
}

// The quest for a query or request of the program itself.
CharCliQuest & TheQuest(uint32_t id) {
    // The caller must pass an id that is in the log, since the reference is taken from the lookup
    // without another way to report a miss. It stays valid until the quest vector next changes.
    CharCliQuest * quest = FindQuest(id);
    ASSERT(quest);
    return *quest;
}

CharCliQuest & FindOrInsert(uint32_t id, uint32_t flags) {
    std::vector<CharCliQuest> & quests = CharCliGetContext()->quests;
    auto it = Lower(quests, id);
    // Lower returns the first entry whose id is not less than the wanted one, so a mismatch here
    // is also the right insertion point. With ids 3 and 9 stored, id 5 lands before 9 and the
    // order holds.
    if (it == quests.end() || it->id != id) {
        it = quests.insert(it, CharCliQuest{});
        it->id = id;
        // The flags are stored for a new entry alone; a quest already in the log keeps the ones it
        // has unless the caller overwrites them.
        it->flags = flags;
    }
    return *it;
}

void SetMarker(CharCliQuest & quest, const AgPosition * marker, uint32_t value) {
    // The fourth field of the position is set to 0 whatever the incoming marker holds there.
    quest.marker = {{marker->x, marker->y, marker->plane, 0}};
    quest.value = value;
}

void Post(uint32_t message, const CharCliQuest & quest, uint32_t flags) {
    // Listeners get seven plain words, so the two coordinates travel as their float bit patterns
    // and must be cast back, not converted. The flags come as a parameter because a caller may
    // want to announce others than those stored.
    const uint32_t payload[7] = {quest.id, std::bit_cast<uint32_t>(quest.marker.x),
                                 std::bit_cast<uint32_t>(quest.marker.y), quest.marker.plane, quest.marker.reserved,
                                 quest.value, flags};
    FrBroadcastMessage(message, payload, 0);
}

void Post(uint32_t message, const CharCliQuest & quest) {
    Post(message, quest, quest.flags);
}

// Messages 82 and 74: the quest goes when present; the notice goes in any case.
void Remove(uint32_t id) {
    CharCliContext * context = CharCliGetContext();
    const auto it = Lower(context->quests, id);
    if (it != context->quests.end() && it->id == id) {
        context->quests.erase(it);
        // The active id must not outlive its entry. It is reset only when it names the erased
        // quest, so removing another quest leaves the active one alone.
        if (context->activeQuest == id)
            context->activeQuest = 0;
    }
    const uint32_t payload[] = {id};
    FrBroadcastMessage(UI_MSG_QUEST_REMOVED, payload, 0);
}

const wchar_t * Str(const wchar_t * text) {
    // The strings are assigned from this result, and constructing or assigning a std::wstring from
    // a null pointer is undefined.
    return text ? text : L"";
}

} // namespace ICharCliQuests

using namespace ICharCliQuests;

void CharCliOnQuestAdd(uint32_t id, const AgPosition * marker, uint32_t value, uint32_t flags, const wchar_t * name,
                       const wchar_t * description, const wchar_t * third, uint32_t fourth) {
    CCliCall("CharCliOnQuestAdd").U(id).Pos(marker).U(value).U(flags).Text(name).Text(description).Text(third).U(fourth);
    CharCliQuest & quest = FindOrInsert(id, flags);
    quest.name = Str(name);
    quest.description = Str(description);
    quest.third = Str(third);
    quest.fourth = fourth;
    SetMarker(quest, marker, value);
    // An added quest becomes the active one at once, even when another was active before.
    // CharCliOnQuestAddEx leaves the active quest as it is.
    CharCliGetContext()->activeQuest = id;
    // The notice carries the message's flags, which can differ from the stored ones when the quest
    // was already in the log.
    Post(UI_MSG_QUEST_ADDED, quest, flags);
}

void CharCliOnQuestAddEx(uint32_t id, uint32_t flags, const wchar_t * name, const wchar_t * description,
                         const wchar_t * third, uint32_t fourth) {
    CCliCall("CharCliOnQuestAddEx").U(id).U(flags).Text(name).Text(description).Text(third).U(fourth);
    CharCliQuest & quest = FindOrInsert(id, flags);
    // FindOrInsert sets flags just on insertion, so this assignment is what updates a quest that
    // was already there.
    quest.flags = flags;
    quest.name = Str(name);
    quest.description = Str(description);
    quest.third = Str(third);
    quest.fourth = fourth;
    // This message brings no marker, so one left from an earlier message is wiped along with its
    // value.
    quest.marker = CHARCLI_NO_POSITION;
    quest.value = CHARCLI_QUEST_VALUE_NONE;
    Post(UI_MSG_QUEST_ADDED, quest);
}

void CharCliOnQuestComplete(uint32_t id) {
    CCliCall("CharCliOnQuestComplete").U(id);
    if (id < CHARCLI_QUEST_BIT_LIMIT) {
        std::vector<uint32_t> & bits = CharCliGetContext()->questDoneBits;
        // The bit array grows on demand, and resize fills the new words with 0, meaning not
        // completed. Quest 70 needs word 70 / 32 = 2, so the array gets at least 3 words, and then
        // bit 70 % 32 = 6 of that word is set.
        if (bits.size() <= id / 32)
            bits.resize(id / 32 + 1);
        bits[id / 32] |= 1u << id % 32;
    } else {
        LogPrintA(LOG_LEVEL_ERROR, "CharCliOnQuestComplete (quest %u): beyond the completed bits, not marked", id);
    }
    // A completed quest leaves the log even when its id was too large to be marked.
    Remove(id);
}

// The glue passes the size in bytes.
void CharCliOnQuestDoneBitsSet(uint32_t size, const uint32_t * words) {
    CCliCall("CharCliOnQuestDoneBitsSet").U(size).Words(words, size / 4);
    // The whole array is replaced, so bits set earlier survive only if the message has them too.
    // The division drops a partial last word: 10 bytes give 2 words.
    CharCliGetContext()->questDoneBits.assign(words, words + size / 4);
}

void CharCliOnQuestTexts(uint32_t id, const wchar_t * objective1, const wchar_t * objective2) {
    CCliCall("CharCliOnQuestTexts").U(id).Text(objective1).Text(objective2);
    CharCliQuest * quest = NeedQuest("CharCliOnQuestTexts", id);
    if (!quest)
        return;
    // This flag tells that objective texts have arrived. Until it is set, CharCliQuestGetObjective
    // returns false and CharCliOnQuestText84 does nothing.
    quest->flags |= CHARCLI_QUEST_OBJECTIVES;
    quest->objective1 = Str(objective1);
    quest->objective2 = Str(objective2);
    Post(UI_MSG_QUEST_TEXTS_CHANGED, *quest);
}

void CharCliOnQuestUpdate77(uint32_t id, const AgPosition * marker, uint32_t value) {
    CCliCall("CharCliOnQuestUpdate77").U(id).Pos(marker).U(value);
    CharCliQuest * quest = NeedQuest("CharCliOnQuestUpdate77", id);
    if (!quest)
        return;
    quest->flags |= CHARCLI_QUEST_UPDATED77;
    SetMarker(*quest, marker, value);
    Post(UI_MSG_QUEST_UPDATE77, *quest);
}

// Message 81.
void CharCliOnQuestSetActive(uint32_t id, const AgPosition * marker, uint32_t value) {
    CCliCall("CharCliOnQuestSetActive").U(id).Pos(marker).U(value);
    CharCliQuest * quest = NeedQuest("CharCliOnQuestSetActive", id);
    if (!quest)
        return;
    SetMarker(*quest, marker, value);
    // The marker is stored for whichever quest is named, but the notice goes out just for the
    // active one. CharCliQuestSetActive posts none when it finds no usable marker, so such a quest
    // gets its notice here once a marker comes.
    if (CharCliGetContext()->activeQuest == id)
        Post(UI_MSG_QUEST_ACTIVE_CHANGED, *quest);
}

void CharCliOnQuestRemove(uint32_t id) {
    CCliCall("CharCliOnQuestRemove").U(id);
    Remove(id);
}

void CharCliOnQuestUpdate83(uint32_t id, const AgPosition * marker, uint32_t value) {
    CCliCall("CharCliOnQuestUpdate83").U(id).Pos(marker).U(value);
    CharCliQuest * quest = NeedQuest("CharCliOnQuestUpdate83", id);
    if (!quest)
        return;
    // Unlike message 81, this one also makes the quest active.
    CharCliGetContext()->activeQuest = id;
    SetMarker(*quest, marker, value);
    Post(UI_MSG_QUEST_UPDATE83, *quest);
}

void CharCliOnQuestText84(uint32_t id, const wchar_t * objective2) {
    CCliCall("CharCliOnQuestText84").U(id).Text(objective2);
    CharCliQuest * quest = NeedQuest("CharCliOnQuestText84", id);
    // The second objective is replaced only after both texts have come once; an earlier message is
    // dropped without a log entry.
    if (!quest || !(quest->flags & CHARCLI_QUEST_OBJECTIVES))
        return;
    quest->objective2 = Str(objective2);
    Post(UI_MSG_QUEST_TEXTS_CHANGED, *quest);
}

void CharCliOnMissionAdd(uint32_t id, uint32_t flags, const wchar_t * text) {
    CCliCall("CharCliOnMissionAdd").U(id).U(flags).Text(text);
    std::vector<CharCliMission> & missions = CharCliGetContext()->missions;
    const auto it = Lower(missions, id);
    // A mission that is already listed keeps its text and flags, and no notice is sent.
    if (it != missions.end() && it->id == id)
        return;
    const CharCliMission & mission = *missions.insert(it, CharCliMission{id, Str(text), flags});
    // The notice points into the stored string, so a null text reaches listeners as an empty one.
    const CharCliMissionNotice notice = {id, mission.text.c_str(), flags};
    FrBroadcastMessage(UI_MSG_MISSION_ADDED, &notice, 0);
}

void CharCliOnMissionMsg189(uint32_t id) {
    CCliCall("CharCliOnMissionMsg189").U(id);
    CharCliMission * mission = Find(CharCliGetContext()->missions, id);
    // An unknown mission is skipped silently, unlike an unknown quest, which is logged.
    if (!mission)
        return;
    mission->flags |= 2;
    const uint32_t payload[] = {id};
    FrBroadcastMessage(UI_MSG_MISSION189, payload, 0);
}

void CharCliOnMissionMsg190(uint32_t id, const wchar_t * text) {
    CCliCall("CharCliOnMissionMsg190").U(id).Text(text);
    CharCliMission * mission = Find(CharCliGetContext()->missions, id);
    if (!mission)
        return;
    mission->text = Str(text);
    const uint32_t payload[] = {id};
    FrBroadcastMessage(UI_MSG_MISSION190, payload, 0);
}

void CharCliOnHenchmanAdd(uint32_t agent) {
    CCliCall("CharCliOnHenchmanAdd").U(agent);
    std::vector<AgentId> & henchmen = CharCliGetContext()->henchmen;
    const auto it = std::lower_bound(henchmen.begin(), henchmen.end(), agent);
    // The list holds each agent once, so a repeated add changes nothing and sends no notice.
    if (it != henchmen.end() && *it == agent)
        return;
    henchmen.insert(it, agent);
    const uint32_t payload[] = {agent};
    FrBroadcastMessage(UI_MSG_HENCHMAN_ADDED, payload, 0);
}

uint32_t CharCliQuestEnum(uint32_t * iterator) {
    const std::vector<CharCliQuest> & quests = CharCliGetContext()->quests;
    // The iterator is an index that starts at 0 and stops moving at the end, so further calls keep
    // returning the end mark. Adding or removing quests during a walk shifts the indexes and can
    // repeat or skip an entry.
    return *iterator < quests.size() ? quests[(*iterator)++].id : 0xFFFFFFFF;
}

const std::vector<uint32_t> & CharCliGetQuestDoneBits() {
    // This is the live array, not a copy, so later messages change what the caller sees.
    return CharCliGetContext()->questDoneBits;
}

void CharCliQuestGetText(uint32_t id, CharCliQuestText * out) {
    const CharCliQuest & quest = TheQuest(id);
    *out = {quest.name.c_str(), quest.description.c_str(), quest.flags};
}

bool CharCliQuestGetObjective(uint32_t id, CharCliQuestObjective * out) {
    const CharCliQuest & quest = TheQuest(id);
    // The third text and fourth value are stored when the quest is added, yet they too are
    // withheld until the objectives have come.
    if (!(quest.flags & CHARCLI_QUEST_OBJECTIVES))
        return false;
    *out = {quest.objective1.c_str(), quest.objective2.c_str(), quest.third.c_str(), quest.fourth};
    return true;
}

bool CharCliQuestGetActiveMarker(uint32_t * id, AgPosition * marker, uint32_t * value) {
    // No entry is found when no quest is active or the active id is not in the log. Each output
    // may be null, and those given then receive the neutral values.
    const CharCliQuest * quest = FindQuest(CharCliGetContext()->activeQuest);
    if (id)
        *id = quest ? quest->id : 0;
    if (marker)
        *marker = quest ? quest->marker : CHARCLI_NO_POSITION;
    if (value)
        *value = quest ? quest->value : CHARCLI_QUEST_VALUE_NONE;
    return quest != nullptr;
}

void CharCliQuestClearActive() {
    CharCliGetContext()->activeQuest = CHARCLI_ACTIVE_QUEST_CLEARED;
    FrBroadcastMessage(UI_MSG_QUEST_ACTIVE_CLEARED, nullptr, 0);
    CharMsgSend20();
}

void CharCliQuestSendRequest18(uint32_t id) {
    // The lookup's result is unused; the call is there for its assertion that the quest exists.
    TheQuest(id);
    CharMsgSend18(id);
}

void CharCliQuestSendRequest19(uint32_t id) {
    TheQuest(id);
    CharMsgSend19(id);
}

void CharCliQuestSetActive(uint32_t id) {
    CharCliGetContext()->activeQuest = id;
    const CharCliQuest & quest = TheQuest(id);
    // With both coordinates infinite there is no place to show, so the request goes out with 1 and
    // the notice is left to a later marker message. Otherwise the stored marker is announced at
    // once and the request carries 0.
    if (quest.marker.x == INFINITY && quest.marker.y == INFINITY) {
        CharMsgSend22(id, 1);
        return;
    }
    Post(UI_MSG_QUEST_ACTIVE_CHANGED, quest);
    CharMsgSend22(id, 0);
}

uint32_t CharCliMissionEnum(uint32_t * iterator) {
    const std::vector<CharCliMission> & missions = CharCliGetContext()->missions;
    return *iterator < missions.size() ? missions[(*iterator)++].id : 0xFFFFFFFF;
}

void CharCliMissionGetEntry(uint32_t id, CharCliMissionEntry * out) {
    const CharCliMission * mission = Find(CharCliGetContext()->missions, id);
    ASSERT(mission);
    *out = {mission->text.c_str(), mission->flags};
}

AgentId CharCliHenchmanEnum(uint32_t * iterator) {
    const std::vector<AgentId> & henchmen = CharCliGetContext()->henchmen;
    // The value 0 marks the end, so an agent id of 0 could not be told from it.
    return *iterator < henchmen.size() ? henchmen[(*iterator)++] : 0;
}
