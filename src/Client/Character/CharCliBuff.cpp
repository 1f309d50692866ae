// Buffs per agent: those it maintains on others and those lying on it (messages 63-68).
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

#include <algorithm>
#include <bit>

namespace ICharCliBuff {

// Keeps, for each agent with a record, one list of buffs it maintains on others and one of buffs
// lying on it, and tells the UI of changes. Both lists stay sorted by buffId, because insertions,
// removals and extensions find their place through the same binary search. Adding creates the
// agent's record on demand, while removing, extending and enumerating only look it up. Broadcasts
// follow the change of state, so listeners see the new lists. Notices and enumeration hand out
// pointers into the vectors, which go stale when the list next changes.
std::vector<CharCliBuffState> & States() {
    return CharCliGetContext()->skills.buffs;
}

// Binary search that needs the list in ascending buffId order. It yields the first entry whose id
// is not below buffId, so callers must check for end and for equality: with ids 3, 7, 9, a search
// for 7 finds 7, for 8 finds 9, and for 10 gives end.
template <class T>
typename std::vector<T>::iterator Lower(std::vector<T> & entries, uint32_t buffId) {
    return std::lower_bound(entries.begin(), entries.end(), buffId,
                            [](const T & entry, uint32_t id) { return entry.buffId < id; });
}

// Inserts the entry at its place; false when its BuffId is there already.
template <class T>
bool Add(std::vector<T> & entries, const T & entry, const T ** added) {
    auto it = Lower(entries, entry.buffId);
    // Testing for end first keeps the dereference valid for an empty list or an id above all
    // others.
    if (it != entries.end() && it->buffId == entry.buffId)
        return false;
    *added = &*entries.insert(it, entry);
    // The pointer refers to the element inside the vector, not to the caller's entry. On a
    // duplicate it is left as the caller set it.
    return true;
}

// Removes the entry; false when the BuffId is absent.
template <class T>
bool Remove(std::vector<T> & entries, uint32_t buffId) {
    auto it = Lower(entries, buffId);
    if (it == entries.end() || it->buffId != buffId)
        return false;
    // Erasing shifts the later entries down and keeps their order. The agent's record stays even
    // if the list is now empty.
    entries.erase(it);
    return true;
}

void AddTarget(AgentId agent, const CharCliBuffTarget & target) {
    CharCliBuffState & state = CharCliFindOrInsertAgent(States(), agent);
    const CharCliBuffTarget * added = nullptr;
    if (!Add(state.targets, target, &added)) {
        LogPrintA(LOG_LEVEL_ERROR, "BuffTargetAdd (agent %d, skill %d, buffId %d): BuffId exists on agent already",
                  int(agent), int(target.skill), int(target.buffId));
        return;
    }
    // The notice is built after the insertion because it carries the stored entry's address.
    // Changing this agent's target list while the notice is in use could invalidate it.
    const CharCliEntryNotice notice = {agent, added};
    FrBroadcastMessage(UI_MSG_BUFF_ADDED, &notice, 0);
}

// Messages 64 and 68: false (logged) when the agent has no record or the BuffId is absent.
template <class T>
bool RemoveLogged(const char operation[], AgentId agent, uint32_t buffId, std::vector<T> CharCliBuffState::*list) {
    // A plain lookup, so that removing from an unknown agent does not leave an empty record
    // behind.
    CharCliBuffState * state = CharCliFindAgent(States(), agent);
    if (!state) {
        LogPrintA(LOG_LEVEL_ERROR, "%s (agent %d, buffId %d): No BuffState exists for agent", operation, int(agent),
                  int(buffId));
        return false;
    }
    // The member pointer selects sources or targets, which lets both remove messages share the
    // checks and the logging.
    if (!Remove(state->*list, buffId)) {
        LogPrintA(LOG_LEVEL_ERROR, "%s (agent %d, buffId %d): BuffId is not on agent", operation, int(agent),
                  int(buffId));
        return false;
    }
    return true;
}

// Cursor-style enumeration: the iterator is an index that the caller starts at 0. With two entries
// the calls return entry 0, entry 1 and then null, with the iterator resting at 2. Removing an
// already visited entry between calls shifts the rest down, so one would be skipped.
template <class T>
const T * Enum(uint32_t agent, uint32_t * iterator, std::vector<T> CharCliBuffState::*list) {
    CharCliBuffState * state = CharCliFindAgent(States(), agent);
    if (!state || *iterator >= (state->*list).size())
        return nullptr;
    return &(state->*list)[(*iterator)++];
}

} // namespace ICharCliBuff

using namespace ICharCliBuff;

void CharCliOnBuffSourceAdd(uint32_t target, uint32_t source, uint32_t skill, uint32_t value, uint32_t buffId) {
    CCliCall("CharCliOnBuffSourceAdd").U(target).U(source).U(skill).U(value).U(buffId);
    // The record belongs to the agent that maintains the buff. The agent it lies on is only stored
    // inside the entry.
    CharCliBuffState & state = CharCliFindOrInsertAgent(States(), source);
    const CharCliBuffSource * added = nullptr;
    if (!Add(state.sources, CharCliBuffSource{skill, value, buffId, target}, &added)) {
        LogPrintA(LOG_LEVEL_ERROR, "BuffSourceAdd (agent %d, skill %d): BuffId exists on agent already", int(source),
                  int(skill));
        return;
    }
    const CharCliEntryNotice notice = {source, added};
    FrBroadcastMessage(UI_MSG_BUFF_SOURCE_ADDED, &notice, 0);
}

void CharCliOnBuffSourceRemove(uint32_t agent, uint32_t buffId) {
    CCliCall("CharCliOnBuffSourceRemove").U(agent).U(buffId);
    if (!RemoveLogged("BuffSourceRemove", agent, buffId, &CharCliBuffState::sources))
        return;
    const uint32_t payload[] = {agent, buffId};
    FrBroadcastMessage(UI_MSG_BUFF_SOURCE_REMOVED, payload, 0);
}

void CharCliOnBuffTargetAdd(uint32_t agent, uint32_t source, uint32_t skill, uint32_t value, uint32_t buffId) {
    CCliCall("CharCliOnBuffTargetAdd").U(agent).U(source).U(skill).U(value).U(buffId);
    // A known source with zero duration and start marks a buff without a timer.
    AddTarget(agent, {skill, value, buffId, source, 0.0f, 0});
}

// Stores source 0, which BuffTargetExtendTimed later takes as the sign of a timed buff. The
// duration arrives as the bits of a float: 0x3F800000 becomes 1.0, where a numeric conversion
// would give 1065353216.
void CharCliOnBuffTargetAddTimed(uint32_t agent, uint32_t skill, uint32_t value, uint32_t buffId, uint32_t duration) {
    CCliCall("CharCliOnBuffTargetAddTimed").U(agent).U(skill).U(value).U(buffId).U(duration);
    AddTarget(agent, {skill, value, buffId, 0, std::bit_cast<float>(duration), TimeGetMs()});
}

// Restarts a timed buff in place: the new duration replaces the old one instead of adding to it,
// and counts from now. The value is only forwarded to listeners; the one in the entry stays as it
// was.
void CharCliOnBuffTargetExtendTimed(uint32_t agent, uint32_t value, uint32_t buffId, uint32_t duration) {
    CCliCall("CharCliOnBuffTargetExtendTimed").U(agent).U(value).U(buffId).U(duration);
    CharCliBuffState * state = CharCliFindAgent(States(), agent);
    if (!state) {
        LogPrintA(LOG_LEVEL_ERROR, "BuffTargetExtendTimed (agent %d, buffId %d): No BuffState exists for agent",
                  int(agent), int(buffId));
        return;
    }
    auto it = Lower(state->targets, buffId);
    if (it == state->targets.end() || it->buffId != buffId) {
        LogPrintA(LOG_LEVEL_ERROR, "BuffTargetExtendTimed (agent %d, buffId %d): BuffId not found for agent",
                  int(agent), int(buffId));
        return;
    }
    if (it->source) {
        LogPrintA(LOG_LEVEL_ERROR, "BuffTargetExtendTimed (agent %d, buffId %d): the buff is not timed, ignored",
                  int(agent), int(buffId));
        return;
    }
    it->duration = std::bit_cast<float>(duration);
    it->start = TimeGetMs();
    // The duration goes out as raw float bits, just as it came in, so listeners must convert it
    // the same way.
    const uint32_t payload[] = {buffId, value, duration};
    FrBroadcastMessage(UI_MSG_BUFF_EXTENDED, payload, 0);
}

void CharCliOnBuffTargetRemove(uint32_t agent, uint32_t buffId) {
    CCliCall("CharCliOnBuffTargetRemove").U(agent).U(buffId);
    if (!RemoveLogged("BuffTargetRemove", agent, buffId, &CharCliBuffState::targets))
        return;
    // The id itself travels in the pointer argument, so listeners must cast it back and never
    // dereference it.
    FrBroadcastMessage(UI_MSG_BUFF_REMOVED, reinterpret_cast<const void *>(uintptr_t(buffId)), 0);
}

const CharCliBuffSource * CharCliBuffEnumSources(uint32_t agent, uint32_t * iterator) {
    return Enum(agent, iterator, &CharCliBuffState::sources);
}

const CharCliBuffTarget * CharCliBuffEnumTargets(uint32_t agent, uint32_t * iterator) {
    return Enum(agent, iterator, &CharCliBuffState::targets);
}

// Drops both lists of the agent at once, without a removal broadcast for the single buffs.
void CharCliBuffRemoveAgent(AgentId agent) {
    CharCliEraseAgent(States(), agent);
}
