// Skill bars per agent: slots with adrenaline and recharge, disabled bits, pending uses and the
// active slot (messages 100, 101, 104, 105, 208-211, 218, 219, 227-233) and their queries.
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Client/CliRecord.h"
#include "Const/ConstSkill.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ICharCliSkillBar {

// Each agent's bar sits in a vector sorted by agent; the handlers look it up, change slot state
// and then mostly broadcast a UI message. A bar comes into being through CharCliOnSkillBarSet with
// reset set, and until then messages for that agent change nothing. A slot holds two adrenaline
// values: the real one changes at once, while the shown one can wait for a callback from the agent
// view, matched to its agent through a first-in, first-out queue in the context. Recharge is kept
// as the clock value it ends at, so the queries work out the time left on demand. Pending uses are
// keyed by skill and copy instead of slot, so they outlast a reordering of the bar.
constexpr uint32_t ADRENALINE_STEP = 25;
// Half the range of the 32-bit millisecond clock, about 24.8 days. CharCliSkillBarGetRecharge also
// returns it for a slot marked unavailable.
constexpr uint32_t DUE_WAIT_MAX = 0x7FFFFFFF;

std::vector<CharCliSkillBar> & Bars() {
    return CharCliGetContext()->skills.skillBars;
}

// The pointer leads into the vector, so it goes stale when a bar is inserted or erased.
CharCliSkillBar * Find(AgentId agent) {
    return CharCliFindAgent(Bars(), agent);
}

// The windows ask for agent 0 only while the client flags allow it (bit 1).
CharCliSkillBar * QueryBar(AgentId agent) {
    ASSERT(agent || (CharCliGetContext()->skills.clientFlags & 0x2));
    return Find(agent);
}

// The first slot holding (skill, copy), or CHARCLI_SLOT_NONE.
uint32_t FindSlot(const CharCliSkillBar & bar, uint32_t skill, uint32_t copy) {
    // The same skill may stand on the bar several times, so the copy number has to match too.
    for (uint32_t i = 0; i < CHARCLI_SKILL_SLOTS; ++i)
        if (bar.slots[i].skill == skill && bar.slots[i].copy == copy)
            return i;
    return CHARCLI_SLOT_NONE;
}

// Returns null both for an agent without a bar and for a skill that is not on it, so callers need
// one test.
CharCliSkillSlot * FindSlot(AgentId agent, uint32_t skill, uint32_t copy) {
    CharCliSkillBar * bar = Find(agent);
    if (!bar)
        return nullptr;
    const uint32_t slot = FindSlot(*bar, skill, copy);
    return slot < CHARCLI_SKILL_SLOTS ? &bar->slots[slot] : nullptr;
}

// The bound check keeps a skill number outside the constant table from being looked up; such a
// skill counts as having no adrenaline cost.
uint32_t AdrenalineCost(uint32_t skill) {
    return skill < CONST_SKILL_NONE ? ConstGetSkill(skill)->adrenaline : 0;
}

// The clock value a duration from now ends at; 0 and the unavailable value are skipped. Waits
// longer than the clock's half range could not be told from past ones and are cut to it.
uint32_t DueIn(uint32_t ms) {
    // The sum may wrap past zero; CharCliSkillBarGetRecharge allows for that by comparing through
    // a signed difference.
    uint32_t due = TimeGetMs() + std::min(ms, DUE_WAIT_MAX);
    // A loop and not a single step, because the two reserved values are neighbours: 0xFFFFFFFF
    // steps to 0, which is reserved as well, and then to 1.
    while (due == CHARCLI_DUE_READY || due == CHARCLI_DUE_UNAVAILABLE)
        ++due;
    return due;
}

// The words live in a temporary array that ends with the caller's statement, so a receiver must
// not keep the pointer. Their number is not passed on: the message number alone tells the layout.
void Post(uint32_t message, std::initializer_list<uint32_t> words) {
    FrBroadcastMessage(message, words.begin(), 0);
}

// The message words are 32-bit integers, so the two times travel as the bit patterns of floats,
// not as converted numbers.
void PostRecharge(AgentId agent, uint32_t skill, uint32_t copy, float left, float full) {
    Post(UI_MSG_SKILL_EVENT5D, {agent, skill, copy, std::bit_cast<uint32_t>(left), std::bit_cast<uint32_t>(full)});
}

// Copies the real values of the whole bar, so one call also catches up on gains that are still
// waiting in the queue.
void ShowAdrenaline(CharCliSkillBar & bar) {
    for (CharCliSkillSlot & slot : bar.slots)
        slot.shownAdrenaline = slot.adrenaline;
    Post(UI_MSG_SKILL_EVENT59, {bar.agent});
}

// The agent view has played an adrenaline gain: the oldest waiting agent shows its adrenaline.
void OnSkillViewEvent() {
    std::deque<AgentId> & queue = CharCliGetContext()->skills.skillViewQueue;
    // Queued before a reset of the context.
    if (queue.empty())
        return;
    const AgentId agent = queue.front();
    // The entry is taken off even if the agent's bar has been removed meanwhile; otherwise later
    // callbacks would be matched to the wrong agent.
    queue.pop_front();
    if (CharCliSkillBar * bar = Find(agent))
        ShowAdrenaline(*bar);
}

// Messages 230 and 232: a recharging slot loses its adrenaline.
void DropAdrenaline(CharCliSkillSlot & slot, AgentId notified) {
    // Read before the fields are cleared, so that a slot that showed nothing causes no redraw
    // message.
    const bool shown = slot.shownAdrenaline != 0;
    slot.adrenaline = 0;
    slot.shownAdrenaline = 0;
    if (shown)
        Post(UI_MSG_SKILL_EVENT59, {notified});
}

bool SlotOk(const char operation[], AgentId agent, uint32_t slot) {
    if (slot < CHARCLI_SKILL_SLOTS)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "%s (agent %u, slot %u): slot above 7, ignored", operation, agent, slot);
    return false;
}

bool SkillOk(const char operation[], AgentId agent, uint32_t skill) {
    if (skill)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "%s (agent %u): skill 0, ignored", operation, agent);
    return false;
}

bool CopyOk(const char operation[], AgentId agent, uint32_t copy) {
    if (copy < CHARCLI_COPY_LIMIT)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "%s (agent %u, copy %u): copy out of range, ignored", operation, agent, copy);
    return false;
}

// Puts the skill in the upper and the copy in the lower 16 bits: skill 3, copy 2 gives 3 * 65536 +
// 2 = 196610. A copy of 65536 or more would spill into the skill part and match another skill's
// entry.
uint32_t PendingKey(uint32_t skill, uint32_t copy) {
    return skill * CHARCLI_COPY_LIMIT + copy;
}

// Gives the entry with the key or, when there is none, the place where inserting it keeps the list
// sorted. Callers must compare the key themselves.
std::vector<CharCliSkillPending>::iterator LowerPending(CharCliSkillBar & bar, uint32_t key) {
    return std::lower_bound(bar.pending.begin(), bar.pending.end(), key,
                            [](const CharCliSkillPending & entry, uint32_t k) { return entry.key < k; });
}

// Orders by skill, then copy. SetBar sorts and searches with this same order, which the binary
// search depends on.
bool SlotBefore(const CharCliSkillSlot & a, const CharCliSkillSlot & b) {
    return a.skill != b.skill ? a.skill < b.skill : a.copy < b.copy;
}

// Message 219: the slots' states follow their skills to the new order.
void SetBar(CharCliSkillBar & bar, uint32_t count, const uint32_t * skills, const uint32_t * copies, bool reset) {
    // Takes at most CHARCLI_SKILL_SLOTS entries; the caller cuts count to that. The old slots are
    // copied first because the bar is cleared before the new order is filled in. If skill 10 had
    // 50 adrenaline in slot 0 and now comes in slot 3, slot 3 gets the 50 and its recharge time.
    CharCliSkillSlot old[CHARCLI_SKILL_SLOTS];
    std::copy(std::begin(bar.slots), std::end(bar.slots), old);
    std::sort(std::begin(old), std::end(old), SlotBefore);
    bar.activeSlot = CHARCLI_SLOT_NONE;
    // Disabled bits belong to positions, not skills, so they are not carried over, even without a
    // reset.
    bar.disabled = 0;
    // Slots from count upwards stay empty. The zeroed recharge field equals CHARCLI_DUE_READY.
    std::fill(std::begin(bar.slots), std::end(bar.slots), CharCliSkillSlot{});
    const bool preload = CharCliPeerInstanceKind() == 1;
    for (uint32_t i = 0; i < count; ++i) {
        CharCliSkillSlot & slot = bar.slots[i];
        slot.skill = skills[i];
        slot.copy = copies[i];
        if (!reset) {
            // The new slot serves as the search key, since SlotBefore looks at nothing but skill
            // and copy. A hit replaces the whole slot, with its adrenaline, shown adrenaline and
            // due time; a skill new to the bar keeps the zeroed state.
            const CharCliSkillSlot * kept = std::lower_bound(std::begin(old), std::end(old), slot, SlotBefore);
            if (kept != std::end(old) && kept->skill == slot.skill && kept->copy == slot.copy)
                slot = *kept;
        }
        if (preload)
            CharCliSkillPreloadEffects(slot.skill);
    }
}

} // namespace ICharCliSkillBar

using namespace ICharCliSkillBar;

void CharCliOnSkillMsg100(uint32_t agent, uint32_t slot, uint32_t flag) {
    CCliCall("CharCliOnSkillMsg100").U(agent).U(slot).U(flag);
    CharCliSkillBar * bar = Find(agent);
    // The slot number is used as a shift count and must be checked before that.
    if (!bar || !SlotOk("SkillDisable", agent, slot))
        return;
    if (flag)
        bar->disabled |= 1u << slot;
    else
        bar->disabled &= ~(1u << slot);
    Post(UI_MSG_SKILL_EVENT5A, {agent, slot, flag});
}

void CharCliOnSkillMsg101(uint32_t agent, uint32_t bits) {
    CCliCall("CharCliOnSkillMsg101").U(agent).U(bits);
    CharCliSkillBar * bar = Find(agent);
    if (!bar)
        return;
    // The XOR leaves the slots whose state differs, so unchanged ones send no message. With 0x05
    // stored and 0x06 received, changed is 0x03: slot 0 is reported enabled, slot 1 disabled, and
    // slot 2 is not mentioned.
    const uint32_t changed = (bar->disabled ^ bits) & 0xFF;
    bar->disabled = bits & 0xFF;
    for (uint32_t slot = 0; slot < CHARCLI_SKILL_SLOTS; ++slot)
        if (changed & (1u << slot))
            Post(UI_MSG_SKILL_EVENT5A, {agent, slot, (bits >> slot) & 1});
}

void CharCliOnSkillMsg104(uint32_t agent, uint32_t skill, uint32_t copy) {
    CCliCall("CharCliOnSkillMsg104").U(agent).U(skill).U(copy);
    CharCliSkillBar * bar = Find(agent);
    if (!bar)
        return;
    const uint32_t slot = FindSlot(*bar, skill, copy);
    if (slot == CHARCLI_SLOT_NONE || slot == bar->activeSlot)
        return;
    // The old slot is kept so that its skill can be reported inactive before the new one is
    // reported active; at most one slot is active at a time.
    const uint32_t old = bar->activeSlot;
    bar->activeSlot = slot;
    if (old != CHARCLI_SLOT_NONE)
        Post(UI_MSG_SKILL_EVENT5C, {agent, bar->slots[old].skill, bar->slots[old].copy, 0});
    Post(UI_MSG_SKILL_EVENT5C, {agent, skill, copy, 1});
}

void CharCliOnSkillMsg105(uint32_t agent) {
    CCliCall("CharCliOnSkillMsg105").U(agent);
    CharCliSkillBar * bar = Find(agent);
    if (!bar || bar->activeSlot == CHARCLI_SLOT_NONE)
        return;
    const CharCliSkillSlot & slot = bar->slots[bar->activeSlot];
    // Cleared before the broadcast, so a receiver that queries the bar at once already sees no
    // active slot.
    bar->activeSlot = CHARCLI_SLOT_NONE;
    Post(UI_MSG_SKILL_EVENT5C, {agent, slot.skill, slot.copy, 0});
}

void CharCliOnSkillMsg208(uint32_t agent, uint32_t amount) {
    CCliCall("CharCliOnSkillMsg208").U(agent).U(amount);
    CharCliSkillBar * bar = Find(agent);
    if (!bar)
        return;
    bool gained = false;
    for (CharCliSkillSlot & slot : bar->slots) {
        const uint32_t cost = slot.skill ? AdrenalineCost(slot.skill) : 0;
        // Recharging and unavailable slots gain nothing, nor do empty slots and skills without an
        // adrenaline cost.
        if (slot.rechargeDue != CHARCLI_DUE_READY || !cost)
            continue;
        // The sum is made in 64 bits so that a large amount cannot wrap to a small value before it
        // is cut to the cost. With a cost of 100, 90 plus 25 gives 100.
        slot.adrenaline = uint32_t(std::min<uint64_t>(uint64_t(slot.adrenaline) + amount, cost));
        gained = true;
    }
    if (!gained)
        return;
    // At this point just the real values have risen; the shown ones follow in ShowAdrenaline.
    Post(UI_MSG_SKILL_EVENT58, {agent, std::bit_cast<uint32_t>(25.0f)});
    // The callback may run before the call returns: the agent waits in the queue first. While the
    // view does not run no callback comes: the gain shows at once.
    std::deque<AgentId> & queue = CharCliGetContext()->skills.skillViewQueue;
    queue.push_back(agent);
    if (!AvCharQueueCallback(OnSkillViewEvent)) {
        // Takes back the entry pushed just above. Left in the queue, it would be served by the
        // next callback, which belongs to another gain.
        queue.pop_back();
        ShowAdrenaline(*bar);
    }
}

void CharCliOnSkillMsg209(uint32_t agent) {
    CCliCall("CharCliOnSkillMsg209").U(agent);
    CharCliSkillBar * bar = Find(agent);
    if (!bar)
        return;
    for (CharCliSkillSlot & slot : bar->slots) {
        slot.adrenaline = 0;
        slot.shownAdrenaline = 0;
    }
    Post(UI_MSG_SKILL_EVENT59, {agent});
}

void CharCliOnSkillMsg210(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t value) {
    CCliCall("CharCliOnSkillMsg210").U(agent).U(skill).U(copy).U(value);
    if (!SkillOk("SkillAdrenalineSet", agent, skill))
        return;
    CharCliSkillSlot * slot = FindSlot(agent, skill, copy);
    if (!slot)
        return;
    // Both values are set together, so this change shows at once and does not wait for the view.
    slot->adrenaline = value;
    slot->shownAdrenaline = value;
    Post(UI_MSG_SKILL_EVENT59, {agent});
}

void CharCliOnSkillMsg211(uint32_t agent, uint32_t skill, uint32_t copy) {
    CCliCall("CharCliOnSkillMsg211").U(agent).U(skill).U(copy);
    CharCliSkillBar * bar = Find(agent);
    if (!bar || !SkillOk("SkillAdrenalineSpent", agent, skill))
        return;
    // If the skill is not on the bar this is CHARCLI_SLOT_NONE, which equals no index in the loop,
    // so every filled slot just loses the step.
    const uint32_t used = FindSlot(*bar, skill, copy);
    for (uint32_t i = 0; i < CHARCLI_SKILL_SLOTS; ++i) {
        CharCliSkillSlot & slot = bar->slots[i];
        if (!slot.skill)
            continue;
        if (i == used) {
            slot.adrenaline = 0;
            slot.shownAdrenaline = 0;
            continue;
        }
        // The test comes before the subtraction because the values are unsigned: 60 becomes 35,
        // while 20 becomes 0 instead of wrapping to a huge number.
        slot.adrenaline = slot.adrenaline > ADRENALINE_STEP ? slot.adrenaline - ADRENALINE_STEP : 0;
        slot.shownAdrenaline = slot.shownAdrenaline > ADRENALINE_STEP ? slot.shownAdrenaline - ADRENALINE_STEP : 0;
    }
    Post(UI_MSG_SKILL_EVENT59, {agent});
}

void CharCliOnSkillMsg218(uint32_t agent, uint32_t slot, uint32_t skill, uint32_t copy) {
    CCliCall("CharCliOnSkillMsg218").U(agent).U(slot).U(skill).U(copy);
    CharCliSkillBar * bar = Find(agent);
    if (!bar || !SlotOk("SkillBarSlotSet", agent, slot) || !CopyOk("SkillBarSlotSet", agent, copy))
        return;
    // The new skill starts without adrenaline and ready, whatever the slot held before.
    bar->slots[slot] = {0, 0, CHARCLI_DUE_READY, skill, copy};
    if (CharCliPeerInstanceKind() == 1)
        CharCliSkillPreloadEffects(skill);
    Post(UI_MSG_SKILLBAR_CHANGED, {agent});
}

void CharCliOnSkillBarSet(uint32_t agent, uint32_t count, const uint32_t * skills, const uint32_t * copies,
                          uint32_t reset) {
    CCliCall("CharCliOnSkillBarSet").U(agent).U(count).Words(skills, count).Words(copies, count).U(reset);
    count = std::min(count, CHARCLI_SKILL_SLOTS);
    // All copies are checked before anything changes, so one bad number rejects the whole message
    // and leaves the old bar intact.
    for (uint32_t i = 0; i < count; ++i)
        if (!CopyOk("SkillBarSet", agent, copies[i]))
            return;
    CharCliSkillBar * bar = Find(agent);
    // Without reset the message is a reordering of an existing bar, and for an unknown agent there
    // is nothing to reorder.
    if (!bar && !reset)
        return;
    if (!bar)
        bar = &CharCliFindOrInsertAgent(Bars(), agent);
    // Creating the bar above may have moved the others in memory, so no pointer to another bar may
    // be held across this handler.
    SetBar(*bar, count, skills, copies, reset != 0);
    Post(UI_MSG_SKILLBAR_CHANGED, {agent});
}

// Messages 227 and 228.
void CharCliOnSkillMsg227(uint32_t agent, uint32_t skill, uint32_t copy) {
    CCliCall("CharCliOnSkillMsg227").U(agent).U(skill).U(copy);
    if (CopyOk("SkillPendingRemove", agent, copy))
        CharCliSkillPendingRemove(agent, skill, copy);
}

void CharCliOnSkillMsg229(uint32_t agent, uint32_t skill, uint32_t copy) {
    CCliCall("CharCliOnSkillMsg229").U(agent).U(skill).U(copy);
    // The own character marks its uses itself when it sends them.
    if (agent && agent == CharCliGetPlayerAgentId())
        return;
    if (CopyOk("SkillPendingAdd", agent, copy))
        CharCliSkillPendingAdd(agent, skill, copy);
}

void CharCliOnSkillMsg230(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t seconds) {
    CCliCall("CharCliOnSkillMsg230").U(agent).U(skill).U(copy).U(seconds);
    CharCliSkillSlot * slot = FindSlot(agent, skill, copy);
    if (!slot)
        return;
    DropAdrenaline(*slot, CharCliGetPlayerAgentId());
    // Multiplied in 64 bits: in 32 bits, 4294968 seconds would wrap to 704 ms. Zero seconds means
    // ready and must not go through DueIn, which avoids that value.
    slot->rechargeDue = seconds ? DueIn(uint32_t(std::min<uint64_t>(uint64_t(seconds) * 1000, DUE_WAIT_MAX)))
                                : CHARCLI_DUE_READY;
    PostRecharge(agent, skill, copy, float(seconds), float(seconds));
}

void CharCliOnSkillMsg231(uint32_t agent, uint32_t skill, uint32_t copy) {
    CCliCall("CharCliOnSkillMsg231").U(agent).U(skill).U(copy);
    // This is how an overdue slot becomes ready again, since running out of time alone does not do
    // it. No message is broadcast here.
    if (CharCliSkillSlot * slot = FindSlot(agent, skill, copy))
        slot->rechargeDue = CHARCLI_DUE_READY;
}

void CharCliOnSkillMsg232(uint32_t agent, uint32_t skill, uint32_t copy) {
    CCliCall("CharCliOnSkillMsg232").U(agent).U(skill).U(copy);
    CharCliSkillSlot * slot = FindSlot(agent, skill, copy);
    if (!slot)
        return;
    DropAdrenaline(*slot, agent);
    slot->rechargeDue = CHARCLI_DUE_UNAVAILABLE;
    PostRecharge(agent, skill, copy, INFINITY, INFINITY);
}

void CharCliOnSkillMsg233(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t full, uint32_t left) {
    CCliCall("CharCliOnSkillMsg233").U(agent).U(skill).U(copy).U(full).U(left);
    CharCliSkillSlot * slot = FindSlot(agent, skill, copy);
    if (!slot)
        return;
    // The remaining time arrives as the bits of a float, while full is a plain whole number of
    // seconds.
    const float seconds = std::bit_cast<float>(left);
    // Negative and undefined times are taken as none.
    if (!(seconds > 0.0f))
        slot->rechargeDue = CHARCLI_DUE_READY;
    else if (seconds * 1000.0f >= float(DUE_WAIT_MAX))
        slot->rechargeDue = DueIn(DUE_WAIT_MAX);
    else
        slot->rechargeDue = DueIn(uint32_t(std::lround(seconds * 1000.0f)));
    PostRecharge(agent, skill, copy, seconds, float(full));
}

void CharCliSkillPendingAdd(uint32_t agent, uint32_t skill, uint32_t copy) {
    CharCliSkillBar * bar = Find(agent);
    if (!bar)
        return;
    const uint32_t key = PendingKey(skill, copy);
    auto it = LowerPending(*bar, key);
    if (it != bar->pending.end() && it->key == key) {
        // Further uses of a pending skill just raise the count. Two adds and two removes send one
        // message with 1 at the first add and one with 0 at the last remove.
        ++it->count;
        return;
    }
    bar->pending.insert(it, {key, 1});
    Post(UI_MSG_SKILL_EVENT5B, {agent, skill, copy, 1});
}

void CharCliSkillPendingRemove(uint32_t agent, uint32_t skill, uint32_t copy) {
    CharCliSkillBar * bar = Find(agent);
    if (!bar)
        return;
    const uint32_t key = PendingKey(skill, copy);
    auto it = LowerPending(*bar, key);
    if (it == bar->pending.end() || it->key != key) {
        LogPrintA(LOG_LEVEL_ERROR, "Pending skill %u copy %d not found", skill, int(copy));
        return;
    }
    // Entries in the list have a count of at least 1, so this cannot wrap; the one that reaches 0
    // is erased below.
    if (--it->count)
        return;
    bar->pending.erase(it);
    Post(UI_MSG_SKILL_EVENT5B, {agent, skill, copy, 0});
}

uint32_t CharCliSkillBarGetSkill(uint32_t agent, uint32_t slot, uint32_t * copy) {
    ASSERT(slot < CHARCLI_SKILL_SLOTS);
    ASSERT(copy);
    const CharCliSkillBar * bar = QueryBar(agent);
    *copy = bar ? bar->slots[slot].copy : 0;
    return bar ? bar->slots[slot].skill : 0;
}

// Despite its name it takes a slot number and gives back the skill there, with the copy through
// the pointer.
uint32_t CharCliSkillBarFindSlot(uint32_t agent, uint32_t slot, uint32_t * copy) {
    return CharCliSkillBarGetSkill(agent, slot, copy);
}

uint32_t CharCliSkillBarGetSlotWord1(uint32_t agent, uint32_t slot) {
    ASSERT(slot < CHARCLI_SKILL_SLOTS);
    const CharCliSkillBar * bar = QueryBar(agent);
    // The shown value, which may lag behind the real one while a gain waits for the view.
    return bar ? bar->slots[slot].shownAdrenaline : 0;
}

uint32_t CharCliSkillBarIsSlotDisabled(uint32_t agent, uint32_t slot) {
    ASSERT(slot < CHARCLI_SKILL_SLOTS);
    const CharCliSkillBar * bar = QueryBar(agent);
    return bar ? (bar->disabled >> slot) & 1 : 0;
}

bool CharCliSkillBarIsSlotPending(uint32_t agent, uint32_t slot) {
    ASSERT(slot < CHARCLI_SKILL_SLOTS);
    CharCliSkillBar * bar = QueryBar(agent);
    if (!bar)
        return false;
    // The slot itself holds no pending mark: the key is built from its current skill and copy, so
    // the mark follows the skill to another slot.
    const uint32_t key = PendingKey(bar->slots[slot].skill, bar->slots[slot].copy);
    const auto it = LowerPending(*bar, key);
    return it != bar->pending.end() && it->key == key;
}

bool CharCliSkillBarIsActiveSlot(uint32_t agent, uint32_t slot) {
    ASSERT(slot < CHARCLI_SKILL_SLOTS);
    const CharCliSkillBar * bar = QueryBar(agent);
    return bar && bar->activeSlot == slot;
}

// Returns 0 when ready or without a bar, 1 when overdue, DUE_WAIT_MAX when unavailable, and
// otherwise the milliseconds left. Due at 5000, it gives 1500 at 3500 and 1 at 6000.
uint32_t CharCliSkillBarGetRecharge(uint32_t agent, uint32_t slot) {
    ASSERT(slot < CHARCLI_SKILL_SLOTS);
    const CharCliSkillBar * bar = QueryBar(agent);
    if (!bar)
        return 0;
    const uint32_t due = bar->slots[slot].rechargeDue;
    if (due == CHARCLI_DUE_READY)
        return 0;
    if (due == CHARCLI_DUE_UNAVAILABLE)
        return DUE_WAIT_MAX;
    const uint32_t now = TimeGetMs();
    // Past due the slot stays not ready until the server says so.
    if (int32_t(now - due) >= 0)
        return 1;
    // Unsigned subtraction stays right across the clock's wrap: due 0x10 at now 0xFFFFFFF0 leaves
    // 32 ms.
    return due - now;
}

void CharCliSkillBarRemoveAgent(AgentId agent) {
    // The agent may still wait in the view queue; OnSkillViewEvent copes with a missing bar.
    CharCliEraseAgent(Bars(), agent);
}
