// The player's changes of skill bars (requests 98-101) and skill requests 32 and 33, the client
// flags that allow bar changes inside instances, and the preloading of skills' effect models.
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Client/CliPending.h"
#include "Client/CliRecord.h"
#include "Const/ConstSkill.h"
#include "Const/ConstView.h"
#include "Net/Game/Protocol/CharMsg.h"

#include <algorithm>

namespace ICharCliSkillRequest {

// Bar changes are applied to the local bar as soon as the request is sent, without waiting for an
// answer. CharCliSkillBarRequest98, CharCliSkillBarLoad and CharCliSkillBarRequest100 find the
// agent's bar in the shared context, send, alter the slots and the disabled mask, and broadcast
// last, so listeners see the finished bar. Requests 32 and 33 only read the bar and send. An agent
// without a bar makes each of these return silently. CharCliSkillPreloadEffects stands apart and
// works from the constant tables alone.
constexpr uint32_t CLIENT_FLAG_BAR_CHANGES = 0x2;

CharCliSkillBar * Find(AgentId agent) {
    return CharCliFindAgent(CharCliGetContext()->skills.skillBars, agent);
}

// Bars change outside instances, or inside them when the server allows it.
bool MayChangeBar() {
    return CharCliPeerInstanceKind() == 0 || (CharCliGetContext()->skills.clientFlags & CLIENT_FLAG_BAR_CHANGES);
}

void PostChanged(AgentId agent) {
    const uint32_t payload[] = {agent};
    FrBroadcastMessage(UI_MSG_SKILLBAR_CHANGED, payload, 0);
}

} // namespace ICharCliSkillRequest

using namespace ICharCliSkillRequest;

void CharCliOnClientFlags(uint32_t flags) {
    CCliCall("CharCliOnClientFlags").U(flags);
    // The whole word is replaced, so a bit missing from the new flags is switched off. ViewShown
    // in CharCliTypedValue.cpp tests the same stored word.
    CharCliGetContext()->skills.clientFlags = flags;
}

void CharCliSkillPreloadEffects(uint32_t skill) {
    // CONST_SKILL_NONE is the upper bound of valid ids, so this also refuses the "none" value
    // itself before the table is read.
    if (skill >= CONST_SKILL_NONE) {
        LogPrintA(LOG_LEVEL_ERROR, "Skill %u: no such skill, its effects are not preloaded", skill);
        return;
    }
    for (uint32_t effect : ConstGetSkill(skill)->effects) {
        // An unused effect entry is skipped, not taken as the end of the list, so later entries
        // still load.
        if (effect >= CONST_EFFECT_NONE)
            continue;
        const FileId model = ConstGetEffect(effect)->model;
        if (!model)
            continue;
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(model, name);
        CliPreloadModel(name);
    }
}

void CharCliSkillBarRequest98(uint32_t agent, uint32_t slot, uint32_t skill, uint32_t copy) {
    ASSERT(slot < CHARCLI_SKILL_SLOTS);
    CharCliSkillBar * bar = Find(agent);
    if (!bar || !MayChangeBar())
        return;
    CharMsgSend98(agent, slot, skill, copy);
    // Writing the whole slot drops the previous skill's state, so the new skill starts as ready.
    bar->slots[slot] = {0, 0, CHARCLI_DUE_READY, skill, copy};
    // Clears this slot's bit alone: for slot 3 the mask is ~0x8 and the other slots keep theirs.
    bar->disabled &= ~(1u << slot);
    PostChanged(agent);
}

void CharCliSkillBarLoad(uint32_t agent, uint32_t count, const uint32_t * skills) {
    ASSERT(skills || !count);
    CharCliSkillBar * bar = Find(agent);
    if (!bar || !MayChangeBar())
        return;
    // Clamped before sending, so the message and the local bar hold the same skills; the surplus
    // is dropped.
    count = std::min(count, CHARCLI_SKILL_SLOTS);
    CharMsgSend99(agent, count, skills);
    for (uint32_t i = 0; i < CHARCLI_SKILL_SLOTS; ++i) {
        CharCliSkillSlot & slot = bar->slots[i];
        // Each slot is reset first, which leaves the slots from count onward blank.
        slot = {};
        if (i >= count)
            continue;
        slot.skill = skills[i];
        // The copy number is how many earlier entries hold the same skill: {5, 7, 5} gives copies
        // 0, 0 and 1.
        slot.copy = uint32_t(std::count(skills, skills + i, skills[i]));
    }
    bar->disabled = 0;
    PostChanged(agent);
}

void CharCliSkillBarRequest100(uint32_t agent, uint32_t slotA, uint32_t slotB) {
    ASSERT(slotA < CHARCLI_SKILL_SLOTS && slotB < CHARCLI_SKILL_SLOTS);
    CharCliSkillBar * bar = Find(agent);
    if (!bar)
        return;
    CharCliSkillSlot & a = bar->slots[slotA];
    CharCliSkillSlot & b = bar->slots[slotB];
    // Two filled slots are exchanged by request 100; one filled slot becomes a move to the other
    // index by request 101; two empty slots send nothing. This has to precede the swap, because a
    // and b are references and would then show each other's skill.
    if (a.skill && b.skill)
        CharMsgSend100(agent, a.skill, a.copy, b.skill, b.copy);
    else if (a.skill)
        CharMsgSend101(agent, a.skill, a.copy, slotB);
    else if (b.skill)
        CharMsgSend101(agent, b.skill, b.copy, slotA);
    std::swap(a, b);
    // Both bits are read before either is cleared. With slots 1 and 3 and a mask of 0b0010, bitA
    // is 1 and bitB is 0, and the mask ends as 0b1000.
    const uint32_t bitA = (bar->disabled >> slotA) & 1;
    const uint32_t bitB = (bar->disabled >> slotB) & 1;
    bar->disabled &= ~((1u << slotA) | (1u << slotB));
    bar->disabled |= (bitA << slotB) | (bitB << slotA);
    PostChanged(agent);
}

void CharCliSkillRequest32(uint32_t agent, uint32_t slot, uint32_t value) {
    ASSERT(slot < CHARCLI_SKILL_SLOTS);
    const CharCliSkillBar * bar = Find(agent);
    // Sent only in instance kind 1. The message names the skill and its copy number, not the slot,
    // so the copy must tell equal skills apart.
    if (bar && CharCliPeerInstanceKind() == 1)
        CharMsgSend32(agent, bar->slots[slot].skill, bar->slots[slot].copy, value);
}

void CharCliSkillRequest33(uint32_t agent, uint32_t slot) {
    ASSERT(slot < CHARCLI_SKILL_SLOTS);
    const CharCliSkillBar * bar = Find(agent);
    if (bar && CharCliPeerInstanceKind() == 1)
        CharMsgSend33(agent, bar->slots[slot].skill, bar->slots[slot].copy);
}
