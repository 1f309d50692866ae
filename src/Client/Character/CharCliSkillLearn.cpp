// The local player's learnable skills: known bits and copy counts (messages 212, 215, 220-223),
// with a skill turned into another on the player's own bar.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

#include <algorithm>
#include <bit>

namespace ICharCliSkillLearn {

// Holds the player's skills in two parts that are read together: a bit set that tells which skills
// are known, and a list sorted by skill with the number of copies. A known skill without a list
// entry has one copy, so both parts must be updated together when a skill goes. The message
// handlers check their input, change the two parts and mostly broadcast the result; a replacement
// also rewrites the player's skill bar. The queries at the end combine both parts again.
CharCliLearnableSkills & Learnable() {
    return CharCliGetContext()->skills.learnable;
}

void SetBit(CharCliLearnableSkills & l, uint32_t skill) {
    // Grows the set with zero words up to the one needed: skill 70 is bit 6 of word 2, so the set
    // must have at least three words.
    if (l.knownBits.size() <= skill / 32)
        l.knownBits.resize(skill / 32 + 1);
    l.knownBits[skill / 32] |= 1u << (skill % 32);
}

void TrimZeros(std::vector<uint32_t> & words) {
    while (!words.empty() && !words.back())
        words.pop_back();
}

void ClearBit(CharCliLearnableSkills & l, uint32_t skill) {
    // A skill beyond the last word is already unknown; the set is not grown just to clear a bit.
    if (skill / 32 >= l.knownBits.size())
        return;
    l.knownBits[skill / 32] &= ~(1u << (skill % 32));
    TrimZeros(l.knownBits);
}

bool HasBit(const CharCliLearnableSkills & l, uint32_t skill) {
    // The size test must come before the word is read. Skill 0 gives false even if its bit was
    // sent.
    return skill && skill / 32 < l.knownBits.size() && (l.knownBits[skill / 32] >> (skill % 32)) & 1;
}

std::vector<CharCliSkillCount>::iterator LowerCount(CharCliLearnableSkills & l, uint32_t skill) {
    return std::lower_bound(l.counts.begin(), l.counts.end(), skill,
                            [](const CharCliSkillCount & entry, uint32_t s) { return entry.skill < s; });
}

CharCliSkillCount * FindCount(CharCliLearnableSkills & l, uint32_t skill) {
    const auto it = LowerCount(l, skill);
    return it != l.counts.end() && it->skill == skill ? &*it : nullptr;
}

// Falls back to 1 for any skill without an entry, known or not, so it cannot tell whether the
// skill is known; HasBit answers that.
uint32_t Count(CharCliLearnableSkills & l, uint32_t skill) {
    const CharCliSkillCount * entry = FindCount(l, skill);
    return entry ? entry->count : 1;
}

void StoreCount(CharCliLearnableSkills & l, uint32_t skill, uint32_t count) {
    auto it = LowerCount(l, skill);
    if (it != l.counts.end() && it->skill == skill)
        it->count = count;
    else
        l.counts.insert(it, {skill, count});
}

void RemoveCount(CharCliLearnableSkills & l, uint32_t skill) {
    const auto it = LowerCount(l, skill);
    if (it != l.counts.end() && it->skill == skill)
        l.counts.erase(it);
}

void Post(uint32_t message, std::initializer_list<uint32_t> words) {
    FrBroadcastMessage(message, words.begin(), 0);
}

void PostLearned(uint32_t skill, uint32_t newestCopy) {
    Post(UI_MSG_SKILL_LEARNED, {skill, newestCopy, 0xFFFFFFFF});
}

// Returns false so that a check can log and fail in a single return statement.
bool Refuse(const char operation[], uint32_t skill, uint32_t value, const char reason[]) {
    LogPrintA(LOG_LEVEL_ERROR, "%s (skill %u, %u): %s, ignored", operation, skill, value, reason);
    return false;
}

// Skills travel in 16 bits.
bool SkillOk(uint32_t skill) {
    // The copy limit serves here as the 16-bit bound, 65536, since skills share that range.
    return skill && skill < CHARCLI_COPY_LIMIT;
}

bool CountOk(const char operation[], uint32_t skill, uint32_t count) {
    if (!SkillOk(skill))
        return Refuse(operation, skill, count, "no such skill");
    // Zero passes this check, because message 222 uses it to take a skill away.
    if (count >= CHARCLI_COPY_LIMIT)
        return Refuse(operation, skill, count, "count out of range");
    return true;
}

// The old skill's copy on the player's bar turns into the new skill; later copies move down.
void ReplaceOnBar(uint32_t newSkill, uint32_t oldSkill, uint32_t copy) {
    const AgentId agent = CharCliGetPlayerAgentId();
    CharCliSkillBar * bar = agent ? CharCliFindAgent(CharCliGetContext()->skills.skillBars, agent) : nullptr;
    if (!bar)
        return;
    // Copies are numbered without gaps, so taking one out shifts those above it. With copies 0, 1
    // and 2 on the bar and copy 1 replaced, copy 0 stays, copy 1 becomes the new skill's copy 0
    // without adrenaline or recharge, and copy 2 becomes copy 1.
    for (CharCliSkillSlot & slot : bar->slots) {
        if (slot.skill != oldSkill)
            continue;
        if (slot.copy == copy)
            slot = {0, 0, CHARCLI_DUE_READY, newSkill, 0};
        else if (slot.copy > copy)
            --slot.copy;
    }
    CharCliSkillPreloadEffects(newSkill);
    Post(UI_MSG_SKILLBAR_CHANGED, {agent});
}

} // namespace ICharCliSkillLearn

using namespace ICharCliSkillLearn;

// Nothing in the client reads this set.
void CharCliOnSkillMsg212(uint32_t size, const uint32_t * words) {
    // The size is in bytes, hence the division to get the number of words to record.
    CCliCall("CharCliOnSkillMsg212").U(size).Words(words, size / 4);
}

void CharCliOnSkillMsg220(uint32_t count, const uint32_t * words) {
    CCliCall("CharCliOnSkillMsg220").U(count).Words(words, count);
    CharCliLearnableSkills & l = Learnable();
    // Replaces the whole set, so skills absent from the message are no longer known.
    l.knownBits.assign(words, words + count);
    TrimZeros(l.knownBits);
    FrBroadcastMessage(UI_MSG_SKILLS_LEARNABLE_ADDED, nullptr, 0);
}

void CharCliOnSkillMsg221(uint32_t skill, uint32_t count) {
    CCliCall("CharCliOnSkillMsg221").U(skill).U(count);
    // Refused separately, since CountOk accepts 0 and the newest copy sent below, count - 1, would
    // wrap.
    if (!count) {
        Refuse("SkillLearned", skill, count, "count 0");
        return;
    }
    if (!CountOk("SkillLearned", skill, count))
        return;
    CharCliLearnableSkills & l = Learnable();
    SetBit(l, skill);
    StoreCount(l, skill, count);
    PostLearned(skill, count - 1);
}

void CharCliOnSkillMsg222(uint32_t skill, uint32_t count) {
    CCliCall("CharCliOnSkillMsg222").U(skill).U(count);
    if (!CountOk("SkillCopies", skill, count))
        return;
    CharCliLearnableSkills & l = Learnable();
    if (count == 0)
        ClearBit(l, skill);
    else
        SetBit(l, skill);
    // One copy is what Count assumes without an entry, and a cleared skill must not leave an old
    // count behind.
    if (count > 1)
        StoreCount(l, skill, count);
    else
        RemoveCount(l, skill);
}

void CharCliOnSkillMsg223(uint32_t skill) {
    CCliCall("CharCliOnSkillMsg223").U(skill);
    CharCliLearnableSkills & l = Learnable();
    ClearBit(l, skill);
    // Read before the entry is removed, as Count would then answer 1.
    const uint32_t count = Count(l, skill);
    RemoveCount(l, skill);
    // Reports each copy from the highest down, so that the numbers of those still to come stay
    // valid: a count of 3 gives 2, 1, 0. The test before the decrement ends the unsigned loop at
    // 0.
    for (uint32_t copy = count; copy-- > 0;)
        Post(UI_MSG_SKILLS_LEARNABLE_CHANGED, {skill, copy});
}

void CharCliOnSkillMsg215(uint32_t newSkill, uint32_t oldSkill, uint32_t copy) {
    CCliCall("CharCliOnSkillMsg215").U(newSkill).U(oldSkill).U(copy);
    CharCliLearnableSkills & l = Learnable();
    const char * const operation = "SkillReplace";
    // All the checks come before the first change, so a refused replacement leaves bits, counts
    // and bar as they were.
    if (!SkillOk(newSkill) || newSkill == oldSkill) {
        Refuse(operation, newSkill, oldSkill, "not a new skill");
        return;
    }
    if (FindCount(l, newSkill)) {
        Refuse(operation, newSkill, oldSkill, "the new skill has copies already");
        return;
    }
    const uint32_t count = Count(l, oldSkill);
    // Copies run from 0 to count - 1; an old skill without an entry counts as one copy and accepts
    // just copy 0.
    if (copy >= count) {
        Refuse(operation, oldSkill, copy, "no such copy");
        return;
    }
    SetBit(l, newSkill);
    PostLearned(newSkill, 0);
    // With several copies one is taken off, 3 becoming 2. The last copy takes both the entry and
    // the known bit with it.
    if (CharCliSkillCount * entry = FindCount(l, oldSkill); entry && count >= 2) {
        entry->count = count - 1;
    } else {
        RemoveCount(l, oldSkill);
        ClearBit(l, oldSkill);
    }
    Post(UI_MSG_SKILLS_LEARNABLE_CHANGED, {oldSkill, copy});
    ReplaceOnBar(newSkill, oldSkill, copy);
    Post(UI_MSG_SKILL_NOTICE215, {newSkill});
}

// Call it with the iterator at 0 and repeat until it returns false; skills come in rising order.
// The iterator is simply the next skill number to test, so nothing needs closing.
bool CharCliSkillLearnableEnum(uint32_t * iterator, uint32_t * skill, uint32_t * count) {
    ASSERT(iterator && skill && count);
    CharCliLearnableSkills & l = Learnable();
    // Skill 0 is never known.
    uint32_t at = std::max<uint32_t>(*iterator, 1);
    for (uint32_t word = at / 32; word < l.knownBits.size(); ++word) {
        // In the first word the bits below the start are masked off, so skills already returned
        // are skipped. With 5 and 40 known, the first call returns 5 and sets the iterator to 6;
        // the next finds nothing left in word 0 and returns 40 from bit 8 of word 1.
        const uint32_t bits = word == at / 32 ? l.knownBits[word] & (0xFFFFFFFFu << (at % 32)) : l.knownBits[word];
        if (!bits)
            continue;
        *skill = word * 32 + uint32_t(std::countr_zero(bits));
        *count = Count(l, *skill);
        *iterator = *skill + 1;
        return true;
    }
    *skill = 0;
    *count = 0;
    return false;
}

uint32_t CharCliSkillIsLearnable(uint32_t skill) {
    CharCliLearnableSkills & l = Learnable();
    // The bit is tested first because Count would answer 1 for an unknown skill.
    return HasBit(l, skill) ? Count(l, skill) : 0;
}
